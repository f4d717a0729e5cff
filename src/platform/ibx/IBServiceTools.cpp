// The services of the server tools: backup, restore, statistics, log, server properties and users.
#include <ibase.h>

#include "IBServices.h"

#include "IBDatabase.h"
#include "IBSQL.h"

namespace {

// Each entry ties a service kind and an option name to a bit of the caller's Options value and to
// the flag sent in isc_spb_options; ServiceOptionBit looks entries up by name and
// ServiceOptionFlags turns bits into flags.
const QList<TServiceOptionInfo> kOptions = {
    {TServiceOptionKind::Backup, "IgnoreChecksums", BackupOption::IgnoreChecksums, isc_spb_bkp_ignore_checksums},
    {TServiceOptionKind::Backup, "IgnoreLimbo", BackupOption::IgnoreLimbo, isc_spb_bkp_ignore_limbo},
    {TServiceOptionKind::Backup, "MetadataOnly", BackupOption::MetadataOnly, isc_spb_bkp_metadata_only},
    {TServiceOptionKind::Backup, "NoGarbageCollection", BackupOption::NoGarbageCollection, isc_spb_bkp_no_garbage_collect},
    {TServiceOptionKind::Backup, "OldMetadataDesc", BackupOption::OldMetadataDesc, isc_spb_bkp_old_descriptions},
    {TServiceOptionKind::Backup, "NonTransportable", BackupOption::NonTransportable, isc_spb_bkp_non_transportable},
    {TServiceOptionKind::Backup, "ConvertExtTables", BackupOption::ConvertExtTables, isc_spb_bkp_convert},
    {TServiceOptionKind::Restore, "DeactivateIndexes", RestoreOption::DeactivateIndexes, isc_spb_res_deactivate_idx},
    {TServiceOptionKind::Restore, "NoShadow", RestoreOption::NoShadow, isc_spb_res_no_shadow},
    {TServiceOptionKind::Restore, "NoValidityCheck", RestoreOption::NoValidityCheck, isc_spb_res_no_validity},
    {TServiceOptionKind::Restore, "OneRelationAtATime", RestoreOption::OneRelationAtATime, isc_spb_res_one_at_a_time},
    {TServiceOptionKind::Restore, "Replace", RestoreOption::Replace, isc_spb_res_replace},
    {TServiceOptionKind::Restore, "CreateNewDB", RestoreOption::CreateNewDB, isc_spb_res_create},
    {TServiceOptionKind::Restore, "UseAllSpace", RestoreOption::UseAllSpace, isc_spb_res_use_all_space},
    {TServiceOptionKind::Statistics, "DataPages", StatOption::DataPages, isc_spb_sts_data_pages},
    {TServiceOptionKind::Statistics, "DbLog", StatOption::DbLog, isc_spb_sts_db_log},
    {TServiceOptionKind::Statistics, "HeaderPages", StatOption::HeaderPages, isc_spb_sts_hdr_pages},
    {TServiceOptionKind::Statistics, "IndexPages", StatOption::IndexPages, isc_spb_sts_idx_pages},
    {TServiceOptionKind::Statistics, "SystemRelations", StatOption::SystemRelations, isc_spb_sts_sys_relations},
};

// A file length goes to the server as an unsigned 32-bit value, so the size must lie in
// 0..4294967295; for example, 5000000000 raises an error that names the file.
quint32 CheckedSize(qint64 size, const QString& file)
{
    if (size < 0 || size > qint64(0xFFFFFFFFu))
        throw EIBError(QStringLiteral("The size of file %1 is out of range").arg(file));
    return quint32(size);
}

// A name of only blanks, such as "  ", counts as unset just like an empty one.
void CheckDatabaseName(const QString& name)
{
    if (name.trimmed().isEmpty())
        throw EIBError(QStringLiteral("Database name is not set"));
}

// Reads the end of a service that writes no lines of its own: its errors arrive with the last read.
void DrainOutput(TIBCustomService& service)
{
    // Each GetNextLine reads more of the output, so an error the service reports at its end only
    // surfaces once the loop reaches Eof.
    while (!service.Eof())
        service.GetNextLine();
}

// Reads a 4-byte little-endian integer at pos without moving pos, so callers add 4 themselves;
// fewer than 4 bytes left raises an error instead of reading past the answer.
int Int4(const QByteArray& b, int pos)
{
    if (pos + 4 > b.size())
        throw EIBError(QStringLiteral("Unexpected answer of the service manager"));
    return int(isc_vax_integer(b.constData() + pos, 4));
}

// A string with a 2-byte length at pos; pos moves past it.
QString String2(const QByteArray& b, int& pos)
{
    // The length and the text are checked separately so that a cut answer raises an error instead
    // of reading past the end.
    if (pos + 2 > b.size())
        throw EIBError(QStringLiteral("Unexpected answer of the service manager"));
    // For example, the bytes 03 00 'a' 'b' 'c' at pos 0 give "abc" and leave pos at 5.
    const int len = int(isc_vax_integer(b.constData() + pos, 2));
    pos += 2;
    if (pos + len > b.size())
        throw EIBError(QStringLiteral("Unexpected answer of the service manager"));
    const QString s = QString::fromUtf8(b.constData() + pos, len);
    pos += len;
    return s;
}

} // namespace

