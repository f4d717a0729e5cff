/*
 * The dialog's logic: it builds a check-box tree of a root, eight groups and the connected
 * database's objects, and keeps the choice of radio buttons, user-name box and advanced dialog as
 * bits in m_options. Generate runs the engine on a worker thread into the in-memory buffer
 * m_output, then decodes it into a preview. m_updating suppresses the downward check cascade while
 * the code itself sets check states. m_extracting blocks every way of closing while the worker
 * runs. The atomics m_stop, m_progressMax and m_progressPos are shared between the worker and the
 * GUI thread. Settings files store the groups in reverse tree order.
 */
#include "tools/ExtractMetadata.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QPushButton>
#include <QSaveFile>
#include <QStyle>

#include "core/DBList.h"
#include "core/Dialogs.h"
#include "core/Keywords.h"
#include "platform/eltree/ElTree.h"
#include "platform/ibx/IBDatabase.h"
#include "platform/ibx/IBError.h"
#include "windowbase/ImageList.h"
#include "sqltools/ShowProcText.h"
#include "sqltools/SynEditKestrin.h"
#include "tools/ExtractMetadataOptions.h"
#include "tools/ExtractSettings.h"
#include "tools/ToolThread.h"
#include "ui_ExtractMetadata.h"

namespace {

// Image of the root item; the group images in Groups also pick the extractor kind through
// ExtractKindOfImage and are what settings files store per object.
constexpr int RootImage = 66;

// The groups in tree order, with their images.
struct Group {
    const char* caption;
    int image;
    int progress;   // the progress bar after the group is filled
};

// Index g here is the index of m_groups[g]; the progress values rise to 100, so the bar is full
// once FillObjectTree has filled the last group.
constexpr Group Groups[8] = {
    {"Tables", 68, 15},
    {"Views", 69, 26},
    {"Stored Procedures", 70, 38},
    {"Triggers", 71, 50},
    {"Domains", 72, 62},
    {"Generators", 73, 75},
    {"User-Defined Functions", 74, 89},
    {"Exceptions", 75, 100},
};

// The settings file keeps the groups from Exceptions back to Tables.
int FileGroupOf(int treeGroup) { return 7 - treeGroup; }

const QString SettingsFilter = QStringLiteral("Extract Metadata Settings (*.mes)|All Files (*.*)");

// Scoped wait cursor: the destructor restores it on every exit from FormShow, an exception
// included.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TMetadataExtractor::TMetadataExtractor(QWidget* parent) : QDialog(parent), ui(new Ui::TMetadataExtractor)
{
    ui->setupUi(this);
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);
    setFixedSize(446, 541);
    // Opened once for the dialog's lifetime; RunExtraction empties and rewinds it before each run.
    m_output.open(QIODevice::ReadWrite);
    ui->Tree->SetImageProvider(&MainImages::Icon);
    ui->SaveSettingsBtn->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    ui->LoadSettingsBtn->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    CreateTreeGroups();

    connect(ui->GenerateBtn, &QPushButton::clicked, this, &TMetadataExtractor::GenerateBtnClick);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &TMetadataExtractor::CancelBtnClick);
    connect(ui->StopBtn, &QPushButton::clicked, this, &TMetadataExtractor::StopBtnClick);
    connect(ui->SaveSettingsBtn, &QToolButton::clicked, this, &TMetadataExtractor::SaveSettingsBtnClick);
    connect(ui->LoadSettingsBtn, &QToolButton::clicked, this, &TMetadataExtractor::LoadSettingsBtnClick);
    connect(ui->AdvOptionsBtn, &QPushButton::clicked, this, &TMetadataExtractor::AdvOptionsBtnClick);
    connect(ui->IncludeUserName, &QCheckBox::clicked, this, &TMetadataExtractor::IncludeUserNameClick);
    for (QRadioButton* r : {ui->ExtractWhat0, ui->ExtractWhat1, ui->ExtractWhat2})
        connect(r, &QRadioButton::clicked, this, &TMetadataExtractor::ExtractWhatClick);
    for (QRadioButton* r : {ui->ConnectionString0, ui->ConnectionString1, ui->ConnectionString2})
        connect(r, &QRadioButton::clicked, this, &TMetadataExtractor::ConnectionStringClick);
    // itemChanged also fires for text changes; only column 0 carries the check box, so only that
    // cascades.
    connect(ui->Tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (column == 0)
            TreeItemChecked(item);
    });
}

