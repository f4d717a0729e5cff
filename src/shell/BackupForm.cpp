/*
 * Provides the backup and restore dialogs, both built on TServiceDialog, which owns the alias
 * combo, the file table MT with its grid, the verbose controls, the OK and Cancel buttons, and the
 * list that maps checkboxes to service option bits. Each subclass lays out its form, registers its
 * option boxes, and on accept checks the choice, configures the data module's shared backup or
 * restore service and calls RunService. RunService runs the service with the buttons disabled and
 * routes its output lines to a live log window, a file or nowhere. A successful run stores the
 * settings under the alias name typed; choosing an existing alias loads them back.
 */
#include "shell/BackupForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDateTime>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/DBList.h"
#include "core/DataM.h"
#include "core/Dialogs.h"
#include "core/SQLUtils.h"
#include "core/ServerList.h"
#include "platform/ibx/IBDatabase.h"
#include "platform/ibx/IBParamLines.h"
#include "platform/ibx/IBServices.h"
#include "platform/ibx/IBWait.h"
#include "platform/memdata/MemData.h"
#include "shell/ServerTools.h"
#include "sqltools/ShowProcText.h"
#include "sqltools/SynEditKestrin.h"

namespace {

// The function-local static exists on first use; SetLogWindowHook replaces it, and while it is
// empty ShowFinishedLog shows the log with exec instead.
std::function<void(TSQLTextPreview&)>& LogWindowHook()
{
    static std::function<void(TSQLTextPreview&)> hook;
    return hook;
}

// Creates the checkbox with an object name, sets its initial state and places it in the grid cell
// given; the parent owns it.
QCheckBox* Box(QWidget* parent, QGridLayout* grid, const char* name, const QString& caption, bool checked, int row, int col)
{
    auto* b = new QCheckBox(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setChecked(checked);
    grid->addWidget(b, row, col);
    return b;
}

// The default backup file of a database: its folder and name on the server, with ".gbk".
QString DefaultBackupFile(const QString& registeredPath)
{
    const QString p = ExtractDatabasePath(registeredPath);
    const int slash = int(qMax(p.lastIndexOf(QLatin1Char('/')), p.lastIndexOf(QLatin1Char('\\'))));
    QString name = p.mid(slash + 1);
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    // dot > 0 keeps a name that starts with its only dot, so .data becomes .data.gbk; a name
    // without a dot just gets .gbk appended.
    if (dot > 0)
        name.truncate(dot);
    return p.left(slash + 1) + name + QStringLiteral(".gbk");
}

// Restore offers these sizes in this order, and ShowServiceOptions maps a stored size back to its
// index here.
const int kPageSizes[] = {4096, 8192, 16384};

TFileRequest BackupFileRequest(bool mustExist)
{
    TFileRequest r;
    r.Caption = QStringLiteral("Select Backup File");
    r.Filters = {QStringLiteral("Backup Files (*.gbk)"), QStringLiteral("All Files (*)")};
    r.MustExist = mustExist;
    // A restore reads a backup that must exist, so it gets an open dialog; a backup writes one, so
    // it gets a save dialog.
    r.Save = !mustExist;
    return r;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------

void TServiceDialog::SetLogWindowHook(std::function<void(TSQLTextPreview&)> hook) { LogWindowHook() = std::move(hook); }

// Only the shared widgets are made here; each subclass places AliasName, OkBtn and CancelBtn in
// its own layout. NoInsert keeps typed names out of the list; StoreAlias reads the typed text.
TServiceDialog::TServiceDialog(QWidget* parent) : QDialog(parent)
{
    AliasName = new QComboBox(this);
    AliasName->setObjectName(QStringLiteral("AliasName"));
    AliasName->setEditable(true);
    AliasName->setInsertPolicy(QComboBox::NoInsert);
    MT = new TdxMemData(this);
    MT->setObjectName(QStringLiteral("MT"));
    OkBtn = new QPushButton(QStringLiteral("&OK"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

QWidget* TServiceDialog::BuildFileGrid(const QString& caption, bool withSize)
{
    // Fields are added before Open, and FileName is field 0, which every SetValue(0, ...) below
    // writes. Each subclass calls this once from its constructor.
    MT->AddField(QStringLiteral("FileName"), TMemFieldType::String, 128, QStringLiteral("Filename(s)"));
    if (withSize)
        MT->AddField(QStringLiteral("FileSize"), TMemFieldType::LargeInt, 0, QStringLiteral("File Size(Bytes)"));
    MT->Open();
    auto* box = new QGroupBox(caption, this);
    auto* row = new QHBoxLayout(box);
    FileGrid = new QTableView(box);
    FileGrid->setObjectName(QStringLiteral("FileGrid"));
    FileGrid->setModel(MT);
    FileGrid->horizontalHeader()->setStretchLastSection(true);
    FileGrid->setColumnWidth(0, 300);
    FileGrid->setMinimumHeight(110);
    // Keeps MT's current record in step with the grid row; RecNo is 1-based, so row 0 becomes
    // record 1, and the "-" button deletes whichever record this made current.
    connect(FileGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& i) { MT->SetRecNo(i.row() + 1); });
    row->addWidget(FileGrid, 1);
    auto* buttons = new QVBoxLayout;
    auto* browse = new QToolButton(box);
    browse->setObjectName(QStringLiteral("FileButton"));
    browse->setText(QStringLiteral("..."));
    browse->setToolTip(QStringLiteral("Choose a file"));
    connect(browse, &QToolButton::clicked, this, [this] { FileButtonClick(); });
    auto* add = new QToolButton(box);
    add->setObjectName(QStringLiteral("AddFileButton"));
    add->setText(QStringLiteral("+"));
    add->setToolTip(QStringLiteral("Add a file row"));
    connect(add, &QToolButton::clicked, this, [this] {
        // Append makes the new record current and last, so RecNo() - 1 is its grid row; the editor
        // opens on it at once.
        MT->Append();
        FileGrid->setCurrentIndex(MT->index(MT->RecNo() - 1, 0));
        FileGrid->edit(FileGrid->currentIndex());
    });
    auto* remove = new QToolButton(box);
    remove->setObjectName(QStringLiteral("DeleteFileButton"));
    remove->setText(QStringLiteral("-"));
    remove->setToolTip(QStringLiteral("Delete the file row"));
    connect(remove, &QToolButton::clicked, this, [this] {
        // RecNo() 0 means the table has no current record, so there is nothing to delete.
        if (MT->RecNo() > 0)
            MT->Delete();
    });
    buttons->addWidget(browse);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    row->addLayout(buttons);
    return box;
}

QWidget* TServiceDialog::BuildVerbose()
{
    auto* w = new QWidget(this);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    Verbose = new QCheckBox(QStringLiteral("Verbose"), w);
    Verbose->setObjectName(QStringLiteral("Verbose"));
    ToScreen = new QRadioButton(QStringLiteral("To Screen"), w);
    ToScreen->setObjectName(QStringLiteral("ToScreen"));
    ToScreen->setChecked(true);
    ToFile = new QRadioButton(QStringLiteral("To File"), w);
    ToFile->setObjectName(QStringLiteral("ToFile"));
    // The output target only matters while Verbose is checked; calling it once right away makes
    // the initial state match the unchecked box.
    auto enable = [this] {
        ToScreen->setEnabled(Verbose->isChecked());
        ToFile->setEnabled(Verbose->isChecked());
    };
    connect(Verbose, &QCheckBox::toggled, this, enable);
    enable();
    row->addWidget(Verbose);
    row->addWidget(ToScreen);
    row->addWidget(ToFile);
    row->addStretch();
    return w;
}

void TServiceDialog::AddOptionBox(QCheckBox* box, unsigned bit, bool inverted)
{
    // inverted marks a box whose checked state clears the bit, such as Transportable Format
    // against NonTransportable.
    m_optionBoxes.append(TOptionBox{box, bit, inverted});
}

unsigned TServiceDialog::BoxOptions() const
{
    unsigned o = 0;
    for (const TOptionBox& b : m_optionBoxes)
        if (b.Box->isChecked() != b.Inverted)
            o |= b.Bit;
    return o;
}

void TServiceDialog::ShowBoxOptions(unsigned options)
{
    for (const TOptionBox& b : m_optionBoxes)
        b.Box->setChecked(bool(options & b.Bit) != b.Inverted);
}

void TServiceDialog::SetRunning(bool running)
{
    // The run loop lets events through: a second click must not start a second run.
    OkBtn->setEnabled(!running);
    CancelBtn->setEnabled(!running);
    // Escape and closing the window call reject even while Cancel is disabled, so reject reads
    // this property and refuses to close during a run.
    setProperty("running", running);
}

void TServiceDialog::reject()
{
    // Ignores the close while a service runs; the run ends and RunService returns first.
    if (property("running").toBool())
        return;
    QDialog::reject();
}

TServiceDialog::TRunResult TServiceDialog::RunService(TIBCustomService& service, const QString& logCaption, const QString& doneText,
                                const std::function<void()>& started)
{
    // Verbose is read once, so toggling it during the run changes nothing. A log file is asked for
    // before anything runs, and dismissing that dialog returns rrCancelled with the service
    // untouched.
    const bool verbose = Verbose->isChecked();
    QString logFile;
    if (verbose && ToFile->isChecked()) {
        TFileRequest r;
        r.Caption = QStringLiteral("Select file name to save backup log");
        r.Filters = {QStringLiteral("Text files (*.txt)"), QStringLiteral("All Files (*)")};
        r.DefaultSuffix = QStringLiteral("txt");
        r.Save = true;
        logFile = AskServerToolsFile(this, r);
        if (logFile.isEmpty())
            return rrCancelled;
    }
    if (verbose && logFile.isEmpty()) {
        // The live window exists only for verbose output to the screen; its Save and Open buttons
        // stay hidden until the run ends and ShowFinishedLog shows them.
        m_log = new TSQLTextPreview(this);
        m_log->setWindowTitle(logCaption);
        m_log->SQLText()->SetHighlighter(nullptr);
        m_log->SQLText()->SetReadOnly(true);
        for (QPushButton* b : {m_log->OkBtn(), m_log->SaveAs(), m_log->OpenAsScript()})
            b->hide();
        m_log->show();
    }
    // Gathers lines only when verbose output goes to a file, since then m_log is null.
    QStringList collected;
    // On screen the last line stays in view.
    const auto toLog = [this](const QString& line) {
        TSynEditKestrin* text = m_log->SQLText();
        text->append(line + QLatin1Char('\n'));
        text->ensureLineVisible(text->lines() - 1);
    };
    QString error;
    bool cancelled = false;
    SetRunning(true);
    try {
        // The wait cursor lives inside the try, so it is restored however the block ends. started
        // attaches and starts the service inside the try, so its errors are caught here too;
        // non-verbose runs still read every line and drop it.
        TWaitCursor wait;
        started();
        RunServiceLines(service, [&](const QString& line) {
            if (!verbose)
                return;
            if (m_log)
                toLog(line);
            else
                collected << line;
        });
    } catch (const EIBCancelled&) {
        // The user stopped waiting for the server before anything started.
        cancelled = true;
    } catch (const EIBError& e) {
        error = e.Message();
    }
    // Every outcome detaches the service before the buttons come back, so the next run starts from
    // a detached service.
    service.DetachQuietly();
    SetRunning(false);
    if (cancelled) {
        // A cancelled run drops any log window and shows no message.
        delete m_log;
        m_log = nullptr;
        return rrCancelled;
    }
    if (!error.isNull()) {
        // The lines before the error tell how far the service came: the log keeps them, and the error.
        MessageDlg(error, TMsgDlgType::Error, mbOK);
        if (m_log)
            toLog(error);
        // The error joins collected in all cases, but collected is written only when a log file
        // was chosen.
        collected << error;
    }
    // With a file the lines are saved; with a screen log the finished log is shown; with neither
    // the done message appears only when there was no error, since an error was already shown
    // above.
    if (!logFile.isEmpty()) {
        if (!SaveLines(logFile, collected))
            MessageDlg(QStringLiteral("Unable to save log file !"), TMsgDlgType::Error, mbOK);
    } else if (m_log) {
        ShowFinishedLog();
    } else if (error.isNull()) {
        MessageDlg(doneText, TMsgDlgType::Information, mbOK);
    }
    return error.isNull() ? rrDone : rrFailed;
}

void TServiceDialog::ShowFinishedLog()
{
    // Brings back the buttons hidden during the run and hides the window; then either the hook
    // takes the window or exec shows it as a modal dialog, and afterwards it is deleted and this
    // dialog is activated again.
    for (QPushButton* b : {m_log->OkBtn(), m_log->SaveAs(), m_log->OpenAsScript()})
        b->show();
    m_log->hide();
    if (LogWindowHook())
        LogWindowHook()(*m_log);
    else
        m_log->exec();
    delete m_log;
    m_log = nullptr;
    activateWindow();
}

// ---------------------------------------------------------------------------------------------------------

TBackupForm::TBackupForm(QWidget* parent) : TServiceDialog(parent)
{
    setObjectName(QStringLiteral("TBackupForm"));
    setWindowTitle(QStringLiteral("Backup Database"));
    BackupDB = new QComboBox(this);
    BackupDB->setObjectName(QStringLiteral("BackupDB"));
    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Backup Alias Name:"), this), 0, 0);
    top->addWidget(AliasName, 0, 1);
    auto* dbLabel = new QLabel(QStringLiteral("&Database:"), this);
    dbLabel->setBuddy(BackupDB);
    top->addWidget(dbLabel, 1, 0);
    top->addWidget(BackupDB, 1, 1);
    top->setColumnStretch(1, 1);

    QWidget* files = BuildFileGrid(QStringLiteral("Backup File(s)"), true);
    auto* optionsBox = new QGroupBox(QStringLiteral("Backup Options:"), this);
    auto* grid = new QGridLayout(optionsBox);
    // Transportable and Garbage start checked; both are inverted below, so by default neither
    // NonTransportable nor NoGarbageCollection is set.
    Transportable = Box(optionsBox, grid, "Transportable", QStringLiteral("Transportable Format"), true, 0, 0);
    OnlyMetadata = Box(optionsBox, grid, "OnlyMetadata", QStringLiteral("Backup Metadata Only"), false, 1, 0);
    Garbage = Box(optionsBox, grid, "Garbage", QStringLiteral("Garbage Collection"), true, 2, 0);
    Limbo = Box(optionsBox, grid, "Limbo", QStringLiteral("Ignore Transaction In Limbo"), false, 0, 1);
    Checksums = Box(optionsBox, grid, "Checksums", QStringLiteral("Ignore Checksums"), false, 1, 1);
    ConvertToTables = Box(optionsBox, grid, "ConvertToTables", QStringLiteral("Convert To Tables"), false, 2, 1);
    AddOptionBox(Transportable, BackupOption::NonTransportable, true);
    AddOptionBox(OnlyMetadata, BackupOption::MetadataOnly);
    AddOptionBox(Garbage, BackupOption::NoGarbageCollection, true);
    AddOptionBox(Limbo, BackupOption::IgnoreLimbo);
    AddOptionBox(Checksums, BackupOption::IgnoreChecksums);
    AddOptionBox(ConvertToTables, BackupOption::ConvertExtTables);
    grid->addWidget(BuildVerbose(), 3, 0, 1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(files, 1);
    layout->addWidget(optionsBox);
    layout->addLayout(buttons);
    resize(560, 440);
    // activated is emitted only for a user's choice, so filling or clearing the combo in code
    // never loads an alias.
    connect(AliasName, qOverload<int>(&QComboBox::activated), this, [this] { AliasNameChange(); });
}

void TBackupForm::FillDatabases(int selectedIndex)
{
    BackupDB->clear();
    TDBList* list = DBList();
    // Each item's data is its index in DBList, which accept and the alias code read back; an index
    // not in the list leaves nothing selected.
    for (int i = 0; list && i < list->Count(); ++i)
        BackupDB->addItem(list->GetAlias(i), i);
    BackupDB->setCurrentIndex(BackupDB->findData(selectedIndex));
}

void TBackupForm::showEvent(QShowEvent* e)
{
    TServiceDialog::showEvent(e);
    // Runs once per dialog: later shows keep what the user entered.
    if (m_shown)
        return;
    m_shown = true;
    AliasName->clear();
    if (TBRAliasList* aliases = BRAliasList())
        for (int i = 0; i < aliases->BackupAliasCount(); ++i)
            AliasName->addItem(aliases->GetBackupAlias(i)->Name, i);
    // No alias appears chosen and the edit text is empty, so the user may pick one or type a new
    // name.
    AliasName->setCurrentIndex(-1);
    AliasName->setEditText(QString());
    // The default file row appears only when a database is already selected at the first show, and
    // its name comes from that database's path.
    if (BackupDB->currentIndex() >= 0 && DBList()) {
        MT->Append();
        MT->SetValue(0, DefaultBackupFile(DBList()->GetDBPath(BackupDB->currentData().toInt())));
        MT->Post();
    }
}

void TBackupForm::AliasNameChange()
{
    TBRAliasList* aliases = BRAliasList();
    // The item data is the alias index; typed text has no data, so it loads nothing.
    const int i = AliasName->currentData().isValid() ? AliasName->currentData().toInt() : -1;
    if (!aliases || i < 0 || i >= aliases->BackupAliasCount())
        return;
    const TBackupAlias* a = aliases->GetBackupAlias(i);
    if (DBList())
        BackupDB->setCurrentIndex(BackupDB->findData(DBList()->IndexOf(a->DatabaseName)));
    // The alias values go into the shared SRVBackup and are then read back by ShowServiceOptions,
    // so the service object carries them to the boxes.
    FillFileTable(*MT, a->Files, true);
    TIBBackupService& b = *DM()->SRVBackup;
    b.Options = a->Options;
    b.Verbose = a->Verbose;
    ShowServiceOptions();
}

void TBackupForm::ShowServiceOptions()
{
    const TIBBackupService& b = *DM()->SRVBackup;
    ShowBoxOptions(b.Options);
    Verbose->setChecked(b.Verbose);
}

void TBackupForm::FileButtonClick()
{
    const QString file = AskServerToolsFile(this, BackupFileRequest(false));
    if (file.isEmpty())
        return;
    // A new row is added when the table is browsing or empty; otherwise the chosen file goes into
    // the row being edited.
    if (MT->State() == TMemDataState::Browse || MT->RecNo() == 0)
        MT->Append();
    MT->SetValue(0, file);
    MT->Post();
}

void TBackupForm::accept()
{
    const QStringList files = FileTableLines(*MT, true);
    // The data of the selected item is the DBList index; with nothing selected, or an index
    // outside the list, the dialog stays open.
    const int dbIndex = BackupDB->currentIndex() >= 0 ? BackupDB->currentData().toInt() : -1;
    if (dbIndex < 0 || !DBList() || dbIndex >= DBList()->Count()) {
        MessageDlg(QStringLiteral("Please select database first."), TMsgDlgType::Error, mbOK);
        BackupDB->setFocus();
        return;
    }
    TIBBackupService& b = *DM()->SRVBackup;
    const unsigned options = BoxOptions();
    // Detaches first, so the new options and files apply to a fresh attachment made in started.
    b.DetachQuietly();
    b.Options = options;
    b.Verbose = Verbose->isChecked();
    SetupRegisteredService(dbIndex, b);
    // The service manager wants the path on the server, not the connection string.
    b.DatabaseName = ExtractDatabasePath(DBList()->GetDBPath(dbIndex));
    b.BackupFile = files;
    // The callback runs inside RunService's try, so Attach and ServiceStart errors reach its
    // handlers.
    const TRunResult result = RunService(b, QStringLiteral("Backup Log"), QStringLiteral("Backup completed successfully !"), [&] {
        b.Attach();
        b.ServiceStart();
    });
    // A cancelled log-file request or wait for the server keeps the dialog; a failed backup ends it once
    // its error is shown.
    if (result == rrCancelled)
        return;
    if (result == rrFailed) {
        QDialog::reject();
        return;
    }
    // Only a successful backup stores its alias.
    StoreAlias(dbIndex, options);
    QDialog::accept();
}

void TBackupForm::StoreAlias(int dbIndex, unsigned options)
{
    // An empty name stores nothing; an existing alias with the same name is overwritten.
    const QString name = AliasName->currentText().trimmed();
    TBRAliasList* aliases = BRAliasList();
    if (name.isEmpty() || !aliases)
        return;
    try {
        int i = aliases->IndexOfBackupAlias(name);
        if (i < 0)
            i = aliases->AddBackupAlias(name);
        TBackupAlias* a = aliases->GetBackupAlias(i);
        a->DatabaseName = DBList()->GetAlias(dbIndex);
        // Files are kept as one newline-joined string, which FillFileTable reads back when the
        // alias is chosen.
        a->Files = FileTableLines(*MT, true).join(QLatin1Char('\n'));
        a->Options = quint8(options);
        a->Verbose = Verbose->isChecked();
    } catch (const std::exception& e) {
        // A failure here is only reported; accept still closes the dialog.
        MessageDlg(QString::fromStdString(e.what()), TMsgDlgType::Error, mbOK);
    }
}

// ---------------------------------------------------------------------------------------------------------

TRestoreForm::TRestoreForm(QWidget* parent) : TServiceDialog(parent)
{
    setObjectName(QStringLiteral("TRestoreForm"));
    setWindowTitle(QStringLiteral("Restore Database"));
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Restore Alias Name:"), this));
    top->addWidget(AliasName, 1);
    QWidget* files = BuildFileGrid(QStringLiteral("Backup File(s)"), false);

    auto* target = new QGroupBox(QStringLiteral("Database to Restore:"), this);
    auto* tg = new QGridLayout(target);
    RegisteredDB = new QRadioButton(QStringLiteral("&Registered Database:"), target);
    RegisteredDB->setObjectName(QStringLiteral("RegisteredDB"));
    RegisteredDB->setChecked(true);
    RestoreDB = new QComboBox(target);
    RestoreDB->setObjectName(QStringLiteral("RestoreDB"));
    NewDB = new QRadioButton(QStringLiteral("&New Database"), target);
    NewDB->setObjectName(QStringLiteral("NewDB"));
    NewDBName = new QLineEdit(target);
    NewDBName->setObjectName(QStringLiteral("NewDBName"));
    LoadExtractSettings = new QPushButton(QStringLiteral("..."), target);
    LoadExtractSettings->setObjectName(QStringLiteral("LoadExtractSettings"));
    LoadExtractSettings->setToolTip(QStringLiteral("Load Extract Settings"));
    tg->addWidget(RegisteredDB, 0, 0);
    tg->addWidget(RestoreDB, 0, 1, 1, 2);
    tg->addWidget(NewDB, 1, 0);
    tg->addWidget(NewDBName, 1, 1);
    tg->addWidget(LoadExtractSettings, 1, 2);
    tg->setColumnStretch(1, 1);
    // Both buttons of the exclusive pair call TargetChanged, which reads both states, so the
    // double call on each switch gives the same result.
    connect(RegisteredDB, &QRadioButton::toggled, this, &TRestoreForm::TargetChanged);
    connect(NewDB, &QRadioButton::toggled, this, &TRestoreForm::TargetChanged);
    connect(LoadExtractSettings, &QPushButton::clicked, this, [this] {
        TFileRequest r;
        r.Caption = QStringLiteral("Select Database File");
        r.Filters = {QStringLiteral("Interbase Databases (*.gdb)"), QStringLiteral("All Files (*)")};
        r.DefaultSuffix = QStringLiteral("gdb");
        r.Save = true;
        const QString f = AskServerToolsFile(this, r);
        if (!f.isEmpty())
            NewDBName->setText(f);
    });

    auto* optionsBox = new QGroupBox(QStringLiteral("Options"), this);
    auto* grid = new QGridLayout(optionsBox);
    auto* psLabel = new QLabel(QStringLiteral("Page &Size:"), optionsBox);
    PSize = new QComboBox(optionsBox);
    PSize->setObjectName(QStringLiteral("PSize"));
    // Firebird 3 creates no database with pages below 4096.
    for (int size : kPageSizes)
        PSize->addItem(QString::number(size), size);
    psLabel->setBuddy(PSize);
    grid->addWidget(psLabel, 0, 0);
    grid->addWidget(PSize, 0, 1);
    OverDB = Box(optionsBox, grid, "OverDB", QStringLiteral("Overwrite existing database"), false, 1, 0);
    CommitAfterEach = Box(optionsBox, grid, "CommitAfterEach", QStringLiteral("Commit After Each Table"), false, 2, 0);
    CreateShadow = Box(optionsBox, grid, "CreateShadow", QStringLiteral("Create Shadow Files"), true, 3, 0);
    Deindex = Box(optionsBox, grid, "Deindex", QStringLiteral("Deactivate Indicies"), false, 1, 1);
    IgnoreVC = Box(optionsBox, grid, "IgnoreVC", QStringLiteral("Ignore Validity Conditions"), false, 2, 1);
    UseSpace = Box(optionsBox, grid, "UseSpace", QStringLiteral("Use All Space"), false, 3, 1);
    AddOptionBox(OverDB, RestoreOption::Replace);
    AddOptionBox(CommitAfterEach, RestoreOption::OneRelationAtATime);
    // CreateShadow is inverted: checked leaves NoShadow clear.
    AddOptionBox(CreateShadow, RestoreOption::NoShadow, true);
    AddOptionBox(Deindex, RestoreOption::DeactivateIndexes);
    AddOptionBox(IgnoreVC, RestoreOption::NoValidityCheck);
    AddOptionBox(UseSpace, RestoreOption::UseAllSpace);
    grid->addWidget(BuildVerbose(), 4, 0, 1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(files, 1);
    layout->addWidget(target);
    layout->addWidget(optionsBox);
    layout->addLayout(buttons);
    resize(600, 520);

    // Unlike backup, the restore alias list is filled once in the constructor.
    FillRegisteredDatabases(RestoreDB, QStringLiteral(" "));
    if (TBRAliasList* aliases = BRAliasList())
        for (int i = 0; i < aliases->RestoreAliasCount(); ++i)
            AliasName->addItem(aliases->GetRestoreAlias(i)->Name, i);
    AliasName->setCurrentIndex(-1);
    AliasName->setEditText(QString());
    connect(AliasName, qOverload<int>(&QComboBox::activated), this, [this] { AliasNameChange(); });
    // Sets the enabled state for the initial choice of RegisteredDB.
    TargetChanged();
}

void TRestoreForm::TargetChanged()
{
    RestoreDB->setEnabled(RegisteredDB->isChecked());
    NewDBName->setEnabled(NewDB->isChecked());
    LoadExtractSettings->setEnabled(NewDB->isChecked());
}

// Items carry their DBList index as data; an index not in the combo clears the selection.
void TRestoreForm::SelectDatabase(int dbIndex) { RestoreDB->setCurrentIndex(RestoreDB->findData(dbIndex)); }

void TRestoreForm::AliasNameChange()
{
    TBRAliasList* aliases = BRAliasList();
    const int i = AliasName->currentData().isValid() ? AliasName->currentData().toInt() : -1;
    if (!aliases || i < 0 || i >= aliases->RestoreAliasCount())
        return;
    const TRestoreAlias* a = aliases->GetRestoreAlias(i);
    FillFileTable(*MT, a->Files, false);
    int registered = -1;
    // The stored DatabaseName is compared exactly with each registered path; StoreAlias stores
    // GetDBPath for registered targets, so they match again here, and anything else is shown as a
    // new database.
    for (int d = 0; DBList() && d < DBList()->Count(); ++d)
        if (DBList()->GetDBPath(d) == a->DatabaseName) {
            registered = d;
            break;
        }
    if (registered >= 0) {
        RegisteredDB->setChecked(true);
        SelectDatabase(registered);
    } else {
        NewDB->setChecked(true);
        NewDBName->setText(a->DatabaseName);
    }
    TIBRestoreService& r = *DM()->SRVRestore;
    r.Options = a->Options;
    r.Verbose = a->Verbose;
    r.PageSize = a->PageSize;
    ShowServiceOptions();
}

void TRestoreForm::ShowServiceOptions()
{
    const TIBRestoreService& r = *DM()->SRVRestore;
    ShowBoxOptions(r.Options);
    Verbose->setChecked(r.Verbose);
    // A page size stored from an older server (1024, 2048) shows as the smallest one offered.
    int index = 0;
    for (int i = 0; i < int(std::size(kPageSizes)); ++i)
        if (kPageSizes[i] == r.PageSize)
            index = i;
    PSize->setCurrentIndex(index);
}

unsigned TRestoreForm::OptionsFromBoxes() const
{
    // Without "Overwrite" the restore creates the database and refuses an existing file.
    return BoxOptions() | (OverDB->isChecked() ? 0u : unsigned(RestoreOption::CreateNewDB));
}

void TRestoreForm::FileButtonClick()
{
    const QString file = AskServerToolsFile(this, BackupFileRequest(true));
    if (file.isEmpty())
        return;
    // A new row is added when the table is empty or the current row already holds a name, so each
    // choice adds a file; a blank current row is filled instead.
    if (MT->RecNo() == 0 || !MT->AsString(QStringLiteral("FileName")).trimmed().isEmpty())
        MT->Append();
    MT->SetValue(0, file);
    MT->Post();
}

bool TRestoreForm::TargetFree(int dbIndex, const QString& path)
{
    TIBServerProperties& info = *DM()->SRVInfo;
    // Uses the shared SRVInfo with the registered database's connection settings to ask the server
    // which databases are attached.
    info.DetachQuietly();
    SetupRegisteredService(dbIndex, info);
    bool inUse = false;
    try {
        TWaitCursor wait;
        info.Attach();
        info.FetchDatabaseInfo();
        // Exactly: file names on a Linux server differ by letter case.
        inUse = info.DatabaseInfo().DbName.contains(path);
    } catch (const EIBCancelled&) {
        // The user stopped waiting for the server: no restore either.
        return false;
    } catch (const EIBError&) {
        // The check is a courtesy: the server refuses a restore over an attached database itself.
    }
    info.DetachQuietly();
    // Any other server error leaves inUse false, so the restore goes ahead; only a cancelled wait
    // stops it without a message.
    if (inUse)
        MessageDlg(QStringLiteral("Unable to restore database. Close all database connections first !"),
                   TMsgDlgType::Error, mbOK);
    return !inUse;
}

void TRestoreForm::accept()
{
    const QStringList files = FileTableLines(*MT, false);
    const bool registered = RegisteredDB->isChecked();
    // -1 for a new database; the index comes from the selected item's data.
    const int dbIndex = registered && RestoreDB->currentIndex() >= 0 ? RestoreDB->currentData().toInt() : -1;
    const QString target = registered ? (dbIndex >= 0 && DBList() ? DBList()->GetDBPath(dbIndex) : QString())
                                      : NewDBName->text().trimmed();
    if (target.isEmpty()) {
        MessageDlg(QStringLiteral("Please select database first."), TMsgDlgType::Error, mbOK);
        return;
    }
    const QString path = ExtractDatabasePath(target);
    // The attachment check runs only for registered targets, whose connection settings are known.
    if (registered && !TargetFree(dbIndex, path))
        return;
    TIBRestoreService& r = *DM()->SRVRestore;
    const unsigned options = OptionsFromBoxes();
    r.DetachQuietly();
    r.Options = options;
    r.Verbose = Verbose->isChecked();
    r.PageSize = PSize->currentData().toInt();
    r.BackupFile = files;
    r.DatabaseName = {path};
    if (registered) {
        SetupRegisteredService(dbIndex, r);
    } else {
        // A typed target gets its server and protocol from the text itself; a local protocol takes
        // an empty server name, and with the params cleared and the login prompt on, the user
        // supplies the credentials.
        const QString server = ExtractServerName(target);
        const int protocol = GetServerProtocol(server, target);
        r.SetProtocol(protocol);
        r.SetServerName(protocol == spLocal ? QString() : server);
        r.SetParams({});
        r.SetLoginPrompt(true);
        InstallServiceLogin(r);
    }
    const bool visible = FileVisibleHere(target);
    // A file this program cannot see counts as having existed, so a failure never offers to delete
    // it. A missing path gives an invalid time and size 0 in the snapshot.
    const bool existedBefore = !visible || QFileInfo::exists(path);
    const QFileInfo before(path);
    const QDateTime writtenBefore = before.lastModified();
    const qint64 sizeBefore = before.size();
    const TRunResult result = RunService(r, QStringLiteral("Restore Log"), QStringLiteral("Restore completed successfully !"), [&] {
            r.Attach();
            r.ServiceStart();
        });
    if (result == rrFailed) {
        // A replace the server refused before writing (rights, a file in use) leaves the file as it was.
        const QFileInfo after(path);
        // The file counts as untouched only if it is visible, existed before and still has the
        // same time and size.
        const bool untouched = visible && existedBefore && after.exists() && after.lastModified() == writtenBefore &&
                               after.size() == sizeBefore;
        ReportPartialDatabase(target, r.Params(), visible, existedBefore,
                              (options & RestoreOption::Replace) && !untouched);
    }
    // A failed or cancelled restore keeps the dialog open for another try, unlike a failed backup.
    if (result != rrDone)
        return;
    StoreAlias(target, options);
    QDialog::accept();
}

bool TRestoreForm::FileVisibleHere(const QString& target)
{
    const QString server = ExtractServerName(target);
    if (GetServerProtocol(server, target) == spLocal)
        return true;
    // A server on this machine writes its files where this program sees them.
    const QString host = server.section(QLatin1Char('/'), 0, 0).toLower();
    return host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") || host == QLatin1String("::1");
}

void TRestoreForm::ReportPartialDatabase(const QString& target, const QStringList& login, bool visible, bool existedBefore,
                                         bool replace)
{
    const QString path = ExtractDatabasePath(target);
    // Example: a visible file that did not exist before and exists now passes both checks, reaches
    // the last branch and is offered for deletion.
    if (visible && existedBefore && !replace)
        return;   // refused before anything was written: the file is as it was
    if (visible && !QFileInfo::exists(path))
        return;   // nothing was made
    if (!visible) {
        MessageDlg(QStringLiteral("If the restore created the database file\r\n%1\r\non the server, that file is "
                                  "incomplete: do not use it.")
                       .arg(path),
                   TMsgDlgType::Warning, mbOK);
        return;
    }
    if (existedBefore) {
        // A file that was there before is never offered for deletion: how far the replace came is unknown.
        MessageDlg(QStringLiteral("The database\r\n%1\r\nmay have been replaced in part: check it before you use it.")
                       .arg(path),
                   TMsgDlgType::Warning, mbOK);
        return;
    }
    if (MessageDlg(QStringLiteral("The restore left an incomplete database file:\r\n%1\r\nDelete it ?").arg(path),
                   TMsgDlgType::Confirmation, mbYesNo, mbNo) != mrYes)
        return;
    // Dropped through the server that made it: it may belong to the server's own user.
    try {
        TIBDatabase db;
        db.SetDatabaseName(target);
        QStringList params;
        // Only the user name and password are copied from the service's params, and empty values
        // are left out.
        for (const QString& name : {QStringLiteral("user_name"), QStringLiteral("password")})
            if (const QString value = IBParamLines::Value(login, name); !value.isEmpty())
                params << name + QLatin1Char('=') + value;
        db.SetParams(params);
        db.Open();
        // Opening first is needed because DropDatabase works on an attached database.
        db.DropDatabase();
    } catch (const EIBError& e) {
        MessageDlg(QStringLiteral("Unable to delete the file:\r\n") + e.Message(), TMsgDlgType::Error, mbOK);
    }
}

void TRestoreForm::StoreAlias(const QString& target, unsigned options)
{
    const QString name = AliasName->currentText().trimmed();
    TBRAliasList* aliases = BRAliasList();
    if (name.isEmpty() || !aliases)
        return;
    try {
        int i = aliases->IndexOfRestoreAlias(name);
        if (i < 0)
            i = aliases->AddRestoreAlias(name);
        TRestoreAlias* a = aliases->GetRestoreAlias(i);
        // The target is stored as entered or as the registered path, which AliasNameChange matches
        // against the registered paths.
        a->DatabaseName = target;
        a->PageSize = PSize->currentData().toInt();
        a->Files = FileTableLines(*MT, false).join(QLatin1Char('\n'));
        a->Options = quint8(options);
        a->Verbose = Verbose->isChecked();
    } catch (const std::exception& e) {
        MessageDlg(QString::fromStdString(e.what()), TMsgDlgType::Error, mbOK);
    }
}