// Gives callers the whole table, for example to list the option names of a kind.
const QList<TServiceOptionInfo>& ServiceOptionTable() { return kOptions; }

// The match ignores case, so "metadataonly" with Backup gives the MetadataOnly bit; an unknown
// name, or a name of another kind, gives 0.
unsigned ServiceOptionBit(TServiceOptionKind kind, const QString& name)
{
    for (const TServiceOptionInfo& o : kOptions)
        if (o.Kind == kind && name.compare(QLatin1String(o.Name), Qt::CaseInsensitive) == 0)
            return o.Bit;
    return 0;
}

// ORs the server flag of every entry of this kind whose bit is set in options; bits that belong to
// other kinds add nothing.
unsigned ServiceOptionFlags(TServiceOptionKind kind, unsigned options)
{
    unsigned flags = 0;
    for (const TServiceOptionInfo& o : kOptions)
        if (o.Kind == kind && (options & o.Bit))
            flags |= o.Flag;
    return flags;
}

// Splits "name = size" at the last '=': "a=b = 2048" gives Name "a=b" and Size 2048. When there is
// no '=' after the first character, or the text after it is not a number, the trimmed line is the
// name and Size keeps TServiceFile's default.
TServiceFile ParseServiceFile(const QString& line)
{
    TServiceFile f;
    const int eq = line.lastIndexOf(QLatin1Char('='));
    bool ok = false;
    const qint64 size = eq > 0 ? line.mid(eq + 1).trimmed().toLongLong(&ok) : 0;
    if (eq > 0 && ok) {
        f.Name = line.left(eq).trimmed();
        f.Size = size;
    } else {
        f.Name = line.trimmed();
    }
    return f;
}

// ---------------------------------------------------------------------------------------------------------

QByteArray TIBBackupService::Request() const
{
    CheckDatabaseName(DatabaseName);
    // Blank lines are dropped before counting, so that "the last file" below means the last real
    // file.
    QStringList files;
    for (const QString& line : BackupFile)
        if (!line.trimmed().isEmpty())
            files << line;
    if (files.isEmpty())
        throw EIBError(QStringLiteral("Backup file name is not set"));
    QByteArray r;
    // The action byte must come first; the parameters for that action follow it.
    r.append(char(isc_action_svc_backup));
    AddString2(r, isc_spb_dbname, DatabaseName.toUtf8());
    for (int i = 0; i < files.size(); ++i) {
        const TServiceFile f = ParseServiceFile(files[i]);
        AddString2(r, isc_spb_bkp_file, f.Name.toUtf8());
        // The last file takes what is left: the server accepts no length after it.
        if (f.Size > 0 && i + 1 < files.size())
            AddInt(r, isc_spb_bkp_length, int(CheckedSize(f.Size, f.Name)));
    }
    if (Verbose)
        r.append(char(isc_spb_verbose));
    // Options are always sent, even when no bit is set and the flags are 0.
    AddInt(r, isc_spb_options, int(ServiceOptionFlags(TServiceOptionKind::Backup, Options)));
    return r;
}

void TIBBackupService::ServiceStart() { StartService(Request()); }

