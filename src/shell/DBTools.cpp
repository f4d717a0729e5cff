/*
 * Dialogs and one free function for database maintenance: statistics, properties and
 * shutdown/online. Each works through one of the data module's shared service objects (SRVStat,
 * DBConfig, DBInfo). Because those objects are shared, every run first detaches quietly, then
 * points the service at the registered database's path, calls SetupRegisteredService, attaches,
 * makes its request and detaches. Each dialog's accept() checks the input first and calls
 * QDialog::accept only after the request succeeds. On a server error the message is shown and the
 * dialog stays open for another try. The preview hook lets the statistics report be handed to a
 * caller instead of being shown modally.
 */
#include "shell/DBTools.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/DBList.h"
#include "core/DataM.h"
#include "core/Dialogs.h"
#include "core/SQLUtils.h"
#include "platform/ibx/IBDatabaseInfo.h"
#include "platform/ibx/IBSQL.h"
#include "platform/ibx/IBServices.h"
#include "platform/ibx/IBWait.h"
#include "shell/ServerTools.h"
#include "sqltools/ShowProcText.h"
#include "sqltools/SynEditKestrin.h"

namespace {

// A function-local static, so the hook exists on first use from any caller. While it is empty, the
// statistics report is shown with exec(); SetPreviewHook replaces it.
std::function<void(TSQLTextPreview&)>& PreviewHook()
{
    static std::function<void(TSQLTextPreview&)> hook;
    return hook;
}

// OK is the default button, so Enter triggers it. It is wired to accept(), which each dialog
// overrides with its checks, so the dialog closes only when that override reaches QDialog::accept.
// The OK pointer is returned through the out parameter so the dialog can disable OK while a
// request runs.
QHBoxLayout* OkCancel(QDialog* dlg, QPushButton** ok)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    *ok = new QPushButton(QStringLiteral("&OK"), dlg);
    (*ok)->setObjectName(QStringLiteral("OkBtn"));
    (*ok)->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), dlg);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    QObject::connect(*ok, &QPushButton::clicked, dlg, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
    row->addWidget(*ok);
    row->addWidget(cancel);
    return row;
}

// The id given here is what checkedId() returns later, so it must match the case labels or enum
// values that accept() reads.
QRadioButton* Radio(QWidget* parent, QButtonGroup* group, QGridLayout* grid, const QString& caption, int id, int row, int col)
{
    auto* r = new QRadioButton(caption, parent);
    group->addButton(r, id);
    grid->addWidget(r, row, col);
    return r;
}

// A read-only value that the user can select and copy, placed in a form row. The object name lets
// the label be found by name.
QLabel* Value(QWidget* parent, QFormLayout* form, const QString& caption, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(caption, l);
    return l;
}

// One request of the data module's configuration service on a registered database; an error is shown.
bool RunConfigService(int dbIndex, const std::function<void(TIBConfigService&)>& request)
{
    // The service is shared, so a quiet detach clears any attachment left by an earlier use. The
    // database name and the registered settings must both be set before Attach.
    TIBConfigService& cfg = *DM()->DBConfig;
    cfg.DetachQuietly();
    try {
        TWaitCursor wait;
        cfg.SetDatabaseName(ExtractDatabasePath(DBList()->GetDBPath(dbIndex)));
        SetupRegisteredService(dbIndex, cfg);
        cfg.Attach();
        request(cfg);
        cfg.Detach();
        return true;
    } catch (const EIBCancelled&) {
        // The user stopped waiting for the server: nothing was asked of it.
        return false;
    } catch (const EIBError& e) {
        // After a failure the service is detached quietly so that its next user starts from a
        // clean state; the error is then shown and false tells the caller to keep its dialog open.
        cfg.DetachQuietly();
        MessageDlg(e.Message(), TMsgDlgType::Error, mbOK);
        return false;
    }
}

// The item data holds the registered database index, not the combo row. With no current item
// (index -1, as set by the statistics dialog), the result is -1.
int SelectedDb(QComboBox* box) { return box->currentIndex() >= 0 ? box->currentData().toInt() : -1; }

} // namespace

// ---------------------------------------------------------------------------------------------------------

void TShowDBStat::SetPreviewHook(std::function<void(TSQLTextPreview&)> hook) { PreviewHook() = std::move(hook); }

