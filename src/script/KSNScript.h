#pragma once
// TKSNScript: the SQL script engine of both programs (script executor, table compilation wizard,
// duplicate command, console runner).
//
// It is a TIBSQL: the statement being executed is its SQL, on its Database and Transaction. A run:
// set the script, InitExecution, then ExecuteScript (or ExecuteNextStatement once per statement in
// step-by-step mode). Besides SQL the script may hold client commands (CONNECT, CREATE DATABASE,
// SET TERM, SET AUTODDL, COMMIT ...) that the engine carries out itself, and directives in comments
// ($include, $set, $if ...). Comments become object, field and parameter descriptions.
//
// Script text and statements are bytes, passed to the server as written; error messages are text.
// Every statement error is reported through OnError as "FAILED - " and the message, and the run goes
// on, unless RaiseErrors is set or a handler sets Terminated.
//
// When no database is given, the engine creates (and owns) its own connection and transaction.
#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "platform/ibx/IBDatabase.h"
#include "platform/ibx/IBSQL.h"
#include "script/ScriptReader.h"

class TIBDatabaseInfo;
class TExpressionParser;

// A malformed client command ("Too few paramters for connect" ...).
class EInvalidParameters : public std::runtime_error {
public:
    explicit EInvalidParameters(const QString& message);
    QString Message() const { return m_message; }

private:
    QString m_message;
};

// A field or parameter comment waiting to become a description.
struct TCommentRec {
    enum Kinds : quint8 { TableField = 0, InputParameter = 1, OutputParameter = 2 };
    QByteArray Name;     // as written in the statement
    quint8 Kind = TableField;
    QByteArray Comment;
};

class TKSNScript : public TIBSQL {
public:
    using TErrorNotifyEvent = std::function<void(const QString& line)>;
    using TNotifyEvent = std::function<void(TKSNScript& sender)>;
    using TScriptNotifyEvent = std::function<void(const QByteArray& line, int lineNumb)>;
    using TStatisticEvent =
        std::function<void(int& C_insert, int& C_update, int& C_delete, int& C_select, int& C_time)>;

    explicit TKSNScript(TIBDatabase* db = nullptr);
    ~TKSNScript() override;

    // The script, one line per entry (without line ends). Lines given as a list are joined with CR LF
    // within a statement; a script given as text keeps the line ends it has.
    const QList<QByteArray>& Script() const { return m_script; }
    void SetScript(const QList<QByteArray>& lines)
    {
        m_script = lines;
        m_scriptCrLf.clear();
    }
    void SetScriptText(const QByteArray& text) { m_script = TScriptReader::SplitLines(text, &m_scriptCrLf); }

    bool ShowParams() const { return m_showParams; }
    void SetShowParams(bool on) { m_showParams = on; }
    bool UseComment() const { return m_useComment; }
    void SetUseComment(bool on) { m_useComment = on; }
    bool UseExistingDBConnection() const { return m_useExistingDBConnection; }
    void SetUseExistingDBConnection(bool on) { m_useExistingDBConnection = on; }
    bool StepByStep() const { return m_stepByStep; }
    void SetStepByStep(bool on) { m_stepByStep = on; }

    // Events; each is called only when set.
    TErrorNotifyEvent OnError;               // an error or warning
    // A warning after which the script goes on as written (a description the server would not store);
    // it goes to OnError when this is not set. HasErrors stays as it is.
    TErrorNotifyEvent OnWarning;
    TNotifyEvent OnExecuteSQL;               // right before a statement goes to the server
    TScriptNotifyEvent OnProcessStatement;   // a statement with its end mark, or a parameter line
    TStatisticEvent OnStatistic;             // operation counts of the statement just executed

