#pragma once
// TFindForm: the Find Text dialog. Created for one find command and freed when it ends.
#include <QDialog>

namespace Ui {
class TFindForm;
}
class QComboBox;

class TFindForm : public QDialog {
    Q_OBJECT
public:
    explicit TFindForm(QWidget* parent = nullptr);
    ~TFindForm() override;

    QComboBox* FindText() const;
    bool CaseSensitive() const;
    bool WholeWords() const;
    bool Backward() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void OkBtnClick();
    Ui::TFindForm* ui;
};

// Puts a text at the top of a drop-down list, keeping at most 64 entries.
void AddToDropDownList(QComboBox* box, const QString& text);