// No database is preselected, so the user must choose one before OK does anything. No radio button
// is checked either, so checkedId() starts at -1.
TShowDBStat::TShowDBStat(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TShowDBStat"));
    setWindowTitle(QStringLiteral("Database Statistics"));
    SelectDB = new QComboBox(this);
    SelectDB->setObjectName(QStringLiteral("SelectDB"));
    FillRegisteredDatabases(SelectDB, QStringLiteral("    "));
    SelectDB->setCurrentIndex(-1);
    auto* box = new QGroupBox(QStringLiteral("Show Data For:"), this);
    box->setObjectName(QStringLiteral("Options"));
    auto* grid = new QGridLayout(box);
    Options = new QButtonGroup(this);
    // The ids 0..5 given to these buttons are the case labels of the switch in accept().
    Radio(box, Options, grid, QStringLiteral("All Options"), 0, 0, 0);
    Radio(box, Options, grid, QStringLiteral("Header Pages"), 1, 1, 0);
    // Firebird 3 refuses the log-pages switch.
    Radio(box, Options, grid, QStringLiteral("Log Pages"), 2, 2, 0)->setEnabled(false);
    Radio(box, Options, grid, QStringLiteral("Index Pages"), 3, 0, 1);
    Radio(box, Options, grid, QStringLiteral("Data Pages"), 4, 1, 1);
    Radio(box, Options, grid, QStringLiteral("System Relations"), 5, 2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Select Database:"), this));
    layout->addWidget(SelectDB);
    layout->addWidget(box);
    layout->addLayout(OkCancel(this, &OkBtn));
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// findData gives -1 for an index that is not in the combo, which clears the selection instead of
// keeping an old one.
void TShowDBStat::SelectDatabase(int dbIndex) { SelectDB->setCurrentIndex(SelectDB->findData(dbIndex)); }

void TShowDBStat::accept()
{
    const int dbIndex = SelectedDb(SelectDB);
    // Refuses a missing selection as well as an index that is not below the registry's Count().
    if (dbIndex < 0 || !DBList() || dbIndex >= DBList()->Count()) {
        MessageDlg(QStringLiteral("Please select database first."), TMsgDlgType::Error, mbOK);
        SelectDB->setFocus();
        return;
    }
    TIBStatisticalService& s = *DM()->SRVStat;
    // The statistics service is shared with other users, so any attachment they left open is
    // dropped before the new settings are applied.
    s.DetachQuietly();
    s.DatabaseName = ExtractDatabasePath(DBList()->GetDBPath(dbIndex));
    SetupRegisteredService(dbIndex, s);
    // For example, "Index Pages" (id 3) asks for index pages only, while "All Options" (id 0)
    // combines data pages, index pages and system relations.
    switch (Options->checkedId()) {
    case 0: s.Options = StatOption::DataPages | StatOption::IndexPages | StatOption::SystemRelations; break;
    case 1: s.Options = StatOption::HeaderPages; break;
    case 2: s.Options = StatOption::DbLog; break;
    case 3: s.Options = StatOption::IndexPages; break;
    case 4: s.Options = StatOption::DataPages; break;
    case 5: s.Options = StatOption::SystemRelations; break;
    default: break;  // nothing chosen: the options of the last run
    }
    QStringList lines;
    // processEvents runs while the report is read, so OK is disabled to keep a second click from
    // starting another run inside this one.
    OkBtn->setEnabled(false);
    try {
        TWaitCursor wait;
        s.Attach();
        s.ServiceStart();
        // The output comes in pieces of many lines (a database of 500 tables gives some 27,000), and the
        // window answers between pieces rather than after every line.
        s.ReadOutputInPieces([&](const QStringList& piece) {
            for (QString l : piece) {
                // Tabs are expanded in each line before it is stored; the lines are joined into
                // one text after the service is detached.
                ExpandTabs(l, 6);
                lines << l;
            }
            // Events are handled once per piece, not once per line, so the window keeps answering
            // without the cost of handling events tens of thousands of times.
            QCoreApplication::processEvents();
        });
        s.Detach();
    } catch (const EIBCancelled&) {
        // The user stopped waiting for the server: the dialog stays for another try.
        OkBtn->setEnabled(true);
        return;
    } catch (const EIBError& e) {
        s.DetachQuietly();
        OkBtn->setEnabled(true);
        MessageDlg(QStringLiteral("Cannot attach to the requested server:\r\n") + e.Message(), TMsgDlgType::Error, mbOK);
        return;
    }
    OkBtn->setEnabled(true);
    // The report is plain text, so the SQL highlighter is removed and the open-as-script button is
    // hidden. The statistics dialog closes once the preview is done, or at once when a hook took
    // the preview.
    TSQLTextPreview preview(this);
    preview.setWindowTitle(QStringLiteral("Database Staistics"));
    preview.SQLText()->SetHighlighter(nullptr);
    preview.SQLText()->SetText(lines.join(QLatin1Char('\n')));
    preview.OpenAsScript()->hide();
    if (PreviewHook())
        PreviewHook()(preview);
    else
        preview.exec();
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------------------------

TDBProperties::TDBProperties(int dbIndex, QWidget* parent) : QDialog(parent), m_dbIndex(dbIndex)
{
    setObjectName(QStringLiteral("TDBProperties"));
    setWindowTitle(QStringLiteral("Database Properties"));
    DBPath = new QLineEdit(this);
    DBPath->setObjectName(QStringLiteral("DBPath"));
    DBPath->setReadOnly(true);
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));

    SummaryPage = new QWidget(Pages);
    SummaryPage->setObjectName(QStringLiteral("SummaryPage"));
    auto* sum = new QFormLayout(SummaryPage);
    PageSize = Value(SummaryPage, sum, QStringLiteral("Page Size:"), "PageSize");
    PageAlloc = Value(SummaryPage, sum, QStringLiteral("Page Allocation:"), "PageAlloc");
    DBSize = Value(SummaryPage, sum, QStringLiteral("Database size:"), "DBSize");
    FW = Value(SummaryPage, sum, QStringLiteral("Forced Writes:"), "FW");
    SweepInt = Value(SummaryPage, sum, QStringLiteral("Sweep Interval:"), "SweepInt");
    DBVer = Value(SummaryPage, sum, QStringLiteral("Base Level:"), "DBVer");
    ODSVer = Value(SummaryPage, sum, QStringLiteral("ODS Version:"), "ODSVer");
    Ver = Value(SummaryPage, sum, QStringLiteral("Version:"), "Ver");
    sum->addRow(new QLabel(QStringLiteral("Server Memory Usage:"), SummaryPage));
    Buffers = Value(SummaryPage, sum, QStringLiteral("Number of buffers:"), "Buffers");
    Mem = Value(SummaryPage, sum, QStringLiteral("Current memory:"), "Mem");
    MaxMem = Value(SummaryPage, sum, QStringLiteral("Max memory:"), "MaxMem");
    Pages->addTab(SummaryPage, QStringLiteral("Summary Information"));

    OptionsPage = new QWidget(Pages);
    OptionsPage->setObjectName(QStringLiteral("OptionsPage"));
    auto* opt = new QFormLayout(OptionsPage);
    Dialect = new QComboBox(OptionsPage);
    Dialect->setObjectName(QStringLiteral("Dialect"));
    Dialect->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    Sweep = new QLineEdit(OptionsPage);
    Sweep->setObjectName(QStringLiteral("Sweep"));
    // Up to ten digits pass the validator, which can exceed the int range; accept() checks the
    // range before anything is applied.
    Sweep->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), Sweep));
    Forced = new QCheckBox(QStringLiteral("Enable Forced &Writes"), OptionsPage);
    Forced->setObjectName(QStringLiteral("Forced"));
    ReadOnly = new QCheckBox(QStringLiteral("Read Only Database"), OptionsPage);
    ReadOnly->setObjectName(QStringLiteral("ReadOnly"));
    opt->addRow(QStringLiteral("&Dialect:"), Dialect);
    opt->addRow(QStringLiteral("&Sweep Interval:"), Sweep);
    opt->addRow(Forced);
    opt->addRow(ReadOnly);
    Pages->addTab(OptionsPage, QStringLiteral("Options"));

    auto* layout = new QVBoxLayout(this);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(new QLabel(QStringLiteral("Database path:"), this));
    pathRow->addWidget(DBPath, 1);
    layout->addLayout(pathRow);
    layout->addWidget(Pages, 1);
    layout->addLayout(OkCancel(this, &OkBtn));
    resize(460, 420);
    // Must run after OkCancel created OkBtn, because FillSummary enables and disables that button.
    FillSummary();
}

