#pragma once
// TDM: the one data module of the workbench. It holds the shared connection objects that most windows
// and the object definitions use for the current database (Query, Query2, IBTran, IBDs, DBInfo), the
// connection to the optional settings ("administrative") database, the character-set and collation
// tables, and the keyword list of the current server kind.
//
// The shared SQL highlighter lives in a higher layer; it connects to SetSyntaxKeywordsHook and is then
// given the keyword list whenever the data module switches databases. The data module owns every
// object it holds. Create it after the registries; it is reachable through DM() while it exists.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/ibx/IBDataSet.h"
#include "platform/ibx/IBDatabase.h"
#include "platform/ibx/IBDatabaseInfo.h"
#include "platform/ibx/IBSQL.h"
#include "platform/ibx/IBServices.h"
#include "script/KSNScript.h"

// The default character set of the current database; set when the data module switches databases and
// read by the table and domain DDL builders.
extern QString CurrentDBCharset;

// Server kinds, derived from the server's version text.
enum TServerKind {
    skUnknown = 0,
    skInterBase5 = 1,       // InterBase up to 5
    skInterBase5x = 2,      // above 5, below 6
    skInterBase6 = 3,       // also when the version text cannot be read
    skInterBase65 = 4,      // no detection gives it
    skInterBase7 = 5,       // 7 or later
    skFirebird10 = 6,       // Firebird below 1.5
    skFirebird15 = 7,       // Firebird 1.5 or later (Firebird 3 included)
    skYaffil = 8,
};

// The server kind of a version text as the server reports it ("LI-V6.3.11.33637 Firebird 3.0").
int ServerKindFromVersion(const QString& versionText);
// The keyword list of a server kind: upper-case words, each followed by CR LF.
QString GetServerKeywords(int serverKind);

class TDM {
public:
    TDM();
    ~TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    // Not used by the switching logic; kept for the windows that attach a database of their own.
    TIBDatabase* MainDB;
    TIBSQL* Query;            // shared single-statement query of the current database
    TIBSQL* Query2;           // second query; follows the current database
    TIBTransaction* IBTran;   // shared transaction of the current database
    TIBDataSet* IBDs;         // shared dataset of the current database
    TIBDatabaseInfo* DBInfo;  // version text and other facts
    // Shared script engine: runs on the connection and transaction its users give it
    // (UseExistingDBConnection on, ShowParams and ParamCheck off).
    TKSNScript* Script;
    // Configuration service of the server tools (protocol TCP at creation); SetupConfigService fills it.
    TIBConfigService* DBConfig;
    // The other service components of the server tools, TCP at creation; each user sets them up.
    TIBServerProperties* SRVInfo;
    TIBBackupService* SRVBackup;
    TIBRestoreService* SRVRestore;
    TIBSecurityService* SRVSecurity;
    TIBStatisticalService* SRVStat;
    TIBLogService* SRVLog;

    // The settings database (option UseSettingsDB), dialect 3.
    TIBDatabase* AdminDB;
    TIBTransaction* AdminTran;
    TIBSQL* AdminQuery;

    // "Database Default" and the character set names offered by the editors.
    QStringList CharsetList;
    // "CHARSET=COLLATION", grouped by character set, the set's default collation first.
    QStringList CollationsList;
    // The collation listed first for a character set (compared in upper case); empty when unknown.
    QString DefaultCollation(const QString& charset) const;

    // Registered index of the database the shared objects point at; -1 for none.
    int CurrentIndex() const { return m_currentIndex; }

    // Switches the shared objects to a registered database (-1: release them). Commits the shared
    // transaction of the previous database first (rolled back when the commit fails).
    void SelectDatabase(int index);
    // Detaches the shared objects from every connection without committing; errors are ignored.
    void ReleaseDatabase();
    // The registry removed entry `index`: release the shared objects when they point at it
    // (`wasCurrent`) and keep pointing at the same entry when it moves down by one.
    void RegistryEntryRemoved(int index, bool wasCurrent);
    // Server kind of the database of Query.
    int DetectServerKind();

    // The keyword list last given to the highlighter (no trailing line break).
    QString SyntaxKeywords() const { return m_syntaxKeywords; }
    // The shared highlighter connects here; the hook is called at once with the current list and then
    // on every change, and rebuilds the highlighter's keyword table.
    void SetSyntaxKeywordsHook(std::function<void(const QString& keywords)> hook);

    // True when the settings database is usable (connected, its objects created when missing).
    bool ConnectAdminDatabase();
    void CreateAdminTables();

private:
    void SetSyntaxKeywords(const QString& keywords);

    int m_currentIndex = -1;
    QString m_syntaxKeywords;
    std::function<void(const QString&)> m_syntaxHook;
    std::unique_ptr<TIBDatabase> m_mainDB, m_adminDB;
    std::unique_ptr<TIBSQL> m_query, m_query2, m_adminQuery;
    std::unique_ptr<TIBTransaction> m_tran, m_adminTran;
    std::unique_ptr<TIBDataSet> m_ds;
    std::unique_ptr<TIBDatabaseInfo> m_dbInfo;
    std::unique_ptr<TKSNScript> m_script;
    std::unique_ptr<TIBConfigService> m_dbConfig;
    std::unique_ptr<TIBServerProperties> m_srvInfo = std::make_unique<TIBServerProperties>();
    std::unique_ptr<TIBBackupService> m_srvBackup = std::make_unique<TIBBackupService>();
    std::unique_ptr<TIBRestoreService> m_srvRestore = std::make_unique<TIBRestoreService>();
    std::unique_ptr<TIBSecurityService> m_srvSecurity = std::make_unique<TIBSecurityService>();
    std::unique_ptr<TIBStatisticalService> m_srvStat = std::make_unique<TIBStatisticalService>();
    std::unique_ptr<TIBLogService> m_srvLog = std::make_unique<TIBLogService>();
};

// Commits an active transaction; when the commit fails, rolls it back (errors of the rollback are
// dropped: closing the connection rolls back what is left).
void CommitOrRollback(TIBTransaction* tr);

// The data module, or nullptr when none exists.
TDM* DM();