    bool HasErrors = false;     // an error was reported in this run
    bool RaiseErrors = false;   // statement errors propagate instead of going to OnError
    // Stop request: the next statement is not started, nor the one whose OnProcessStatement sets it.
    bool Terminated = false;
    // The run stopped where going on was impossible (a failed CONNECT, CREATE DATABASE or reconnect).
    bool Broken = false;
    // Stop request from outside the run (a signal on another thread, a window's Stop): no further
    // statement starts and the open transaction is rolled back instead of committed at the end of the
    // run.
    std::atomic<bool> StopRequested{false};
    // Asks the run to stop from another thread (a signal): sets StopRequested and calls breakOff to break
    // off the call the run has at the server, unless that call is a commit. A commit the script or the
    // engine has under way is not broken off (it is short, and what it does is what the log says was
    // done); the stop then takes effect once the commit has ended.
    void RequestStop(const std::function<void()>& breakOff);
    // What the stop request did at the end of the run, for the caller's report.
    enum class TStopEnd {
        None,          // no stop request, or the run ended without one taking effect
        RolledBack,    // the transaction open when the stop took effect was rolled back
        Committed,     // the stop came during the run's final commit, which was let finish
        CommitFailed,  // the stop came during the run's final commit, which failed: nothing of it is kept
    };
    TStopEnd StopEnd = TStopEnd::None;
    // With RolledBack and CommitFailed: where the first statement stands whose work was not kept
    // ("line 12", "line 3 of part.sql"); empty when the transaction held no work of the script.
    QString RolledBackFrom;
    // Called from another thread (a late end signal) to learn whether a commit is under way: `report`
    // gets true and where the work that commit holds begins (as RolledBackFrom), or false. The commit
    // cannot end while `report` runs, so what it says stays true should `report` end the process. When
    // the run's own thread does not let go of the state within a second, `report` gets false.
    void WithCommitState(const std::function<void(bool inCommit, const QString& workFrom)>& report);
    // The script is text as a person reads it in a window (the script executor's editor), held as
    // UTF-8. What of it goes to the server (a statement, a description, a directive's query) goes in
    // the character set of the connection in force as it runs: the one the script's SET NAMES and
    // CONNECT give, so that the server stores the characters the user read. A character that set
    // cannot hold is refused, its statement not run. Off (a script file's bytes, the console runner,
    // the Keep-data scripts given in the connection's set already): statements go as written. Lines
    // that an "$include" reads are a file's bytes either way.
    bool ScriptIsText = false;
    QString IncludePath;        // folders searched by "$include", separated by ":"
    // A statement's error from the server or the client library ends with the line of the file where
    // the statement starts ("The statement starts at line 10 of part.sql.").
    bool ShowStatementPlace = false;
    // Asked for every file "$include" found: a reason the file must not be read, or empty.
    std::function<QString(const QString& path)> RefuseInclude;

    // A seam for tests: called right before (committed false) and right after (committed true) the
    // commit that ends a statement while AUTODDL is on, to stand for a stop request that comes while
    // the statement is in its commit. Process-wide; reset it to nullptr after use.
    static std::function<void(TKSNScript& engine, bool committed)> StatementCommitHook;

    // Prepares a run; nothing runs without it.
    void InitExecution(bool stepByStep);
    void GetNextStatement(QByteArray& statementWithEnd, QByteArray& statement);
    int FindTerminator(QByteArray& text, const QByteArray& endMark, const QByteArray& terminator,
                       const QList<QByteArray>* lines, qsizetype& lineIndex)
    {
        return TScriptReader::FindTerminator(text, endMark, terminator, lines, lineIndex);
    }

    void ExecuteScript();
    // Handles one statement; false when nothing is left or a stop was requested.
    bool ExecuteNextStatement();
    // Sends the current statement (SQL) to the server.
    void ExecSQL();
    void TakeStatisticsBefore(TIBDatabase* db);
    void TakeStatisticsAfter(TIBDatabase* db);

    // Client commands and comment statements; true when the statement was handled here.
    bool ExecuteBuiltIn();
    void SplitWords(const QByteArray& text);
    static QByteArray Unquote(const QByteArray& word);
    void PrepareConnect();
    void PrepareCreateDatabase();
    bool SetNames(const QByteArray& charset);

    // Directives and descriptions.
    // Skips statements to the block's "$endif", or to its "$else" when acceptElse; true when it
    // stopped at an "$else" (whose part runs next).
    bool SkipConditionalBlock(bool acceptElse, bool report);
    QString EvaluateExpression(const QByteArray& text);
    QByteArray StripComments(const QByteArray& statement);
    // The statement without its "--" and /* */ comments, nothing collected.
    static QByteArray WithoutComments(const QByteArray& statement);
    // The statement without its /* */ comments; origin, when given, receives per byte of the result its
    // position in statement.
    static QByteArray WithoutBlockComments(const QByteArray& statement, QList<qsizetype>* origin = nullptr);
    // Where SplitWords finds its words: begin and end (exclusive) of each.
    static QList<QPair<qsizetype, qsizetype>> WordSpans(const QByteArray& text);
    void ApplyDescriptions(const QByteArray& text, bool force);
    static QByteArray SplitAtTopLevel(const QByteArray& text, char c);
    // The file "$include" opens for a name: the name itself (relative to the working folder), else
    // the name in the first folder of IncludePath that has it; empty when there is none.
    QString FindIncludeFile(const QString& name) const;
    // The files the script's "$include" comments could open, those of the included files too, read
    // from the script before it runs.
    QStringList IncludeFiles() const;