void TDBProperties::FillSummary()
{
    Pages->setCurrentWidget(SummaryPage);
    TIBDatabase* db = DBList() ? DBList()->GetDatabase(m_dbIndex) : nullptr;
    // Until the database's values are in, there is nothing to change.
    OptionsPage->setEnabled(false);
    OkBtn->setEnabled(false);
    // For a database that is not connected, every value stays empty and OK stays disabled, so only
    // Cancel closes the dialog.
    if (!db || !db->Connected())
        return;
    TIBDatabaseInfo& info = *DM()->DBInfo;
    info.SetDatabase(db);
    try {
        DBPath->setText(db->DatabaseName());
        DBPath->setToolTip(db->DatabaseName());
        const int pageSize = info.PageSize();
        const int pages = info.Allocation();
        PageSize->setText(QString::number(pageSize));
        PageAlloc->setText(QString::number(pages));
        DBSize->setText(DatabaseSizeText(pageSize, pages));
        m_forced = info.ForcedWrites();
        FW->setText(m_forced ? QStringLiteral("ON") : QStringLiteral("OFF"));
        m_sweep = info.SweepInterval();
        SweepInt->setText(QString::number(m_sweep));
        const int baseLevel = info.BaseLevel();
        DBVer->setText(QString::number(baseLevel));
        ODSVer->setText(QStringLiteral("%1.%2").arg(info.ODSMajorVersion()).arg(info.ODSMinorVersion()));
        Ver->setText(info.Version());
        Buffers->setText(QString::number(info.NumBuffers()));
        Mem->setText(QString::number(info.CurrentMemory()));
        MaxMem->setText(QString::number(info.MaxMemory()));
        OkBtn->setEnabled(true);
        m_read = true;
        // Below base level 6 the Options tab is removed and m_options is not set here, so OK only
        // closes the dialog.
        if (baseLevel < 6) {
            Pages->removeTab(Pages->indexOf(OptionsPage));
            return;
        }
        m_readOnly = info.ReadOnly();
        m_dialect = info.DBSQLDialect();
        Forced->setChecked(m_forced);
        ReadOnly->setChecked(m_readOnly);
        Sweep->setText(QString::number(m_sweep));
        // Dialects 1..3 map to combo rows 0..2. qBound keeps an odd value in range: dialect 0
        // shows row 0, dialect 5 shows row 2.
        Dialect->setCurrentIndex(qBound(0, m_dialect - 1, 2));
        OptionsPage->setEnabled(true);
        m_options = true;
    } catch (const EIBError& e) {
        // Nothing read is nothing to change: an Options page filled with defaults would look like the
        // database's own, and its OK could apply nothing.
        OptionsPage->setEnabled(false);
        OkBtn->setEnabled(false);
        m_options = false;
        m_read = false;
        MessageDlg((e.ConnectionLost() ? QStringLiteral("The connection to the database was lost: its properties cannot "
                                                        "be read or changed.")
                                       : QStringLiteral("The properties of the database could not be read."))
                       + QStringLiteral("\r\n\r\n") + e.Message(),
                   TMsgDlgType::Error, mbOK);
    }
}