TMetadataExtractor::~TMetadataExtractor()
{
    delete ui;
}

TElTree* TMetadataExtractor::Tree() const { return ui->Tree; }

// ---- tree ----------------------------------------------------------------------------------------

void TMetadataExtractor::CreateTreeGroups()
{
    // Set around the additions, as in FillObjectTree, so no check change here is taken for a user
    // click.
    m_updating = true;
    m_root = ui->Tree->AddItem(nullptr, QStringLiteral("All Database Objects"), RootImage);
    m_root->setCheckState(0, Qt::Unchecked);
    for (int g = 0; g < 8; ++g) {
        m_groups[g] = ui->Tree->AddItem(m_root, QString::fromLatin1(Groups[g].caption), Groups[g].image);
        m_groups[g]->setCheckState(0, Qt::Unchecked);
    }
    m_root->setExpanded(true);
    m_updating = false;
}

void TMetadataExtractor::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // showEvent comes on every show; m_shown runs FormShow once, after the window is visible, so
    // the busy cursor and progress are seen while the tree fills.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TMetadataExtractor::FormShow()
{
    BusyCursor busy;
    ui->ProgressLabel->setEnabled(true);
    FillObjectTree();
    PreselectObject();
    ui->Progress->setValue(0);
    ui->ProgressLabel->setEnabled(false);
}

void TMetadataExtractor::FillObjectTree()
{
    const QHash<int, QStringList> names = ObjectNames();
    m_updating = true;
    ui->Tree->BeginUpdate();
    ui->Progress->setMaximum(100);
    for (int g = 0; g < 8; ++g) {
        // Object rows are removed before refilling, so a repeated fill gives no duplicates; new
        // rows are unchecked even under a checked group, since m_updating stops the cascade.
        TElTree::DeleteChildren(m_groups[g]);
        // A kind with no names gives an empty list, so the group stays empty, as all groups do
        // when ObjectNames returned early.
        for (const QString& name : names.value(ExtractKindOfImage(Groups[g].image)))
            ui->Tree->AddItem(m_groups[g], name, Groups[g].image)->setCheckState(0, Qt::Unchecked);
        ui->Progress->setValue(Groups[g].progress);
    }
    ui->Tree->EndUpdate();
    m_updating = false;
}

QHash<int, QStringList> TMetadataExtractor::ObjectNames()
{
    // The names come from the database as it is now, not from the explorer's lists, which keep what
    // was there when they were loaded: an object made from another attachment since then must be
    // in the tree, and "All Database Objects" must be everything the extraction finds.
    QHash<int, QStringList> names;
    TDBList* list = DBList();
    // Without a registered, connected database the result is empty and the tree holds only the
    // root and the groups.
    if (!list || DBIndex < 0 || DBIndex >= list->Count() || !list->GetDatabase(DBIndex)
        || !list->GetDatabase(DBIndex)->Connected())
        return names;
    try {
        // The engine needs an output device; this one is thrown away, only ObjectList is read.
        QBuffer unused;
        TExtractMetadata engine(&unused);
        engine.SetDBIndex(DBIndex);
        engine.LoadObjectList();
        for (const TExtractObject& o : engine.ObjectList)
            names[o.Kind] << o.Name;
    } catch (const EIBError&) {
        ShowCurrentException();
    }
    return names;
}

