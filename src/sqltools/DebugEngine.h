#pragma once
// TDebugEngine: the stored-procedure debugger without its window. It holds the flow graph of the body,
// the variables, the breakpoints and the debug session's transaction, and executes one node at a time
// against the database: directly as a query where it can (modes "Fast" and "Automatic"), otherwise
// through a small temporary procedure that it creates, alters and finally drops. That procedure's DDL
// commits in a transaction of its own: what the debugged statements change stays in the session's
// transaction, unseen by other attachments, until the session ends (commit) or is reset (rollback).
//
// The debugger window owns one engine and is wiring around it: SUSPEND rows, the parser's busy state,
// Trace Into requests and the end of a traced call leave through the callbacks below; messages and
// questions go through the answering interface of core/Dialogs.h. Everything runs on the thread that
// owns the database connection; Run hands control to ProcessEvents between statements.
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "DebugErrorText.h"
#include "DebugText.h"
#include "DebugVars.h"
#include "TableCounters.h"
#include "platform/ibx/IBDatabase.h"
#include "platform/ibx/IBSQL.h"

class EIBError;

// A failure of the debugger's own work, not of the procedure's statement: a helper procedure the server
// will not take, a statement the debugger cannot take apart. The server never sees such an error in its
// own run, so no WHEN handler of the procedure may run for it: the session ends, rolled back, and the
// message names the statement and the reason.
class EDebugSessionFailed : public EMessageError {
public:
    using EMessageError::EMessageError;
};

struct TBPoint {
    int Line = 0;             // 0-based line of the node's first line
    int StatementIndex = -1;  // the node
    QString Condition;        // empty: always
    int PassCount = 0;
    int HitCount = 0;
};

// One row of the Result page: a SUSPEND (numbered from 1) or the session's end (Final).
struct TResultRow {
    bool Final = false;
    int Number = 0;
    QList<TSQLVar> Outputs;   // copies of the output variables at that moment
};

// A Trace Into of an EXECUTE PROCEDURE: the window opens a child debugger on the procedure, attaches
// its engine with AttachToCaller and steps it once; it answers true when the child took over.
struct TTraceRequest {
    QString ProcedureName;    // as written in the call
    QString ArgumentList;     // ":" removed
    QString ReturnList;       // the RETURNING_VALUES variables, ":" removed
};

enum TExecMode { emSlow = 0, emFast = 1, emAutomatic = 2 };

class TDebugEngine {
public:
    explicit TDebugEngine(TIBDatabase* database = nullptr);
    ~TDebugEngine();
    TDebugEngine(const TDebugEngine&) = delete;
    TDebugEngine& operator=(const TDebugEngine&) = delete;

    // Set-up.
    TIBDatabase* Database() const { return m_database; }
    void SetDatabase(TIBDatabase* database);
    int SQLDialect() const { return Vars.SQLDialect; }
    void SetSQLDialect(int dialect) { Vars.SQLDialect = dialect; }
    int ExecMode = emSlow;
    QString ProcedureName;
    // One line per exception of the database: "number=name".
    QStringList ExceptionList;
    // Fills ExceptionList from the database.
    void LoadExceptionList();

    // The value an input (or any variable) starts each session with; variables not given start NULL,
    // locals with a start expression start with its value. Ignored in an engine attached to a caller,
    // whose inputs come from the call's arguments.
    void SetInitialValue(const QString& name, const QString& value, bool isNull);
    void ClearInitialValues() { m_initialValues.clear(); }