QByteArray TIBRestoreService::Request() const
{
    QStringList targets;
    for (const QString& line : DatabaseName)
        if (!line.trimmed().isEmpty())
            targets << line;
    // With no target this raises the same "Database name is not set" error as the other services.
    if (targets.isEmpty())
        CheckDatabaseName(QString());
    QByteArray r;
    r.append(char(isc_action_svc_restore));
    int backups = 0;
    // Only the names of the backup files are sent; sizes written after '=' are ignored on restore.
    for (const QString& line : BackupFile) {
        if (line.trimmed().isEmpty())
            continue;
        AddString2(r, isc_spb_bkp_file, ParseServiceFile(line).Name.toUtf8());
        ++backups;
    }
    if (backups == 0)
        throw EIBError(QStringLiteral("Backup file name is not set"));
    // As with backup, every target but the last may carry a length; the last takes the rest.
    for (int i = 0; i < targets.size(); ++i) {
        const TServiceFile f = ParseServiceFile(targets[i]);
        AddString2(r, isc_spb_dbname, f.Name.toUtf8());
        if (f.Size > 0 && i + 1 < targets.size())
            AddInt(r, isc_spb_res_length, int(CheckedSize(f.Size, f.Name)));
    }
    // Buffers are sent only when positive; the page size is always sent.
    if (PageBuffers > 0)
        AddInt(r, isc_spb_res_buffers, PageBuffers);
    AddInt(r, isc_spb_res_page_size, PageSize);
    if (Verbose)
        r.append(char(isc_spb_verbose));
    AddInt(r, isc_spb_options, int(ServiceOptionFlags(TServiceOptionKind::Restore, Options)));
    return r;
}

void TIBRestoreService::ServiceStart() { StartService(Request()); }

// Lines that are blank parse to an empty name and are skipped, so the first real target is
// returned, or empty when there is none.
QString TIBRestoreService::TargetPath() const
{
    for (const QString& line : DatabaseName)
        if (const QString path = ParseServiceFile(line).Name; !path.isEmpty())
            return path;
    return QString();
}

QString TIBRestoreService::TargetConnectionString() const
{
    const QString path = TargetPath();
    // Over TCP the server name is put in front, as in "server:/data/db.fdb"; with any other
    // protocol the bare path is used.
    return Protocol() == ptTCP && !path.isEmpty() ? ServerName() + QLatin1Char(':') + path : path;
}

// Runs once the restore's output has ended: it connects to the restored database and reads
// mon$shutdown_mode, and a mode other than 0 means the server left the database shut down.
void TIBRestoreService::OutputEnded()
{
    const QString target = TargetConnectionString();
    if (target.isEmpty())
        return;
    TIBDatabase db;
    db.SetDatabaseName(target);
    QStringList login;
    // Only the login entries that have a value are copied from the service's parameters.
    for (const char* name : {"user_name", "password", "sql_role_name"})
        if (const QString value = ParamValue(QLatin1String(name)); !value.isEmpty())
            login << QLatin1String(name) + QLatin1Char('=') + value;
    db.SetParams(login);
    int mode = 0;
    try {
        db.Open();
        TIBTransaction tr(&db);
        // Reading one row of monitoring data needs no write access; a read-committed transaction
        // sees the current state.
        tr.SetParams({QStringLiteral("read"), QStringLiteral("read_committed"), QStringLiteral("rec_version")});
        tr.StartTransaction();
        TIBSQL q(&db);
        q.SetTransaction(&tr);
        q.SetSQL(QStringLiteral("select mon$shutdown_mode from mon$database"));
        q.ExecQuery();
        // ExecQuery has already fetched the single row, since GoToFirstRecordOnExecute is on by
        // default.
        mode = q.Field(0).AsInteger();
    } catch (const EIBError& e) {
        // Only a database shut down is a sign against the restore; any other refusal (rights, the
        // network) says nothing about it, and the service itself reported no error.
        if (e.IBErrorCode() != isc_shutdown)
            return;
        // -1 makes the refusal count as a shut-down database in the check below.
        mode = -1;
    }
    // The error carries isc_shutdown as its code, so callers can tell this case apart as they
    // would a server refusal.
    if (mode != 0)
        throw EIBError(QStringLiteral("The restore did not finish: the server left the database\n%1\nshut down. The "
                                      "backup file may be incomplete, or indices could not be activated.")
                           .arg(TargetPath()),
                       0, isc_shutdown);
}

