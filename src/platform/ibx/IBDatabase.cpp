/*
 * Opens, creates, closes and drops a database attachment, and starts and ends transactions on it.
 * TIBDatabase builds a parameter block from the text lines in m_params, attaches through the
 * object interface on a worker via IBWait, keeps both the attachment object and its classic
 * handle, then asks the database for its dialect. Transactions and other clients register with
 * AddClient, so a closing database first runs their beforeClose callbacks and a destroyed one runs
 * their forget callbacks. TIBTransaction builds its parameter block from keyword lines, holds an
 * ITransaction together with its classic handle, and closes its registered cursors before any end;
 * Forget clears both, which is what makes it inactive.
 */
#include "IBDatabase.h"

#include <ibase.h>

#include <QFileInfo>
#include <algorithm>
#include <memory>

#include "IBCharset.h"
#include "IBClient.h"
#include "IBParamLines.h"
#include "IBSQL.h"
#include "IBWait.h"

namespace {

void AddString(QByteArray& dpb, char item, const QByteArray& value)
{
    // The length goes in one byte, so a value of more than 255 bytes (e.g. a 300-byte password)
    // raises instead of being cut.
    if (value.size() > 255)
        throw EIBError(QStringLiteral("Database parameter value too long"));
    dpb.append(item);
    dpb.append(char(value.size()));
    dpb.append(value);
}

// Gives up a database handle whose caller no longer waits for it.
void DetachAbandoned(unsigned int handle)
{
    ISC_STATUS_ARRAY status;
    // The status is not checked: a handle nobody waits for any more is given up whatever happens.
    isc_db_handle h = handle;
    isc_detach_database(status, &h);
}

// Attaches (or creates the database) through the object interface on the caller's thread; `attachment`
// receives the attachment, the result is its classic handle.
unsigned int AttachThroughProvider(const QByteArray& path, const QByteArray& dpb, bool create,
                                   Firebird::IAttachment** attachment)
{
    IBClient::Status status;
    Firebird::IProvider* provider = IBClient::Master()->getDispatcher();
    const auto* bytes = reinterpret_cast<const unsigned char*>(dpb.constData());
    Firebird::IAttachment* att = create ? provider->createDatabase(status.get(), path.constData(), unsigned(dpb.size()), bytes)
                                        : provider->attachDatabase(status.get(), path.constData(), unsigned(dpb.size()), bytes);
    // The provider is released before the status is checked, so it is let go on failure too.
    provider->release();
    status.Check();
    *attachment = att;
    return IBClient::DatabaseHandle(att);
}

void AddInt(QByteArray& dpb, char item, int value)
{
    dpb.append(item);
    // The length byte 4 is followed by the value least significant byte first: 4096 is written as
    // the bytes 0x00, 0x10, 0x00, 0x00.
    dpb.append(char(4));
    for (int i = 0; i < 4; ++i)
        dpb.append(char((value >> (8 * i)) & 0xFF));
}

} // namespace

TIBDatabase::TIBDatabase() = default;

TIBDatabase::~TIBDatabase()
{
    ForceClose();
    // The list is copied and cleared first, so forget callbacks that touch the database's client
    // list do not change the list being walked.
    const auto clients = m_clients;
    m_clients.clear();
    for (const auto& c : clients)
        if (c.forget)
            c.forget();
}

void TIBDatabase::SetDatabaseName(const QString& name)
{
    // Changing the name of a connected database detaches first; setting the same name keeps the
    // connection.
    if (name != m_databaseName && Connected())
        Close();
    m_databaseName = name;
}

QString TIBDatabase::ParamValue(const QString& name) const
{
    return IBParamLines::Value(m_params, name);
}

void TIBDatabase::SetParamValue(const QString& name, const QString& value)
{
    IBParamLines::SetValue(m_params, name, value);
}

void TIBDatabase::SetSQLDialect(int dialect)
{
    if (dialect < 1 || dialect > 3)
        throw EIBError(QStringLiteral("Invalid SQL dialect %1").arg(dialect));
    // Never above the database's own dialect while attached.
    m_sqlDialect = Connected() && dialect > m_dbSqlDialect ? m_dbSqlDialect : dialect;
}

QString TIBDatabase::CharacterSet() const
{
    const QString cs = ParamValue(QStringLiteral("lc_ctype")).trimmed().toUpper();
    // A connection without lc_ctype is treated as NONE.
    return cs.isEmpty() ? QStringLiteral("NONE") : cs;
}