    // The run's state, for callers and tests.
    QByteArray Terminator() const { return m_reader.Terminator(); }
    int LineCounter() const { return m_reader.LineCounter(); }
    bool WorkLinesLeft() const { return !m_reader.AtEnd(); }
    bool AutoDDL() const { return m_autoDDL; }
    void SetAutoDDL(bool on) { m_autoDDL = on; }
    bool StatisticsOn() const { return m_statisticsOn; }
    const QList<QByteArray>& Words() const { return m_words; }
    QByteArray PendingDescription() const { return m_pendingDescription; }
    const QList<TCommentRec>& FieldComments() const { return m_fieldComments; }

    // "$set" variables; names compared without regard to letter case. They live as long as the engine.
    // Variable gives a variable's text, as expressions see it.
    bool HasVariable(const QString& name) const;
    QString Variable(const QString& name) const;
    void SetVariable(const QString& name, const QString& value);
    QStringList VariableNames() const;

    // Statement text as it may be shown or logged: the value after PASSWORD, in any statement,
    // replaced by '****'. `secrets`, when given, receives the values in the forms a message may quote.
    QByteArray MaskPasswords(const QByteArray& statement, QList<QByteArray>* secrets = nullptr) const;
    // A message about the statement being run as it may be shown or logged: the statement's password
    // values, and the pieces of them the server names as unknown tokens, replaced by ****.
    QString MaskSecrets(const QString& message) const;

private:
    // Bytes of the statement being run (or of SQL the engine builds from it) as the server is to get
    // them: see ScriptIsText.
    QByteArray ToServer(const QByteArray& bytes) const;
    // "FAILED - " and the message of a statement's error, with the statement's place when asked for.
    QString StatementErrorText(const std::exception& e) const;
    TIBDatabase* Db();
    TIBTransaction* Tr();
    void StartTransaction();
    void SetTransactionCommand();
    void EndScriptTransaction(bool commit);
    void CommitWork();   // commits as COMMIT does: the work of the script so far is done
    // Commits the transaction; a stop request that comes meanwhile does not break the commit off.
    void CommitUnbroken();
    // The current statement did work in the transaction / the transaction's work ended (committed or
    // rolled back).
    void MarkWork();
    void WorkEnded();
    void CommitAndStart();
    // Before a command that changes the connection (CONNECT, CREATE/DROP DATABASE, SET NAMES, SET SQL
    // DIALECT): the work so far is committed.
    void CommitBeforeReconnect();
    // A statement holding a NUL byte is an error (EInvalidParameters naming the line).
    void RefuseNulByte(const QByteArray& statement);
    // The statement is a CONNECT or CREATE DATABASE (comments aside).
    static bool IsConnectCommand(const QByteArray& statement);
    // Throws the error of a CONNECT or CREATE DATABASE refused before it reaches the server.
    [[noreturn]] void RefuseConnectCommand(const QString& message);
    // firstRun false: the repetition after a reconnect, which applies no descriptions.
    void RunStatement(bool firstRun);
    void FinishStatement();
    bool IsObjectInUse(const QString& message) const;
    bool RetryLosesNothing() const;
    void ReportError(const QString& message);
    void ReportWarning(const QString& message);
    // Runs "COMMENT ON <object> IS <description>"; the server's refusal is a warning.
    void StoreDescription(const QByteArray& commentOn, const QByteArray& description);
    void HandleStatementError(const std::exception& e);
    void RollbackAfterStop();

