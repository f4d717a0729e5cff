/*
 * Builds the data module TDM, which holds the shared database objects: a query pair, dataset and
 * transaction that follow the selected registered database, and a separate settings database with
 * its own transaction and query. It also holds the service objects, the script engine, and the
 * keyword, character-set and collation lists. SelectDatabase binds the query objects to a registry
 * entry's TIBDatabase, picks syntax keywords from the server kind read from its version string,
 * and caches its character set in CurrentDBCharset. ReleaseDatabase and RegistryEntryRemoved undo
 * or adjust that binding, and ConnectAdminDatabase attaches or creates the settings database with
 * its tables. The constructed instance registers itself so that DM() can return it.
 */
#include "DataM.h"

#include <QFileInfo>

#include "DBList.h"
#include "Dialogs.h"
#include "Options.h"
#include "SQLUtils.h"

// The actual character set of the selected database, set by SelectDatabase; empty when none is
// selected or it is not connected.
QString CurrentDBCharset;

namespace {

// Set by the TDM constructor and cleared by its destructor only while it still names that
// instance.
TDM* g_dm = nullptr;

// Every keyword ends with '*', which GetServerKeywords turns into a line break, so the joined
// lists need no separator. This base list goes to every server kind.
const char* const kBaseKeywords =
    "ACTION*ACTIVE*ADD*ADMIN*AFTER*ALL*ALTER*AND*ANY*AS*ASC*ASCENDING*AT*AUTO*AUTODDL*AVG*BASE_NAME*BASED*"
    "BASENAME*BEFORE*BEGIN*BETWEEN*BLOB*BLOBEDIT*BUFFER*BY*CACHE*CASCADE*CAST*CHAR*CHAR_LENGTH*CHARACTER*"
    "CHARACTER_LENGTH*CHECK*CHECK_POINT_LEN*CHECK_POINT_LENGTH*CLOSE*COLLATE*COLLATION*COLUMN*COMMIT*"
    "COMMITED*COMPILETIME*COMPUTED*CONDITIONAL*CONNECT*CONSTRAINT*CONTAINING*CONTINUE*COUNT*CREATE*CSTRING*"
    "CURRENT*CURSOR*DATABASE*DATE*DB_KEY*DEBUG*DEC*DECIMAL*DECLARE*DEFAULT*DELETE*DESC*DESCENDING*DESCRIBE*"
    "DESCRIPTOR*DISCONNECT*DISPLAY*DISTINCT*DO*DOMAIN*DOUBLE*DROP*ECHO*EDIT*ELSE*END*ENTRY_POINT*ESCAPE*"
    "EVENT*EXCEPTION*EXECUTE*EXISTS*EXIT*EXTERN*EXTERNAL*EXTRACT*FETCH*FILE*FILTER*FLOAT*FOR*FOREIGN*FOUND*"
    "FREE_IT*FROM*FULL*FUNCTION*GDSCODE*GENERATOR*GEN_ID*GLOBAL*GOTO*GRANT*GROUP*GROUP_COMMIT_WAIT*"
    "GROUP_COMMIT_WAIT_TIME*HAVING*HELP*IF*IMMEDIATE*IN*INACTIVE*INDEX*INDICATOR*INIT*INNER*INPUT*"
    "INPUT_TYPE*INSERT*INT*INTEGER*INTO*IS*ISOLATION*ISQL*JOIN*KEY*LC_MESSAGES*LC_TYPE*LEFT*LENGTH*LEV*"
    "LEVEL*LIKE*LOG_BUF_SIZE*LOG_BUFFER_SIZE*LOGFILE*LONG*MANUAL*MAX*MAX_SEGMENT*MAXIMUM*MAXIMUM_SEGMENT*"
    "MERGE*MESSAGE*MIN*MINIMUM*MODULE_NAME*NAMES*NATIONAL*NATURAL*NCHAR*NO*NOAUTO*NOT*NULL*NUM_LOG_BUFFERS*"
    "NUM_LOG_BUFFS*NUMERIC*OCTET_LENGTH*OF*ON*ONLY*OPEN*OPTION*OR*ORDER*OUTER*OUTPUT*OUTPUT_TYPE*OVERFLOW*"
    "PAGE*PAGE_SIZE*PAGELENGTH*PAGES*PARAMETER*PASSWORD*PLAN*POSITION*POST_EVENT*PRECISION*PREPARE*PRIMARY*"
    "PRIVILEGES*PROCEDURE*PROTECTED*PUBLIC*QUIT*RAW_PARTITIONS*READ*REAL*RECORD_VERSION*REFERENCES*RELEASE*"
    "RESERV*RESERVING*RESTRICT*RETAIN*RETURN*RETURNING_VALUES*RETURNS*REVOKE*RIGHT*ROLE*ROLLBACK*RUNTIME*"
    "SCHEMA*SEGMENT*SELECT*SET*SHADOW*SHARED*SHELL*SHOW*SINGULAR*SIZE*SMALLINT*SNAPSHOT*SOME*SORT*SQL*"
    "SQLCODE*SQLERROR*SQLWARNING*STABILITY*STARTING*STARTS*STATEMENT*STATIC*STATISTICS*SUB_TYPE*SUM*"
    "SUSPEND*TABLE*TERMINATOR*THEN*TO*TRANSACTION*TRANSLATE*TRANSLATION*TRIGGER*TRIM*UNCOMMITTED*UNION*"
    "UNIQUE*UPDATE*UPPER*USER*USING*VALUE*VALUES*VARCHAR*VARIABLE*VARYING*VERSION*VIEW*WAIT*WHEN*WHENEVER*"
    "WHERE*WHILE*WITH*WORK*WRITE*";
// Added for every kind that GetServerKeywords handles beyond the base list.
const char* const kDialect3Keywords =
    "CURRENT_DATE*CURRENT_TIME*CURRENT_TIMESTAMP*DAY*HOUR*MINUTE*MONTH*SECOND*TIME*TIMESTAMP*TYPE*WEEKDAY*"
    "YEAR*YEARDAY*";
// Added only for skInterBase65 and skInterBase7.
const char* const kRowsKeywords = "PERCENT*ROWS*TIES*";
// Added only for skInterBase7.
const char* const kBooleanKeywords = "BOOLEAN*TRUE*FALSE*UNKNOWN*";
// Added for skFirebird10 and skFirebird15.
const char* const kFirebirdKeywords =
    "ABS*BOTH*BREAK*CASE*CHARACTER_LENGTH*COALESCE*CURRENT_ROLE*CURRENT_USER*FIRST*IIF*LEADING*NULLIF*"
    "RECREATE*SKIP*SUBSTRING*TRAILING*";

// Loaded in this order into CharsetList by the TDM constructor; the first entry is the choice of
// no explicit character set.
const char* const kCharsets[] = {
    "Database Default", "ASCII", "BIG_5", "CYRL", "DOS437", "DOS850", "DOS852", "DOS857", "DOS860",
    "DOS861", "DOS863", "DOS865", "EUCJ_0208", "GB_2312", "ISO8859_1", "KSC_5601", "NEXT", "NONE",
    "OCTETS", "SJIS_0208", "UNICODE_FSS", "WIN1250", "WIN1251", "WIN1252", "WIN1253", "WIN1254"};

// Character set, then its collations, the default one first.
const char* const kCollations[] = {
    "ASCII:ASCII",
    "BIG_5:BIG_5",
    "CYRL:CYRL,DB_RUS,PDOX_CYRL",
    "DOS437:DOS437,DB_DEU437,DB_ESP437,DB_FRA437,DB_FIN437,DB_ITA437,DB_NLD437,DB_SVE437,DB_UK437,"
    "DB_US437,PDOX_ASCII,PDOX_SWEDFIN,PDOX_INTL",
    "DOS850:DOS850,DB_DEU850,DB_ESP850,DB_FRA850,DB_FRC850,DB_ITA850,DB_NLD850,DB_PTB850,DB_SVE850,"
    "DB_UK850,DB_US850",
    "DOS852:DOS852,DB_CSY,DB_PLK,DB_SLO,PDOX_PLK,PDOX_HUN,PDOX_SLO,PDOX_CSY",
    "DOS857:DOS857,DB_TRK",
    "DOS860:DOS860,DB_PTG860",
    "DOS861:DOS861,PDOX_ISL",
    "DOS863:DOS863,DB_FRC863",
    "DOS865:DOS865,DB_DAN865,DB_NOR865,PDOX_NORDAN4",
    "EUCJ_0208:EUCJ_0208",
    "GB_2312:GB_2312",
    "ISO8859_1:ISO8859_1,FR_CA,DA_DA,DE_DE,ES_ES,FI_FI,FR_FR,IS_IS,IT_IT,NO_NO,DU_NL,PT_PT,SV_SV,EN_UK,EN_US",
    "KSC_5601:KSC_5601,KSC_DICTIONARY",
    "NEXT:NEXT,NXT_US,NXT_FRA,NXT_ITA,NXT_ESP,NXT_DEU",
    "NONE:NONE",
    "OCTETS:OCTETS",
    "SJIS_0208:SJIS_0208",
    "UNICODE_FSS:UNICODE_FSS",
    "WIN1250:WIN1250,PXW_PLK,PXW_CSY,PXW_HUNDC,PXW_SLOV",
    "WIN1251:WIN1251,PXW_CYRL",
    "WIN1252:WIN1252,PXW_SWEDFIN,PXW_NORDAN4,PXW_INTL,PXW_INTL850,PXW_SPAN",
    "WIN1253:WIN1253,PXW_GREEK",
    "WIN1254:WIN1254,PXW_TURK",
};

// "major.minor..." as two integers. Comparing them as integers keeps "1.10" below "2.0", which a
// decimal value with the minor number scaled below 1 does not.
bool ReadMajorMinor(const QString& text, int* major, int* minor)
{
    // Example: "1.5.0.4290 Firebird" gives major "1" and rest "5.0.4290 Firebird"; the blank cuts
    // it to "5.0.4290" and the second dot to "5", so 1 and 5.
    const int dot = text.indexOf(u'.');
    if (dot < 0)
        return false;
    QString rest = text.mid(dot + 1);
    const int blank = rest.indexOf(u' ');
    if (blank >= 0)
        rest.truncate(blank);
    const int dot2 = rest.indexOf(u'.');
    if (dot2 >= 0)
        rest.truncate(dot2);
    bool okMajor = false, okMinor = false;
    *major = text.left(dot).trimmed().toInt(&okMajor);
    *minor = rest.trimmed().toInt(&okMinor);
    // False when there is no dot, either part is not a number, or either part is negative.
    return okMajor && okMinor && *major >= 0 && *minor >= 0;
}

bool AtLeast(int major, int minor, int wantMajor, int wantMinor)
{
    // Compares lexicographically: (1,10) against (2,0) fails both tests and gives false.
    return major > wantMajor || (major == wantMajor && minor >= wantMinor);
}

} // namespace

