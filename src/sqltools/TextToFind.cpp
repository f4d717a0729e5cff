/*
 * Find Text dialog. It shows the shared search settings each time it opens. Only OK writes them
 * back and adds the searched text to the history; Cancel leaves both as they were.
 */
#include "sqltools/TextToFind.h"

#include <QLineEdit>

#include "sqltools/SearchProcs.h"
#include "ui_TextToFind.h"

void AddToDropDownList(QComboBox* box, const QString& text)
{
    // The newest text goes first and is selected. An equal earlier entry is kept, and entries
    // beyond 64 are removed from the bottom.
    box->insertItem(0, text);
    box->setCurrentIndex(0);
    while (box->count() > 64)
        box->removeItem(box->count() - 1);
}

TFindForm::TFindForm(QWidget* parent) : QDialog(parent), ui(new Ui::TFindForm)
{
    ui->setupUi(this);
    connect(ui->OkBtn, &QPushButton::clicked, this, &TFindForm::OkBtnClick);
    connect(ui->CancelBtn, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
}

TFindForm::~TFindForm()
{
    delete ui;
}

QComboBox* TFindForm::FindText() const { return ui->FindText; }
bool TFindForm::CaseSensitive() const { return ui->CaseCheck->isChecked(); }
bool TFindForm::WholeWords() const { return ui->WholeCheck->isChecked(); }
bool TFindForm::Backward() const { return ui->BackwardRadio->isChecked(); }

void TFindForm::showEvent(QShowEvent* e)
{
    const TSearchSettings& s = SearchSettings();
    ui->CaseCheck->setChecked(s.CaseSensitive);
    ui->WholeCheck->setChecked(s.WholeWords);
    ui->ForwardRadio->setChecked(s.DirectionForward);
    ui->BackwardRadio->setChecked(!s.DirectionForward);
    // Focus plus a full selection lets typing replace the last search text at once.
    ui->FindText->setFocus();
    ui->FindText->lineEdit()->selectAll();
    QDialog::showEvent(e);
}

void TFindForm::OkBtnClick()
{
    TSearchSettings& s = SearchSettings();
    s.CaseSensitive = ui->CaseCheck->isChecked();
    s.WholeWords = ui->WholeCheck->isChecked();
    s.DirectionForward = ui->ForwardRadio->isChecked();
    AddToDropDownList(ui->FindText, ui->FindText->currentText());
    done(QDialog::Accepted);
}