QString TIBDatabase::Decode(const QByteArray& bytes) const
{
    return IBCharset::Decode(bytes, CharacterSet());
}

QByteArray TIBDatabase::Encode(const QString& text) const
{
    return IBCharset::Encode(text, CharacterSet());
}

QByteArray TIBDatabase::EncodeStatement(const QString& text, int firstLine, bool definitions) const
{
    const QString charset = CharacterSet();
    QString reason = QStringLiteral("the connection's character set %1 cannot hold it").arg(charset);
    qsizetype bad = IBCharset::FirstUnencodable(text, charset);
    // Over NONE or OCTETS every character passes FirstUnencodable, so for object definitions the
    // first character above 0x7F is taken as the unsendable one.
    if (bad < 0 && definitions && (charset == u"NONE" || charset == u"OCTETS")) {
        const auto wide = std::find_if(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0x7F; });
        bad = wide == text.end() ? -1 : wide - text.begin();
        reason = QStringLiteral("over a connection without a character set (%1) the server keeps the text of objects "
                                "in ASCII only; register the database with its character set")
                     .arg(charset);
    }
    if (bad < 0)
        return IBCharset::Encode(text, charset);
    const int line = firstLine + int(QStringView(text).left(bad).count(u'\n'));
    throw EIBError(QStringLiteral("The character %1 on line %2 cannot be sent: %3.")
                       .arg(IBCharset::DescribeCharacter(text, bad))
                       .arg(line)
                       .arg(reason));
}

QByteArray TIBDatabase::BuildDPB(bool forCreate) const
{
    QByteArray dpb;
    // The block is the version byte followed by one item per non-empty line; names are matched
    // exactly, and an unknown one raises.
    dpb.append(char(isc_dpb_version1));
    for (const QString& line : m_params) {
        if (line.trimmed().isEmpty())
            continue;
        QString value;
        const QString name = IBParamLines::Name(line, &value);
        if (name == QLatin1String("user_name") || name == QLatin1String("user"))
            AddString(dpb, isc_dpb_user_name, value.toUtf8());
        else if (name == QLatin1String("password"))
            AddString(dpb, isc_dpb_password, value.toUtf8());
        else if (name == QLatin1String("lc_ctype"))
            AddString(dpb, isc_dpb_lc_ctype, value.trimmed().toUtf8());
        else if (name == QLatin1String("sql_role_name"))
            AddString(dpb, isc_dpb_sql_role_name, value.toUtf8());
        else if (name == QLatin1String("page_size")) {
            // page_size and the database character set are sent only when creating; on attach
            // those lines are skipped.
            if (forCreate)
                AddInt(dpb, isc_dpb_page_size, value.trimmed().toInt());
        } else if (name == QLatin1String("set_db_charset") || name == QLatin1String("default_character_set")) {
            if (forCreate)
                AddString(dpb, isc_dpb_set_db_charset, value.trimmed().toUtf8());
        } else if (name == QLatin1String("sql_dialect")) {
            // The dialect goes from SQLDialect below; a line here sets it for a new database.
        } else if (name == QLatin1String("force_write"))
            AddInt(dpb, isc_dpb_force_write, value.trimmed().toInt());
        else if (name == QLatin1String("num_buffers"))
            AddInt(dpb, isc_dpb_num_buffers, value.trimmed().toInt());
        else
            throw EIBError(QStringLiteral("Unknown database parameter \"%1\"").arg(name));
    }
    // For a new database the dialect is sql_dialect from the lines when present, otherwise
    // SQLDialect, and is sent both as the connection's and as the database's.
    if (forCreate) {
        int dialect = m_sqlDialect;
        const QString d = ParamValue(QStringLiteral("sql_dialect")).trimmed();
        if (!d.isEmpty())
            dialect = d.toInt();
        AddInt(dpb, isc_dpb_sql_dialect, dialect);
        AddInt(dpb, isc_dpb_set_db_sql_dialect, dialect);
    }
    return dpb;
}

