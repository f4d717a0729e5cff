#pragma once
// TConsoleScript: the driver of the command-line script runner. It runs one script file with the
// script engine, on the database given with -d or on the one the script connects itself, and keeps
// the execution log that -l writes and -v echoes.
#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>

#include "script/KSNScript.h"

class TConsoleScript {
public:
    enum ExitStatus { ExitOk = 0, ExitFailed = 1, ExitNothingRun = 2 };

    TConsoleScript();
    ~TConsoleScript();

    bool Verbose = false;
    bool IgnoreErrors = false;
    QString DatabasePath;
    QString UserName;
    QString Password;
    bool PasswordGiven = false;   // -p was given (else the client library's ISC_PASSWORD applies)
    QString LogFile;

    // Reads the script file; false when it cannot be read.
    bool LoadScript(const QString& fileName);
    // Runs the script and writes the log; the result is the program's exit status.
    int Run();

    // Called from another thread when a signal asks the program to end: the running statement is
    // broken off (a commit under way is let finish), no further one starts, the open transaction is
    // rolled back.
    void RequestStop(int signal);
    // A seam for tests: called once RequestStop has passed the stop request on to the engine.
    static std::function<void()> StopRequestHook;
    // Called on a thread of its own when a signal comes 3 seconds or more after the one whose stop still
    // waits (a commit held in the server, a call that does not return): the log gets its last line,
    // saying what becomes of the work, and the process ends at once with status 1 (once the run has
    // ended, with the run's own status).
    [[noreturn]] void EndLate(int signal);

    TKSNScript& Engine() { return *m_engine; }
    const QList<QByteArray>& Log() const { return m_log; }

private:
    void StatementHandler(const QByteArray& text, int lineNumb);
    void ErrorHandler(const QString& message);
    // The log's last line after a signal broke the run off: what became of the open transaction.
    QByteArray StopLine(int signal) const;
    // The log's last line when a late signal ends the run while it waits.
    QByteArray LateEndLine(int signal, bool inCommit, const QString& workFrom) const;
    // The log and the screen are written by the run's thread and by a late end.
    std::unique_lock<std::timed_mutex> LockLog() { return std::unique_lock<std::timed_mutex>(m_logLock); }
    // The error block of a message: into the log, on standard error, and with -v on standard output.
    void ReportBlock(const QString& message);
    void ReportFailure(const QString& message);
    // Adds the lines to the log; print echoes them on standard output, toStderr writes them to
    // standard error.
    void AddLines(const QByteArray& text, const QByteArray& prefix, bool print, bool toStderr = false);
    // Shows a line on standard output (print) and on standard error (toStderr); once when both are
    // the same file.
    static void ShowLine(const QByteArray& line, bool print, bool toStderr);
    void LogLine(const QByteArray& line);
    // The log goes to its file as the run goes: a run killed by a second end signal (or anything
    // else) leaves the log of what it did.
    // What the log file already is (the database, the script file, an included file), or empty when
    // writing it destroys nothing the run reads.
    QString LogFileConflict() const;
    // Opens the log file without changing a byte of it; why it cannot serve as the log ("is a database
    // file", "cannot be opened (reason)"), or empty. A database file is refused by its header, whatever
    // name the run reaches it by.
    QString OpenLog();
    // The run starts: the opened log file is emptied for it.
    void StartLog();
    // The run did not start: a log file that OpenLog created goes again, an existing one stays as it was.
    void DropLog();
    void FlushLog();
    bool CloseLog();

    std::unique_ptr<TIBDatabase> m_database;
    std::unique_ptr<TIBTransaction> m_transaction;
    std::unique_ptr<TKSNScript> m_engine;
    QString m_scriptFile;
    QList<QByteArray> m_log;
    QByteArray m_unwritten;   // log lines of the current report, written to the file at its end
    int m_logFd = -1;
    bool m_logCreated = false;   // OpenLog made the file
    int m_logError = 0;          // errno of the first failed write
    bool m_errorSeen = false;
    std::atomic<int> m_stopSignal{0};
    std::timed_mutex m_logLock;
    bool m_logStarted = false;   // the log file is the run's (StartLog emptied it)
    bool m_runEnded = false;     // the log has its last line
    int m_exitStatus = ExitFailed;
};

// Console output of the runner: one line each, on standard output; errors on standard error.
void WriteLine(const QByteArray& line);
void WriteErrorLine(const QByteArray& line);