void TMetadataExtractor::PreselectObject()
{
    if (SelectedName.isEmpty())
        return;
    for (QTreeWidgetItemIterator it(ui->Tree); *it; ++it) {
        QTreeWidgetItem* item = *it;
        // The level test keeps the match to object rows, so a group, which carries the same image,
        // is never taken for an object named like its caption.
        if (item->text(0) == SelectedName && TElTree::ImageIndex(item) == SelectedImage && TElTree::Level(item) == 2) {
            // Only the first match is checked; as a leaf it has no children to cascade to.
            item->setCheckState(0, Qt::Checked);
            for (QTreeWidgetItem* p = item->parent(); p; p = p->parent())
                p->setExpanded(true);
            ui->Tree->scrollToItem(item);
            return;
        }
    }
}

void TMetadataExtractor::TreeItemChecked(QTreeWidgetItem* item)
{
    // Without this guard each SetChecked below would raise itemChanged again and re-enter. The
    // cascade runs downward only: unchecking one object leaves its group and the root checked.
    if (m_updating || !item)
        return;
    m_updating = true;
    const bool checked = item->checkState(0) == Qt::Checked;
    for (int i = 0; i < item->childCount(); ++i)
        SetChecked(item->child(i), checked);
    m_updating = false;
}

// Recursive, so checking the root checks the groups and every object row.
void TMetadataExtractor::SetChecked(QTreeWidgetItem* item, bool checked)
{
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    for (int i = 0; i < item->childCount(); ++i)
        SetChecked(item->child(i), checked);
}

// Linear search; an image that no group carries returns nullptr.
QTreeWidgetItem* TMetadataExtractor::FindTreeItem(const QString& name, int image) const
{
    for (int g = 0; g < 8; ++g) {
        if (Groups[g].image != image)
            continue;
        for (int i = 0; i < m_groups[g]->childCount(); ++i)
            if (m_groups[g]->child(i)->text(0) == name)
                return m_groups[g]->child(i);
    }
    return nullptr;
}

// Only object rows count: a checked group with no checked rows adds nothing. The order is group
// order, then tree order.
QList<TExtractObject> TMetadataExtractor::CheckedObjects() const
{
    QList<TExtractObject> list;
    for (int g = 0; g < 8; ++g)
        for (int i = 0; i < m_groups[g]->childCount(); ++i) {
            const QTreeWidgetItem* item = m_groups[g]->child(i);
            if (item->checkState(0) == Qt::Checked)
                list.append({item->text(0), ExtractKindOfImage(Groups[g].image)});
        }
    return list;
}

// Root and groups are tested too. Example: the root is checked, so all rows are; unchecking one
// table makes this false and only CheckedObjects goes to the engine.
bool TMetadataExtractor::AllChecked() const
{
    for (QTreeWidgetItemIterator it(ui->Tree); *it; ++it)
        if ((*it)->checkState(0) != Qt::Checked)
            return false;
    return true;
}

// ---- options ---------------------------------------------------------------------------------------

int TMetadataExtractor::ExtractWhatIndex() const
{
    // 0 is also the answer when no button is checked.
    return ui->ExtractWhat1->isChecked() ? 1 : ui->ExtractWhat2->isChecked() ? 2 : 0;
}

int TMetadataExtractor::ConnectionStringIndex() const
{
    return ui->ConnectionString1->isChecked() ? 1 : ui->ConnectionString2->isChecked() ? 2 : 0;
}

void TMetadataExtractor::SelectExtractWhat(int index)
{
    QRadioButton* items[] = {ui->ExtractWhat0, ui->ExtractWhat1, ui->ExtractWhat2};
    // qBound clamps values read from a settings file: 5 selects index 2, -1 index 0. setChecked
    // emits no clicked signal, so the bits are updated by the explicit call.
    items[qBound(0, index, 2)]->setChecked(true);
    ExtractWhatClick();
}

void TMetadataExtractor::SelectConnectionString(int index)
{
    QRadioButton* items[] = {ui->ConnectionString0, ui->ConnectionString1, ui->ConnectionString2};
    items[qBound(0, index, 2)]->setChecked(true);
    ConnectionStringClick();
}