// Queries the monitoring tables for this connection's transactions other than the one started
// here; current_transaction excludes that helper transaction. Server errors propagate to
// accept()'s catch.
bool TDBProperties::OtherTransactionsOpen()
{
    TIBDatabase* db = DBList()->GetDatabase(m_dbIndex);
    TIBTransaction tr(db);
    tr.StartTransaction();
    TIBSQL q(db);
    q.SetTransaction(&tr);
    q.SetSQL(QStringLiteral("select count(*) from mon$transactions where mon$attachment_id = current_connection "
                            "and mon$transaction_id <> current_transaction"));
    q.ExecQuery();
    const int count = q.Field(0).AsInteger();
    q.Close();
    tr.Commit();
    return count > 0;
}

bool TDBProperties::OptionsChanged() const
{
    // Compares the controls with the values read or last applied. The combo row is one less than
    // the dialect, hence the + 1.
    return Dialect->currentIndex() + 1 != m_dialect || Sweep->text().toLongLong() != m_sweep
        || Forced->isChecked() != m_forced || ReadOnly->isChecked() != m_readOnly;
}

void TDBProperties::accept()
{
    // What could not be read offers nothing to apply: OK must not close as if it had applied something.
    if (!m_read)
        return;
    // The options are applied whatever page is shown: what was changed on the Options page and left
    // for the summary is not dropped without a word.
    if (!m_options) {
        QDialog::accept();
        return;
    }
    bool ok = false;
    const qint64 sweep = Sweep->text().toLongLong(&ok);
    // 2147483647 is the largest int, so after this check the toInt in ApplyChanges cannot
    // overflow. For example, 9999999999 passes the validator but is refused here.
    if (!ok || sweep < 0 || sweep > 2147483647) {
        MessageDlg(QStringLiteral("The sweep interval must be a whole number from 0 to 2147483647."), TMsgDlgType::Error, mbOK);
        Pages->setCurrentWidget(OptionsPage);
        Sweep->setFocus();
        return;
    }
    // When nothing was changed, the dialog closes without attaching to the service.
    if (!OptionsChanged()) {
        QDialog::accept();
        return;
    }
    try {
        // Switching read-only mode closes and reopens this database's attachment, so it is refused
        // while other transactions on that connection are open.
        if (ReadOnly->isChecked() != m_readOnly && OtherTransactionsOpen()) {
            MessageDlg(QStringLiteral("Read-only mode can be changed only when no window has a transaction open on "
                                      "this database. Commit or close them first."),
                       TMsgDlgType::Error, mbOK);
            return;
        }
        ApplyChanges();
    } catch (const EIBCancelled&) {
        // The user stopped waiting for the server before any change: the dialog stays with them.
        return;
    } catch (const EIBError& e) {
        // The dialog stays with the user's edits; what was applied before the error is not asked
        // for again (ApplyChanges remembers it).
        DM()->DBConfig->DetachQuietly();
        MessageDlg(e.Message(), TMsgDlgType::Error, mbOK);
        return;
    }
    QDialog::accept();
}