    // Session state.
    const int SessionNumber;
    const QString TempProcName;
    QString ResultTag;
    bool TempProcCreated = false;
    bool SessionActive = false;
    bool Running = false;
    int ErrorSQLCode = 0;
    long ErrorGDSCode = 0;
    QString ErrorSQLState;
    QString ErrorExceptionName;
    bool ErrorPending() const { return ErrorSQLCode != 0 || ErrorGDSCode != 0; }
    // ROW_COUNT as the procedure sees it: the rows of its last INSERT, UPDATE, DELETE or singleton
    // SELECT, or the rows its latest loop has fetched so far; 0 at the start. Every statement runs on
    // its own (directly or in a helper procedure, where the server's count starts again), so the
    // session carries it and puts it into the statements that read the count of an earlier one.
    qint64 RowCount = 0;
    // The last statement that counted was a change of at least one row: a loop's fetches then leave
    // RowCount at that change's count, until a singleton SELECT, a loop's open or another change
    // counts again.
    bool RowCountOfChange = false;
    // The error whose WHEN handler runs: its nodes are From up to, not including, To. There SQLCODE,
    // GDSCODE and SQLSTATE give the error's codes; everywhere else (a nested handler that has ended
    // included) 0, 0 and '00000', as in the server's run. Each statement runs on its own, so the
    // session puts the codes into the statements that read them.
    struct THandledError {
        int From = -1;
        int To = -1;
        int SQLCode = 0;
        long GDSCode = 0;
        QString SQLState;
    };
    THandledError HandledError;

    TSQLText Nodes;
    TInOutVar Vars;
    QList<TBPoint> Breakpoints;
    QList<TResultRow> ResultRows;

    TDebugEngine* ChildDebugger = nullptr;
    TDebugEngine* ParentDebugger = nullptr;
    QString ArgumentList;
    QString ReturnList;

    TIBTransaction* SessionTransaction() const { return m_transaction; }

    // Callbacks for the window.
    std::function<void(const TResultRow&)> OnResultRow;
    std::function<void(bool busy)> OnBusy;
    std::function<void()> ProcessEvents;
    std::function<bool(TDebugEngine& caller, const TTraceRequest&)> OnTraceInto;
    // A traced call ran to its end: the caller has its outputs and moved on; the child's window closes.
    std::function<void(TDebugEngine& child)> OnTraceFinished;
    // The variables of the initial-values page into the store, in place of SetInitialValue's values;
    // false (after telling the user) when a value does not read: the session does not start.
    std::function<bool(TDebugEngine&)> OnTakeInitialValues;

    // The parser; after an Error no session starts.
    TParseResult ParseProcedureBody(const QStringList& lines);
    TParseResult ParseResult() const { return m_parseResult; }

    // Executes node i and gives the next index: above LastIndex ends the session, -1 means a child
    // debugger took over.
    int ExecuteStatement(int i, bool trace);
    int FindHandler(int i) const;
    QString ExceptionNameOf(const QString& message) const;
    bool MatchWhen(const QString& conditions) const;
    // The fallback of a FOR SELECT the server will not prepare directly.
    struct TForSelectProcedure {
        QString Name, CreateText, SelectText;
        THelperSpan Span;   // the loop's select in CreateText
    };
    TForSelectProcedure BuildForSelectProcedure(const QString& select, const QString& intoList, int i) const;

    // Session steps.
    bool StartSession();
    void EndSession(bool unhandledError = false);
    void ResetSession();
    bool CheckBreakpoint(int i);
    void ToggleBreakpoint(int line);
    // The node that covers a 0-based line (the last node not below it); -1 above the first node.
    int NodeAtLine(int line) const;
    void TakeArguments();
    // Makes this engine the child of a Trace Into: shares the caller's transaction, dialect, mode and
    // exception list.
    void AttachToCaller(TDebugEngine* caller, const QString& arguments, const QString& returnList);

