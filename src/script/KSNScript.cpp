// The run loop, one statement's execution, transactions, error reports and statistics.
#include "KSNScript.h"

#include <QRegularExpression>
#include <QUtf8StringView>
#include <cctype>
#include <ibase.h>

#include "platform/ibx/IBCharset.h"
#include "platform/ibx/IBDatabaseInfo.h"
#include "platform/ibx/IBError.h"
#include "script/ExprParser.h"
#include "script/KSNScriptPrivate.h"
#include "script/StrWork.h"


using namespace ksnscript;

namespace {

// NONE and OCTETS: bytes that name no character set, which the server passes on as they are.
bool HoldsNoCharset(int charsetId) { return charsetId == 0 || charsetId == 1; }

constexpr int kUnicodeFss = 3;
constexpr int kUtf8 = 4;

QString NoTextMessage(const QString& variable, const QString& charset)
{
    return QStringLiteral("Variable %1 holds bytes that are not %2 text. The statement was not executed.")
        .arg(variable, charset);
}

// A CHAR value's padding is no part of its text.
QByteArray WithoutTrailingBlanks(QByteArray bytes)
{
    while (bytes.endsWith(' '))
        bytes.chop(1);
    return bytes;
}

bool IsIdentifierByte(char c)
{
    return std::isalnum(uchar(c)) || c == '_' || c == '$' || uchar(c) >= 0x80;
}

// Where a string literal, quoted name or /* comment begins that the statement leaves open at its end,
// as the server reads the statement; -1 when it closes everything it opens.
qsizetype OpenAtEnd(const QByteArray& sql)
{
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const char c = sql[i];
        if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            const qsizetype eol = sql.indexOf('\n', i);
            i = eol < 0 ? n : eol + 1;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const qsizetype close = sql.indexOf("*/", i + 2);
            if (close < 0)
                return i;
            i = close + 2;
        } else if ((c == 'q' || c == 'Q') && i + 2 < n && sql[i + 1] == '\'' && (i == 0 || !IsIdentifierByte(sql[i - 1]))) {
            // q'{...}': the server takes it so only when its end is there; otherwise the quote after the q
            // begins an ordinary literal.
            const char open = sql[i + 2];
            const char close = open == '(' ? ')' : open == '[' ? ']' : open == '{' ? '}' : open == '<' ? '>' : open;
            const qsizetype end = sql.indexOf(QByteArray{close, '\''}, i + 3);
            i = end < 0 ? i + 1 : end + 2;
        } else if (c == '\'' || c == '"') {
            qsizetype k = i + 1;
            for (;;) {
                k = sql.indexOf(c, k);
                if (k < 0)
                    return i;
                if (k + 1 < n && sql[k + 1] == c) {
                    k += 2;
                    continue;
                }
                break;
            }
            i = k + 1;
        } else if (IsIdentifierByte(c)) {
            while (i < n && IsIdentifierByte(sql[i]))
                ++i;
        } else {
            ++i;
        }
    }
    return -1;
}

// The server's "Unexpected end of command" names no real place for a statement that ends inside a
// literal, a quoted name or a comment (its numbers come from a value it never set): that place is the
// beginning of the open one, the statement's last token, where the server puts it for any other end.
QString WithRealEndPlace(const QString& message, const QByteArray& sql)
{
    static const QRegularExpression place(
        QStringLiteral("(Unexpected end of command) - line -?\\d+, column -?\\d+"));
    if (!message.contains(place))
        return message;
    const qsizetype open = OpenAtEnd(sql);
    if (open < 0)
        return message;
    const qsizetype lineStart = open == 0 ? 0 : sql.lastIndexOf('\n', open - 1) + 1;
    const qsizetype line = sql.left(open).count('\n') + 1;
    QString fixed = message;
    return fixed.replace(place, QStringLiteral("\\1 - line %1, column %2").arg(line).arg(open - lineStart + 1));
}

} // namespace

