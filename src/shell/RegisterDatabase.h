#pragma once
// TRegisterDatabase ("Register Database"; "Edit Registration Information" in edit mode): registers an
// existing database, or changes the registration at EditIndex. OK stores the entry and writes the
// registry; the explorer then adds the tree node (register mode) or renames it (edit mode). An alias
// the registry refuses or already holds is reported and the dialog stays open.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace Ui { class TRegisterDatabase; }

class TRegisterDatabase : public QDialog {
    Q_OBJECT
public:
    explicit TRegisterDatabase(QWidget* parent = nullptr);
    ~TRegisterDatabase() override;

    // Edit mode for the registration at `index`: caption and fields from the registry.
    void SetEditMode(int index);
    bool EditMode() const { return m_editIndex >= 0; }
    int EditIndex() const { return m_editIndex; }
    // Register mode: the registered index OK gave the new entry (-1 before).
    int NewIndex() const { return m_newIndex; }

    QLineEdit* DBName() const;
    QLineEdit* DBPath() const;
    QLineEdit* UserName() const;
    QLineEdit* Passwd() const;
    QCheckBox* RemPasswd() const;
    QComboBox* CharSet() const;
    QSpinBox* SQLDialect() const;
    QPushButton* TestConBtn() const;
    QPushButton* OkBtn() const;

    void TestConBtnClick();
    // Stores the registration and closes with OK; false (dialog open) when the alias is refused.
    bool OkBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateButtons();

    Ui::TRegisterDatabase* ui;
    int m_editIndex = -1;
    int m_newIndex = -1;
};