    // The non-window halves of Step Over / Trace Into, Run and Run to Cursor. Errors that end a command
    // (conversion errors, a bad breakpoint condition) are shown and end it.
    void Step(bool trace = false);
    void Run(int targetIndex = -1);
    void RunToLine(int line);

private:
    template <class Command> void RunCommand(Command command);
    TDebugEngine* Root();
    void ClearPendingError();
    static bool SetsRowCount(const QString& firstWord, const QString& text);
    static bool CountsOwnRows(const QString& firstWord, const QString& text);
    static bool IsProcedureCall(const QString& firstWord, const QString& text);
    static bool NeedsProcedure(const QString& firstWord, const QString& text);
    // The statement of node i (-1: none) with ROW_COUNT (unless withRowCount is false), SQLCODE,
    // GDSCODE and SQLSTATE written as their values.
    QString WithContextValues(const QString& text, int i, bool withRowCount = true) const;
    int ReportError(const EIBError& e, int i, const QString& shown = QString());
    QString HelperMessage(const EIBError& e, int i, const QString& helperName, const QString& helperText,
                          const THelperSpan& span, bool compiling) const;
    QString ForSelectMessage(const EIBError& e, int i, const QString& select, const QString& intoList,
                             bool creating) const;
    void TakeCountersBefore();
    void TakeCountersAfter();
    void RecordFull(TSQLString& node);
    void RecordDirect(TSQLString& node);
    void RecordTimeOnly(TSQLString& node);
    void RunQuery(TIBSQL& query, const QString& sql);
    void AddResultRow(bool final);
    bool TakeInitialValues();
    void EvaluateStartExpressions();
    void ReleaseCursor(TSQLString& node, int i);
    void CloseLeftLoops(int next);
    int ExecuteNode(int i, bool trace);
    void ReleaseSessionObjects(QStringList& dropList);
    void DropProcedures(const QStringList& names);
    void ReturnToCaller(bool unhandledError);
    void SetTransaction(TIBTransaction* tr);

    // ExecuteStatement's paths; each gives the next index.
    int ExecWhen(TSQLString& node, int i);
    // LEAVE, BREAK and CONTINUE (with or without a loop's label): where control goes, -1 for another
    // statement.
    std::optional<int> ExecLoopExit(TSQLString& node, int i);
    int EnclosingLoop(int i, const QString& label) const;
    [[noreturn]] void FailSession(int i, const QString& reason) const;
    [[noreturn]] void LoseSession(int i, const EIBError& e) const;
    QString LostSessionMessage(int i, const EIBError& e) const;
    QString StatementShown(int i) const;
    // `statement` is the node's text as the server is to see it (WithContextValues).
    int ExecAssignment(TSQLString& node, const QString& statement, TSQLVar& target, const QString& firstWord);
    int ExecSingletonSelect(TSQLString& node, const QString& statement, int i);
    int ExecProcedure(TSQLString& node, const QString& statement, int i, bool trace, bool direct, bool& handled);
    int ExecDataStatement(TSQLString& node, const QString& statement);
    int ExecCondition(TSQLString& node, const QString& statement, const QString& f);
    int ExecForSelect(TSQLString& node, const QString& statement, int i);
    int ExecTempProcedure(TSQLString& node, const QString& statement, int i, const QString& f);
    void DefineTempProcedure(const QString& procedureText);
    void RememberTempProcedure();
    void ForgetHelpers(const QStringList& names);
    void HelperSessionEnded();
    QString TempProcedureText(const QString& text, const QString& f, QStringList& callArguments,
                              THelperSpan* span = nullptr) const;

    TIBDatabase* m_database = nullptr;
    std::unique_ptr<TIBTransaction> m_ownTransaction;
    TIBTransaction* m_transaction = nullptr;
    // The temporary procedure's DDL, committed on its own so that the session's work stays open.
    std::unique_ptr<TIBTransaction> m_ddlTransaction;
    TIBSQL m_proc;     // Fproc: the temporary procedure's DDL, on m_ddlTransaction
    TIBSQL m_select;   // FSelect: statements and calls
    TTableCounters m_before, m_after;
    QElapsedTimer m_clock;
    int m_elapsed = 0;
    TParseResult m_parseResult = TParseResult::Ok;
    QStringList m_lines;   // the body as parsed: where the nodes stand for the user
    struct InitialValue {
        QString Name, Value;
        bool IsNull = true;
    };
    QList<InitialValue> m_initialValues;
    QStringList m_forProcedures;   // per node index: the fallback procedure created for its loop
    QStringList m_dropList;        // procedures to drop when the session (of the root engine) ends
    QString m_helperKey;           // the database as the registry of left helpers knows it
};
