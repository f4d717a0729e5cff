/*
 * Edits a private copy of the process's templates. Row i of the list widget is always template i
 * of m_storage: adding and deleting change both at the same index. Each list item's check box is
 * the template's active flag, and the editor shows the current row's expansion and writes each
 * change back encoded. m_filling is set while the code itself changes the list or the editor, so
 * the change handlers do not take that as the user's edit. OK copies the templates into the
 * process's store and saves the file.
 */
#include "sqltools/Code_Templates.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>

#include "core/Dialogs.h"
#include "platform/clx/MessageError.h"
#include "sqltools/EditorRelatedFuncs.h"
#include "sqltools/InputQuery.h"
#include "sqltools/SynKestrinSyn.h"
#include "ui_Code_Templates.h"

TCodeTemplates::TCodeTemplates(QWidget* parent) : QDialog(parent), ui(new Ui::TCodeTemplates)
{
    ui->setupUi(this);
    m_add = ui->TemplatesToolBar->addAction(QStringLiteral("Add"));
    m_add->setObjectName(QStringLiteral("AddTemplate"));
    m_add->setToolTip(QStringLiteral("Add Template"));
    m_rename = ui->TemplatesToolBar->addAction(QStringLiteral("Rename"));
    m_rename->setObjectName(QStringLiteral("RenameTemplate"));
    m_rename->setToolTip(QStringLiteral("Rename Template"));
    m_delete = ui->TemplatesToolBar->addAction(QStringLiteral("Delete"));
    m_delete->setObjectName(QStringLiteral("DeleteTemplate"));
    m_delete->setToolTip(QStringLiteral("Delete Template"));
    ApplyEditorOptions(ui->SQLText);
    if (TSynKestrinSyn* syn = SharedSyntax())
        ui->SQLText->SetHighlighter(syn);

    // With no process store the dialog starts with no templates.
    if (const TCodeTemplatesStorage* store = CodeTemplates())
        m_storage.Assign(*store);
    m_filling = true;
    for (int i = 0; i < m_storage.Count(); ++i)
        ui->Templates->addItem(NewItem(i));
    m_filling = false;

    connect(m_add, &QAction::triggered, this, &TCodeTemplates::AddTemplateExecute);
    connect(m_rename, &QAction::triggered, this, &TCodeTemplates::RenameTemplateExecute);
    connect(m_delete, &QAction::triggered, this, &TCodeTemplates::DeleteTemplateExecute);
    connect(ui->Templates, &QListWidget::currentRowChanged, this, &TCodeTemplates::TemplatesChange);
    connect(ui->Templates, &QListWidget::itemChanged, this, &TCodeTemplates::TemplatesItemChanged);
    connect(ui->SQLText, &TSynEdit::textChanged, this, &TCodeTemplates::SQLTextChange);
    connect(ui->OKBtn, &QPushButton::clicked, this, &TCodeTemplates::OKBtnClick);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    if (m_storage.Count() > 0)
        ui->Templates->setCurrentRow(0);
    // Called directly because an empty list selects no row and sends no change: the editor and the
    // Rename and Delete actions still get disabled.
    TemplatesChange();
}

TCodeTemplates::~TCodeTemplates() { delete ui; }

bool TCodeTemplates::Execute(QWidget* parent)
{
    // With no parent given, the active window owns the dialog.
    TCodeTemplates dialog(parent ? parent : QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
}

QListWidgetItem* TCodeTemplates::NewItem(int index)
{
    auto* item = new QListWidgetItem(m_storage.Names(index));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(m_storage.Active(index) ? Qt::Checked : Qt::Unchecked);
    return item;
}

void TCodeTemplates::TemplatesChange()
{
    const int row = ui->Templates->currentRow();
    // Filling the editor would otherwise reach SQLTextChange and count as an edit of the template.
    m_filling = true;
    ui->SQLText->setEnabled(row >= 0);
    ui->SQLText->setText(row >= 0 ? m_storage.Expansion(row) : QString());
    m_filling = false;
    UpdateActions();
}

void TCodeTemplates::TemplatesItemChanged(QListWidgetItem* item)
{
    if (m_filling)
        return;
    const int row = ui->Templates->row(item);
    // The bounds check skips items that have no template at their row.
    if (row >= 0 && row < m_storage.Count())
        m_storage.SetActive(row, item->checkState() == Qt::Checked);
}

void TCodeTemplates::SQLTextChange()
{
    const int row = ui->Templates->currentRow();
    // Every keystroke re-encodes the whole text into the current template.
    if (!m_filling && row >= 0)
        m_storage.SetExpansion(row, ui->SQLText->text());
}

void TCodeTemplates::UpdateActions()
{
    const bool selected = ui->Templates->currentRow() >= 0;
    m_rename->setEnabled(selected);
    m_delete->setEnabled(selected);
}

QString TCodeTemplates::AskName(const QString& initial, int exceptIndex)
{
    QString name = initial;
    // The prompt repeats with the refused name still in it until the name passes NameError or the
    // user cancels. NameError refuses blank names, so an empty result can only mean cancel.
    while (InputQuery(QStringLiteral("New Template"), QStringLiteral("Template Name:"), name)) {
        const QString error = m_storage.NameError(name, exceptIndex);
        if (error.isEmpty())
            return name;
        MessageDlg(error, TMsgDlgType::Error, mbOK);
    }
    return {};
}

void TCodeTemplates::AddTemplateExecute()
{
    const QString name = AskName(QString(), -1);
    if (name.isEmpty())
        return;
    m_storage.Add(name, QString());
    m_filling = true;
    // The new template is the last entry, so its item goes at the same last row.
    ui->Templates->addItem(NewItem(m_storage.Count() - 1));
    m_filling = false;
    // Making the row current shows its empty expansion through TemplatesChange.
    ui->Templates->setCurrentRow(m_storage.Count() - 1);
    ui->SQLText->setFocus();
}

void TCodeTemplates::RenameTemplateExecute()
{
    const int row = ui->Templates->currentRow();
    if (row < 0)
        return;
    // The row's own index is passed so that a change of letter case only in its own name is
    // allowed.
    const QString name = AskName(m_storage.Names(row), row);
    if (name.isEmpty())
        return;
    m_storage.SetName(row, name);
    m_filling = true;
    ui->Templates->item(row)->setText(name);
    m_filling = false;
}

void TCodeTemplates::DeleteTemplateExecute()
{
    const int row = ui->Templates->currentRow();
    if (row < 0)
        return;
    const QString text = QStringLiteral("Are you sure you want to delete template \"%1\" ?").arg(m_storage.Names(row));
    // Yes is the default button; any other answer keeps the template.
    if (MessageDlg(text, TMsgDlgType::Warning, mbYesNo, mbYes) != mrYes)
        return;
    m_storage.Delete(row);
    m_filling = true;
    // takeItem hands the item back to the caller, so it is deleted here.
    delete ui->Templates->takeItem(row);
    m_filling = false;
    // Called directly so the editor and actions follow whatever row is current after the removal.
    TemplatesChange();
}

void TCodeTemplates::OKBtnClick()
{
    if (!CodeTemplates())
        CreateCodeTemplates();
    CodeTemplates()->Assign(m_storage);
    try {
        CodeTemplates()->SaveToFile();
    } catch (const EMessageError& e) {
        // The templates stay in effect for this session; only the file could not be written.
        MessageDlg(e.Message(), TMsgDlgType::Error, mbOK);
    }
    // The dialog is accepted even when saving failed, since the store already holds the new
    // templates.
    accept();
}
