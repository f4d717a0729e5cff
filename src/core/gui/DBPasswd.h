#pragma once
// TGetDBPasswd: the modal prompt for a database password, shown by the registry when no password is
// stored. The caller fills UserName (shown, not editable: see PrepareFor) and reads Passwd and
// RemPasswd after a confirmation.
#include <QDialog>

namespace Ui {
class TGetDBPasswd;
}
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TGetDBPasswd : public QDialog {
    Q_OBJECT
public:
    explicit TGetDBPasswd(QWidget* parent = nullptr);
    ~TGetDBPasswd() override;

    // Shows the user name, not editable, and clears the password and the check box.
    void PrepareFor(const QString& userName);

    QLabel* LoginL() const;
    QLineEdit* UserName() const;
    QLineEdit* Passwd() const;
    QCheckBox* RemPasswd() const;
    QPushButton* OkBtn() const;
    QPushButton* CancelBtn() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    Ui::TGetDBPasswd* m_ui;
};