    bool HandleComment(const QByteArray& statement);
    // A comment's text (without "/*" and "*/", trimmed) is an "$include" directive.
    static bool IsIncludeDirective(const QByteArray& body);
    void IncludeFile(const QByteArray& name);
    void QueryAssignment(const QByteArray& text);
    void ExistenceTest(const QByteArray& directive, const QByteArray& kind, const QByteArray& name);
    void EnterConditionalBlock(bool condition);
    void LeaveConditionalBlock(const QByteArray& directive);
    void DescriptionDirective(const QByteArray& text, bool clear);
    void CollectComments(const QByteArray& list, quint8 kind);
    QString HelperQuery(const QByteArray& sql, const QList<QByteArray>& values);
    void ReportParamLine(const QString& line);
    void ReadStatistics(TIBDatabase* db, qint64 (&sums)[4]);

    // A "$set" variable. One that a query assignment filled keeps the value as the database gave it:
    // NULL, or for text and blobs its bytes, their character set and whether they are binary. A
    // statement that binds it sends those bytes back, not its text encoded anew, which would turn
    // binary data and 8-bit text read over a connection without a character set into other bytes.
    struct TVariable {
        QString Name;       // as the last assignment wrote it
        QString Text;       // what expressions and Variable() see
        bool IsNull = false;
        bool HasBytes = false;
        QByteArray Bytes;
        bool Binary = false;   // OCTETS text or a blob that is not text
        int CharsetId = 0;     // of Bytes, as the statement that read them described it
    };
    void SetQueryVariable(const QString& name, TIBXSQLVAR* field);
    void BindVariables();
    void BindVariable(TIBXSQLVAR& param, const TVariable& variable);
    void ReconnectWith(const QStringList& extraParams);
    void ConnectCommand();
    void CreateDatabaseCommand();
    void SqlDialectCommand();
    void DropDatabaseCommand();

    QList<QByteArray> m_script;
    QList<bool> m_scriptCrLf;   // per script line: it ended with CR LF (empty: every line did)
    TScriptReader m_reader;
    bool m_showParams = false;
    bool m_useComment = true;
    bool m_useExistingDBConnection = false;
    bool m_stepByStep = false;

    bool m_autoDDL = true;
    bool m_statisticsOn = false;
    QByteArray m_connectStatement;
    // The script's SET TRANSACTION: the engine's own restarts (AUTODDL commits, the switch between
    // DDL and data statements, the in-use retry) start their transaction from it again, until COMMIT,
    // ROLLBACK or a command that changes the connection.
    QByteArray m_transactionStatement;
    QByteArray m_pendingCharset;
    bool m_charsetPending = false;
    QByteArray m_pendingDescription;
    QList<TCommentRec> m_fieldComments;
    QHash<QString, TVariable> m_variables;   // by lower-cased name
    QList<QByteArray> m_words;
    bool m_lastWasDDL = false;
    bool m_committing = false;
    bool m_bindVariables = false;      // the statement being run binds "$set" variables
    bool m_reportMissingVariables = true;
    bool m_inSetNamesReconnect = false;
    bool m_statementIsText = false;    // the statement being run is text of the script (ScriptIsText)
    QByteArray m_stripped;             // the statement without comments
    QList<QByteArray> m_secrets;       // password values of the statement being run (MaskSecrets)
    // Work done since the last commit that a rollback would lose (for the in-use retry).
    bool m_uncommittedWork = false;
    QString m_workFrom;   // where the first statement stands whose work the transaction holds
    // A commit is under way: a stop request does not break it off (RequestStop).
    std::timed_mutex m_stopLock;
    bool m_inCommit = false;
    QString m_commitWorkFrom;   // m_workFrom as the commit under way began
    QStringList m_includeStack;
    // "$if" blocks whose statements (or else part) are running and whose "$endif" is still to come.
    int m_openBlocks = 0;

    // Operation counts of the attachment per op (0 reads, 1 inserts, 2 updates, 3 deletes), summed
    // over all tables, before and after the statement.
    qint64 m_statsBefore[4] = {};
    qint64 m_statsAfter[4] = {};
    int m_cInsert = 0, m_cUpdate = 0, m_cDelete = 0, m_cSelect = 0, m_cTime = 0;
    QElapsedTimer m_statsClock;

    std::unique_ptr<TIBDatabaseInfo> m_databaseInfo;
    std::unique_ptr<TExpressionParser> m_parser;
    std::unique_ptr<TIBDatabase> m_ownDatabase;
    std::unique_ptr<TIBTransaction> m_ownTransaction;
};