QByteArray TIBStatisticalService::Request() const
{
    CheckDatabaseName(DatabaseName);
    QByteArray r;
    r.append(char(isc_action_svc_db_stats));
    AddString2(r, isc_spb_dbname, DatabaseName.toUtf8());
    AddInt(r, isc_spb_options, int(ServiceOptionFlags(TServiceOptionKind::Statistics, Options)));
    return r;
}

void TIBStatisticalService::ServiceStart() { StartService(Request()); }

// Reading the server log needs nothing but the action byte.
void TIBLogService::ServiceStart() { StartService(QByteArray(1, char(isc_action_svc_get_fb_log))); }

// ---------------------------------------------------------------------------------------------------------

void TIBServerProperties::FetchVersionInfo()
{
    const char items[] = {char(isc_info_svc_server_version), char(isc_info_svc_implementation),
                          char(isc_info_svc_version)};
    // Each answer item is one byte followed by its value: the two version texts come with a 2-byte
    // length, and the service version is a 4-byte integer.
    const QByteArray b = QueryInfo(QByteArray(items, sizeof items), 4096);
    TVersionInfo v;
    int pos = 0;
    while (pos < b.size()) {
        const char item = b[pos++];
        if (item == char(isc_info_svc_server_version))
            v.ServerVersion = String2(b, pos);
        else if (item == char(isc_info_svc_implementation))
            v.ServerImplementation = String2(b, pos);
        else if (item == char(isc_info_svc_version)) {
            v.ServiceVersion = Int4(b, pos);
            pos += 4;
        } else if (item == char(isc_info_truncated))
            throw EIBError(QStringLiteral("The server's answer did not fit"));
        else
            break;  // isc_info_end
    }
    m_version = v;
}

TDatabaseInfoSvc TIBServerProperties::ParseDatabaseInfo(const QByteArray& b)
{
    TDatabaseInfoSvc info;
    int pos = 0;
    // The answer must start with the item that was asked for; an empty answer also raises the
    // error.
    if (b.isEmpty() || b[pos++] != char(isc_info_svc_svr_db_info))
        throw EIBError(QStringLiteral("Unexpected answer of the service manager"));
    while (pos < b.size()) {
        const char item = b[pos++];
        if (item == char(isc_spb_num_att)) {
            info.NoOfAttachments = Int4(b, pos);
            pos += 4;
        } else if (item == char(isc_spb_num_db)) {
            info.NoOfDatabases = Int4(b, pos);
            pos += 4;
        } else if (item == char(isc_spb_dbname)) {
            // Each attached database comes as its own isc_spb_dbname entry, so the names are
            // appended in order.
            info.DbName << String2(b, pos);
        } else if (item == char(isc_info_truncated)) {
            throw EIBError(QStringLiteral("The server's answer did not fit"));
        } else {
            break;  // isc_info_flag_end
        }
    }
    return info;
}

void TIBServerProperties::FetchDatabaseInfo()
{
    const char items[] = {char(isc_info_svc_svr_db_info)};
    // The answer lists every attached database by name, so it gets a buffer far larger than the
    // version query's.
    m_databases = ParseDatabaseInfo(QueryInfo(QByteArray(items, sizeof items), 64 * 1024));
}

// ---------------------------------------------------------------------------------------------------------

QByteArray TIBSecurityService::UserRequest(char action) const
{
    QByteArray r;
    r.append(action);
    // A display request with no name lists all users, so no name is sent; every other action needs
    // one.
    if (action != char(isc_action_svc_display_user) || !m_userName.isEmpty()) {
        // A name of only blanks is refused even though it is not empty.
        if (m_userName.trimmed().isEmpty())
            throw EIBError(QStringLiteral("User name is not set"));
        AddString2(r, isc_spb_sec_username, m_userName.toUtf8());
    }
    const bool add = action == char(isc_action_svc_add_user);
    if (action == char(isc_action_svc_add_user) || action == char(isc_action_svc_modify_user)) {
        if (add && m_password.isEmpty())
            throw EIBError(QStringLiteral("Password is not set"));
        // m_set bit 1 marks the password as set. On modify, an empty password is left out so the
        // current one stays; on add it cannot be empty, because of the check above.
        if ((m_set & 1) && (add || !m_password.isEmpty()))
            AddString2(r, isc_spb_sec_password, m_password.toUtf8());
        // Bits 2, 4 and 8 mark the first, middle and last names; only the fields that were set are
        // sent, so a modify changes nothing else.
        if (m_set & 2)
            AddString2(r, isc_spb_sec_firstname, m_firstName.toUtf8());
        if (m_set & 4)
            AddString2(r, isc_spb_sec_middlename, m_middleName.toUtf8());
        if (m_set & 8)
            AddString2(r, isc_spb_sec_lastname, m_lastName.toUtf8());
    }
    return r;
}

