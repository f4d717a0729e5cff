/*
 * Five option pages, each mapping a few controls onto fields of the options object: ReadOptions
 * fills the controls and WriteOptions reads them back. The font pages keep the chosen fonts in
 * members between those two calls. Radio groups are stored as the position of the checked button
 * through two helpers, and text fields are cut to fixed lengths. The To-Do List page also watches
 * its path edit for loss of focus, so that it can report a folder that does not exist.
 */
#include "shell/OptionsPages.h"

#include <QDir>
#include <QEvent>
#include <QTimer>

#include "core/Dialogs.h"
#include "ui_OptionsDBExplorer.h"
#include "ui_OptionsEditors.h"
#include "ui_OptionsGeneral.h"
#include "ui_OptionsSQLEditor.h"
#include "ui_OptionsToDoList.h"

namespace {

// Lengths in characters: the three formats are cut to 64 on write, and the To-Do path to 255 on
// read, on write and when the default is set.
constexpr int MaxFormat = 64, MaxPath = 255;

// Checks the button at position index and unchecks the others; an index outside the list leaves
// every button unchecked.
template <class Button> void CheckIndex(const std::initializer_list<Button*>& buttons, int index)
{
    int i = 0;
    for (Button* b : buttons)
        b->setChecked(i++ == index);
}

// Position of the first checked button; with none checked, the caller's current value is returned,
// so the stored choice stays unchanged.
template <class Button> int CheckedIndex(const std::initializer_list<Button*>& buttons, int otherwise)
{
    int i = 0;
    for (Button* b : buttons) {
        if (b->isChecked())
            return i;
        ++i;
    }
    return otherwise;
}

} // namespace

// General Options

TOptionsGeneral::TOptionsGeneral(QWidget* parent) : TOptionsFrame(parent), ui(new Ui::TOptionsGeneral)
{
    ui->setupUi(this);
}

TOptionsGeneral::~TOptionsGeneral()
{
    delete ui;
}

void TOptionsGeneral::ReadOptions(const TOptions& o)
{
    ui->NoQuotes->setChecked(o.General.NoQuotes);
    ui->OpenEditor->setChecked(o.General.OpenEditorOnHyperclick);
    ui->ConfirmExit->setChecked(o.General.ConfirmExit);
}

void TOptionsGeneral::WriteOptions(TOptions& o)
{
    o.General.NoQuotes = ui->NoQuotes->isChecked();
    o.General.OpenEditorOnHyperclick = ui->OpenEditor->isChecked();
    o.General.ConfirmExit = ui->ConfirmExit->isChecked();
}

// Database Explorer

TOptionsDBExplorer::TOptionsDBExplorer(QWidget* parent) : TOptionsFrame(parent), ui(new Ui::TOptionsDBExplorer)
{
    ui->setupUi(this);
}

TOptionsDBExplorer::~TOptionsDBExplorer()
{
    delete ui;
}

void TOptionsDBExplorer::ReadOptions(const TOptions& o)
{
    ui->ShowSystemTables->setChecked(o.ShowSystemTables);
    ui->ShowTriggerTypes->setChecked(o.ShowTriggerTypes);
    // A DescriptionType of 2, for example, checks DescriptionType2 and unchecks the other three.
    CheckIndex({ui->DescriptionType0, ui->DescriptionType1, ui->DescriptionType2, ui->DescriptionType3},
               o.DescriptionType);
}

void TOptionsDBExplorer::WriteOptions(TOptions& o)
{
    o.ShowSystemTables = ui->ShowSystemTables->isChecked();
    o.ShowTriggerTypes = ui->ShowTriggerTypes->isChecked();
    o.DescriptionType = CheckedIndex(
        {ui->DescriptionType0, ui->DescriptionType1, ui->DescriptionType2, ui->DescriptionType3}, o.DescriptionType);
    o.Style = 1;
}

// Object Editors

TOptionsEditors::TOptionsEditors(QWidget* parent) : TOptionsFrame(parent), ui(new Ui::TOptionsEditors)
{
    ui->setupUi(this);
}

TOptionsEditors::~TOptionsEditors()
{
    delete ui;
}

void TOptionsEditors::ReadOptions(const TOptions& o)
{
    ui->TableFieldsDefaultNull->setChecked(o.TableFieldsDefaultNull);
    // ProcedureEditorMode 0 or 1 picks the matching button; any other value leaves both unchecked,
    // and WriteOptions then keeps that value.
    CheckIndex({ui->ProcEditorMode0, ui->ProcEditorMode1}, o.ProcedureEditorMode);
}

