#pragma once
// TDebugHelperRegistry: the helper procedures ("MMM$<number>") that the debugger of this workbench
// created and has not yet seen dropped, per database. A debug session creates its helper in a
// transaction of its own and commits it at once; when the connection is lost before the session
// ends, nothing can drop it then, and it would stay in the user's database for good. So the helper is
// written down before it is created and struck off once it is gone; the next time the database is
// opened, the helpers still written down for it are dropped (TDBList's opened hook, installed by
// InstallDebugHelperCleanup).
//
// Only names written down here are ever dropped, and only in the database they were created in (the
// database file as the server names it, with its creation time: a database restored or created anew
// at the same place is another database). A procedure of the user's that merely looks like a helper is
// never touched. A helper of a session still running, in this process or in another workbench of the
// same user on this machine, is left to its session.
//
// The list lives in the user's settings folder (".kestrin_debug_helpers"), re-read before and written
// atomically after every change, so that two workbenches of one user keep each other's entries.
// Without a settings folder (no options store: the engine's own tests) nothing is written down.
#include <QString>
#include <QStringList>

class TIBDatabase;

class TDebugHelperRegistry {
public:
    // The file of the user's settings folder; empty without an options store.
    static QString DefaultFileName();
    explicit TDebugHelperRegistry(const QString& fileName = DefaultFileName());
    // False without a file: nothing is written down or dropped.
    bool Enabled() const { return !m_fileName.isEmpty(); }

    // The identity of the attached database as the registry keys it; raises EIBError.
    static QString DatabaseKey(TIBDatabase& database);

    // Before the helper is created: written down as a helper of a session of this process, which runs
    // until Forget. Raises EIniFileError when the file cannot be written.
    void Remember(const QString& databaseKey, const QString& procedure);
    // The helper is gone (dropped, or never created): struck off. Raises EIniFileError.
    void Forget(const QString& databaseKey, const QString& procedure);
    // The session that created it has ended, whether or not the helper could be dropped: from now on
    // the helper counts as left behind.
    static void SessionEnded(const QString& databaseKey, const QString& procedure);

    // The names written down for a database (upper case, as the server keeps them).
    QStringList Remembered(const QString& databaseKey) const;

    // Drops the helpers written down for the attached database that no running session uses, each
    // committed on its own, and strikes off those that are gone. Gives one message per helper that
    // could not be dropped (it stays written down, for the next time).
    QStringList DropLeftHelpers(TIBDatabase& database);

private:
    bool UsedByARunningSession(const QString& databaseKey, const QString& procedure, const QString& owner) const;
    QString m_fileName;
};

// Sets (and removes) TDBList's opened hook: every database opened through the registry is cleared of
// the helpers left in it, and the user is told of those that could not be dropped.
void InstallDebugHelperCleanup();
void RemoveDebugHelperCleanup();
