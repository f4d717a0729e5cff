#include "DebugEngine.h"

#include "DebugHelpers.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <ibase.h>

#include "core/Dialogs.h"
#include "platform/ibx/IBError.h"
#include "script/StrWork.h"

namespace {

const QString kCRLF = QStringLiteral("\r\n");

int DrawSessionNumber() { return int(QRandomGenerator::global()->bounded(1000000)); }

QString TrimRight(const QString& s) { return TrimRightNonPrintable(s); }

// Without one pair of parentheses around the whole text.
QString StripParentheses(const QString& text)
{
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')')))
        return t.mid(1, t.size() - 2).trimmed();
    return t;
}

QString WithoutColons(QString s)
{
    s.remove(QLatin1Char(':'));
    return s;
}

QString WithoutLineBreaks(QString s)
{
    s.remove(QLatin1Char('\r'));
    s.remove(QLatin1Char('\n'));
    return s;
}

// The output name of a variable in the temporary procedure: its name with the tag, inside the quotes of
// a quoted name.
QString TaggedName(const QString& name, const QString& tag)
{
    if (name.endsWith(QLatin1Char('"')))
        return name.left(name.size() - 1) + tag + QLatin1Char('"');
    return name + tag;
}

// Firebird 3 writes WHEN GDSCODE with the error's symbolic name: the names handlers commonly use,
// with the client library's own codes.
long GdsCodeOfName(const QString& name)
{
#define KSN_GDS(n) {#n, isc_##n}
    static const struct {
        const char* name;
        long code;
    } codes[] = {
        KSN_GDS(arith_except), KSN_GDS(convert_error), KSN_GDS(unique_key_violation), KSN_GDS(foreign_key),
        KSN_GDS(not_valid), KSN_GDS(no_dup), KSN_GDS(lock_conflict), KSN_GDS(deadlock), KSN_GDS(update_conflict),
        KSN_GDS(sing_select_err), KSN_GDS(check_constraint), KSN_GDS(except), KSN_GDS(integ_fail),
        KSN_GDS(string_truncation), KSN_GDS(numeric_out_of_range), KSN_GDS(exception_integer_divide_by_zero),
        KSN_GDS(lock_timeout), KSN_GDS(read_only_trans), KSN_GDS(dsql_error), KSN_GDS(random),
    };
#undef KSN_GDS
    for (const auto& c : codes)
        if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return c.code;
    return 0;
}

const QString kErrorEndQuestion = QStringLiteral(
    "The procedure ended with an error that no WHEN handles. Commit the work of this debug session?\r\n"
    "(No rolls it back, as the server does with a procedure that fails.)");

} // namespace

TDebugEngine::TDebugEngine(TIBDatabase* database)
    : SessionNumber(DrawSessionNumber()), TempProcName(QStringLiteral("mmm$") + QString::number(SessionNumber))
{
    SetDatabase(database);
}

TDebugEngine::~TDebugEngine()
{
    // The window that owned the callbacks is going away with us: nothing may call back into it.
    OnResultRow = nullptr;
    OnTraceFinished = nullptr;
    OnTakeInitialValues = nullptr;
    ProcessEvents = nullptr;
    if (SessionActive && m_database && m_database->Connected()) {
        try {
            ResetSession();   // rolls back and drops the session's temporary procedures
        } catch (const EIBError&) {
            // The connection failed: the server rolls the transaction back itself.
        }
    }
    if (ChildDebugger)
        ChildDebugger->ParentDebugger = nullptr;
    if (ParentDebugger && ParentDebugger->ChildDebugger == this)
        ParentDebugger->ChildDebugger = nullptr;
    for (int i = 0; i < Nodes.Count(); ++i)
        Nodes[i].Cursor.reset();
    HelperSessionEnded();
}

void TDebugEngine::SetDatabase(TIBDatabase* database)
{
    m_database = database;
    m_ownTransaction = std::make_unique<TIBTransaction>(database);
    // Read committed: the server looks a statement's procedure up in the statement's own transaction,
    // and a snapshot started before the temporary procedure was created (or last altered) in its own
    // transaction would not know it, or would know its old parameters.
    m_ownTransaction->SetParams({QStringLiteral("write"), QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                                 QStringLiteral("wait")});
    m_ddlTransaction = std::make_unique<TIBTransaction>(database);
    // It runs beside the session's open transaction on the same attachment: a conflict with that one
    // would wait for ever, so it fails at once instead.
    m_ddlTransaction->SetParams({QStringLiteral("write"), QStringLiteral("concurrency"), QStringLiteral("nowait")});
    m_proc.SetDatabase(database);
    m_proc.SetTransaction(m_ddlTransaction.get());
    m_select.SetDatabase(database);
    SetTransaction(m_ownTransaction.get());
}

void TDebugEngine::SetTransaction(TIBTransaction* tr)
{
    m_transaction = tr;
    m_select.SetTransaction(tr);
}

TDebugEngine* TDebugEngine::Root()
{
    TDebugEngine* e = this;
    while (e->ParentDebugger)
        e = e->ParentDebugger;
    return e;
}

void TDebugEngine::LoadExceptionList()
{
    TIBTransaction tr(m_database);
    tr.StartTransaction();
    TIBSQL q(m_database);
    q.SetTransaction(&tr);
    q.SetSQL(QStringLiteral("select rdb$exception_number, rdb$exception_name from rdb$exceptions"));
    ExceptionList.clear();
    for (q.ExecQuery(); !q.Eof(); q.Next())
        ExceptionList << q.Field(0).AsString() + QLatin1Char('=') + q.Field(1).AsString().trimmed();
    q.Close();
    tr.Commit();
}

void TDebugEngine::SetInitialValue(const QString& name, const QString& value, bool isNull)
{
    const QString n = NormalizeVariableName(name);
    for (InitialValue& v : m_initialValues)
        if (v.Name == n) {
            v.Value = value;
            v.IsNull = isNull;
            return;
        }
    m_initialValues.append({n, value, isNull});
}

TParseResult TDebugEngine::ParseProcedureBody(const QStringList& lines)
{
    TParseCallbacks cb;
    cb.Busy = OnBusy;
    cb.ProcessEvents = ProcessEvents;
    m_parseResult = ::ParseProcedureBody(Nodes, lines, cb);
    m_lines = lines;
    m_forProcedures = QStringList();
    for (int i = 0; i < Nodes.Count(); ++i)
        m_forProcedures << QString();
    return m_parseResult;
}

// ---------------------------------------------------------------------------------------------------------
// Errors, counters, statistics

void TDebugEngine::ClearPendingError()
{
    ErrorSQLCode = 0;
    ErrorGDSCode = 0;
    ErrorSQLState.clear();
    ErrorExceptionName.clear();
}

namespace {

// The n-th word of a statement, lower-cased; a "(" ends a word as a blank does.
QString StatementWord(int n, const QString& text)
{
    static const TCharSet delims{'\r', '\n', ' ', '('};
    return ExtractQuotedWord(n, text, delims).toLower();
}

// The first word of what a statement does: that of the statement an IN AUTONOMOUS TRANSACTION runs,
// which is what the server counts; the statement's own first word otherwise.
QString WorkingWord(const QString& firstWord, const QString& text)
{
    if (firstWord != QLatin1String("in"))
        return firstWord;
    const int at = FindWord(text, QStringLiteral("do"), 1);
    return at > 0 ? TrimNonPrintable(FirstWordOf(TrimLeftNonPrintable(text.mid(at + 1)))).toLower() : firstWord;
}

bool IsDataStatement(const QString& firstWord)
{
    return firstWord == QLatin1String("insert") || firstWord == QLatin1String("update")
           || firstWord == QLatin1String("delete");
}

} // namespace