// Maps a server version string to an sk* kind, testing the markers in a fixed order. A recognised
// marker whose numbers cannot be read falls back to skInterBase6, and a string with no known
// marker gives skUnknown.
int ServerKindFromVersion(const QString& version)
{
    if (version.contains(QLatin1String("Yaffil")))
        return skYaffil;
    const int fb = version.indexOf(QLatin1String("Firebird"));
    if (fb >= 0) {
        // "Firebird 1.5.0 ..." -> "1.5.0 ...": the word and the character after it go.
        int major = 0, minor = 0;
        if (!ReadMajorMinor(version.mid(fb + 8 + 1), &major, &minor))
            return skInterBase6;
        // 1.5 or later gives skFirebird15: "Firebird 2.0" yields 2 and 0, and 2 > 1 passes.
        return AtLeast(major, minor, 1, 5) ? skFirebird15 : skFirebird10;
    }
    // The platform prefix is four characters, such as "WI-V", so mid(4) starts at the number:
    // "WI-V6.5" reads as 6 and 5 and ends in skInterBase6.
    if (version.startsWith(QLatin1String("WI")) ||
        (version.startsWith(QLatin1String("LI")) && version.size() > 3 && version[3] == u'V')) {
        int major = 0, minor = 0;
        if (!ReadMajorMinor(version.mid(4), &major, &minor))
            return skInterBase6;
        // 5.0 fails AtLeast(5, 0, 5, 1) and gives skInterBase5, while 5.6 passes and, with major
        // 5, gives skInterBase5x.
        if (!AtLeast(major, minor, 5, 1))  // at most 5.0
            return skInterBase5;
        if (major == 5)                     // above 5, below 6
            return skInterBase5x;
        if (major < 7)
            return skInterBase6;
        return skInterBase7;
    }
    return skUnknown;
}