void TIBSecurityService::RunAction(const QByteArray& request)
{
    // The fields set go with this request only, and the password never stays in memory longer.
    m_set = 0;
    // Clearing happens after the caller has built the request, so this request still carries the
    // values.
    m_password.clear();
    StartService(request);
    // Errors of these actions arrive with the end of the output, as DrainOutput describes.
    DrainOutput(*this);
}

void TIBSecurityService::AddUser() { RunAction(UserRequest(char(isc_action_svc_add_user))); }
void TIBSecurityService::ModifyUser() { RunAction(UserRequest(char(isc_action_svc_modify_user))); }
void TIBSecurityService::DeleteUser() { RunAction(UserRequest(char(isc_action_svc_delete_user))); }

void TIBSecurityService::DisplayUsers()
{
    // An empty name makes UserRequest send no user name, so the service lists all users.
    m_userName.clear();
    StartService(UserRequest(char(isc_action_svc_display_user)));
    FetchUsers();
}

void TIBSecurityService::DisplayUser(const QString& name)
{
    m_userName = name;
    StartService(UserRequest(char(isc_action_svc_display_user)));
    FetchUsers();
}

void TIBSecurityService::FetchUsers()
{
    // The records may come in several parts; a part can end inside a record, so join them first.
    QByteArray data;
    const char items[] = {char(isc_info_svc_get_users)};
    for (;;) {
        const QByteArray b = QueryInfo(QByteArray(items, sizeof items), 32 * 1024);
        // The loop stops at the first answer that is not a user-data item or that has a length of
        // 0.
        if (b[0] != char(isc_info_svc_get_users))
            break;
        // The 2-byte length follows the item byte, so the records start at offset 3.
        const int len = int(isc_vax_integer(b.constData() + 1, 2));
        if (len <= 0)
            break;
        data.append(b.constData() + 3, len);
    }
    m_users = ParseUsers(data);
    // The set-field marks are cleared here as well, so a display does not carry them into a later
    // modify.
    m_set = 0;
}

// A username entry starts a new record, and the names and ids that follow fill the latest record;
// entries that come before any username are read past and dropped.
QList<TUserInfo> TIBSecurityService::ParseUsers(const QByteArray& b)
{
    QList<TUserInfo> users;
    int pos = 0;
    while (pos < b.size()) {
        const char item = b[pos++];
        switch (item) {
        case isc_spb_sec_username:
            users.append(TUserInfo());
            users.last().UserName = String2(b, pos);
            break;
        case isc_spb_sec_firstname:
        case isc_spb_sec_middlename:
        case isc_spb_sec_lastname: {
            const QString s = String2(b, pos);
            if (users.isEmpty())
                break;
            TUserInfo& u = users.last();
            (item == isc_spb_sec_firstname ? u.FirstName : item == isc_spb_sec_middlename ? u.MiddleName : u.LastName) = s;
            break;
        }
        case isc_spb_sec_userid:
        case isc_spb_sec_groupid:
        // The admin value is read only to step past its 4 bytes; it is stored nowhere.
        case isc_spb_sec_admin: {
            const int v = Int4(b, pos);
            pos += 4;
            if (!users.isEmpty() && item == isc_spb_sec_userid)
                users.last().UserID = v;
            else if (!users.isEmpty() && item == isc_spb_sec_groupid)
                users.last().GroupID = v;
            break;
        }
        default:
            // An unknown byte, including an end marker, stops the parse and returns the users read
            // so far.
            return users;
        }
    }
    return users;
}