// The statements after which the server's ROW_COUNT tells how many rows they touched or fetched (also
// when run IN AUTONOMOUS TRANSACTION); every other statement (an assignment, a condition, EXECUTE
// PROCEDURE, EXECUTE STATEMENT ...) leaves it as it was. A FOR SELECT's fetches set it too
// (ExecForSelect).
bool TDebugEngine::SetsRowCount(const QString& firstWord, const QString& text)
{
    static const QStringList words{QStringLiteral("insert"), QStringLiteral("update"), QStringLiteral("delete"),
                                   QStringLiteral("merge"), QStringLiteral("select")};
    return words.contains(WorkingWord(firstWord, text));
}

// Inside an INSERT, UPDATE, DELETE, MERGE or SELECT (a loop's too) ROW_COUNT is the statement's own:
// 0 before its first row, then the rows done so far. Such a statement leaves it to the server.
bool TDebugEngine::CountsOwnRows(const QString& firstWord, const QString& text)
{
    return (SetsRowCount(firstWord, text) || firstWord == QLatin1String("for"))
           && FindWord(text, QStringLiteral("row_count"), 1) > 0;
}

// EXECUTE PROCEDURE, the one EXECUTE that the direct path and Trace Into take.
bool TDebugEngine::IsProcedureCall(const QString& firstWord, const QString& text)
{
    return firstWord == QLatin1String("execute") && StatementWord(2, text) == QLatin1String("procedure");
}

// Statements that only a procedure runs as written, in every mode: EXECUTE STATEMENT (a query cannot
// hold it), RETURNING ... INTO (a query has no variables to put the values in), UPDATE OR INSERT (a
// query's row count holds its inserts only), and those that count their own rows.
bool TDebugEngine::NeedsProcedure(const QString& firstWord, const QString& text)
{
    if (CountsOwnRows(firstWord, text))
        return true;
    if (firstWord == QLatin1String("execute"))
        return !IsProcedureCall(firstWord, text);
    if (!IsDataStatement(firstWord))
        return false;
    return (firstWord == QLatin1String("update") && StatementWord(2, text) == QLatin1String("or"))
           || FindWord(text, QStringLiteral("returning"), 1) > 0;
}

namespace {

// Each occurrence of the word outside quotes and comments becomes the value, padded with blanks to the
// word's length so that every other character keeps its place (the server's error positions in a
// helper are mapped back to the editor by place; only a value longer than the word moves the rest of
// its line).
QString ReplaceContextWord(QString text, const QString& word, const QString& value)
{
    const QString padded = value.leftJustified(int(word.size()));
    for (int pos = FindWord(text, word, 1); pos > 0; pos = FindWord(text, word, pos + int(padded.size())))
        text.replace(pos - 1, int(word.size()), padded);
    return text;
}

// A negative number in parentheses: after a "-" of the statement it must not start a comment.
QString NumberLiteral(qint64 n)
{
    const QString number = QString::number(n);
    return n < 0 ? QLatin1Char('(') + number + QLatin1Char(')') : number;
}

// The server's SQLSTATE is five digits or capitals; anything else (an error the client made up) reads
// as the server's general one.
QString SQLStateLiteral(const QString& state)
{
    static const QRegularExpression form(QStringLiteral("^[0-9A-Z]{5}$"));
    return QLatin1Char('\'') + (form.match(state).hasMatch() ? state : QStringLiteral("HY000")) + QLatin1Char('\'');
}

} // namespace

QString TDebugEngine::WithContextValues(const QString& text, int i, bool withRowCount) const
{
    QString t = withRowCount ? ReplaceContextWord(text, QStringLiteral("row_count"), QString::number(RowCount)) : text;
    const bool inHandler = i >= HandledError.From && i < HandledError.To;
    t = ReplaceContextWord(t, QStringLiteral("sqlcode"), NumberLiteral(inHandler ? HandledError.SQLCode : 0));
    t = ReplaceContextWord(t, QStringLiteral("gdscode"), NumberLiteral(inHandler ? HandledError.GDSCode : 0));
    return ReplaceContextWord(t, QStringLiteral("sqlstate"),
                              inHandler ? SQLStateLiteral(HandledError.SQLState) : QStringLiteral("'00000'"));
}

// The error box shows the server's message, or `shown` where a helper's message was put in the user's
// terms; the pending error is the server's in both cases.
int TDebugEngine::ReportError(const EIBError& e, int i, const QString& shown)
{
    if (e.ConnectionLost())
        LoseSession(i, e);
    ErrorSQLCode = int(e.SQLCode());
    ErrorGDSCode = e.IBErrorCode();
    ErrorSQLState = e.SQLState();
    ErrorExceptionName = ExceptionNameOf(e.Message());
    MessageDlg(shown.isEmpty() ? e.Message() : shown, TMsgDlgType::Error, mbOK);
    return FindHandler(i);
}

// The message of node i's statement failing in a helper procedure, naming the procedure being
// debugged and the statement's place in the editor instead of the helper and its lines.
QString TDebugEngine::HelperMessage(const EIBError& e, int i, const QString& helperName, const QString& helperText,
                                    const THelperSpan& span, bool compiling) const
{
    THelperError error;
    error.Message = e.Message();
    error.HelperName = helperName;
    error.HelperText = helperText;
    error.Span = span;
    error.Charset = m_database ? m_database->CharacterSet() : QString();
    error.Compiling = compiling;
    return HelperErrorInUserTerms(error, m_lines, Nodes[i], ProcedureName);
}

int TDebugEngine::FindHandler(int i) const
{
    // Forward along the flow (jumps preferred) to the first WHEN; every step moves forward except a
    // loop end, whose header then jumps forward, so the walk ends.
    for (int guard = 0; i >= 0 && i <= Nodes.LastIndex && guard <= 2 * (Nodes.LastIndex + 1); ++guard) {
        const TSQLString& n = Nodes[i];
        if (FindWord(n.Text, QStringLiteral("when"), 1) > 0)
            return i;
        i = n.JumpIndex >= 0 ? n.JumpIndex : n.NextIndex;
    }
    return Nodes.LastIndex + 1;
}

QString TDebugEngine::ExceptionNameOf(const QString& message) const
{
    const int p = FindWord(message, QStringLiteral("exception"), 1);
    if (p == 0)
        return QString();
    static const TCharSet delims{'\r', '\n', ' '};
    const QString number = ExtractQuotedWord(1, message.mid(p - 1 + 9), delims);
    if (number.isEmpty())
        return QString();
    for (const QString& line : ExceptionList)
        if (line.section(QLatin1Char('='), 0, 0).trimmed() == number)
            return line.section(QLatin1Char('='), 1).trimmed().toLower();
    return QString();
}