void TIBDatabase::Open()
{
    if (Connected())
        return;
    // OnLogin may complete the parameter lines before the block is built from them.
    if (OnLogin)
        IBParamLines::CompleteLogin(m_loginPrompt, m_params, [this](QStringList& params) { return OnLogin(*this, params); });
    const QByteArray dpb = BuildDPB(false);
    const QByteArray path = m_databaseName.toUtf8();
    // The worker fills it; a worker nobody waits for any more keeps its own.
    const auto attachment = std::make_shared<Firebird::IAttachment*>(nullptr);
    m_handle = IBWait::Attach(
        QStringLiteral("Connecting to %1").arg(m_databaseName),
        [path, dpb, attachment] { return AttachThroughProvider(path, dpb, false, attachment.get()); },
        DetachAbandoned);
    // Reached only when IBWait::Attach returned a handle, so the worker has written the attachment
    // by now.
    m_attachment = *attachment;
    AfterAttach();
}

void TIBDatabase::AfterAttach()
{
    // The client library does not lower the dialect to the database's own: ask the database.
    char item = isc_info_db_sql_dialect;
    // The reply is the item byte, a two-byte length, then the value; a dialect 3 database with
    // length 1 gives the value 3 read from buffer + 3.
    char buffer[32] = {};
    ISC_STATUS_ARRAY status;
    isc_database_info(status, &m_handle, 1, &item, sizeof buffer, buffer);
    // When the request fails or the reply has another item, the dialect is taken as 1.
    m_dbSqlDialect = 1;
    if (status[1] == 0 && buffer[0] == isc_info_db_sql_dialect) {
        const int len = isc_vax_integer(buffer + 1, 2);
        m_dbSqlDialect = int(isc_vax_integer(buffer + 3, short(len)));
    }
    if (m_sqlDialect > m_dbSqlDialect)
        m_sqlDialect = m_dbSqlDialect;
}

void TIBDatabase::NotifyClose()
{
    // A copy is walked, so a callback that removes its client does not change the list being
    // iterated.
    const auto clients = m_clients;
    for (const auto& c : clients)
        c.beforeClose();
}

void TIBDatabase::Close()
{
    if (!Connected())
        return;
    // Clients close their cursors and transactions before the detach.
    NotifyClose();
    ISC_STATUS_ARRAY status;
    isc_detach_database(status, &m_handle);
    // The classic detach ends the attachment object too.
    m_attachment = nullptr;
    if (status[1] != 0) {
        EIBError error = EIBError::FromStatus(status);
        // A lost connection cannot be detached politely; forget the handle all the same.
        m_handle = 0;
        throw error;
    }
    m_handle = 0;
}

void TIBDatabase::ForceClose()
{
    if (!Connected())
        return;
    try {
        NotifyClose();
    } catch (...) {
    }
    // The detach result is ignored and the handle forgotten whatever happens, so this never
    // raises.
    ISC_STATUS_ARRAY status;
    isc_detach_database(status, &m_handle);
    m_handle = 0;
    m_attachment = nullptr;
}

bool TIBDatabase::CloseWithin(int ms)
{
    if (!Connected())
        return true;
    try {
        NotifyClose();
    } catch (const std::exception& e) {
        qWarning("Closing the statements before the detach failed: %s", e.what());
    }
    // The worker detaches its own copy of the handle: one that outlives the wait touches nothing here.
    const isc_db_handle handle = m_handle;
    m_handle = 0;
    m_attachment = nullptr;
    return IBWait::RunWithin(ms, [handle] {
        ISC_STATUS_ARRAY status;
        isc_db_handle h = handle;
        isc_detach_database(status, &h);
        if (status[1] != 0)
            qWarning("Detach failed: %s", qPrintable(EIBError::FromStatus(status).Message()));
    });
}

void TIBDatabase::CancelOperation()
{
    // The handle is read with an atomic load; zero means no attachment and nothing to cancel.
    const unsigned int handle = __atomic_load_n(&m_handle, __ATOMIC_RELAXED);
    if (handle == 0)
        return;
    ISC_STATUS_ARRAY status;
    isc_db_handle h = handle;
    // Nothing running, or the connection just went: either way there is nothing to break off.
    fb_cancel_operation(status, &h, fb_cancel_raise);
}

void TIBDatabase::LeaveSignalsToProgram()
{
    ISC_STATUS_ARRAY status;
    // The callback is registered for the confirmation phase of a shutdown the client library
    // starts.
    fb_shutdown_callback(
        status,
        [](const int reason, const int, void*) -> int {
            // Non-zero refuses the shutdown the library starts on a signal.
            return reason == fb_shutrsn_signal ? 1 : 0;
        },
        fb_shut_confirmation, nullptr);
}

