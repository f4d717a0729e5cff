/*
 * The dialog that previews an SQL text: an editor with a search menu, Save As, and Open As Script.
 * Two process-wide hooks, kept in function-local statics, let tests choose the file to save and
 * let the main window take the text into its script executor. The search actions run the shared
 * search commands on the dialog's editor. F2 and Escape are caught both by the dialog and by a
 * filter on the editor. Saving encodes the text in the chosen Firebird character set, checks that
 * it decodes back unchanged, and writes the file through QSaveFile.
 */
#include "sqltools/ShowProcText.h"

#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QSaveFile>

#include "core/Dialogs.h"
#include "platform/ibx/IBCharset.h"
#include "sqltools/EditorRelatedFuncs.h"
#include "sqltools/SearchProcs.h"
#include "sqltools/SynEditKestrin.h"
#include "sqltools/SynKestrinSyn.h"
#include "ui_ShowProcText.h"

namespace {

std::function<QString(QWidget*)>& SaveFileNameHook()
{
    static std::function<QString(QWidget*)> hook;
    return hook;
}

std::function<void(const QString&)>& OpenAsScriptHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

QString AskSaveFileName(QWidget* parent)
{
    // A hook, when set, replaces the file dialog; an empty result from it means cancelled.
    if (SaveFileNameHook())
        return SaveFileNameHook()(parent);
    QFileDialog dlg(parent, QStringLiteral("Save As"));
    dlg.setObjectName(QStringLiteral("SaveDlg"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(QStringLiteral("sql"));
    dlg.setNameFilters({QStringLiteral("Script Files (*.sql)"), QStringLiteral("All Files (*.*)")});
    // Asking before overwriting is the dialog's own behaviour in save mode.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().first();
}

} // namespace

void TSQLTextPreview::SetSaveFileNameHook(std::function<QString(QWidget*)> hook)
{
    // There is one hook per process, shared by every preview; an empty function brings back the
    // file dialog.
    SaveFileNameHook() = std::move(hook);
}

void TSQLTextPreview::SetOpenAsScriptHook(std::function<void(const QString&)> hook)
{
    OpenAsScriptHook() = std::move(hook);
}

TSQLTextPreview::TSQLTextPreview(QWidget* parent) : QDialog(parent), ui(new Ui::TSQLTextPreview)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    // When no shared syntax exists, the editor stays without a highlighter.
    if (TSynKestrinSyn* syn = SharedSyntax())
        ui->SQLText->SetHighlighter(syn);

    m_searchMenu = new QMenu(this);
    m_searchMenu->setObjectName(QStringLiteral("SearchMenu"));
    m_find = m_searchMenu->addAction(QStringLiteral("&Find..."));
    m_find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    m_replace = m_searchMenu->addAction(QStringLiteral("&Replace"));
    m_replace->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    m_searchAgain = m_searchMenu->addAction(QStringLiteral("&Search Again"));
    for (QAction* a : {m_find, m_replace, m_searchAgain}) {
        // The actions belong to the dialog, and this context lets Ctrl+F and Ctrl+R work while the
        // editor inside it has focus.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
    connect(m_find, &QAction::triggered, this, [this] { FindInEditor(ui->SQLText); });
    connect(m_replace, &QAction::triggered, this, [this] {
        // Read-only is checked again when the action fires, because the shortcut reaches the
        // action whatever the menu shows.
        if (!ui->SQLText->ReadOnly())
            ReplaceInEditor(ui->SQLText);
    });
    connect(m_searchAgain, &QAction::triggered, this, [this] { SearchAgain(ui->SQLText); });
    ui->SQLText->setContextMenuPolicy(Qt::CustomContextMenu);
    // The click point is mapped to screen coordinates for the popup.
    connect(ui->SQLText, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { m_searchMenu->popup(ui->SQLText->mapToGlobal(p)); });

    ui->SQLText->installEventFilter(this);
    connect(ui->OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->SaveAs, &QPushButton::clicked, this, [this] { SaveAsClick(); });
    connect(ui->OpenAsScript, &QPushButton::clicked, this, &TSQLTextPreview::OpenAsScriptClick);
}

TSQLTextPreview::~TSQLTextPreview()
{
    delete ui;
}

TSynEditKestrin* TSQLTextPreview::SQLText() const { return ui->SQLText; }
QPushButton* TSQLTextPreview::OkBtn() const { return ui->OkBtn; }
QPushButton* TSQLTextPreview::SaveAs() const { return ui->SaveAs; }
QPushButton* TSQLTextPreview::OpenAsScript() const { return ui->OpenAsScript; }

void TSQLTextPreview::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    ui->SQLText->setFocus();
    // Options and the Replace state are applied on every show, after the creator has filled the
    // editor and perhaps made it read-only.
    ApplyEditorOptions(ui->SQLText);
    m_replace->setEnabled(!ui->SQLText->ReadOnly());
}

void TSQLTextPreview::keyPressEvent(QKeyEvent* e)
{
    // Only plain F2 saves; F2 with modifiers goes to the dialog's default handling.
    if (e->key() == Qt::Key_F2 && e->modifiers() == Qt::NoModifier) {
        SaveAsClick();
        e->accept();
        return;
    }
    // Escape closes (the dialog's own handling).
    QDialog::keyPressEvent(e);
}

bool TSQLTextPreview::eventFilter(QObject* o, QEvent* e)
{
    if (o == ui->SQLText && e->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(e);
        if (ke->modifiers() == Qt::NoModifier && ke->key() == Qt::Key_F2) {
            SaveAsClick();
            return true;
        }
        // While the editor's list is active, Escape is left to the editor; otherwise it rejects
        // the dialog.
        if (ke->modifiers() == Qt::NoModifier && ke->key() == Qt::Key_Escape && !ui->SQLText->isListActive()) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

bool TSQLTextPreview::SaveAsClick()
{
    const QString fileName = AskSaveFileName(this);
    if (fileName.isEmpty())
        return false;
    const QString text = ui->SQLText->Text();
    const QByteArray bytes = IBCharset::Encode(text, m_fileCharset);
    // Encoding, then decoding, shows whether any character was lost, because one the set cannot
    // hold comes back different.
    if (IBCharset::Decode(bytes, m_fileCharset) != text) {
        // A character typed into the preview that the script's character set has no place for would
        // be written as another one.
        MessageDlg(QStringLiteral("Cannot write the file %1: the text holds characters that the character set %2 does not have.")
                       .arg(fileName, m_fileCharset),
                   TMsgDlgType::Error, mbOK);
        return false;
    }
    // QSaveFile replaces the target only on commit, so a failed write leaves any existing file as
    // it was.
    QSaveFile file(fileName);
    // A failure in opening, writing or committing is reported with the file's error string.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) < 0 || !file.commit()) {
        MessageDlg(QStringLiteral("Cannot write the file %1: %2").arg(fileName, file.errorString()), TMsgDlgType::Error, mbOK);
        return false;
    }
    return true;
}

void TSQLTextPreview::OpenAsScriptClick()
{
    if (!OpenAsScriptHook()) {
        MessageDlg(QStringLiteral("Opening the text as an SQL script needs the main window's script executor, "
                                  "and there is no main window."),
                   TMsgDlgType::Information, mbOK);
        return;
    }
    OpenAsScriptHook()(ui->SQLText->Text());
    // The text is handed over first, and the dialog then closes with OpenAsScriptResult so the
    // creator can tell this exit from OK.
    done(OpenAsScriptResult);
}