bool TDebugEngine::MatchWhen(const QString& conditions) const
{
    static const TCharSet blank{' ', '\r', '\n', '\t'};
    for (const QString& raw : SplitArgumentList(conditions)) {
        const QString item = raw.trimmed();
        if (item.compare(QLatin1String("any"), Qt::CaseInsensitive) == 0)
            return true;
        const QString word = ExtractQuotedWord(1, item, blank).toLower();
        const QString rest = item.mid(word.size()).trimmed();
        auto number = [&rest]() {
            bool ok = false;
            const long long n = rest.toLongLong(&ok);
            if (!ok)
                throw EDebugConvertError(QStringLiteral("'%1' is not a valid integer value").arg(rest));
            return n;
        };
        if (word == QLatin1String("sqlcode") && ErrorSQLCode != 0 && number() == ErrorSQLCode)
            return true;
        if (word == QLatin1String("gdscode") && ErrorGDSCode != 0) {
            const long byName = GdsCodeOfName(rest);
            if ((byName != 0 ? byName : number()) == ErrorGDSCode)
                return true;
        }
        if (word == QLatin1String("exception") && ErrorSQLCode == -836
            && rest.compare(ErrorExceptionName, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void TDebugEngine::TakeCountersBefore()
{
    m_before = TTableCounters::Take(m_database);
    m_clock.start();
}

void TDebugEngine::TakeCountersAfter()
{
    m_elapsed = int(m_clock.elapsed());
    m_after = TTableCounters::Take(m_database);
}

void TDebugEngine::RecordTimeOnly(TSQLString& node)
{
    ++node.ExecCount;
    node.TotalTime += m_elapsed;
}

void TDebugEngine::RecordFull(TSQLString& node)
{
    RecordTimeOnly(node);
    node.InsertCount += int(CounterDelta(m_before, m_after, tcInserts));
    node.DeleteCount += int(CounterDelta(m_before, m_after, tcDeletes));
    node.UpdateCount += int(CounterDelta(m_before, m_after, tcUpdates));
    node.SelectCount += int(CounterDelta(m_before, m_after, tcSeqReads) + CounterDelta(m_before, m_after, tcIdxReads));
}

void TDebugEngine::RecordDirect(TSQLString& node)
{
    // The direct query reads rdb$database once: that read is the debugger's, not the statement's.
    RecordFull(node);
    --node.SelectCount;
}

// Prepares the statement, binds the variables, executes it between the two counter readings.
void TDebugEngine::RunQuery(TIBSQL& query, const QString& sql)
{
    query.SetSQL(sql);
    query.Prepare();
    Vars.BindParameters(query);
    TakeCountersBefore();
    query.ExecQuery();
    TakeCountersAfter();
}

// ---------------------------------------------------------------------------------------------------------
// ExecuteStatement

int TDebugEngine::ExecuteStatement(int i, bool trace)
{
    const int next = ExecuteNode(i, trace);
    if (next != -1)
        CloseLeftLoops(next);
    return next;
}

// The server closes a loop's cursor whenever control leaves the loop, whatever the way out: an error
// or an exception for a WHEN outside it, or the end of the procedure. Only the loops around the next
// node keep theirs, so a loop entered again reads from its first row instead of going on with the old
// cursor.
void TDebugEngine::CloseLeftLoops(int next)
{
    for (int h = 0; h < Nodes.Count(); ++h) {
        TSQLString& header = Nodes[h];
        if (!header.Cursor)
            continue;
        const int after = header.JumpIndex >= 0 ? header.JumpIndex : Nodes.LastIndex + 1;
        if (next < h || next >= after)
            ReleaseCursor(header, h);
    }
}

int TDebugEngine::ExecuteNode(int i, bool trace)
{
    if (i < 0 || i > Nodes.LastIndex)
        return 0;
    TSQLString& node = Nodes[i];
    if (i < HandledError.From || i >= HandledError.To)
        HandledError = THandledError();   // the handler has ended
    if (TrimNonPrintable(node.Text).isEmpty())
        return node.NextIndex;
    const QString firstWord = FirstWordOf(node.Text);
    const QString f = TrimNonPrintable(firstWord).toLower();
    if (f == QLatin1String("when"))
        return ExecWhen(node, i);
    ClearPendingError();
    // A helper procedure holds no loop: the ways out of one run here, as jumps.
    if (const std::optional<int> exit = ExecLoopExit(node, i))
        return *exit;
    const QString whole = TrimNonPrintable(node.Text).toLower();
    if (whole == QLatin1String("suspend")) {
        ++node.ExecCount;
        AddResultRow(false);
        return node.NextIndex;
    }
    if (whole == QLatin1String("exit")) {
        ++node.ExecCount;
        return Nodes.LastIndex + 1;
    }
    // The statement as the server is to see it: ROW_COUNT carried over from the statement before,
    // except where the statement counts its own rows, and the codes of the error being handled.
    const QString text = WithContextValues(node.Text, i, !CountsOwnRows(f, node.Text));
    if (f == QLatin1String("for"))
        return ExecForSelect(node, text, i);

    // A query on its own knows no ROW_COUNT and no PSQL: only a procedure (the temporary one) counts
    // as the statement goes, or runs what exists only inside a procedure.
    const bool direct = (ExecMode == emFast || ExecMode == emAutomatic) && node.DirectOK && !NeedsProcedure(f, node.Text);
    const bool call = IsProcedureCall(f, node.Text);
    if (direct || (trace && call)) {
        // A server error on a direct path: Fast reports it; Automatic switches the node to the temporary
        // procedure for good and runs it there in this same step.
        try {
            TSQLVar* target = Vars.Lookup(firstWord);
            if (direct && target)
                return ExecAssignment(node, text, *target, firstWord);
            if (direct && f == QLatin1String("select"))
                return ExecSingletonSelect(node, text, i);
            if (call) {
                bool handled = false;
                const int next = ExecProcedure(node, text, i, trace, direct, handled);
                if (handled)
                    return next;
            }
            if (direct && IsDataStatement(f))
                return ExecDataStatement(node, text);
            if (direct && (f == QLatin1String("if") || f == QLatin1String("while")))
                return ExecCondition(node, text, f);
        } catch (const EIBError& e) {
            m_select.Close();
            if (ExecMode == emFast)
                return ReportError(e, i);
            node.DirectOK = false;
        }
    }
    return ExecTempProcedure(node, text, i, f);
}

int TDebugEngine::ExecWhen(TSQLString& node, int i)
{
    if (!ErrorPending())
        return node.JumpIndex;
    const int at = FindWord(node.Text, QStringLiteral("when"), 1);
    const QString conditions = node.Text.mid(at + 3).trimmed();
    ++node.ExecCount;
    if (MatchWhen(conditions)) {
        HandledError = THandledError{node.NextIndex, node.JumpIndex >= 0 ? node.JumpIndex : Nodes.LastIndex + 1,
                                     ErrorSQLCode, ErrorGDSCode, ErrorSQLState};
        ClearPendingError();
        return node.NextIndex;
    }
    // Not this handler: the error stays pending for the next WHEN after it, or ends the session
    // unhandled, as the server would let it leave the procedure.
    return node.JumpIndex >= 0 ? FindHandler(node.JumpIndex) : Nodes.LastIndex + 1;
}

std::optional<int> TDebugEngine::ExecLoopExit(TSQLString& node, int i)
{
    static const TCharSet blank{' ', '\r', '\n', '\t'};
    static const QRegularExpression labelForm(QStringLiteral("^([A-Za-z][A-Za-z0-9_$]*|\"(?:[^\"]|\"\")+\")?$"));
    const QString text = TrimNonPrintable(node.Text);
    const QString word = ExtractQuotedWord(1, text, blank).toLower();
    const bool continues = word == QLatin1String("continue");
    if (!continues && word != QLatin1String("leave") && word != QLatin1String("break"))
        return std::nullopt;
    const QString written = text.mid(word.size()).trimmed();
    if (!labelForm.match(written).hasMatch() || (word == QLatin1String("break") && !written.isEmpty()))
        return std::nullopt;   // not a way out of a loop (an assignment to a variable of that name)
    const QString label = written.isEmpty() ? QString() : LabelName(written);
    const int loop = EnclosingLoop(i, label);
    if (loop < 0)
        FailSession(i, label.isEmpty() ? QStringLiteral("The statement stands in no loop.")
                                       : QStringLiteral("No loop labelled %1 stands around it.").arg(written));
    ++node.ExecCount;
    // CONTINUE goes to the loop's end node, which sends control back to the header for the next round;
    // LEAVE and BREAK go past the loop. The loops left close their cursors (CloseLeftLoops).
    return continues ? Nodes[loop].JumpIndex - 1 : Nodes[loop].JumpIndex;
}

// The innermost loop (FOR or WHILE header) whose body holds node i, or the innermost of that label; -1
// when none.
int TDebugEngine::EnclosingLoop(int i, const QString& label) const
{
    for (int h = i - 1; h >= 0; --h) {
        const TSQLString& n = Nodes[h];
        if (n.JumpIndex <= i)
            continue;
        const QString f = TrimNonPrintable(FirstWordOf(n.Text)).toLower();
        if ((f == QLatin1String("for") || f == QLatin1String("while")) && (label.isEmpty() || n.Label == label))
            return h;
    }
    return -1;
}

// The statement of node i as a message shows it: on one line, cut after 200 characters.
QString TDebugEngine::StatementShown(int i) const
{
    if (i < 0 || i > Nodes.LastIndex)
        return QString();
    QString statement = TrimNonPrintable(Nodes[i].Text).simplified();
    if (statement.size() > 200)
        statement = statement.left(200) + QStringLiteral(" ...");
    return statement;
}

void TDebugEngine::FailSession(int i, const QString& reason) const
{
    throw EDebugSessionFailed(QStringLiteral("The debugger cannot run the statement on line %1:\r\n%2\r\n\r\n%3\r\n\r\n"
                                             "The debug session has ended and its work was rolled back. No WHEN "
                                             "handler of the procedure ran for this: it is no error of the "
                                             "procedure's own.")
                                  .arg(Nodes[i].Line + 1)
                                  .arg(StatementShown(i), reason));
}

// The connection went: neither the procedure's WHEN handlers nor a helper the server refused have
// anything to do with it, and nothing more can run. The server has rolled the session's transaction
// back with the attachment.
void TDebugEngine::LoseSession(int i, const EIBError& e) const
{
    throw EDebugSessionFailed(LostSessionMessage(i, e));
}

QString TDebugEngine::LostSessionMessage(int i, const EIBError& e) const
{
    const QString where = i >= 0 && i <= Nodes.LastIndex
                              ? QStringLiteral(" while the debugger ran the statement on line %1:\r\n%2")
                                    .arg(Nodes[i].Line + 1)
                                    .arg(StatementShown(i))
                              : QStringLiteral(".");
    return QStringLiteral("The connection to the database was lost") + where + QStringLiteral("\r\n\r\n") + e.Message()
           + QStringLiteral("\r\n\r\nThe debug session has ended and its work was rolled back.");
}

int TDebugEngine::ExecAssignment(TSQLString& node, const QString& statement, TSQLVar& target, const QString& firstWord)
{
    QString expression = TrimLeftNonPrintable(statement.mid(firstWord.size()));
    expression.remove(0, 1);   // the "="
    const QString sql = QStringLiteral("select cast(") + Vars.SubstituteVariables(expression, true) + QStringLiteral(" as ")
                        + target.VarType + QStringLiteral(") from rdb$database");
    RunQuery(m_select, sql);
    RecordTimeOnly(node);
    Vars.StoreColumnValues(target.Name, m_select);
    m_select.Close();
    return node.NextIndex;
}

int TDebugEngine::ExecSingletonSelect(TSQLString& node, const QString& statement, int i)
{
    const QString text = TrimRight(statement);
    const int into = FindWord(text, QStringLiteral("into"), 1);
    if (into == 0)
        throw EIBError(QStringLiteral("SELECT without INTO"));   // leave it to the temporary procedure
    const QString query = text.left(into - 1);
    const QString list = TrimRight(WithoutColons(WithoutLineBreaks(text.mid(into + 3))));
    RunQuery(m_select, query);
    const bool found = !m_select.Eof();
    const TInOutVar before = Vars;
    Vars.StoreColumnValues(list, m_select);
    if (!m_select.Eof() && m_select.Next()) {
        m_select.Close();
        Vars = before;
        ErrorSQLCode = -811;
        ErrorGDSCode = isc_sing_select_err;
        ErrorSQLState = QStringLiteral("21000");
        ErrorExceptionName.clear();
        MessageDlg(QStringLiteral("Multiple row in singleton select"), TMsgDlgType::Error, mbOK);
        return FindHandler(i);
    }
    RecordDirect(node);
    RowCount = found ? 1 : 0;
    RowCountOfChange = false;
    m_select.Close();
    return node.NextIndex;
}

int TDebugEngine::ExecProcedure(TSQLString& node, const QString& statement, int i, bool trace, bool direct, bool& handled)
{
    QString text = TrimRight(statement);
    QString returnList;
    const int rv = FindWord(text, QStringLiteral("returning_values"), 1);
    if (rv > 0) {
        returnList = text.mid(rv - 1 + 16);
        text = text.left(rv - 1);
    }
    returnList = WithoutColons(StripParentheses(WithoutLineBreaks(returnList)));
    static const TCharSet delims{'\r', '\n', ' ', '('};
    const QString name = ExtractQuotedWord(3, text, delims);
    const int namePos = QuotedWordPosition(3, text, delims);
    const QString arguments = StripParentheses(text.mid(namePos - 1 + name.size()));

    if (trace && OnTraceInto) {
        TTraceRequest request{name, WithoutColons(arguments), returnList};
        if (OnTraceInto(*this, request)) {
            handled = true;
            return -1;
        }
    }
    if (!direct && !trace)
        return 0;
    handled = true;
    const QString args = Vars.PrefixVariableArguments(arguments);
    const QString sql = QStringLiteral("execute procedure ") + name + (args.isEmpty() ? QString() : QStringLiteral(" (") + args + QLatin1Char(')'));
    try {
        RunQuery(m_select, sql);
    } catch (const EIBError& e) {
        // A called procedure's error is the statement's own: reported in every mode.
        m_select.Close();
        return ReportError(e, i);
    }
    RecordDirect(node);
    Vars.StoreColumnValues(returnList, m_select);
    m_select.Close();
    return node.NextIndex;
}

int TDebugEngine::ExecDataStatement(TSQLString& node, const QString& statement)
{
    RunQuery(m_select, Vars.SubstituteVariables(TrimRight(statement), false));
    RecordDirect(node);
    RowCount = qMax(0, m_select.RowsAffected());
    RowCountOfChange = RowCount > 0;
    m_select.Close();
    return node.NextIndex;
}

int TDebugEngine::ExecCondition(TSQLString& node, const QString& statement, const QString& f)
{
    QString condition = Vars.ReplaceDateWords(Vars.SubstituteVariables(TrimRight(statement), true));
    if (f == QLatin1String("while"))
        condition = condition.mid(5);
    else
        condition = condition.mid(2, condition.size() - 6);
    RunQuery(m_select, QStringLiteral("select 1 from rdb$database where ") + condition);
    RecordDirect(node);
    const int next = m_select.Eof() ? node.JumpIndex : node.NextIndex;
    m_select.Close();
    return next;
}

// ---------------------------------------------------------------------------------------------------------
// FOR SELECT

TDebugEngine::TForSelectProcedure TDebugEngine::BuildForSelectProcedure(const QString& select, const QString& intoList,
                                                                       int i) const
{
    TForSelectProcedure p;
    p.Name = QStringLiteral("f%1$%2").arg(i).arg(SessionNumber);
    TInOutVar inputs;
    Vars.CollectParameterVariables(select, inputs);
    QStringList in, out, call;
    for (const TSQLVar& v : inputs) {
        in << v.Name + QLatin1Char(' ') + v.VarType;
        call << QLatin1Char(':') + v.Name;
    }
    for (const QString& item : SplitArgumentList(intoList)) {
        const QString name = WithoutColons(item).trimmed();
        const TSQLVar* v = Vars.Lookup(name);
        out << name + QLatin1Char(' ') + (v ? v->VarType : QString());
    }
    p.CreateText = QStringLiteral("create procedure ") + p.Name;
    if (!in.isEmpty())
        p.CreateText += QLatin1Char('(') + in.join(kCRLF + QLatin1Char(',')) + QLatin1Char(')');
    p.CreateText += QStringLiteral(" returns(") + out.join(kCRLF + QLatin1Char(',')) + QLatin1Char(')') + kCRLF
                    + QStringLiteral("as begin for ");
    // The select is the header's text from its fifth character, "for " before it; the server puts a
    // failing fetch at the "for".
    p.Span = THelperSpan{int(p.CreateText.size()), int(select.size()), 4, int(p.CreateText.size()) - 4};
    p.CreateText += select + QStringLiteral(" into ") + intoList + kCRLF + QStringLiteral("do begin suspend; end end");
    p.SelectText = QStringLiteral("select * from ") + p.Name;
    if (!call.isEmpty())
        p.SelectText += QLatin1Char('(') + call.join(QLatin1Char(',')) + QLatin1Char(')');
    return p;
}

void TDebugEngine::ReleaseCursor(TSQLString& node, int i)
{
    if (!node.Cursor)
        return;
    node.Cursor->Close();
    const QString proc = i < m_forProcedures.size() ? m_forProcedures[i] : QString();
    if (!proc.isEmpty()) {
        m_forProcedures[i].clear();
        try {
            node.Cursor->SetSQL(QStringLiteral("drop procedure ") + proc);
            node.Cursor->ExecQuery();
        } catch (const EIBError&) {
            Root()->m_dropList << proc;   // dropped again when the session ends
        }
    }
    node.Cursor.reset();
}

// A loop's error in the user's terms when its fallback procedure ran it (or failed to be created);
// the server's message as it stands when the select ran directly.
QString TDebugEngine::ForSelectMessage(const EIBError& e, int i, const QString& select, const QString& intoList,
                                       bool creating) const
{
    if (Nodes[i].DirectOK)
        return QString();
    const TForSelectProcedure p = BuildForSelectProcedure(select, intoList, i);
    return HelperMessage(e, i, p.Name, p.CreateText, p.Span, creating);
}

int TDebugEngine::ExecForSelect(TSQLString& node, const QString& statement, int i)
{
    const QString header = TrimRight(statement);
    const int into = FindWord(header, QStringLiteral("into"), 1);
    const QString select = into > 0 ? header.mid(4, into - 1 - 4) : header.mid(4);
    const QString intoList = into > 0 ? TrimRight(WithoutLineBreaks(header.mid(into + 3))) : QString();
    const QString storeList = WithoutColons(intoList);
    // A FOR EXECUTE STATEMENT loop leaves ROW_COUNT as it was; a FOR SELECT counts its fetches.
    const bool countsFetches = StatementWord(1, select) != QLatin1String("execute");

    if (node.Cursor) {
        try {
            TakeCountersBefore();
            const bool row = node.Cursor->Next();
            TakeCountersAfter();
            RecordFull(node);
            // The loop's count started at its open and grows by each row fetched, unless a change of
            // rows in the body counted last; the fetch that ends the loop adds nothing, so the count
            // outlives the loop.
            if (row && countsFetches && !RowCountOfChange)
                ++RowCount;
            if (!row) {
                ReleaseCursor(node, i);
                return node.JumpIndex;
            }
        } catch (const EIBError& e) {
            const QString shown = ForSelectMessage(e, i, select, intoList, false);
            ReleaseCursor(node, i);
            return ReportError(e, i, shown);
        }
        Vars.StoreColumnValues(storeList, *node.Cursor);
        return node.NextIndex;
    }

    node.Cursor = std::make_unique<TIBSQL>(m_database);
    TIBSQL& cursor = *node.Cursor;
    cursor.SetTransaction(m_transaction);
    cursor.SetSQL(select);
    if (CountsOwnRows(QStringLiteral("for"), select))
        node.DirectOK = false;   // its ROW_COUNT is counted by the fallback procedure's own loop
    if (node.DirectOK) {
        try {
            cursor.Prepare();
        } catch (const EIBError&) {
            node.DirectOK = false;   // silently: the fallback procedure runs it
        }
    }
    if (!node.DirectOK) {
        const TForSelectProcedure p = BuildForSelectProcedure(select, intoList, i);
        try {
            cursor.SetParamCheck(false);
            cursor.SetSQL(p.CreateText);
            cursor.ExecQuery();
        } catch (const EIBError& e) {
            if (e.ConnectionLost())
                LoseSession(i, e);
            const QString shown = ForSelectMessage(e, i, select, intoList, true);
            ReleaseCursor(node, i);
            FailSession(i, QStringLiteral("The server refused the debugger's helper procedure for its loop:\r\n")
                               + (shown.isEmpty() ? e.Message() : shown));
        }
        m_forProcedures[i] = p.Name;
        cursor.SetParamCheck(true);
        cursor.SetSQL(p.SelectText);
    }
    try {
        cursor.Prepare();
        Vars.BindParameters(cursor);
        TakeCountersBefore();
        cursor.ExecQuery();
        TakeCountersAfter();
    } catch (const EIBError& e) {
        const QString shown = ForSelectMessage(e, i, select, intoList, m_forProcedures[i].isEmpty());
        ReleaseCursor(node, i);
        return ReportError(e, i, shown);
    }
    RecordDirect(node);
    if (countsFetches) {
        RowCount = cursor.Eof() ? 0 : 1;
        RowCountOfChange = false;
    }
    if (!cursor.Eof()) {
        Vars.StoreColumnValues(storeList, cursor);
        return node.NextIndex;
    }
    ReleaseCursor(node, i);
    return node.JumpIndex;
}

// ---------------------------------------------------------------------------------------------------------
// The temporary statement procedure

// The CREATE or ALTER text of the temporary procedure for one statement: the variables it mentions
// come in and go out again (their outputs carry the tag); a condition sets the tag output to 0 or 1.
// callArguments gets the ":name" list of the call.
QString TDebugEngine::TempProcedureText(const QString& text, const QString& f, QStringList& callArguments,
                                        THelperSpan* span) const
{
    QString t = text;
    TInOutVar used;
    Vars.CollectReferencedVariables(t, used);
    QStringList in, out, assignments;
    for (const TSQLVar& v : used) {
        in << v.Name + QLatin1Char(' ') + v.VarType;
        out << TaggedName(v.Name, ResultTag) + QLatin1Char(' ') + v.VarType;
        assignments << TaggedName(v.Name, ResultTag) + QLatin1Char('=') + v.Name + QLatin1Char(';');
        callArguments << QLatin1Char(':') + v.Name;
    }
    // What of the statement's text the helper carries: the condition of an IF or WHILE, the whole
    // statement otherwise.
    THelperSpan copied{0, int(t.size()), 0};
    if (f == QLatin1String("if") || f == QLatin1String("while")) {
        const QString c = f == QLatin1String("while") ? t.mid(5) : t.mid(2, t.size() - 6);
        copied = THelperSpan{3, int(c.size()), f == QLatin1String("while") ? 5 : 2};
        t = QStringLiteral("if ") + c + QStringLiteral(" then ") + ResultTag + QStringLiteral("=0; else ") + ResultTag
            + QStringLiteral("=1");
        out << ResultTag + QStringLiteral(" integer");
        assignments.clear();
    }
    if (t.startsWith(QLatin1Char(':'))) {
        t.remove(0, 1);
        copied = THelperSpan{0, int(t.size()), 1};
    }
    // ROW_COUNT starts again in every helper: the count of a statement that sets it comes out in the
    // tag output, read right after the statement.
    if (SetsRowCount(f, t)) {
        out << ResultTag + QStringLiteral(" integer");
        assignments.prepend(ResultTag + QStringLiteral(" = row_count;"));
    }

    QStringList lines;
    lines << (TempProcCreated ? QStringLiteral("alter procedure ") : QStringLiteral("create procedure ")) + TempProcName;
    if (!in.isEmpty())
        lines << QLatin1Char('(') + in.join(kCRLF + QLatin1Char(',')) + QLatin1Char(')');
    if (!out.isEmpty())
        lines << QStringLiteral("returns (") + out.join(kCRLF + QLatin1Char(',')) + QLatin1Char(')');
    lines << QStringLiteral("as") << QStringLiteral("begin");
    if (span) {
        *span = copied;
        span->LineStart = int(lines.join(kCRLF).size() + kCRLF.size());
        span->HelperStart += span->LineStart;
    }
    lines << t + QLatin1Char(';');
    lines << assignments;
    lines << QStringLiteral("end");
    return lines.join(kCRLF);
}

// The CREATE or ALTER of the temporary procedure runs in a transaction of its own and is committed
// there at once: Firebird compiles a procedure at commit, and a procedure committed by another
// transaction of the same attachment is what the session's transaction then calls. So no step commits
// the session's own work; it stays open until the session ends or is reset.
void TDebugEngine::DefineTempProcedure(const QString& procedureText)
{
    if (!m_ddlTransaction->Active())
        m_ddlTransaction->StartTransaction();
    const bool creating = !TempProcCreated;
    try {
        if (creating)
            RememberTempProcedure();
        m_proc.SetParamCheck(false);
        m_proc.SetSQL(procedureText);
        m_proc.ExecQuery();
        m_proc.SetParamCheck(true);
        m_proc.Close();
        m_proc.SetSQL(QString());
        m_ddlTransaction->Commit();
    } catch (const EIBError&) {
        m_proc.SetParamCheck(true);
        m_proc.Close();
        if (m_ddlTransaction->Active())
            m_ddlTransaction->Rollback();
        if (creating)
            ForgetHelpers({TempProcName});   // not created: nothing of ours is there
        throw;
    }
    TempProcCreated = true;
}

// The helper is written down before it is created: when the connection is lost before the session
// ends, nothing can drop it then, and the next opening of the database drops it instead
// (TDebugHelperRegistry). A procedure of that name that is already there is not ours: the CREATE
// fails and says so, and it is never written down.
void TDebugEngine::RememberTempProcedure()
{
    TDebugHelperRegistry registry;
    if (!registry.Enabled())
        return;
    m_proc.SetSQL(QStringLiteral("select 1 from rdb$procedures where rdb$procedure_name = :name"));
    m_proc.Prepare();
    m_proc.ParamByName(QStringLiteral("name")).SetAsString(TempProcName.toUpper());
    m_proc.ExecQuery();
    const bool taken = !m_proc.Eof();
    m_proc.Close();
    if (taken)
        return;
    m_helperKey = TDebugHelperRegistry::DatabaseKey(*m_database);
    try {
        registry.Remember(m_helperKey, TempProcName);
    } catch (const EMessageError& e) {
        MessageDlg(e.Message() + QStringLiteral("\r\nThe debugger's helper procedure ") + TempProcName.toUpper()
                       + QStringLiteral(" stays in the database if the connection is lost during this debug session."),
                   TMsgDlgType::Warning, mbOK);
    }
}

// The helpers are gone: struck off the registry of left helpers. A loop's fallback procedure is
// created in the session's transaction and goes with it when the connection is lost: it is never
// written down.
void TDebugEngine::ForgetHelpers(const QStringList& names)
{
    TDebugHelperRegistry registry;
    QStringList helpers;
    for (const QString& name : names)
        if (name.startsWith(QLatin1String("mmm$"), Qt::CaseInsensitive))
            helpers << name;
    if (!registry.Enabled() || helpers.isEmpty())
        return;
    try {
        if (m_helperKey.isEmpty())
            m_helperKey = TDebugHelperRegistry::DatabaseKey(*m_database);
        for (const QString& name : helpers)
            registry.Forget(m_helperKey, name);
    } catch (const EIBError&) {
        // The database cannot be asked who it is: the entries stay, and the next opening finds the
        // helpers gone and strikes them off.
    } catch (const EMessageError& e) {
        MessageDlg(e.Message(), TMsgDlgType::Warning, mbOK);
    }
}

// This engine's session no longer uses its helper: from now on a helper still in the database counts
// as left behind, also for a reconnect in this same run.
void TDebugEngine::HelperSessionEnded()
{
    if (!m_helperKey.isEmpty())
        TDebugHelperRegistry::SessionEnded(m_helperKey, TempProcName);
}

int TDebugEngine::ExecTempProcedure(TSQLString& node, const QString& statement, int i, const QString& f)
{
    const bool condition = f == QLatin1String("if") || f == QLatin1String("while");
    QStringList call;
    THelperSpan span;
    const QString procedureText = TempProcedureText(TrimRight(statement), f, call, &span);

    // A statement prepared on the old version would keep the procedure in use.
    m_select.Unprepare();
    try {
        DefineTempProcedure(procedureText);
    } catch (const EIBError& e) {
        if (e.ConnectionLost())
            LoseSession(i, e);
        // The real procedure compiled: a helper the server will not take is the debugger's failure.
        FailSession(i, QStringLiteral("The server refused the debugger's helper procedure for it:\r\n")
                           + HelperMessage(e, i, TempProcName, procedureText, span, true));
    }

    const QString sql = QStringLiteral("execute procedure ") + TempProcName + QLatin1Char(' ')
                        + (call.isEmpty() ? QString() : QLatin1Char('(') + call.join(QLatin1Char(',')) + QLatin1Char(')'));
    try {
        RunQuery(m_select, sql);
    } catch (const EIBError& e) {
        // The server has undone the failed call's own changes; what the session did before it stays.
        m_select.Close();
        return ReportError(e, i, HelperMessage(e, i, TempProcName, procedureText, span, false));
    }
    RecordFull(node);
    int next = node.NextIndex;
    if (condition)
        next = m_select.FieldByName(ResultTag).AsInteger() == 0 ? node.NextIndex : node.JumpIndex;
    else
        Vars.StoreOutputsByName(m_select, true);
    if (SetsRowCount(f, statement)) {
        RowCount = m_select.FieldByName(ResultTag).AsInt64();
        RowCountOfChange = RowCount > 0 && WorkingWord(f, statement) != QLatin1String("select");
    }
    m_select.Close();
    return next;
}

// ---------------------------------------------------------------------------------------------------------
// Session steps

void TDebugEngine::AddResultRow(bool final)
{
    TResultRow row;
    row.Final = final;
    if (!final) {
        int n = 0;
        for (const TResultRow& r : ResultRows)
            n += r.Final ? 0 : 1;
        row.Number = n + 1;
    }
    for (const TSQLVar& v : Vars)
        if (v.Kind == vkOutput)
            row.Outputs << v;
    ResultRows << row;
    if (OnResultRow)
        OnResultRow(row);
}

bool TDebugEngine::TakeInitialValues()
{
    for (TSQLVar& v : Vars) {
        v.IsNull = true;
        for (const InitialValue& iv : m_initialValues)
            if (iv.Name == v.Name) {
                v.Value = iv.Value;
                v.IsNull = iv.IsNull;
            }
    }
    return !OnTakeInitialValues || OnTakeInitialValues(*this);
}

void TDebugEngine::TakeArguments()
{
    const QStringList items = SplitArgumentList(ArgumentList);
    int p = 0;
    for (TSQLVar& v : Vars) {
        v.IsNull = true;
        if (v.Kind != vkInput)
            continue;
        const QString item = p < items.size() ? items[p].trimmed() : QString();
        ++p;
        const TSQLVar* callerVar = ParentDebugger ? ParentDebugger->Vars.Lookup(item) : nullptr;
        if (callerVar) {
            v.Value = callerVar->Value;
            v.IsNull = callerVar->IsNull;
        } else if (item.isEmpty() || item.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0) {
            v.IsNull = true;
        } else {
            QString value = item;
            if (value.size() >= 2 && (value[0] == QLatin1Char('\'') || value[0] == QLatin1Char('"'))
                && value.endsWith(value[0])) {
                value = value.mid(1, value.size() - 2);
                if (item[0] == QLatin1Char('\''))
                    value.replace(QStringLiteral("''"), QStringLiteral("'"));
            }
            v.Value = value;
            v.IsNull = false;
        }
    }
}

// A local declared "= 5" or "DEFAULT 5" starts with that value, evaluated as an assignment.
void TDebugEngine::EvaluateStartExpressions()
{
    for (int k = 0; k < Vars.Count(); ++k) {
        TSQLVar& v = Vars[k];
        if (v.StartExpression.isEmpty())
            continue;
        QString e = v.StartExpression;
        if (e.startsWith(QLatin1Char('=')))
            e = e.mid(1);
        else if (e.startsWith(QLatin1String("default"), Qt::CaseInsensitive))
            e = e.mid(7);
        TSQLString scratch;
        scratch.Text = v.Name + QStringLiteral(" = ") + e.trimmed();
        try {
            ExecAssignment(scratch, WithContextValues(scratch.Text, -1), v, v.Name);
        } catch (const EIBError& err) {
            m_select.Close();
            MessageDlg(err.Message(), TMsgDlgType::Error, mbOK);
        }
    }
}

bool TDebugEngine::StartSession()
{
    if (m_parseResult == TParseResult::Error) {
        MessageDlg(QStringLiteral("The procedure body could not be parsed: no debug session can start."),
                   TMsgDlgType::Error, mbOK);
        return false;
    }
    ClearPendingError();
    HandledError = THandledError();
    RowCount = 0;
    RowCountOfChange = false;
    for (int i = 0; i < Nodes.Count(); ++i)
        Nodes[i].ClearStatistics();
    ResultRows.clear();
    if (ResultTag.isEmpty()) {
        do {
            ResultTag.clear();
            for (int k = 0; k < 4; ++k)
                ResultTag += QChar('a' + QRandomGenerator::global()->bounded(25));
        } while (Vars.VariableExists(ResultTag));
    }
    if (ParentDebugger)
        TakeArguments();
    else if (!TakeInitialValues())
        return false;
    SessionActive = true;
    if (!m_transaction->Active())
        m_transaction->StartTransaction();
    TempProcCreated = false;
    if (!ParentDebugger)
        m_dropList.clear();
    Nodes.CurrentIndex = -1;
    EvaluateStartExpressions();
    return true;
}

// Closes the session's cursors and statements; the procedures the session created go to the list
// that the root engine drops once its transaction has ended.
void TDebugEngine::ReleaseSessionObjects(QStringList& dropList)
{
    for (int i = 0; i < Nodes.Count(); ++i)
        if (Nodes[i].Cursor) {
            Nodes[i].Cursor->Close();
            Nodes[i].Cursor.reset();
            if (i < m_forProcedures.size() && !m_forProcedures[i].isEmpty()) {
                dropList << m_forProcedures[i];
                m_forProcedures[i].clear();
            }
        }
    m_select.Unprepare();
    m_proc.Unprepare();
    if (TempProcCreated)
        dropList << TempProcName;
    TempProcCreated = false;
}

void TDebugEngine::DropProcedures(const QStringList& names)
{
    if (names.isEmpty())
        return;
    QStringList dropped;
    try {
        TIBTransaction tr(m_database);
        tr.StartTransaction();
        for (const QString& name : names) {
            try {
                TIBSQL::ExecuteImmediate(m_database, &tr, QByteArray("drop procedure ") + name.toUtf8());
                dropped << name;
            } catch (const EIBError& e) {
                if (e.ConnectionLost())
                    throw;
                // Never created (rolled back with the session) or already dropped: nothing is left.
            }
        }
        tr.Commit();
    } catch (const EIBError& e) {
        // Nothing can be dropped over a lost connection: the helpers the session committed stay in the
        // registry of left helpers, and the next opening of the database drops them.
        if (!e.ConnectionLost())
            throw;
        return;
    }
    ForgetHelpers(dropped);
}

void TDebugEngine::EndSession(bool unhandledError)
{
    Nodes.CurrentIndex = -1;
    SessionActive = false;
    HelperSessionEnded();
    AddResultRow(true);
    if (ParentDebugger) {
        ReleaseSessionObjects(Root()->m_dropList);
        ReturnToCaller(unhandledError);
        return;
    }
    ReleaseSessionObjects(m_dropList);
    if (m_transaction->Active()) {
        if (unhandledError && MessageDlg(kErrorEndQuestion, TMsgDlgType::Confirmation, mbYesNo, mbNo) == mrNo)
            m_transaction->Rollback();
        else
            m_transaction->Commit();
    }
    DropProcedures(m_dropList);
    m_dropList.clear();
}

// The end of a traced call: its outputs go to the caller's RETURNING_VALUES variables and the caller
// moves past the EXECUTE PROCEDURE; an error no WHEN handled fails the call in the caller instead.
void TDebugEngine::ReturnToCaller(bool unhandledError)
{
    TDebugEngine* caller = ParentDebugger;
    ParentDebugger = nullptr;
    caller->ChildDebugger = nullptr;
    const int at = caller->Nodes.CurrentIndex;
    int next = at >= 0 && at <= caller->Nodes.LastIndex ? caller->Nodes[at].NextIndex : caller->Nodes.LastIndex + 1;
    if (unhandledError) {
        caller->ErrorSQLCode = ErrorSQLCode;
        caller->ErrorGDSCode = ErrorGDSCode;
        caller->ErrorSQLState = ErrorSQLState;
        caller->ErrorExceptionName = ErrorExceptionName;
        next = caller->FindHandler(at);
    } else {
        const QStringList returns = SplitArgumentList(ReturnList);
        int a = 0;
        for (const TSQLVar& v : Vars) {
            if (v.Kind != vkOutput)
                continue;
            if (a < returns.size())
                if (TSQLVar* target = caller->Vars.Lookup(returns[a].trimmed())) {
                    target->Value = v.Value;
                    target->IsNull = v.IsNull;
                }
            ++a;
        }
    }
    while (next >= 0 && next <= caller->Nodes.LastIndex && caller->Nodes[next].Text.isEmpty())
        next = caller->Nodes[next].NextIndex;
    if (next > caller->Nodes.LastIndex)
        caller->EndSession(caller->ErrorPending());
    else
        caller->Nodes.CurrentIndex = next;
    SetTransaction(m_ownTransaction.get());
    if (OnTraceFinished)
        OnTraceFinished(*this);
}

void TDebugEngine::ResetSession()
{
    HelperSessionEnded();
    try {
        if (m_transaction->Active())
            m_transaction->Rollback();
    } catch (const EIBError& e) {
        // Gone with the connection: the server has rolled it back. The session ends all the same;
        // a helper it committed is dropped the next time the database is opened.
        if (!e.ConnectionLost())
            throw;
    }
    if (ParentDebugger) {
        TDebugEngine* caller = ParentDebugger;
        ReleaseSessionObjects(Root()->m_dropList);
        ParentDebugger = nullptr;
        caller->ChildDebugger = nullptr;
        caller->ResetSession();
        SetTransaction(m_ownTransaction.get());
    }
    if (ChildDebugger) {
        ChildDebugger->ReleaseSessionObjects(m_dropList);
        ChildDebugger->ParentDebugger = nullptr;
        ChildDebugger->SetTransaction(ChildDebugger->m_ownTransaction.get());
        ChildDebugger->SessionActive = false;
        ChildDebugger->Nodes.CurrentIndex = -1;
        ChildDebugger = nullptr;
    }
    EndSession();
}

bool TDebugEngine::CheckBreakpoint(int i)
{
    for (TBPoint& bp : Breakpoints) {
        if (bp.StatementIndex != i)
            continue;
        bool holds = TrimNonPrintable(bp.Condition).isEmpty();
        if (!holds) {
            const QString condition =
                Vars.ReplaceDateWords(Vars.SubstituteVariables(WithContextValues(TrimRight(bp.Condition), i), true));
            m_select.SetSQL(QStringLiteral("select 1 from rdb$database where ") + condition);
            Vars.BindParameters(m_select);
            m_select.ExecQuery();
            holds = !m_select.Eof();
            m_select.Close();
        }
        if (holds)
            ++bp.HitCount;
        if (bp.PassCount < bp.HitCount) {
            bp.HitCount = 0;
            return true;
        }
        return false;
    }
    return false;
}

int TDebugEngine::NodeAtLine(int line) const
{
    int found = -1;
    for (int i = 0; i <= Nodes.LastIndex && i < Nodes.Count(); ++i)
        if (Nodes[i].Line <= line)
            found = i;
    return found;
}

void TDebugEngine::ToggleBreakpoint(int line)
{
    const int node = NodeAtLine(line);
    if (node < 0)
        return;
    for (int k = 0; k < Breakpoints.size(); ++k)
        if (Breakpoints[k].Line == Nodes[node].Line) {
            Breakpoints.removeAt(k);
            return;
        }
    TBPoint bp;
    bp.Line = Nodes[node].Line;
    bp.StatementIndex = node;
    Breakpoints << bp;
}

void TDebugEngine::AttachToCaller(TDebugEngine* caller, const QString& arguments, const QString& returnList)
{
    ParentDebugger = caller;
    caller->ChildDebugger = this;
    SetSQLDialect(caller->SQLDialect());
    ExecMode = caller->ExecMode;
    ExceptionList = caller->ExceptionList;
    ArgumentList = arguments;
    ReturnList = returnList;
    SetTransaction(caller->m_transaction);
}

// ---------------------------------------------------------------------------------------------------------
// Stepping

namespace {
const QString kTraceMode = QStringLiteral("Operation canceled! (debugger in trace mode) ");
}

// Runs one command; an error that ends it (a conversion error, a bad breakpoint condition, a lost
// connection) is shown and nothing escapes to the window.
template <class Command> void TDebugEngine::RunCommand(Command command)
{
    if (ChildDebugger) {
        MessageDlg(kTraceMode, TMsgDlgType::Error, mbOK);
        return;
    }
    try {
        if (!SessionActive && !StartSession())
            return;
        command();
    } catch (const EDebugSessionFailed& e) {
        // Nothing of the session may stay: its work would be that of a run the server never made.
        Running = false;
        try {
            ResetSession();
        } catch (const EIBError&) {
            // The connection failed: the server rolls the transaction back itself.
        }
        MessageDlg(e.Message(), TMsgDlgType::Error, mbOK);
    } catch (const EMessageError& e) {
        MessageDlg(e.Message(), TMsgDlgType::Error, mbOK);
    } catch (const EIBError& e) {
        if (!e.ConnectionLost()) {
            MessageDlg(e.Message(), TMsgDlgType::Error, mbOK);
        } else {
            // Met outside a statement (the operation counters, a breakpoint's condition): the session
            // ends all the same.
            const QString message = LostSessionMessage(Nodes.CurrentIndex, e);
            Running = false;
            ResetSession();
            MessageDlg(message, TMsgDlgType::Error, mbOK);
        }
    }
    Running = false;
}

void TDebugEngine::Step(bool trace)
{
    RunCommand([this, trace] {
        const int i = Nodes.CurrentIndex;
        int n = i;
        if (i <= Nodes.LastIndex) {
            Running = true;
            n = ExecuteStatement(i, trace);
            Running = false;
            if (n == -1)
                return;
        }
        while (n >= 0 && n <= Nodes.LastIndex && Nodes[n].Text.isEmpty())
            n = Nodes[n].NextIndex;
        if (n > Nodes.LastIndex)
            EndSession(ErrorPending());
        else
            Nodes.CurrentIndex = n;
    });
}

void TDebugEngine::Run(int targetIndex)
{
    RunCommand([this, targetIndex] {
        int a = Nodes.CurrentIndex;
        Running = true;
        while (a <= Nodes.LastIndex) {
            if (ProcessEvents)
                ProcessEvents();
            // A Reset (or a closing window) while events were processed: nothing more runs.
            if (!SessionActive)
                break;
            const int n = ExecuteStatement(a, false);
            if (ProcessEvents)
                ProcessEvents();
            if (!SessionActive)
                break;
            a = n;
            if (a > Nodes.LastIndex) {
                EndSession(ErrorPending());
                break;
            }
            Nodes.CurrentIndex = a;
            if (a == targetIndex || CheckBreakpoint(a))
                break;
        }
    });
}

void TDebugEngine::RunToLine(int line)
{
    const int target = NodeAtLine(line);
    if (target < 0)
        return;
    Run(target);
}