void TMetadataExtractor::ExtractWhatClick()
{
    static const quint16 bits[] = {eoMetadata, eoMetadataAndData, eoDataOnly};
    // The three bits exclude each other: all three are cleared, then the one at the radio index is
    // set, in the order of bits.
    m_options = (m_options & ~(eoMetadata | eoMetadataAndData | eoDataOnly)) | bits[ExtractWhatIndex()];
}

void TMetadataExtractor::ConnectionStringClick()
{
    static const quint16 bits[] = {eoCreate, eoConnect, eoNoConnect};
    // Note the order: index 0 is eoCreate, 1 eoConnect, 2 eoNoConnect.
    m_options = (m_options & ~(eoConnect | eoCreate | eoNoConnect)) | bits[ConnectionStringIndex()];
}

void TMetadataExtractor::IncludeUserNameClick()
{
    m_options = ui->IncludeUserName->isChecked() ? (m_options | eoPasswords) : (m_options & ~eoPasswords);
}

void TMetadataExtractor::AdvOptionsBtnClick()
{
    TExtractMetaOptions dlg(this);
    dlg.SetOptions(m_options, m_terminator);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // Reached only on OK; Cancel leaves both the bits and the terminator as they were.
    m_options = dlg.ApplyTo(m_options);
    m_terminator = dlg.Terminator();
}

// ---- extraction --------------------------------------------------------------------------------------

void TMetadataExtractor::GenerateBtnClick()
{
    // The preview opens only when the run ended with neither an error nor a stop.
    if (RunExtraction())
        ShowPreview();
}

void TMetadataExtractor::SetBusy(bool busy)
{
    // m_extracting is what Cancel, reject and closeEvent test. The override cursor is pushed and
    // popped here, so true and false calls must alternate.
    m_extracting = busy;
    ui->GenerateBtn->setEnabled(!busy);
    ui->CancelBtn->setEnabled(!busy);
    ui->StopBtn->setVisible(busy);
    ui->StopBtn->setEnabled(busy);
    ui->ProgressLabel->setEnabled(busy);
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
    if (!busy)
        ui->Progress->setValue(0);
}

void TMetadataExtractor::ShowProgress()
{
    // A maximum of 0 would make the bar a busy indicator, so 1 is the least used. Example: max 0
    // and position 5 give maximum 1, value 1.
    ui->Progress->setMaximum(qMax(1, m_progressMax.load()));
    ui->Progress->setValue(qBound(0, m_progressPos.load(), ui->Progress->maximum()));
}

