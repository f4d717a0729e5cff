#pragma once
// TReplaceForm: the Replace Text dialog. Its results: Accepted (OK), ReplaceAllResult (Replace All),
// Rejected (Cancel).
#include <QDialog>

namespace Ui {
class TReplaceForm;
}
class QComboBox;

class TReplaceForm : public QDialog {
    Q_OBJECT
public:
    enum { ReplaceAllResult = 8 };

    explicit TReplaceForm(QWidget* parent = nullptr);
    ~TReplaceForm() override;

    QComboBox* FindText() const;
    QComboBox* ReplaceWith() const;
    bool CaseSensitive() const;
    bool WholeWords() const;
    bool PromptOnReplace() const;
    bool Backward() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void OkBtnClick();
    Ui::TReplaceForm* ui;
};