void TIBDatabase::CreateDatabase()
{
    if (Connected())
        throw EIBError(QStringLiteral("Database already connected"));
    // The block includes page size, database character set and dialect, which BuildDPB adds only
    // for creation.
    const QByteArray dpb = BuildDPB(true);
    const QByteArray path = m_databaseName.toUtf8();
    const auto attachment = std::make_shared<Firebird::IAttachment*>(nullptr);
    m_handle = IBWait::Attach(
        QStringLiteral("Creating %1").arg(m_databaseName),
        [path, dpb, attachment] { return AttachThroughProvider(path, dpb, true, attachment.get()); },
        DetachAbandoned);
    m_attachment = *attachment;
    AfterAttach();
}

void TIBDatabase::ExecuteCreateDatabase(const QByteArray& statement, int dialect)
{
    if (Connected())
        throw EIBError(QStringLiteral("Database already connected"));
    const auto attachment = std::make_shared<Firebird::IAttachment*>(nullptr);
    m_handle = IBWait::Attach(
        QStringLiteral("Creating the database"),
        [statement, dialect, attachment] {
            IBClient::Status status;
            FB_BOOLEAN isCreateDatabase = FB_FALSE;
            // executeCreateDatabase runs the statement text itself; the attachment it returns
            // becomes this database's connection.
            Firebird::IAttachment* att = IBClient::Master()->getUtilInterface()->executeCreateDatabase(
                status.get(), unsigned(statement.size()), statement.constData(), unsigned(dialect), &isCreateDatabase);
            status.Check();
            if (!att)
                throw EIBError(QStringLiteral("The statement is no CREATE DATABASE"));
            *attachment = att;
            return IBClient::DatabaseHandle(att);
        },
        DetachAbandoned);
    m_attachment = *attachment;
    // The file name is the first string literal of the statement.
    const int q1 = statement.indexOf('\'');
    // Example: in "CREATE DATABASE 'x.fdb'" the quotes are at 16 and 22, so the name is the 5
    // bytes from 17, "x.fdb"; without two quotes the old name stays.
    const int q2 = q1 < 0 ? -1 : statement.indexOf('\'', q1 + 1);
    if (q2 > q1)
        m_databaseName = QString::fromUtf8(statement.mid(q1 + 1, q2 - q1 - 1));
    // The dialect the statement was run in becomes SQLDialect, which AfterAttach may still lower
    // to the database's own.
    m_sqlDialect = dialect;
    AfterAttach();
}

void TIBDatabase::DropDatabase()
{
    if (!Connected())
        throw EIBError(QStringLiteral("Database not connected"));
    NotifyClose();
    ISC_STATUS_ARRAY status;
    // The handle is cleared only after Check passes; when the drop fails, Check raises and the
    // attachment is kept.
    isc_drop_database(status, &m_handle);
    EIBError::Check(status);
    m_handle = 0;
    m_attachment = nullptr;
}

void TIBDatabase::AddClient(void* client, std::function<void()> beforeClose, std::function<void()> forget)
{
    // Removing first keeps one entry per client, so adding again replaces its callbacks.
    RemoveClient(client);
    m_clients.append(Client{client, std::move(beforeClose), std::move(forget)});
}

void TIBDatabase::RemoveClient(void* client)
{
    // Walking backwards lets removeAt run without skipping the entry after a removed one.
    for (int i = m_clients.size() - 1; i >= 0; --i)
        if (m_clients[i].client == client)
            m_clients.removeAt(i);
}

// ---------------------------------------------------------------------------------------------------------

TIBTransaction::TIBTransaction(TIBDatabase* db)
{
    SetDefaultDatabase(db);
}

TIBTransaction::~TIBTransaction()
{
    // Cursors are closed first, then an open transaction is rolled back without checking the
    // status, and the database is left.
    CloseCursors();
    if (Active()) {
        ISC_STATUS_ARRAY status;
        isc_rollback_transaction(status, &m_handle);
        Forget();
    }
    Detach();
}

// Leaves the database: it must not keep this transaction as its default once it is gone.
void TIBTransaction::Detach()
{
    if (!m_database)
        return;
    m_database->RemoveClient(this);
    // The first transaction attached becomes the database's default, so this one is unset from it
    // when it leaves.
    if (m_database->DefaultTransaction() == this)
        m_database->SetDefaultTransaction(nullptr);
    m_database = nullptr;
}

