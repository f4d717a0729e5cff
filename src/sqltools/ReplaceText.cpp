/*
 * Runs the Replace Text dialog over the search settings shared with the other search commands.
 * showEvent loads the check boxes and the direction from SearchSettings before each showing. OK
 * writes them back and adds both combo texts to their drop-down lists before closing with
 * Accepted. Cancel and Replace All close without touching the settings, and the getters read the
 * widgets directly, so a caller reads them after the dialog has returned.
 */
#include "sqltools/ReplaceText.h"

#include "sqltools/SearchProcs.h"
#include "sqltools/TextToFind.h"
#include "ui_ReplaceText.h"

TReplaceForm::TReplaceForm(QWidget* parent) : QDialog(parent), ui(new Ui::TReplaceForm)
{
    ui->setupUi(this);
    connect(ui->OkBtn, &QPushButton::clicked, this, &TReplaceForm::OkBtnClick);
    connect(ui->CancelBtn, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    // Replace All does not store the dialog's settings.
    connect(ui->ReplaceAllbtn, &QPushButton::clicked, this, [this] { done(ReplaceAllResult); });
}

TReplaceForm::~TReplaceForm()
{
    // ui is owned by the dialog; the widgets setupUi created belong to the dialog as their parent.
    delete ui;
}

QComboBox* TReplaceForm::FindText() const { return ui->FindText; }
QComboBox* TReplaceForm::ReplaceWith() const { return ui->ReplaceWith; }
bool TReplaceForm::CaseSensitive() const { return ui->CaseCheck->isChecked(); }
bool TReplaceForm::WholeWords() const { return ui->WholeCheck->isChecked(); }
bool TReplaceForm::PromptOnReplace() const { return ui->Prompt->isChecked(); }
bool TReplaceForm::Backward() const { return ui->BackwardRadio->isChecked(); }

void TReplaceForm::showEvent(QShowEvent* e)
{
    const TSearchSettings& s = SearchSettings();
    ui->CaseCheck->setChecked(s.CaseSensitive);
    ui->WholeCheck->setChecked(s.WholeWords);
    ui->Prompt->setChecked(s.PromptOnReplace);
    ui->ForwardRadio->setChecked(s.DirectionForward);
    // Both radio buttons are set, so the pair matches the stored direction whichever way it
    // points.
    ui->BackwardRadio->setChecked(!s.DirectionForward);
    // Focus starts in the find box on each showing.
    ui->FindText->setFocus();
    QDialog::showEvent(e);
}

void TReplaceForm::OkBtnClick()
{
    TSearchSettings& s = SearchSettings();
    s.CaseSensitive = ui->CaseCheck->isChecked();
    s.WholeWords = ui->WholeCheck->isChecked();
    s.PromptOnReplace = ui->Prompt->isChecked();
    s.DirectionForward = ui->ForwardRadio->isChecked();
    const QString search = ui->FindText->currentText();
    const QString replacement = ui->ReplaceWith->currentText();
    // Both texts join their drop-down lists before closing, so the next showing offers them again.
    AddToDropDownList(ui->FindText, search);
    AddToDropDownList(ui->ReplaceWith, replacement);
    done(QDialog::Accepted);
}