bool TMetadataExtractor::RunExtraction()
{
    TDBList* list = DBList();
    // Unlike ObjectNames, no Connected() test happens here.
    if (!list || DBIndex < 0 || DBIndex >= list->Count() || !list->GetDatabase(DBIndex)) {
        MessageDlg(QStringLiteral("No database to extract."), TMsgDlgType::Error, mbOK);
        return false;
    }
    // seek(0) makes the next write start at the beginning of the emptied array.
    m_output.buffer().clear();
    m_output.seek(0);
    const QList<TExtractObject> objects = CheckedObjects();
    // Everything checked is the whole database as it is when the extraction runs, objects made
    // since the dialog opened included.
    const bool everything = AllChecked();
    // These values are read on the GUI thread before the worker starts and stay unchanged while it
    // runs.
    const quint16 options = m_options;
    // Without the single-terminator option the script always uses ";".
    const QString terminator = (options & eoSingleTerminator) ? ValidExtractTerminator(m_terminator) : QStringLiteral(";");
    // The keyword list is not thread-safe to load or free: the worker gets a copy.
    Keywords().Acquire();
    const TKeywords keywords = Keywords();
    Keywords().Release();
    const int dbIndex = DBIndex;
    const int dialect = list->GetDatabase(DBIndex)->SQLDialect();

    // Shared state reset for this run, so a Stop from the last run does not end this one at once.
    m_stop = false;
    m_progressMax = 100;
    m_progressPos = 0;
    bool stopped = false;
    QStringList warnings;
    // The worker writes stopped and warnings through its reference captures; they are read after
    // RunAndWait.
    TToolThread worker([&] {
        // The engine and its transaction belong to the worker's thread.
        TExtractMetadata engine(&m_output);
        engine.ExtractOptions = options;
        engine.OnProgress = [this](int max, int position, bool& abort) {
            // Only changes go to the window (the engine reports per row while it reads data); the
            // worker waits for them, so a Stop pressed meanwhile ends the extraction at this point.
            if (max != m_progressMax || position != m_progressPos) {
                m_progressMax = max;
                m_progressPos = position;
                CallOnGuiThread(this, [this] { ShowProgress(); });
            }
            if (m_stop)
                abort = true;
        };
        engine.SetDBIndex(dbIndex);
        // With everything checked the engine re-lists the database itself; otherwise the checked
        // rows are sorted into the engine's order.
        if (everything) {
            engine.LoadObjectList();
        } else {
            engine.ObjectList = objects;
            engine.SortObjectList();
        }
        engine.Extract(terminator, dialect, keywords);
        // The engine's Abort flag tells a stopped run from a finished one.
        stopped = engine.Abort;
        warnings = engine.Warnings;
    });
    SetBusy(true);
    // The handler given here sets m_stop, the same flag that Stop sets.
    RunAndWait(worker, [this] { m_stop = true; });
    SetBusy(false);
    // On an error the buffer may hold part of a script, but no preview is shown.
    if (!worker.ErrorText().isEmpty()) {
        MessageDlg(worker.ErrorText(), TMsgDlgType::Error, mbOK);
        return false;
    }
    // Warnings are dropped after a stop. Example: 13 warnings show the first 10 lines and "(3
    // more)".
    if (!warnings.isEmpty() && !stopped) {
        constexpr int shown = 10;
        QString text = QStringLiteral("Rows that could not be read are missing from the script:\n") + warnings.mid(0, shown).join(QLatin1Char('\n'));
        if (warnings.size() > shown)
            text += QStringLiteral("\n(%1 more)").arg(warnings.size() - shown);
        MessageDlg(text, TMsgDlgType::Warning, mbOK);
    }
    return !stopped;
}

void TMetadataExtractor::StopBtnClick()
{
    // The worker sees the flag at its next progress report; the button stays disabled until
    // SetBusy(false) hides it.
    m_stop = true;
    ui->StopBtn->setEnabled(false);
}

QString TMetadataExtractor::ScriptText() const
{
    const TDBList* list = DBList();
    const TIBDatabase* db = list && DBIndex >= 0 && DBIndex < list->Count() ? list->GetDatabase(DBIndex) : nullptr;
    // The script is written in the connection's character set.
    return db ? db->Decode(m_output.data()) : QString::fromUtf8(m_output.data());
}

void TMetadataExtractor::ShowPreview()
{
    // Values never hold a NUL in the script (they join ASCII_CHAR(0)); should a text of the metadata
    // hold one, the preview and a saved file would end there: the user is told, not left with a
    // script cut short.
    const qsizetype nul = m_output.data().indexOf('\0');
    if (nul >= 0)
        MessageDlg(QStringLiteral("The script holds a NUL character in line %1; the preview and a saved file end there.")
                       .arg(m_output.data().left(nul).count('\n') + 1),
                   TMsgDlgType::Warning, mbOK);
    TSQLTextPreview preview(this);
    preview.SQLText()->SetText(ScriptText());
    // The file is written in the set the script's SET NAMES names, the one it was extracted in.
    const TDBList* list = DBList();
    // Without a database the preview keeps its own file character set.
    if (const TIBDatabase* db = list && DBIndex >= 0 && DBIndex < list->Count() ? list->GetDatabase(DBIndex) : nullptr)
        preview.SetFileCharset(db->CharacterSet());
    preview.setWindowTitle(QStringLiteral("Database Metadata"));
    preview.exec();
    setFocus();
}

// ---- closing -------------------------------------------------------------------------------------------

void TMetadataExtractor::CancelBtnClick()
{
    // Cancel, Escape (through reject) and the window's close box are all ignored while the worker
    // runs.
    if (!m_extracting)
        close();
}