void TIBTransaction::SetDefaultDatabase(TIBDatabase* db)
{
    if (db == m_database)
        return;
    // An active transaction stays with its database; setting the same database again returns
    // before this check.
    if (Active())
        throw EIBError(QStringLiteral("Cannot change the database of an active transaction"));
    Detach();
    m_database = db;
    if (m_database) {
        // A database that closes rolls back what is still open on it.
        m_database->AddClient(
            this,
            [this] {
                CloseCursors();
                if (Active()) {
                    ISC_STATUS_ARRAY status;
                    isc_rollback_transaction(status, &m_handle);
                    Forget();
                }
            },
            [this] { m_database = nullptr; });
        if (!m_database->DefaultTransaction())
            m_database->SetDefaultTransaction(this);
    }
}

QByteArray TIBTransaction::BuildTPB() const
{
    // Each line is one keyword, case-insensitive, with or without the isc_tpb_ prefix:
    // "ISC_TPB_NOWAIT" becomes "nowait"; an unknown one raises, and no lines give only the version
    // byte.
    static const QList<QPair<const char*, char>> items = {
        {"consistency", isc_tpb_consistency}, {"concurrency", isc_tpb_concurrency},
        {"shared", isc_tpb_shared},           {"protected", isc_tpb_protected},
        {"exclusive", isc_tpb_exclusive},     {"wait", isc_tpb_wait},
        {"nowait", isc_tpb_nowait},           {"read", isc_tpb_read},
        {"write", isc_tpb_write},             {"read_committed", isc_tpb_read_committed},
        {"rec_version", isc_tpb_rec_version}, {"no_rec_version", isc_tpb_no_rec_version},
        {"no_auto_undo", isc_tpb_no_auto_undo},
    };
    QByteArray tpb;
    tpb.append(char(isc_tpb_version3));
    for (const QString& line : m_params) {
        QString name = line.trimmed().toLower();
        if (name.isEmpty())
            continue;
        if (name.startsWith(QLatin1String("isc_tpb_")))
            name = name.mid(8);
        bool found = false;
        for (const auto& item : items) {
            if (name == QLatin1String(item.first)) {
                tpb.append(item.second);
                found = true;
                break;
            }
        }
        if (!found)
            throw EIBError(QStringLiteral("Unknown transaction parameter \"%1\"").arg(name));
    }
    return tpb;
}

void TIBTransaction::StartTransaction()
{
    if (!m_database || !m_database->Connected())
        throw EIBError(QStringLiteral("Database not connected"));
    if (Active())
        throw EIBError(QStringLiteral("Transaction is already active"));
    const QByteArray tpb = BuildTPB();
    IBClient::Status status;
    // The transaction starts through the object interface, so a long error arrives whole; its
    // classic handle is kept for the classic calls.
    Firebird::ITransaction* transaction = m_database->Attachment()->startTransaction(
        status.get(), unsigned(tpb.size()), reinterpret_cast<const unsigned char*>(tpb.constData()));
    status.Check(m_database->CharacterSet());
    m_handle = IBClient::TransactionHandle(transaction);
    m_transaction = transaction;
}

void TIBTransaction::StartFromStatement(const QByteArray& sql)
{
    if (!m_database || !m_database->Connected())
        throw EIBError(QStringLiteral("Database not connected"));
    if (Active())
        throw EIBError(QStringLiteral("Transaction is already active"));
    IBClient::Status status;
    // The statement runs with no transaction, so only a statement that starts one (SET
    // TRANSACTION) gives a transaction back.
    Firebird::ITransaction* transaction =
        m_database->Attachment()->execute(status.get(), nullptr, unsigned(sql.size()), sql.constData(),
                                          unsigned(m_database->SQLDialect()), nullptr, nullptr, nullptr, nullptr);
    if (status.Failed() && transaction) {
        // Not expected from the server, but a transaction it gave must not be left open.
        IBClient::Status ignored;
        transaction->rollback(ignored.get());
    }
    status.Check(m_database->CharacterSet());
    if (!transaction)
        throw EIBError(QStringLiteral("The statement did not start a transaction"));
    m_handle = IBClient::TransactionHandle(transaction);
    m_transaction = transaction;
}

