/*
 * Keeps a copy of the global options for the dialog's lifetime, and the page list reads and writes
 * only that copy. OKBtnClick is the only path that commits it. It closes the page shown so its
 * controls land in the copy, assigns the copy to the global options, saves and reloads through the
 * options store, and posts OptionsChangedEvent to the main form's child windows.
 */
#include "shell/OptionsDialog.h"

#include <QApplication>

#include "core/CustomEvents.h"
#include "core/Dialogs.h"
#include "core/FrameRegistry.h"
#include "shell/MainForm.h"
#include "shell/OptView.h"
#include "shell/OptionsEditor.h"
#include "shell/OptionsPages.h"
#include "ui_OptionsDialog.h"

namespace {

// Position = page number.
const QStringList FrameList = {
    QStringLiteral("TOptionsGeneral=General Options"),     QStringLiteral("TOptionsDBExplorer=Database Explorer"),
    QStringLiteral("TOptionsEditors=Object Editors"),      QStringLiteral("TOptionsSQLEditor=SQL Editor & Data View"),
    QStringLiteral("TOptionsEditor=Code Editor"),          QStringLiteral("TOptionsToDoList=To-Do List"),
};

} // namespace

// Registers the classes named by the first two FrameList entries, so the page list can create them
// by name.
void RegisterFirstOptionsPages()
{
    RegisterFrameClass(&TOptionsGeneral::staticMetaObject);
    RegisterFrameClass(&TOptionsDBExplorer::staticMetaObject);
}

void RegisterLastOptionsPages()
{
    RegisterFrameClass(&TOptionsEditors::staticMetaObject);
    RegisterFrameClass(&TOptionsSQLEditor::staticMetaObject);
    RegisterFrameClass(&TOptionsEditor::staticMetaObject);
    RegisterFrameClass(&TOptionsToDoList::staticMetaObject);
}

TOptionsDialog::TOptionsDialog(QWidget* parent) : QDialog(parent), ui(new Ui::TOptionsDialog), m_options(Options())
{
    ui->setupUi(this);
    // The options and the frame control are wired before the list is filled, so that any page
    // shown later reads the copy and is placed in PanelFrame.
    ui->OptionsList->SetOptions(&m_options);
    ui->OptionsList->SetFrameControl(ui->PanelFrame);
    ui->OptionsList->SetFrameList(FrameList);
    connect(ui->OKBtn, &QPushButton::clicked, this, &TOptionsDialog::OKBtnClick);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TOptionsDialog::~TOptionsDialog()
{
    // The page shown writes into the copy, which is then discarded.
    ui->OptionsList->ClosePage();
    delete ui;
}

TOptView* TOptionsDialog::OptionsList() const
{
    return ui->OptionsList;
}

void TOptionsDialog::OKBtnClick()
{
    // Without this the visible page's edits would be missing from the copy assigned on the next
    // line.
    ui->OptionsList->ClosePage();
    MutableOptions() = m_options;
    try {
        if (TOptionsStore* store = TOptionsStore::Instance()) {
            store->SaveOptions();
            store->LoadOptions();
        }
    } catch (const EMessageError& e) {
        MessageDlg(e.Message(), TMsgDlgType::Error, mbOK);
    }
    if (TMainForm* main = MainForm())
        main->PostToChildWindows(OptionsChangedEvent);
    accept();
}

void TOptionsDialog::Execute(int page)
{
    TOptionsDialog dialog(QApplication::activeWindow());
    // Changing the row fires ItemChanged, which builds and shows that page.
    dialog.OptionsList()->setCurrentRow(page);
    dialog.exec();
}