void TOptionsEditors::WriteOptions(TOptions& o)
{
    o.TableFieldsDefaultNull = ui->TableFieldsDefaultNull->isChecked();
    o.ProcedureEditorMode = CheckedIndex({ui->ProcEditorMode0, ui->ProcEditorMode1}, o.ProcedureEditorMode);
}

// SQL Editor & Data View

TOptionsSQLEditor::TOptionsSQLEditor(QWidget* parent) : TOptionsFrame(parent), ui(new Ui::TOptionsSQLEditor)
{
    ui->setupUi(this);
    connect(ui->DataGridFont, &QPushButton::clicked, this, &TOptionsSQLEditor::DataGridFontClick);
    connect(ui->MemoEditorFont, &QPushButton::clicked, this, &TOptionsSQLEditor::MemoEditorFontClick);
}

TOptionsSQLEditor::~TOptionsSQLEditor()
{
    delete ui;
}

void TOptionsSQLEditor::ReadOptions(const TOptions& o)
{
    ui->AutoCommit->setChecked(o.AutoCommit);
    ui->AskSaveQueryHistory->setChecked(o.AskToSaveHistory);
    ui->IntFormat->setText(o.IntegerFormat);
    ui->FloatFormat->setText(o.FloatFormat);
    ui->DateFormat->setText(o.DateFormat);
    m_gridFont = o.GridFont;
    m_memoFont = o.MemoFont;
}

void TOptionsSQLEditor::WriteOptions(TOptions& o)
{
    o.AutoCommit = ui->AutoCommit->isChecked();
    o.AskToSaveHistory = ui->AskSaveQueryHistory->isChecked();
    // Texts longer than 64 characters lose their tail here, for example a 70-character format
    // keeps its first 64.
    o.IntegerFormat = ui->IntFormat->text().left(MaxFormat);
    o.FloatFormat = ui->FloatFormat->text().left(MaxFormat);
    o.DateFormat = ui->DateFormat->text().left(MaxFormat);
    o.GridFont = m_gridFont;
    o.MemoFont = m_memoFont;
}

void TOptionsSQLEditor::DataGridFontClick()
{
    // ChooseFont edits the member in place; nothing else needs updating, because WriteOptions
    // copies the member out.
    ChooseFont(m_gridFont);
}

void TOptionsSQLEditor::MemoEditorFontClick()
{
    ChooseFont(m_memoFont);
}

// To-Do List

TOptionsToDoList::TOptionsToDoList(QWidget* parent) : TOptionsFrame(parent), ui(new Ui::TOptionsToDoList)
{
    ui->setupUi(this);
    connect(ui->SetDefaultPath, &QPushButton::clicked, this, &TOptionsToDoList::SetDefaultPathClick);
    // The page filters the edit's events so that eventFilter sees its focus-out.
    ui->StoragePath->installEventFilter(this);
}

TOptionsToDoList::~TOptionsToDoList()
{
    delete ui;
}

void TOptionsToDoList::ReadOptions(const TOptions& o)
{
    ui->StoragePath->setText(o.ToDoListPath.left(MaxPath));
}

void TOptionsToDoList::WriteOptions(TOptions& o)
{
    o.ToDoListPath = ui->StoragePath->text().left(MaxPath);
}

void TOptionsToDoList::SetDefaultPathClick()
{
    // The default is the config directory with "extradata" appended, cut to the same 255
    // characters.
    ui->StoragePath->setText((ConfigDir() + QStringLiteral("extradata")).left(MaxPath));
}

bool TOptionsToDoList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->StoragePath && event->type() == QEvent::FocusOut)
        StoragePathExit();
    // The event is still passed on, so the edit also handles its own focus-out.
    return TOptionsFrame::eventFilter(watched, event);
}

void TOptionsToDoList::StoragePathExit()
{
    // The message box itself takes the focus away; that exit is not reported again.
    if (m_reporting || QDir(ui->StoragePath->text()).exists())
        return;
    m_reporting = true;
    MessageDlg(QStringLiteral("Directory not exists !"), TMsgDlgType::Error, mbOK);
    // The focus goes back to the edit for correction; m_reporting stays set until after this, so
    // focus-outs raised meanwhile are not reported again.
    ui->StoragePath->setFocus();
    m_reporting = false;
}