// A read-only database refuses every other change ("attempted update on read-only database"): it
// leaves read-only mode first and enters it last. Each change that the server took is remembered as
// the database's value, so that after an error only what is left is applied again.
void TDBProperties::ApplyChanges()
{
    // The service is re-aimed at this database on every call, because another dialog may have used
    // it in the meantime.
    TIBConfigService& cfg = *DM()->DBConfig;
    cfg.DetachQuietly();
    SetupRegisteredService(m_dbIndex, cfg);
    cfg.SetDatabaseName(ExtractDatabasePath(DBList()->GetDBPath(m_dbIndex)));
    TWaitCursor wait;
    cfg.Attach();
    // Leaving read-only mode comes first; while the database is read-only, the server refuses the
    // other changes.
    if (m_readOnly && !ReadOnly->isChecked())
        ApplyReadOnly(cfg, false);
    const int dialect = Dialect->currentIndex() + 1;
    if (dialect != m_dialect) {
        cfg.SetDBSqlDialect(dialect);
        m_dialect = dialect;
    }
    const int sweep = Sweep->text().toInt();
    if (sweep != m_sweep) {
        cfg.SetSweepInterval(sweep);
        m_sweep = sweep;
    }
    if (Forced->isChecked() != m_forced) {
        // Asynchronous mode is the inverse of forced writes: checking Forced turns async mode off.
        cfg.SetAsyncMode(!Forced->isChecked());
        m_forced = Forced->isChecked();
    }
    // Read-only mode is entered last, after every other change has been written.
    if (!m_readOnly && ReadOnly->isChecked())
        ApplyReadOnly(cfg, true);
    cfg.Detach();
}

void TDBProperties::ApplyReadOnly(TIBConfigService& cfg, bool on)
{
    // The mode changes only while no attachment is open: ours closes for the change.
    TIBDatabase* db = DBList()->GetDatabase(m_dbIndex);
    // The workbench's own attachment is closed for the switch. If the switch fails, it is reopened
    // and the error is rethrown to accept(), and m_readOnly is left unchanged.
    db->Close();
    try {
        cfg.SetReadOnly(on);
    } catch (...) {
        db->Open();
        throw;
    }
    m_readOnly = on;
    db->Open();
}