// Joins the base list with the lists for the kind and turns each '*' into CRLF, so the result has
// one keyword per line with a trailing break. Any other kind, skUnknown and skYaffil among them,
// gets only the base list.
QString GetServerKeywords(int kind)
{
    QString list = QLatin1String(kBaseKeywords);
    switch (kind) {
    case skInterBase6:
        list += QLatin1String(kDialect3Keywords);
        break;
    case skInterBase65:
        list += QLatin1String(kDialect3Keywords) + QLatin1String(kRowsKeywords);
        break;
    case skInterBase7:
        list += QLatin1String(kDialect3Keywords) + QLatin1String(kRowsKeywords) +
                QLatin1String(kBooleanKeywords);
        break;
    case skFirebird10:
    case skFirebird15:
        list += QLatin1String(kDialect3Keywords) + QLatin1String(kFirebirdKeywords);
        break;
    default:
        break;
    }
    list.replace(u'*', QLatin1String("\r\n"));
    return list;
}

// Null before a TDM is constructed and after it is destroyed.
TDM* DM() { return g_dm; }

// Does nothing for a null or inactive transaction. A failed commit is followed by a rollback whose
// own EIBError is swallowed, so no EIBError leaves this function.
void CommitOrRollback(TIBTransaction* tr)
{
    if (!tr || !tr->Active())
        return;
    try {
        tr->Commit();
    } catch (const EIBError&) {
        try {
            tr->Rollback();
        } catch (const EIBError&) {
            // What is left is rolled back when the connection closes.
        }
    }
}