void TIBTransaction::TakeOver(TIBTransaction& other)
{
    if (&other == this)
        return;
    if (Active())
        throw EIBError(QStringLiteral("Transaction is already active"));
    if (!other.Active())
        throw EIBError(QStringLiteral("Transaction is not active"));
    if (other.m_database != m_database)
        throw EIBError(QStringLiteral("The transaction belongs to another database"));
    // Both transactions hold the same handle and object until other.Forget, which clears the
    // other's copy without ending the transaction.
    m_handle = other.m_handle;
    m_transaction = other.m_transaction;
    // What is open in the transaction goes with it.
    const QList<TIBSQL*> cursors = other.m_cursors;
    for (TIBSQL* query : cursors) {
        other.RemoveCursor(query);
        AddCursor(query);
        // Each query is told its new owner, so a later Close removes it from this transaction's
        // list.
        query->m_cursorTransaction = this;
    }
    other.Forget();
}

void TIBTransaction::End(bool commit)
{
    if (!Active())
        throw EIBError(QStringLiteral("Transaction is not active"));
    // Through the object interface: an error the server explains at length (a commit trigger's) arrives
    // whole. The transaction object and its handle end with a commit or rollback that succeeds.
    CloseCursors();
    IBClient::Status status;
    if (commit)
        m_transaction->commit(status.get());
    else
        m_transaction->rollback(status.get());
    try {
        status.Check(m_database ? m_database->CharacterSet() : QString());
    } catch (const EIBError& e) {
        // A connection that is gone took the transaction with it: kept, it would stay "active" for good
        // and every later end would fail the same way.
        if (e.ConnectionLost())
            Forget();
        throw;
    }
    Forget();
}

void TIBTransaction::Commit()
{
    try {
        End(true);
    } catch (const EIBError&) {
        // With m_rollbackOnRefusedCommit set, a refused commit is rolled back before the error is
        // raised, so the transaction does not stay open.
        if (m_rollbackOnRefusedCommit)
            RollbackAfterRefusedCommit();
        throw;
    }
}

void TIBTransaction::RollbackAfterRefusedCommit()
{
    if (!Active())
        return;
    ISC_STATUS_ARRAY status;
    // The status is not checked and the transaction is forgotten whatever it says.
    isc_rollback_transaction(status, &m_handle);
    // A connection that is gone takes the transaction with it: the handle is no use any more.
    Forget();
}

void TIBTransaction::Rollback() { End(false); }

void TIBTransaction::AfterStatement(Firebird::ITransaction* result)
{
    // The statement left the same transaction open: nothing changes.
    if (result == m_transaction)
        return;
    // The statement ended the transaction the cursors were open in: the client library has given them up,
    // so closing them only lets go of our references.
    CloseCursors();
    // Null means the statement ended the transaction and none is open; another object is the
    // transaction the statement left, and it is adopted with its handle.
    if (!result) {
        Forget();
        return;
    }
    m_handle = IBClient::TransactionHandle(result);
    m_transaction = result;
}

void TIBTransaction::AddCursor(TIBSQL* query)
{
    if (!m_cursors.contains(query))
        m_cursors.append(query);
}

void TIBTransaction::RemoveCursor(TIBSQL* query) { m_cursors.removeAll(query); }

void TIBTransaction::CloseCursors()
{
    // Close() takes each query off the list.
    while (!m_cursors.isEmpty())
        m_cursors.last()->Close();
}

void TIBTransaction::Forget()
{
    m_handle = 0;
    m_transaction = nullptr;
}

void TIBTransaction::CommitRetaining()
{
    if (!Active())
        throw EIBError(QStringLiteral("Transaction is not active"));
    ISC_STATUS_ARRAY status;
    // The retaining calls go through the classic handle, which stays valid, so the transaction
    // remains active afterwards.
    isc_commit_retaining(status, &m_handle);
    EIBError::Check(status, m_database ? m_database->CharacterSet() : QString());
}

void TIBTransaction::RollbackRetaining()
{
    if (!Active())
        throw EIBError(QStringLiteral("Transaction is not active"));
    ISC_STATUS_ARRAY status;
    // Like CommitRetaining, the transaction stays active; a failure raises with the database's
    // character set when there is one.
    isc_rollback_retaining(status, &m_handle);
    EIBError::Check(status, m_database ? m_database->CharacterSet() : QString());
}