// ---------------------------------------------------------------------------------------------------------

TDBShutdown::TDBShutdown(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TDBShutdown"));
    setWindowTitle(QStringLiteral("Shutdown Database"));
    SelectDB = new QComboBox(this);
    SelectDB->setObjectName(QStringLiteral("SelectDB"));
    FillRegisteredDatabases(SelectDB, QStringLiteral("    "));
    // The first registered database is preselected, and Forced is checked below, so checkedId()
    // normally names a real mode.
    SelectDB->setCurrentIndex(SelectDB->count() > 0 ? 0 : -1);
    auto* box = new QGroupBox(QStringLiteral("Shutdown Options:"), this);
    box->setObjectName(QStringLiteral("Options"));
    auto* grid = new QGridLayout(box);
    Options = new QButtonGroup(this);
    Radio(box, Options, grid, QStringLiteral("Forced"), smForced, 0, 0)->setChecked(true);
    Radio(box, Options, grid, QStringLiteral("Deny Transaction"), smDenyTransaction, 1, 0);
    Radio(box, Options, grid, QStringLiteral("Deny Attachment"), smDenyAttachment, 2, 0);
    Wait = new QSpinBox(this);
    Wait->setObjectName(QStringLiteral("Wait"));
    // The wait is given in seconds, from 0 to 32767.
    Wait->setRange(0, 32767);
    Wait->setAlignment(Qt::AlignRight);
    auto* waitRow = new QHBoxLayout;
    waitRow->addWidget(new QLabel(QStringLiteral("Wait, sec :"), this));
    waitRow->addWidget(Wait);
    waitRow->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Database Name:"), this));
    layout->addWidget(SelectDB);
    layout->addWidget(box);
    layout->addLayout(waitRow);
    layout->addLayout(OkCancel(this, &OkBtn));
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TDBShutdown::accept()
{
    const int dbIndex = SelectedDb(SelectDB);
    if (dbIndex < 0 || !DBList() || dbIndex >= DBList()->Count()) {
        MessageDlg(QStringLiteral("Please select database first"), TMsgDlgType::Information, mbOK);
        return;
    }
    const QString alias = DBList()->GetAlias(dbIndex);
    if (MessageDlg(QStringLiteral("Are you sure you want to shutdown database \"%1\" ?").arg(alias),
                   TMsgDlgType::Confirmation, mbYes | mbNo) != mrYes)
        return;
    TIBDatabase* own = DBList()->GetDatabase(dbIndex);
    // When the workbench holds the database open and the CloseDatabase callback is set, that
    // callback is asked first, and a false answer abandons the shutdown. When the callback is
    // unset, the shutdown goes ahead.
    if (own && own->Connected() && CloseDatabase && !CloseDatabase(dbIndex))
        return;
    // qMax turns -1 (no button checked) into 0. The button ids are TShutdownMode values, so the
    // cast picks the mode directly.
    const TShutdownMode mode = TShutdownMode(qMax(0, Options->checkedId()));
    // The dialog closes only when the service request succeeded; after an error it stays open with
    // the chosen options.
    if (RunConfigService(dbIndex, [&](TIBConfigService& cfg) { cfg.ShutdownDatabase(mode, Wait->value()); }))
        QDialog::accept();
}

// Makes the same index check and confirmation as the shutdown dialog. The result of
// RunConfigService is not used, because there is no dialog to close.
void DatabaseOnline(int dbIndex)
{
    if (dbIndex < 0 || !DBList() || dbIndex >= DBList()->Count()) {
        MessageDlg(QStringLiteral("Please select database first"), TMsgDlgType::Information, mbOK);
        return;
    }
    const QString alias = DBList()->GetAlias(dbIndex);
    if (MessageDlg(QStringLiteral("Are you sure you want to bring online database \"%1\" ?").arg(alias),
                   TMsgDlgType::Confirmation, mbYes | mbNo) != mrYes)
        return;
    RunConfigService(dbIndex, [](TIBConfigService& cfg) { cfg.BringDatabaseOnline(); });
}