EInvalidParameters::EInvalidParameters(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

TKSNScript::TKSNScript(TIBDatabase* db)
    : TIBSQL(db), m_databaseInfo(std::make_unique<TIBDatabaseInfo>()),
      m_parser(std::make_unique<TExpressionParser>())
{
    SetParamCheck(false);
    // A SELECT in a script is opened and closed again; its rows are never read.
    SetGoToFirstRecordOnExecute(false);
}

TKSNScript::~TKSNScript()
{
    if (m_ownTransaction)
        SetTransaction(nullptr);
    if (m_ownDatabase) {
        SetDatabase(nullptr);
        m_ownDatabase->ForceClose();
    }
}

TIBDatabase* TKSNScript::Db()
{
    if (!Database()) {
        m_ownDatabase = std::make_unique<TIBDatabase>();
        SetDatabase(m_ownDatabase.get());
    }
    return Database();
}

TIBTransaction* TKSNScript::Tr()
{
    if (!Transaction()) {
        TIBDatabase* db = Db();
        if (db->DefaultTransaction()) {
            SetTransaction(db->DefaultTransaction());
        } else {
            m_ownTransaction = std::make_unique<TIBTransaction>(db);
            // A caller's database must not keep a pointer to a transaction that goes with the engine.
            if (db == m_ownDatabase.get())
                db->SetDefaultTransaction(m_ownTransaction.get());
            SetTransaction(m_ownTransaction.get());
        }
    }
    return Transaction();
}

void TKSNScript::StartTransaction()
{
    if (Tr()->Active())
        return;
    if (m_transactionStatement.isEmpty()) {
        Tr()->StartTransaction();
        return;
    }
    try {
        Tr()->StartFromStatement(m_transactionStatement);
    } catch (const std::exception& e) {
        // The settings no longer apply (a table they reserve is gone, or locked by another attachment):
        // the script goes on in a default transaction rather than in none.
        m_transactionStatement.clear();
        Tr()->StartTransaction();
        HasErrors = true;
        if (RaiseErrors)
            throw;
        ReportError(QStringLiteral("FAILED - ") + ExceptionMessage(e)
                    + QStringLiteral("\nThe script goes on in a transaction with the default settings."));
    }
}

std::function<void(TKSNScript&, bool)> TKSNScript::StatementCommitHook;

void TKSNScript::RequestStop(const std::function<void()>& breakOff)
{
    const std::lock_guard<std::timed_mutex> lock(m_stopLock);
    StopRequested = true;
    // A cancel that reaches the server while it commits may leave the commit done and break off the
    // next call instead: the committed work would be reported as failed or rolled back.
    if (!m_inCommit && breakOff)
        breakOff();
}

void TKSNScript::WithCommitState(const std::function<void(bool, const QString&)>& report)
{
    std::unique_lock<std::timed_mutex> lock(m_stopLock, std::defer_lock);
    if (!lock.try_lock_for(std::chrono::seconds(1))) {
        report(false, QString());
        return;
    }
    report(m_inCommit, m_commitWorkFrom);
}

void TKSNScript::CommitUnbroken()
{
    {
        const std::lock_guard<std::timed_mutex> lock(m_stopLock);
        m_inCommit = true;
        m_commitWorkFrom = m_workFrom;
    }
    struct CommitEnd {
        TKSNScript& engine;
        ~CommitEnd()
        {
            const std::lock_guard<std::timed_mutex> lock(engine.m_stopLock);
            engine.m_inCommit = false;
        }
    } end{*this};
    Tr()->Commit();
}

void TKSNScript::MarkWork()
{
    if (m_workFrom.isEmpty())
        m_workFrom = m_reader.StatementPlace();
    m_uncommittedWork = true;
}

void TKSNScript::WorkEnded()
{
    m_uncommittedWork = false;
    m_workFrom.clear();
}

void TKSNScript::CommitWork()
{
    // A failing commit is told apart from a failing statement by m_committing (the error handling).
    m_committing = true;
    CommitUnbroken();
    m_committing = false;
    WorkEnded();
}

void TKSNScript::CommitAndStart()
{
    if (Tr()->Active())
        CommitUnbroken();
    WorkEnded();
    StartTransaction();
}

bool TKSNScript::HasVariable(const QString& name) const { return m_variables.contains(name.toLower()); }

QString TKSNScript::Variable(const QString& name) const { return m_variables.value(name.toLower()).Text; }

void TKSNScript::SetVariable(const QString& name, const QString& value)
{
    TVariable v;
    v.Name = name;
    v.Text = value;
    m_variables.insert(name.toLower(), v);
}

QStringList TKSNScript::VariableNames() const
{
    QStringList names;
    for (const TVariable& v : m_variables)
        names.append(v.Name);
    return names;
}

void TKSNScript::InitExecution(bool stepByStep)
{
    m_reader.SetTerminator(";");
    m_statisticsOn = false;
    m_stepByStep = stepByStep;
    m_transactionStatement.clear();
    if (m_useExistingDBConnection && Db()->Connected())
        StartTransaction();
    Terminated = false;
    Broken = false;
    Close();
    SetSQLBytes(QByteArray());
    HasErrors = false;
    m_reader.Reset(m_script, m_scriptCrLf);
    m_includeStack.clear();
    m_secrets.clear();
    m_openBlocks = 0;
    // The caller's transaction may hold work of its own.
    m_uncommittedWork = true;
    m_workFrom.clear();
    StopEnd = TStopEnd::None;
    RolledBackFrom.clear();
}

void TKSNScript::GetNextStatement(QByteArray& statementWithEnd, QByteArray& statement)
{
    m_reader.GetNextStatement(statementWithEnd, statement);
}

void TKSNScript::ExecuteScript()
{
    m_connectStatement.clear();
    m_charsetPending = false;
    if (!m_useExistingDBConnection) {
        if (Db()->Connected())
            Db()->Close();
        Db()->SetSQLDialect(1);
    }
    if (m_stepByStep) {
        ExecuteNextStatement();
        return;
    }
    while (ExecuteNextStatement()) {
    }
    if (StopRequested) {
        // Broken off from outside: what the current transaction holds is not committed behind the
        // user's back.
        RollbackAfterStop();
        return;
    }
    if (Transaction() && Transaction()->Active()) {
        bool committed = false;
        try {
            CommitUnbroken();
            committed = true;
            WorkEnded();
        } catch (const std::exception& e) {
            // The final commit is reported, never raised: the statements have run.
            HasErrors = true;
            ReportError(QStringLiteral("FAILED - ") + ExceptionMessage(e));
        }
        if (StopRequested) {
            if (!committed) {
                // The stop came while the commit ran and takes effect now. A refused commit has rolled
                // its work back already, or left the transaction as it was: that is rolled back now.
                const QString workFrom = m_workFrom;
                RollbackAfterStop();
                StopEnd = TStopEnd::CommitFailed;
                RolledBackFrom = workFrom;
                return;
            }
            StopEnd = TStopEnd::Committed;
        }
    }
    if (!m_useExistingDBConnection && Db()->Connected()) {
        if (Tr()->Active())
            Tr()->Rollback();
        Db()->Close();
    }
}

void TKSNScript::RollbackAfterStop()
{
    StopEnd = TStopEnd::RolledBack;
    RolledBackFrom = m_workFrom;
    try {
        if (Transaction() && Transaction()->Active()) {
            try {
                Tr()->Rollback();
            } catch (const std::exception&) {
                // The stop request's cancel may reach the server when no call of ours runs there: it
                // then breaks off the next one, this rollback, once.
                Tr()->Rollback();
            }
        }
        WorkEnded();
        if (!m_useExistingDBConnection && Db()->Connected())
            Db()->Close();
    } catch (const std::exception& e) {
        // The connection may be gone already; closing it rolls back what is left.
        ReportError(QStringLiteral("FAILED - ") + ExceptionMessage(e));
        if (!m_useExistingDBConnection)
            Db()->ForceClose();
    }
}

bool TKSNScript::ExecuteNextStatement()
{
    QByteArray withEnd, statement;
    for (;;) {
        if (m_reader.AtEnd() || Terminated || StopRequested)
            return false;
        m_reader.GetNextStatement(withEnd, statement);
        if (withEnd.isEmpty())
            return false;
        // An empty statement (a doubled terminator) or one of blanks is skipped; the run goes on.
        if (!TrimBlanks(statement).isEmpty())
            break;
    }
    m_secrets.clear();
    m_statementIsText = ScriptIsText && m_reader.StatementInScript();
    const QByteArray shown = MaskPasswords(withEnd, &m_secrets);
    if (OnProcessStatement)
        OnProcessStatement(shown, m_reader.LineCounter());
    // A handler may process a window's events here (the script executor's does): a Stop, a close or an
    // Exit answered then must not let the statement start after all.
    if (Terminated)
        return false;

    try {
        m_committing = false;
        RefuseNulByte(statement);
        statement = TrimBlanks(statement);
        const QByteArray first = ExtractQuotedWord(1, statement, kSqlDelims).toLower();
        SetParamCheck(first == "insert" || first == "update" || first == "select" || first == "delete");
        SetSQLBytes(statement);
        RunStatement(true);
        FinishStatement();
    } catch (const std::exception& e) {
        // A description belongs to the statement after it: when that statement fails, the next object
        // created must not receive it.
        m_pendingDescription.clear();
        m_fieldComments.clear();
        const QString message = ExceptionMessage(e);
        // A refused commit has rolled its work back already: nothing is left to keep, and the run
        // goes on in a fresh transaction as after any refused commit.
        if (!IsObjectInUse(message) || (m_committing && !RetryLosesNothing())) {
            HandleStatementError(e);
            return true;
        }
        if (!RetryLosesNothing()) {
            HasErrors = true;
            if (RaiseErrors)
                throw;
            ReportError(StatementErrorText(e)
                        + QStringLiteral("\nThe statement was not repeated because uncommitted work "
                                         "would have been lost."));
            return true;
        }
        // Another attachment holds the object: a fresh attachment usually gets past it. A failing
        // reconnect leaves this function to the caller.
        m_committing = false;
        if (Tr()->Active())
            Tr()->Rollback();
        WorkEnded();
        Db()->Close();
        Db()->Open();
        StartTransaction();
        try {
            SetSQLBytes(statement);
            RunStatement(false);
            FinishStatement();
        } catch (const std::exception& e2) {
            HandleStatementError(e2);
        }
    }
    return true;
}

QByteArray TKSNScript::ToServer(const QByteArray& bytes) const
{
    if (!m_statementIsText)
        return bytes;
    const TIBDatabase* db = Database();
    if (!db)
        return bytes;
    try {
        return db->EncodeStatement(QString::fromUtf8(bytes), m_reader.StatementFileLine());
    } catch (const EIBError& e) {
        throw EInvalidParameters(e.Message() + QStringLiteral(" The statement was not executed."));
    }
}

void TKSNScript::RefuseNulByte(const QByteArray& statement)
{
    // The client library takes statement text up to its first NUL: the server would run what stands
    // before it (a DELETE without the rest of its WHERE, a view's source cut short) without a word.
    const qsizetype nul = statement.indexOf('\0');
    if (nul < 0)
        return;
    const QString place = m_reader.StatementPlace(int(statement.left(nul).count('\n')));
    const QString message = QStringLiteral("The statement holds a NUL byte at %1; it was not executed.").arg(place);
    if (IsConnectCommand(statement))
        RefuseConnectCommand(message);
    throw EInvalidParameters(message);
}

void TKSNScript::FinishStatement()
{
    // A transaction that did nothing since the last commit is not committed again: on a database with
    // forced writes every commit is a disk flush, and comments and client commands would otherwise
    // cost one each.
    if (m_autoDDL && Transaction() && Transaction()->Active() && m_uncommittedWork) {
        if (StatementCommitHook)
            StatementCommitHook(*this, false);
        CommitWork();
        if (StatementCommitHook)
            StatementCommitHook(*this, true);
    }
    if (!Database() || !Database()->Connected())
        return;
    try {
        StartTransaction();
    } catch (const std::exception&) {
        // The statement's work is done (with AUTODDL committed). A stop request that came meanwhile
        // (a signal) breaks off the next call to the server, this start: the statement did not fail,
        // and no further one runs.
        if (!StopRequested)
            throw;
    }
}

void TKSNScript::RunStatement(bool firstRun)
{
    if (ExecuteBuiltIn())
        return;
    // Client commands read the script's own text (a CONNECT's file name, a SET NAMES); what goes to
    // the server goes in the connection's character set.
    if (m_statementIsText)
        SetSQLBytes(ToServer(SQLBytes()));
    // The repetition after a reconnect binds the variables again: without them it would write NULLs
    // where the script gave values. A missing variable was reported by the first run already.
    m_bindVariables = true;
    m_reportMissingVariables = firstRun;
    if (m_statisticsOn)
        TakeStatisticsBefore(Db());
    ExecSQL();
    if (m_statisticsOn) {
        TakeStatisticsAfter(Db());
        if (OnStatistic)
            OnStatistic(m_cInsert, m_cUpdate, m_cDelete, m_cSelect, m_cTime);
    }
    if (firstRun && m_useComment)
        ApplyDescriptions(m_stripped, false);
}

bool TKSNScript::IsObjectInUse(const QString& message) const
{
    return message.contains(QLatin1String("object")) && message.contains(QLatin1String("is in use"));
}

bool TKSNScript::RetryLosesNothing() const
{
    // The retry rolls the transaction back: harmless only when everything before was committed.
    return m_autoDDL || !m_uncommittedWork;
}

void TKSNScript::ReportError(const QString& message)
{
    if (OnError)
        OnError(MaskSecrets(message));
}

void TKSNScript::ReportWarning(const QString& message)
{
    if (OnWarning)
        OnWarning(MaskSecrets(message));
    else
        ReportError(message);
}

QString TKSNScript::StatementErrorText(const std::exception& e) const
{
    QString text = QStringLiteral("FAILED - ") + WithRealEndPlace(ExceptionMessage(e), SQLBytes());
    // The server counts lines from the start of the statement it was sent; in a script file, and in
    // an include above all, the user looks for the line of the file.
    if (ShowStatementPlace && dynamic_cast<const EIBError*>(&e))
        text += QStringLiteral("\nThe statement starts at ") + m_reader.StatementPlace() + QLatin1Char('.');
    return text;
}

void TKSNScript::HandleStatementError(const std::exception& e)
{
    if (m_committing) {
        // The engine's own commit failed: start over in a fresh transaction.
        m_committing = false;
        try {
            if (Tr()->Active())
                Tr()->Rollback();
        } catch (const std::exception&) {
        }
        WorkEnded();
        if (Db()->Connected())
            StartTransaction();
    }
    HasErrors = true;
    if (RaiseErrors)
        std::rethrow_exception(std::current_exception());
    ReportError(StatementErrorText(e));
}

void TKSNScript::BindVariables()
{
    if (!ParamCheck())
        return;
    TIBXSQLDA& params = Params();
    QStringList reported;
    for (int i = 0; i < params.Count(); ++i) {
        TIBXSQLVAR& p = params[i];
        const QString name = p.Name();
        if (const auto v = m_variables.constFind(name.toLower()); v != m_variables.constEnd()) {
            BindVariable(p, *v);
        } else {
            // Reported as an error so that the run does not count as a success; the statement still
            // runs, with NULL rather than a value left from another statement.
            p.Clear();
            if (!m_reportMissingVariables || reported.contains(name, Qt::CaseInsensitive))
                continue;
            reported.append(name);
            HasErrors = true;
            ReportError(QStringLiteral("FAILED - Variable ") + name + QStringLiteral(" not found"));
        }
    }
}

void TKSNScript::BindVariable(TIBXSQLVAR& p, const TVariable& v)
{
    if (v.IsNull) {
        p.Clear();
        return;
    }
    if (!v.HasBytes) {
        p.SetAsString(v.Text);
        return;
    }
    // What the bytes must become depends on the target's type and character set, known once the
    // statement is prepared (the run would prepare it next anyway).
    if (!Prepared())
        Prepare();
    const int type = p.SQLType();
    const bool text = type == SQL_TEXT || type == SQL_VARYING || (type == SQL_BLOB && p.SQLSubtype() == 1);
    const int target = p.CharsetId();
    // The bytes go as they are to a target that is no text, has no character set, or has theirs: from
    // there the server converts them as it converts any value.
    if (!text || HoldsNoCharset(target) || target == v.CharsetId) {
        p.SetAsBytes(v.Bytes);
        return;
    }
    const QString to = IBCharset::NameOfId(target);
    if (v.Binary || HoldsNoCharset(v.CharsetId)) {
        // Bytes that name no character set are taken as text of the target's. Those that are no UTF-8
        // would be refused as a malformed string that names no variable.
        if ((target == kUnicodeFss || target == kUtf8) && !QUtf8StringView(v.Bytes).isValidUtf8())
            throw EInvalidParameters(NoTextMessage(v.Name, to));
        p.SetAsBytes(v.Bytes);
        return;
    }
    // Text of another character set: read over another connection character set, or over a connection
    // without one from a column of another set. It is converted here, or refused when that would lose
    // or change characters.
    const QString from = IBCharset::NameOfId(v.CharsetId);
    if (WithoutTrailingBlanks(IBCharset::Encode(v.Text, from)) != WithoutTrailingBlanks(v.Bytes))
        throw EInvalidParameters(NoTextMessage(v.Name, from));
    const QByteArray bytes = IBCharset::Encode(v.Text, to);
    if (IBCharset::Decode(bytes, to) != v.Text)
        throw EInvalidParameters(QStringLiteral("Variable %1 holds characters that character set %2 cannot "
                                                "hold. The statement was not executed.")
                                     .arg(v.Name, to));
    p.SetAsBytes(bytes);
}

void TKSNScript::ExecSQL()
{
    if (m_words.isEmpty())
        return;
    const bool ddl = SameText(m_words[0], "create") || SameText(m_words[0], "alter");
    if (ddl != m_lastWasDDL && (m_uncommittedWork || !Tr()->Active()))
        CommitAndStart();
    m_lastWasDDL = ddl;
    if (m_bindVariables) {
        m_bindVariables = false;
        BindVariables();
    }
    if (OnExecuteSQL)
        OnExecuteSQL(*this);
    // Data statements without parameters and without RETURNING go to the server in one call: a script
    // of many INSERTs spends a quarter of its time on separate prepare and execute calls otherwise.
    const bool dataStatement = SameText(m_words[0], "insert") || SameText(m_words[0], "update")
                               || SameText(m_words[0], "delete");
    if (dataStatement && ParamCheck() && Params().Count() == 0 && !SQLBytes().toLower().contains("returning")) {
        if (BeforeExecuteHook)
            BeforeExecuteHook(*this);
        ExecuteImmediate(Db(), Tr(), SQLBytes());
    } else {
        ExecQuery();
        TIBSQL::Close();
    }
    MarkWork();
}

void TKSNScript::ReadStatistics(TIBDatabase* db, qint64 (&sums)[4])
{
    m_databaseInfo->SetDatabase(db);
    static const TCharSet delims{'\0', '\n', '\r', ' ', '='};
    const QStringList lists[5] = {m_databaseInfo->ReadIdxCount(), m_databaseInfo->ReadSeqCount(),
                                  m_databaseInfo->InsertCount(), m_databaseInfo->UpdateCount(),
                                  m_databaseInfo->DeleteCount()};
    static const int ops[5] = {0, 0, 1, 2, 3};
    for (qint64& s : sums)
        s = 0;
    for (int k = 0; k < 5; ++k)
        for (const QString& line : lists[k])
            sums[ops[k]] += ExtractQuotedWord(2, line, delims).toLongLong();
}

void TKSNScript::TakeStatisticsBefore(TIBDatabase* db)
{
    ReadStatistics(db, m_statsBefore);
    m_statsClock.start();
}

void TKSNScript::TakeStatisticsAfter(TIBDatabase* db)
{
    m_cTime = int(m_statsClock.elapsed());
    ReadStatistics(db, m_statsAfter);
    m_cSelect = int(m_statsAfter[0] - m_statsBefore[0]);
    m_cInsert = int(m_statsAfter[1] - m_statsBefore[1]);
    m_cUpdate = int(m_statsAfter[2] - m_statsBefore[2]);
    m_cDelete = int(m_statsAfter[3] - m_statsBefore[3]);
}