namespace {
// Strips any run of trailing CR and LF characters: "A\r\nB\r\n" becomes "A\r\nB".
QString WithoutTrailingBreaks(QString text)
{
    while (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    return text;
}
} // namespace

// The unique_ptr members own every object. The public raw pointers set below borrow from them and
// stay valid for the TDM's lifetime.
TDM::TDM()
    : m_mainDB(std::make_unique<TIBDatabase>()),
      m_adminDB(std::make_unique<TIBDatabase>()),
      m_query(std::make_unique<TIBSQL>()),
      m_query2(std::make_unique<TIBSQL>()),
      m_adminQuery(std::make_unique<TIBSQL>()),
      m_tran(std::make_unique<TIBTransaction>()),
      m_adminTran(std::make_unique<TIBTransaction>()),
      m_ds(std::make_unique<TIBDataSet>()),
      m_dbInfo(std::make_unique<TIBDatabaseInfo>()),
      m_script(std::make_unique<TKSNScript>()),
      m_dbConfig(std::make_unique<TIBConfigService>())
{
    MainDB = m_mainDB.get();
    Query = m_query.get();
    Query2 = m_query2.get();
    IBTran = m_tran.get();
    IBDs = m_ds.get();
    DBInfo = m_dbInfo.get();
    Script = m_script.get();
    DBConfig = m_dbConfig.get();
    DBConfig->SetProtocol(ptTCP);
    SRVInfo = m_srvInfo.get();
    SRVBackup = m_srvBackup.get();
    SRVRestore = m_srvRestore.get();
    SRVSecurity = m_srvSecurity.get();
    SRVStat = m_srvStat.get();
    SRVLog = m_srvLog.get();
    for (TIBCustomService* s : std::initializer_list<TIBCustomService*>{SRVInfo, SRVBackup, SRVRestore, SRVSecurity, SRVStat, SRVLog})
        s->SetProtocol(ptTCP);
    // The script runs on whatever connection and transaction it is given rather than opening its
    // own.
    Script->SetUseExistingDBConnection(true);
    Script->SetShowParams(false);
    Script->SetParamCheck(false);
    AdminDB = m_adminDB.get();
    AdminTran = m_adminTran.get();
    AdminQuery = m_adminQuery.get();

    // Both databases are opened without a login prompt, with credentials coming from parameters.
    // AdminDB uses dialect 3, the dialect ConnectAdminDatabase creates the settings database with.
    MainDB->SetLoginPrompt(false);
    MainDB->SetSQLDialect(1);
    AdminDB->SetLoginPrompt(false);
    AdminDB->SetSQLDialect(3);
    // Bound to AdminDB once here; SelectDatabase and ReleaseDatabase never touch these two.
    AdminTran->SetDefaultDatabase(AdminDB);
    AdminQuery->SetDatabase(AdminDB);
    AdminQuery->SetTransaction(AdminTran);

    for (const char* c : kCharsets)
        CharsetList << QLatin1String(c);
    // Each collation becomes "SET=COLL" with the default first, e.g. "CYRL=CYRL", "CYRL=DB_RUS".
    // DefaultCollation relies on that order.
    for (const char* group : kCollations) {
        const QString g = QLatin1String(group);
        const QString set = g.section(u':', 0, 0);
        for (const QString& coll : g.section(u':', 1).split(u','))
            CollationsList << set + u'=' + coll;
    }

    // -1 means no registered database is selected.
    m_currentIndex = -1;
    // The starting keyword set is stored without calling SetQuotingKeywords or a hook, unlike
    // SetSyntaxKeywords.
    m_syntaxKeywords = WithoutTrailingBreaks(GetServerKeywords(skFirebird10));
    g_dm = this;
}

// Drops the selection first, then closes the settings database; if the close throws, ForceClose
// discards the connection instead.
TDM::~TDM()
{
    if (g_dm == this)
        g_dm = nullptr;
    ReleaseDatabase();
    // Disconnecting the settings database rolls back what is open there; nothing is pending on it,
    // every change is committed where it is made.
    try {
        if (AdminDB->Connected())
            AdminDB->Close();
    } catch (...) {
        AdminDB->ForceClose();
    }
}

// The charset is upper-cased and matched against the first "SET=" line, so "win1251" returns
// "WIN1251". "Database Default" or an unknown name returns empty.
QString TDM::DefaultCollation(const QString& charset) const
{
    const QString prefix = charset.toUpper() + u'=';
    for (const QString& line : CollationsList)
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    return QString();
}

// The hook is called at once with the current keywords, so a late subscriber starts in step; an
// empty function removes it.
void TDM::SetSyntaxKeywordsHook(std::function<void(const QString&)> hook)
{
    m_syntaxHook = std::move(hook);
    if (m_syntaxHook)
        m_syntaxHook(m_syntaxKeywords);
}

// The keywords reach SetQuotingKeywords before the hook, without trailing breaks.
void TDM::SetSyntaxKeywords(const QString& keywords)
{
    m_syntaxKeywords = WithoutTrailingBreaks(keywords);
    SetQuotingKeywords(m_syntaxKeywords);
    if (m_syntaxHook)
        m_syntaxHook(m_syntaxKeywords);
}

// -1 releases the selection, and the same index returns at once, so keywords and charset are not
// refreshed then. The old transaction is ended and prepared statements dropped before rebinding,
// because they belong to the previous connection; unprepare errors are ignored.
void TDM::SelectDatabase(int index)
{
    if (index == -1) {
        ReleaseDatabase();
        return;
    }
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;

    CommitOrRollback(IBTran);
    try {
        if (Query->Prepared())
            Query->Unprepare();
        if (Query2->Prepared())
            Query2->Unprepare();
    } catch (const EIBError&) {
    }

    // With no registry, db is null and the objects are detached from any database.
    TDBList* list = DBList();
    TIBDatabase* db = list ? list->GetDatabase(index) : nullptr;
    IBDs->Close();
    IBDs->SetDatabase(db);
    Query->SetDatabase(db);
    Query2->SetDatabase(db);
    IBTran->SetDefaultDatabase(db);
    IBDs->SetTransaction(IBTran);
    Query->SetTransaction(IBTran);
    Query2->SetTransaction(IBTran);

    // Without a database the previous CurrentSQLDialect is kept.
    if (db)
        CurrentSQLDialect = db->SQLDialect();

    // Must follow Query->SetDatabase, because DetectServerKind reads the query's database; an
    // unconnected one yields the skInterBase6 keywords.
    SetSyntaxKeywords(GetServerKeywords(DetectServerKind()));

    // GetActualCharset is only asked for a connected database; otherwise the charset is cleared.
    CurrentDBCharset = (db && db->Connected() && list) ? list->GetActualCharset(index) : QString();
}

// Each step has its own catch-all try, so one failure does not stop the others from detaching.
// IBTran is not committed or rolled back here.
void TDM::ReleaseDatabase()
{
    try {
        if (Query->Prepared())
            Query->Unprepare();
    } catch (...) {
    }
    try {
        if (Query2->Prepared())
            Query2->Unprepare();
    } catch (...) {
    }
    try {
        IBDs->Close();
        IBDs->SetDatabase(nullptr);
    } catch (...) {
    }
    try {
        // The script engine follows whoever used it last; it must not outlive the connection either.
        if (Script->Database() && Script->Database() == Query->Database()) {
            Script->SetDatabase(nullptr);
            Script->SetTransaction(nullptr);
        }
    } catch (...) {
    }
    try {
        Query->SetDatabase(nullptr);
        Query2->SetDatabase(nullptr);
    } catch (...) {
    }
    try {
        IBTran->SetDefaultDatabase(nullptr);
    } catch (...) {
    }
    m_currentIndex = -1;
}

// Called after the registry removed the entry at index. A removed current entry has its work
// finished and is released; a removed entry before it shifts the current index down, e.g. current
// 3 with 1 removed becomes 2. Later entries leave it unchanged.
void TDM::RegistryEntryRemoved(int index, bool wasCurrent)
{
    if (wasCurrent) {
        CommitOrRollback(IBTran);
        ReleaseDatabase();
    } else if (m_currentIndex > index) {
        --m_currentIndex;
    }
}

// DBInfo is rebound to the query's database on each call. When not connected or the info query
// fails, the result is skInterBase6.
int TDM::DetectServerKind()
{
    TIBDatabase* db = Query->Database();
    if (!db || !db->Connected())
        return skInterBase6;
    try {
        DBInfo->SetDatabase(db);
        return ServerKindFromVersion(DBInfo->Version());
    } catch (const EIBError&) {
        return skInterBase6;
    }
}

namespace {

constexpr long kIOError = 335544344L;  // isc_io_error: "I/O error during ... operation for file"

// Whether a failed attach means that the settings database does not exist yet. For a local path the
// file system says so; for a server only the status code can (the text differs between servers and
// platforms: Firebird 3 on Linux says "No such file or directory").
bool SettingsDatabaseMissing(const EIBError& e, const QString& path)
{
    // A remote failure counts as missing only on the I/O status code, so any other attach error is
    // rethrown.
    if (ExtractServerName(path) == QLatin1String(LocalServerName))
        return !QFileInfo::exists(ExtractDatabasePath(path));
    return e.IBErrorCode() == kIOError;
}

// The server's message is appended after this line.
const char* const kAdminUnavailable =
    "Unable to connect to Kestrin administrative database. Check error message below:\r\n";

} // namespace

// False after a message when the settings database is turned off. True when already connected,
// without reapplying the stored path or credentials.
bool TDM::ConnectAdminDatabase()
{
    const TStorageOptions& storage = Options().Storage;
    if (!storage.UseSettingsDB) {
        ShowMessage(QStringLiteral("Kestrin is not set up to use centralized database for extra database information."));
        return false;
    }
    if (AdminDB->Connected())
        return true;

    const QStringList params{QStringLiteral("user_name=") + storage.SDBUserName,
                             QStringLiteral("password=") + storage.SDBPassword};
    try {
        AdminDB->SetDatabaseName(storage.SettingsDBPath);
        AdminDB->SetParams(params);
        AdminDB->SetSQLDialect(3);
        try {
            AdminDB->Open();
        } catch (const EIBError& e) {
            // Only a missing database is created here; every other attach error goes to the outer
            // handler.
            if (!SettingsDatabaseMissing(e, storage.SettingsDBPath))
                throw;
            // Created through the layer's own call: the password goes in the parameter block, never
            // into SQL text.
            AdminDB->SetParams(QStringList(params) << QStringLiteral("sql_dialect=3"));
            AdminDB->CreateDatabase();
            // sql_dialect is needed only for creation, so the plain credentials are restored for
            // later opens.
            AdminDB->SetParams(params);
            CreateAdminTables();
            return true;
        }
        AdminTran->StartTransaction();
        AdminQuery->SetSQL(QStringLiteral(
            "select Count(*) from rdb$relations where rdb$relation_name='KSN$OBJECTGROUPS'"));
        AdminQuery->ExecQuery();
        // A count of 0 means the database exists without the object-groups table, so the tables
        // are created.
        const int count = AdminQuery->Field(0).AsInteger();
        AdminQuery->Close();
        AdminTran->Commit();
        if (count == 0)
            CreateAdminTables();
        return true;
    } catch (const EIBError& e) {
        try {
            if (AdminTran->Active())
                AdminTran->Rollback();
        } catch (const EIBError&) {
        }
        AdminDB->ForceClose();
        MessageDlg(QLatin1String(kAdminUnavailable) + e.Message(), TMsgDlgType::Error, mbOK);
        return false;
    }
}

// Creates the settings tables, generator, recursive delete procedure and index.
void TDM::CreateAdminTables()
{
    static const char* const statements[] = {
        "create table KSN$ObjectGroups (DatabaseName varchar(255) not null, ID integer not null, "
        "OwnerID integer not null, ObjectName varchar(64) not null, ObjectType integer not null, "
        "IsFolder integer not null, LastModified double precision not null, Status integer, "
        "UserName varchar(64))",
        "create generator KSN$ObjectGroups_Gen",
        // A procedure cannot call itself before it exists: created empty, then given its body.
        "create procedure KSN$DELETE_OG_ITEM (ItemID integer) as begin end",
        "alter procedure KSN$DELETE_OG_ITEM (ItemID integer)\r\n"
        "as\r\n"
        "declare variable ChildID integer;\r\n"
        "begin\r\n"
        "  for select ID from KSN$ObjectGroups where OwnerID = :ItemID into :ChildID do\r\n"
        "    execute procedure KSN$DELETE_OG_ITEM(:ChildID);\r\n"
        "  delete from KSN$ObjectGroups where ID = :ItemID;\r\n"
        "end",
        "create table KSN$TDTable (OBJTYPE smallint not null, OBJNAME varchar(255) not null, "
        "PRIORITY smallint not null, OWNER varchar(255) not null, CATEGORY varchar(255) not null, "
        "TEXT varchar(255) not null, ATTR integer not null)",
        "create index KSN$td_index on KSN$TDTable (ATTR)",
    };
    // Each statement is committed on its own: later ones use what earlier ones created.
    for (const char* sql : statements) {
        AdminTran->StartTransaction();
        try {
            // Parameter checking is off so that the colon names in the procedure body are not
            // taken as query parameters; it is switched back on after each statement.
            AdminQuery->SetParamCheck(false);
            AdminQuery->SetSQL(QString::fromLatin1(sql));
            AdminQuery->ExecQuery();
            AdminQuery->Close();
            AdminQuery->SetParamCheck(true);
            AdminTran->Commit();
        } catch (...) {
            // Restored on failure too, so later users of AdminQuery get checking back. The failed
            // statement is rolled back and the error rethrown, but earlier statements stay
            // committed.
            AdminQuery->SetParamCheck(true);
            try {
                AdminTran->Rollback();
            } catch (const EIBError&) {
            }
            throw;
        }
    }
}