void TMetadataExtractor::reject()
{
    if (!m_extracting)
        QDialog::reject();
}

void TMetadataExtractor::closeEvent(QCloseEvent* e)
{
    if (m_extracting)
        e->ignore();
    else
        QDialog::closeEvent(e);
}

// ---- settings file --------------------------------------------------------------------------------------

void TMetadataExtractor::SaveSettingsBtnClick()
{
    TFileNameRequest r;
    r.Save = true;
    r.Title = QStringLiteral("Save As");
    r.Filter = SettingsFilter;
    r.DefaultExt = QStringLiteral("mes");
    if (AskFileName(r))
        SaveSettings(r.FileName);
}

void TMetadataExtractor::SaveSettings(const QString& fileName)
{
    TExtractSettings s;
    s.ExtractWhat = ExtractWhatIndex();
    for (int g = 0; g < 8; ++g)
        s.GroupChecks[FileGroupOf(g)] = m_groups[g]->checkState(0) == Qt::Checked ? 1 : 0;
    s.RootCheck = m_root->checkState(0) == Qt::Checked ? 1 : 0;
    s.ConnectionString = ConnectionStringIndex();
    s.Options = SettingsFlagsOf(m_options);
    s.Terminator = m_terminator;
    for (int g = 0; g < 8; ++g)
        for (int i = 0; i < m_groups[g]->childCount(); ++i)
            if (m_groups[g]->child(i)->checkState(0) == Qt::Checked)
                s.Objects.append({m_groups[g]->child(i)->text(0), Groups[g].image});
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves the old file whole.
    QSaveFile file(fileName);
    if (file.open(QIODevice::WriteOnly)) {
        WriteExtractSettings(file, s);
        if (file.commit())
            return;
    }
    // Reached when either open or commit failed.
    MessageDlg(QStringLiteral("Cannot write the file %1: %2").arg(fileName, file.errorString()), TMsgDlgType::Error, mbOK);
}

void TMetadataExtractor::LoadSettingsBtnClick()
{
    TFileNameRequest r;
    r.Title = QStringLiteral("Open");
    r.Filter = SettingsFilter;
    r.DefaultExt = QStringLiteral("mes");
    r.MustExist = true;
    if (AskFileName(r))
        LoadSettings(r.FileName);
}

void TMetadataExtractor::LoadSettings(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        MessageDlg(QStringLiteral("Cannot open the file %1: %2").arg(fileName, file.errorString()), TMsgDlgType::Error, mbOK);
        return;
    }
    const TExtractSettings s = ReadExtractSettings(file);
    // The generator-values bit has no place in the file: it keeps its current value.
    m_options = OptionsFromSettings(m_options, s);
    // The cascade is off, so a checked group does not check all its rows: each row gets its state
    // from the file.
    m_updating = true;
    // Clears all earlier checks first, so none linger beside the loaded ones.
    SetChecked(m_root, false);
    m_root->setCheckState(0, s.RootCheck ? Qt::Checked : Qt::Unchecked);
    for (int g = 0; g < 8; ++g)
        m_groups[g]->setCheckState(0, s.GroupChecks[FileGroupOf(g)] ? Qt::Checked : Qt::Unchecked);
    for (const TExtractSettingsObject& o : s.Objects)
        if (QTreeWidgetItem* item = FindTreeItem(o.Name, o.Image))
            item->setCheckState(0, Qt::Checked);
    m_updating = false;
    // These calls rewrite the radio bits of m_options from the clamped indexes.
    SelectExtractWhat(s.ExtractWhat);
    SelectConnectionString(s.ConnectionString);
    // setChecked emits no clicked signal, so m_options keeps the password bit that
    // OptionsFromSettings set.
    ui->IncludeUserName->setChecked(m_options & eoPasswords);
    // Taken as stored; ValidExtractTerminator is applied only when an extraction or the options
    // dialog uses it.
    m_terminator = s.Terminator;
}
