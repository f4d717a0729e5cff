// Client commands: the statements the engine carries out itself instead of sending them to the server.
#include "KSNScript.h"

#include <algorithm>
#include <cctype>

#include "platform/ibx/IBError.h"
#include "script/ExprParser.h"
#include "script/KSNScriptPrivate.h"
#include "script/StrWork.h"

namespace ksnscript {

QString ExceptionMessage(const std::exception& e)
{
    if (const auto* ib = dynamic_cast<const EIBError*>(&e))
        return ib->Message();
    if (const auto* ip = dynamic_cast<const EInvalidParameters*>(&e))
        return ip->Message();
    if (const auto* pe = dynamic_cast<const EParserException*>(&e))
        return pe->Message();
    return QString::fromUtf8(e.what());
}

QByteArray StoredName(const QByteArray& name)
{
    if (name.startsWith('"')) {
        QByteArray inner = name.mid(1, name.endsWith('"') && name.size() > 1 ? name.size() - 2 : -1);
        return inner.replace("\"\"", "\"");
    }
    return name.toUpper();
}

QByteArray QuotedName(const QByteArray& name, int dialect)
{
    // A stored name is exact, so in dialect 3 the quoted form always names the same object, and a name
    // that is a keyword (a table ORDER, a column POSITION) is only accepted quoted. Dialect 1 has no
    // quoted names.
    if (dialect < 3)
        return name;
    QByteArray quoted = name;
    return '"' + quoted.replace("\"", "\"\"") + '"';
}

QByteArray StringLiteralOrNull(const QByteArray& text)
{
    if (text.isEmpty())
        return "NULL";
    QByteArray quoted = text;
    return '\'' + quoted.replace("'", "''") + '\'';
}

} // namespace ksnscript

using namespace ksnscript;

namespace {

QString Text(const QByteArray& bytes) { return QString::fromUtf8(bytes); }

} // namespace

QByteArray TKSNScript::Unquote(const QByteArray& word)
{
    if (!word.startsWith('\'') && !word.startsWith('"'))
        return word;
    // A doubled quote inside stands for one.
    const char quote = word[0];
    QByteArray inner = word.mid(1, word.size() >= 2 ? word.size() - 2 : 0);
    return inner.replace(QByteArray(2, quote), QByteArray(1, quote));
}

QList<QPair<qsizetype, qsizetype>> TKSNScript::WordSpans(const QByteArray& text)
{
    QList<QPair<qsizetype, qsizetype>> spans;
    const qsizetype n = text.size();
    const char* d = text.constData();
    auto isQuote = [](char c) { return c == '\'' || c == '"'; };
    qsizetype i = 0;
    for (;;) {
        while (i < n && static_cast<unsigned char>(d[i]) <= 32)
            ++i;
        if (i >= n)
            break;
        const qsizetype start = i;
        while (i < n && d[i] != ' ') {
            if (isQuote(d[i])) {
                // The quoted part runs to the next quote of either kind (a doubled quote of its own
                // kind stays in it); then the word ends at the next blank, TAB, line break or quote.
                const char quote = d[i];
                ++i;
                while (i < n && (!isQuote(d[i]) || (d[i] == quote && i + 1 < n && d[i + 1] == quote)))
                    i += d[i] == quote ? 2 : 1;
                if (i < n)
                    ++i;
                while (i < n && d[i] != ' ' && d[i] != '\t' && d[i] != '\r' && d[i] != '\n' && !isQuote(d[i]))
                    ++i;
                break;
            }
            ++i;
        }
        spans.append({start, i});
    }
    return spans;
}

void TKSNScript::SplitWords(const QByteArray& text)
{
    m_words.clear();
    for (const auto& [begin, end] : WordSpans(text))
        m_words.append(text.mid(begin, end - begin));
}

namespace {

using Span = QPair<qsizetype, qsizetype>;

// Blanks and control bytes (NUL, form feed, vertical tab, ...): none of them is part of a value a
// reader sees, so none may keep a value after PASSWORD from being recognised.
bool IsGap(char c) { return uchar(c) <= ' '; }

// The end of a quoted value that begins at `at`: after its closing quote (a doubled quote does not
// close it), or the end of the text.
qsizetype QuotedEnd(const QByteArray& text, qsizetype at)
{
    const char quote = text[at];
    qsizetype i = at + 1;
    for (;;) {
        i = text.indexOf(quote, i);
        if (i < 0)
            return text.size();
        if (i + 1 < text.size() && text[i + 1] == quote) {
            i += 2;
            continue;
        }
        return i + 1;
    }
}

// The value after each PASSWORD as a reader sees it: the next token after gaps and comments, a quoted
// one to its closing quote, another to a gap, comment, quote or the terminator; in a statement the
// server reads (serverReads), also to a ";", which ends a statement of a procedure body there.
void PasswordValuesAsWritten(const QByteArray& text, const QByteArray& terminator, bool serverReads,
                             QList<Span>& spans)
{
    const qsizetype n = text.size();
    auto skipGaps = [&](qsizetype i) {
        for (;;) {
            while (i < n && IsGap(text[i]))
                ++i;
            if (text.mid(i, 2) == "/*") {
                const qsizetype close = text.indexOf("*/", i + 2);
                i = close < 0 ? n : close + 2;
            } else if (text.mid(i, 2) == "--") {
                const qsizetype eol = text.indexOf('\n', i + 2);
                i = eol < 0 ? n : eol;
            } else {
                return i;
            }
        }
    };
    const QByteArray term = terminator.toLower();
    auto endsToken = [&](qsizetype i) {
        return IsGap(text[i]) || text[i] == '\'' || text[i] == '"' || text.mid(i, 2) == "/*"
               || text.mid(i, 2) == "--" || (!term.isEmpty() && text.mid(i, term.size()).toLower() == term)
               || (serverReads && text[i] == ';');
    };
    auto tokenEnd = [&](qsizetype i) {
        if (text[i] == '\'' || text[i] == '"')
            return QuotedEnd(text, i);
        while (i < n && !endsToken(i))
            ++i;
        return i;
    };
    bool afterPassword = false;
    for (qsizetype i = skipGaps(0); i < n; i = skipGaps(i)) {
        qsizetype end = tokenEnd(i);
        if (end == i)
            end = i + 1;   // the terminator, or a lone "/" or "-"
        if (afterPassword)
            spans.append({i, end});
        afterPassword = text.mid(i, end - i).toLower() == "password";
        i = end;
    }
}

// A byte that may continue a word glued to a quoted value ('pa'ss): letters, digits, "_", "$" and the
// bytes of characters beyond ASCII.
bool ContinuesWord(char c)
{
    return std::isalnum(uchar(c)) || c == '_' || c == '$' || uchar(c) >= 0x80;
}

// The end of a value the server reads, within the word the engine reads from `begin` to `end`: what
// follows a quoted value belongs to it only as long as it continues a word, and a ";" ends any value.
// The engine's words run to the next blank, so "'pw';end" would take the rest of a procedure body.
qsizetype ServerValueEnd(const QByteArray& plain, qsizetype begin, qsizetype end)
{
    qsizetype i = begin;
    if (plain[i] == '\'' || plain[i] == '"') {
        i = qMin(QuotedEnd(plain, i), end);
        while (i < end && ContinuesWord(plain[i]))
            ++i;
        return i;
    }
    while (i < end && plain[i] != ';')
        ++i;
    return i > begin ? i : end;
}

// The value after each PASSWORD as the engine reads it (comments removed, words split as the client
// commands split them), which may run through a comment or past a quote. `values` receives each value
// as read, without its comments. In a statement that the server reads rather than the engine
// (serverReads), the value ends where the server's does (ServerValueEnd).
void PasswordValuesAsRead(const QByteArray& text, bool serverReads, QList<Span>& spans, QList<QByteArray>& values)
{
    QList<qsizetype> lineOrigin, blockOrigin;
    const QByteArray withoutLine = TScriptReader::WithoutLineComments(text, &lineOrigin);
    const QByteArray plain = TKSNScript::WithoutBlockComments(withoutLine, &blockOrigin);
    const QList<Span> words = TKSNScript::WordSpans(plain);
    for (qsizetype k = 0; k + 1 < words.size(); ++k) {
        if (!SameText(plain.mid(words[k].first, words[k].second - words[k].first), "password"))
            continue;
        Span value = words[k + 1];
        if (serverReads)
            value.second = ServerValueEnd(plain, value.first, value.second);
        spans.append({lineOrigin[blockOrigin[value.first]], lineOrigin[blockOrigin[value.second - 1]] + 1});
        values.append(plain.mid(value.first, value.second - value.first));
    }
}

// A place in a statement to mask and what stands there instead.
struct MaskedSpan {
    Span span;
    QByteArray mask;
};

bool NamesPassword(const QByteArray& statement);

// The value after each PASSWORD in the statements that string literals hold ('...' and "...", at any
// depth): a literal may be run as a statement of its own (EXECUTE STATEMENT), and its text, each
// doubled quote taken as one, is then read as that statement is. `masked` receives each value's place
// in `text` with a mask whose quotes are doubled as the literal doubles them, so that the text shown
// still reads as it was written; `values` receives each value as the statement in the literal has it.
void PasswordValuesInLiterals(const QByteArray& text, QList<MaskedSpan>& masked, QList<QByteArray>& values)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        if (text.mid(i, 2) == "/*") {
            const qsizetype close = text.indexOf("*/", i + 2);
            i = close < 0 ? n : close + 2;
            continue;
        }
        if (text.mid(i, 2) == "--") {
            const qsizetype eol = text.indexOf('\n', i + 2);
            i = eol < 0 ? n : eol;
            continue;
        }
        const char quote = text[i];
        if (quote != '\'' && quote != '"') {
            ++i;
            continue;
        }
        // The literal's text to its closing quote (or the end); for each of its bytes where it begins
        // and ends in `text`.
        QByteArray inner;
        QList<qsizetype> from, to;
        qsizetype k = i + 1;
        for (; k < n; ++k) {
            if (text[k] == quote && (k + 1 >= n || text[k + 1] != quote))
                break;
            from.append(k);
            inner.append(text[k]);
            if (text[k] == quote)
                ++k;
            to.append(k + 1);
        }
        i = k + 1;
        if (!NamesPassword(inner))
            continue;
        QList<Span> innerSpans;
        // The statement a literal holds goes to the server (EXECUTE STATEMENT).
        PasswordValuesAsWritten(inner, QByteArray(), true, innerSpans);
        QList<MaskedSpan> innerMasked;
        for (const Span& s : innerSpans) {
            innerMasked.append({s, "'****'"});
            values.append(inner.mid(s.first, s.second - s.first));
        }
        PasswordValuesInLiterals(inner, innerMasked, values);
        const QByteArray doubled(2, quote);
        for (const MaskedSpan& m : innerMasked)
            masked.append({{from[m.span.first], to[m.span.second - 1]}, QByteArray(m.mask).replace(quote, doubled)});
    }
}

// A statement names PASSWORD somewhere (in any letter case); most statements are told apart here.
bool NamesPassword(const QByteArray& statement)
{
    static constexpr char kWord[] = "password";
    const qsizetype n = statement.size() - qsizetype(sizeof kWord - 1);
    for (qsizetype i = 0; i <= n; ++i)
        if ((statement[i] | 0x20) == 'p' && qstrnicmp(statement.constData() + i, kWord, sizeof kWord - 1) == 0)
            return true;
    return false;
}

// The forms in which a message may quote a value: as written, without its quotes, and undoubled.
void AddSecretForms(const QByteArray& value, QList<QByteArray>& secrets)
{
    QByteArray inner = value;
    if (value.startsWith('\'') || value.startsWith('"')) {
        inner = value.mid(1);
        if (inner.endsWith(value[0]))
            inner.chop(1);
    }
    for (const QByteArray& form : {value, inner, TKSNScript::Unquote(value)})
        if (!form.trimmed().isEmpty() && !secrets.contains(form))
            secrets.append(form);
}

// Replaces each occurrence of value in text that stands apart from letters and digits: a password
// "a" is masked where a message quotes it, not inside every word of the message.
void MaskWhereAlone(QString& text, const QString& value)
{
    const QString mask = QStringLiteral("****");
    for (qsizetype at = text.indexOf(value, 0, Qt::CaseInsensitive); at >= 0;) {
        const qsizetype end = at + value.size();
        const bool alone = (at == 0 || !text[at - 1].isLetterOrNumber()) && (end >= text.size() || !text[end].isLetterOrNumber());
        if (alone)
            text.replace(at, value.size(), mask);
        at = text.indexOf(value, alone ? at + mask.size() : at + 1, Qt::CaseInsensitive);
    }
}

} // namespace

bool TKSNScript::IsConnectCommand(const QByteArray& statement)
{
    const QByteArray plain = WithoutComments(statement);
    const QByteArray w1 = ExtractQuotedWord(1, plain, kWhite);
    return SameText(w1, "connect")
           || (SameText(w1, "create") && SameText(ExtractQuotedWord(2, plain, kWhite), "database"));
}

QByteArray TKSNScript::MaskPasswords(const QByteArray& statement, QList<QByteArray>* secrets) const
{
    if (!NamesPassword(statement))
        return statement;
    // The engine reads the statement without its end mark.
    const QByteArray term = m_reader.Terminator();
    QByteArray read = statement;
    if (!term.isEmpty() && read.toLower().endsWith(term.toLower()))
        read.chop(term.size());
    // Both readings are masked: what the engine takes as the password, and what a reader of the text
    // (or the server) takes for it (a value after a TAB or a form feed, which the engine does not
    // split at).
    // CONNECT and CREATE DATABASE are read by the engine, whose password is the whole word after
    // PASSWORD; every other statement is read by the server, whose value ends with its token.
    const bool serverReads = !IsConnectCommand(read);
    QList<Span> spans;
    QList<QByteArray> readValues;
    PasswordValuesAsRead(read, serverReads, spans, readValues);
    PasswordValuesAsWritten(statement, term, serverReads, spans);
    QList<MaskedSpan> masked;
    for (const Span& s : spans)
        masked.append({s, "'****'"});
    PasswordValuesInLiterals(statement, masked, readValues);
    if (secrets) {
        for (const QByteArray& value : readValues)
            AddSecretForms(value, *secrets);
        for (const MaskedSpan& m : masked)
            AddSecretForms(statement.mid(m.span.first, m.span.second - m.span.first), *secrets);
    }
    std::sort(masked.begin(), masked.end(),
              [](const MaskedSpan& a, const MaskedSpan& b) { return a.span < b.span; });
    // Where places overlap, the one that begins first (the outer one) gives the mask.
    QList<MaskedSpan> merged;
    for (const MaskedSpan& m : masked) {
        if (!merged.isEmpty() && m.span.first <= merged.last().span.second)
            merged.last().span.second = qMax(merged.last().span.second, m.span.second);
        else
            merged.append(m);
    }
    QByteArray out = statement;
    // From the end, so that earlier positions stay valid.
    for (qsizetype k = merged.size() - 1; k >= 0; --k)
        out.replace(merged[k].span.first, merged[k].span.second - merged[k].span.first, merged[k].mask);
    return out;
}

QString TKSNScript::MaskSecrets(const QString& message) const
{
    if (m_secrets.isEmpty())
        return message;
    QStringList values;
    for (const QByteArray& s : m_secrets)
        values.append(QString::fromUtf8(s));
    // The longest first: a shorter form inside a longer one would leave the rest of the longer.
    std::sort(values.begin(), values.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QString masked = message;
    for (const QString& v : values)
        MaskWhereAlone(masked, v);
    // The server names the token it could not parse on the line after "Token unknown", cut where its
    // own reading ends a token: a part of a value written without quotes ("abc" of abc-def).
    QStringList lines = masked.split(QLatin1Char('\n'));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (!lines[i - 1].contains(QLatin1String("Token unknown"), Qt::CaseInsensitive))
            continue;
        QString token = lines[i].trimmed();
        if (token.startsWith(QLatin1Char('-')))
            token.remove(0, 1);
        if (token.isEmpty())
            continue;
        for (const QString& v : values)
            if (v.contains(token, Qt::CaseInsensitive)) {
                lines[i].replace(token, QStringLiteral("****"));
                break;
            }
    }
    return lines.join(QLatin1Char('\n'));
}

void TKSNScript::ReportParamLine(const QString& line)
{
    if (m_showParams && OnProcessStatement)
        OnProcessStatement(line.toUtf8(), m_reader.LineCounter());
}

bool TKSNScript::ExecuteBuiltIn()
{
    const QByteArray text = SQLBytes();
    if (text.startsWith("/*"))
        return HandleComment(text);

    m_stripped = TrimBlanks(StripComments(text));
    SplitWords(m_stripped);
    const qsizetype n = m_words.size();
    if (n == 0)
        return false;
    auto word = [&](int i) { return i <= n ? m_words[i - 1] : QByteArray(); };
    auto is = [&](int i, const char* w) { return i <= n && SameText(m_words[i - 1], w); };
    auto onOff = [&](bool& flag) {
        if (n == 2)
            flag = !flag;
        else if (SameText(word(3), "on"))
            flag = true;
        else if (SameText(word(3), "off"))
            flag = false;
    };

    if (is(1, "set") && is(2, "count")) {
        if (SameText(word(3), "on"))
            m_statisticsOn = true;
        else if (SameText(word(3), "off"))
            m_statisticsOn = false;
        return true;
    }
    if (is(1, "connect")) {
        ConnectCommand();
        return true;
    }
    if (is(1, "commit")) {
        EndScriptTransaction(true);
        return true;
    }
    // ROLLBACK TO SAVEPOINT (and ROLLBACK RETAIN) are the server's: taken as the client's ROLLBACK
    // they would throw away the whole transaction, the work before the savepoint included.
    if (is(1, "rollback") && (n == 1 || (n == 2 && is(2, "work")))) {
        EndScriptTransaction(false);
        return true;
    }
    if (is(1, "set") && is(2, "transaction")) {
        SetTransactionCommand();
        return true;
    }
    if (is(1, "create") && is(2, "database")) {
        CreateDatabaseCommand();
        return true;
    }
    if (is(1, "drop") && is(2, "database")) {
        DropDatabaseCommand();
        return true;
    }
    if (is(1, "set") && is(2, "term")) {
        if (n != 3)
            throw EInvalidParameters(QStringLiteral("Incorrect Set Term"));
        m_reader.SetTerminator(word(3));
        return true;
    }
    if (is(1, "set") && is(2, "names"))
        return SetNames(word(3));
    if (is(1, "set") && is(2, "autoddl")) {
        onOff(m_autoDDL);
        return true;
    }
    if (is(1, "set") && is(2, "statistic")) {
        onOff(m_statisticsOn);
        return true;
    }
    if (is(1, "exit")) {
        Terminated = true;
        return true;
    }
    if (is(1, "set") && is(2, "sql") && is(3, "dialect")) {
        SqlDialectCommand();
        return true;
    }
    return false;
}

void TKSNScript::EndScriptTransaction(bool commit)
{
    // The settings of a SET TRANSACTION end with its transaction: the next one is a default one again.
    m_transactionStatement.clear();
    if (commit) {
        CommitWork();
    } else {
        Tr()->Rollback();
        WorkEnded();
    }
    StartTransaction();
}

void TKSNScript::CommitBeforeReconnect()
{
    // The settings of a SET TRANSACTION belong to the connection that ends.
    m_transactionStatement.clear();
    if (Transaction() && Transaction()->Active())
        CommitUnbroken();
    WorkEnded();
}

void TKSNScript::SetTransactionCommand()
{
    // The server reads the statement's options; it starts the transaction only when the statement goes
    // to it without one. That new transaction starts before the current one ends, so a statement the
    // server rejects leaves the current transaction and the work in it as they were.
    TIBTransaction next(Tr()->DefaultDatabase());
    const QByteArray statement = ToServer(m_stripped);
    next.StartFromStatement(statement);
    // Then the current transaction ends as COMMIT ends it (a failing commit rolls back and goes on in a
    // default transaction; the new one goes with `next`).
    m_transactionStatement.clear();
    if (Tr()->Active())
        CommitWork();
    WorkEnded();
    Tr()->TakeOver(next);
    m_transactionStatement = statement;
}

void TKSNScript::PrepareConnect()
{
    TIBDatabase* db = Db();
    db->Params().clear();
    db->SetLoginPrompt(true);
    db->SetDatabaseName(Text(Unquote(m_words.value(1))));
    for (qsizetype i = 2; i + 1 < m_words.size(); i += 2) {
        const QByteArray value = Unquote(m_words[i + 1]);
        if (SameText(m_words[i], "user")) {
            db->Params().append(QStringLiteral("user_name=") + Text(value));
            ReportParamLine(db->Params().last());
        } else if (SameText(m_words[i], "password")) {
            db->Params().append(QStringLiteral("password=") + Text(value));
            db->SetLoginPrompt(false);
            ReportParamLine(QStringLiteral("password=****"));
        }
    }
    // A SET NAMES that reconnects names its own character set.
    if (m_charsetPending && !m_inSetNamesReconnect)
        db->Params().append(QStringLiteral("lc_ctype=") + Text(m_pendingCharset));
}

void TKSNScript::RefuseConnectCommand(const QString& message)
{
    // A connect the engine refuses is a failed connect: nothing after it can run where the script
    // meant it to. On a connection of the caller's the script goes on there.
    if (!m_useExistingDBConnection) {
        Terminated = true;
        Broken = true;
    }
    throw EInvalidParameters(message);
}

void TKSNScript::ConnectCommand()
{
    if (m_words.size() < 6)
        RefuseConnectCommand(QStringLiteral("Too few paramters for connect"));
    if (m_words.size() > 6)
        RefuseConnectCommand(QStringLiteral("Too many paramters for connect"));
    m_connectStatement = m_stripped;
    if (m_useExistingDBConnection) {
        StartTransaction();
        return;
    }
    TIBDatabase* db = Db();
    // A second CONNECT in one script: finish the work on the first database.
    CommitBeforeReconnect();
    if (db->Connected())
        db->Close();
    PrepareConnect();
    const int dialect = db->SQLDialect();
    try {
        db->Open();
    } catch (...) {
        // Nothing after it can run where the script meant it to.
        Terminated = true;
        Broken = true;
        throw;
    }
    WorkEnded();
    if (Terminated)
        return;
    StartTransaction();
    if (db->SQLDialect() != dialect && dialect != 0)
        ReportError(QStringLiteral("Warning: Database SQL Dialect is different with connection SQL dialect.\r\n"
                                   " Connected with SQL Dialect %1 !!!")
                        .arg(db->SQLDialect()));
}

void TKSNScript::PrepareCreateDatabase()
{
    TIBDatabase* db = Db();
    db->Params().clear();
    db->SetDatabaseName(Text(Unquote(m_words.value(2))));
    for (qsizetype i = 3; i + 1 < m_words.size(); i += 2) {
        db->Params().append(Text(m_words[i] + ' ' + m_words[i + 1]));
        if (SameText(m_words[i], "password"))
            ReportParamLine(QStringLiteral("password=****"));
        else
            ReportParamLine(db->Params().last());
    }
}

void TKSNScript::CreateDatabaseCommand()
{
    if (m_words.size() < 7)
        RefuseConnectCommand(QStringLiteral("Too few paramters for create"));
    m_connectStatement = m_stripped;
    TIBDatabase* db = Db();
    CommitBeforeReconnect();
    if (db->Connected())
        db->Close();
    PrepareCreateDatabase();
    QByteArray statement = "CREATE DATABASE " + StringLiteralOrNull(Unquote(m_words[2]));
    QStringList dpb;
    for (qsizetype i = 3; i + 1 < m_words.size(); i += 2) {
        statement += ' ' + m_words[i] + ' ' + m_words[i + 1];
        if (SameText(m_words[i], "user"))
            dpb.append(QStringLiteral("user_name=") + Text(Unquote(m_words[i + 1])));
        else if (SameText(m_words[i], "password"))
            dpb.append(QStringLiteral("password=") + Text(Unquote(m_words[i + 1])));
    }
    try {
        db->ExecuteCreateDatabase(statement, db->SQLDialect());
    } catch (...) {
        // As with a failed CONNECT: the statements after it have no database to run on.
        Terminated = true;
        Broken = true;
        throw;
    }
    // Later reconnects (SET SQL DIALECT, the in-use retry) attach with parameter lines, which the
    // clauses of the statement are not.
    db->SetParams(dpb);
    db->SetLoginPrompt(false);
    WorkEnded();
    if (m_charsetPending)
        SetNames(m_pendingCharset);
    else
        StartTransaction();
}

void TKSNScript::ReconnectWith(const QStringList& extraParams)
{
    TIBDatabase* db = Db();
    db->Params().append(extraParams);
    try {
        db->Open();
        StartTransaction();
    } catch (...) {
        // As with a failed CONNECT: the run stops, the error is reported once by the run loop.
        Terminated = true;
        Broken = true;
        throw;
    }
}

bool TKSNScript::SetNames(const QByteArray& charset)
{
    if (m_connectStatement.isEmpty()) {
        m_pendingCharset = charset;
        m_charsetPending = true;
        return true;
    }
    TIBDatabase* db = Db();
    CommitBeforeReconnect();
    db->Close();
    if (m_useExistingDBConnection) {
        // The script's CONNECT did not replace the given connection: keep its identity.
        QStringList params;
        for (const QString& p : db->Params())
            if (!p.startsWith(QLatin1String("lc_ctype="), Qt::CaseInsensitive)
                && !p.startsWith(QLatin1String("isc_dpb_lc_ctype="), Qt::CaseInsensitive))
                params.append(p);
        db->SetParams(params);
    } else {
        db->Params().clear();
        SplitWords(m_connectStatement);
        if (SameText(m_words.value(0), "connect")) {
            m_inSetNamesReconnect = true;
            PrepareConnect();
            m_inSetNamesReconnect = false;
        } else {
            for (qsizetype i = 3; i + 1 < m_words.size(); i += 2) {
                if (SameText(m_words[i], "user"))
                    db->Params().append(QStringLiteral("isc_dpb_user_name=") + Text(Unquote(m_words[i + 1])));
                else if (SameText(m_words[i], "password"))
                    db->Params().append(QStringLiteral("isc_dpb_password=") + Text(Unquote(m_words[i + 1])));
            }
        }
    }
    ReconnectWith({QStringLiteral("isc_dpb_lc_ctype=") + Text(charset)});
    return true;
}

void TKSNScript::SqlDialectCommand()
{
    bool ok = false;
    const int dialect = m_words.value(3).toInt(&ok);
    if (!ok)
        throw EInvalidParameters(QStringLiteral("'%1' is not a valid integer value").arg(Text(m_words.value(3))));
    TIBDatabase* db = Db();
    if (!db->Connected()) {
        db->SetSQLDialect(dialect);
        return;
    }
    if (dialect == db->SQLDialect())
        return;
    CommitBeforeReconnect();
    db->Close();
    db->SetSQLDialect(dialect);
    ReconnectWith({});
    if (dialect > 1 && db->SQLDialect() == 1)
        ReportError(QStringLiteral("Warning: Database SQL Dialect is different with connection SQL dialect. "
                                   "Used SQL dialect 1 !!!"));
}

void TKSNScript::DropDatabaseCommand()
{
    if (m_words.size() != 2)
        throw EInvalidParameters(QStringLiteral("Incorrect Drop Database"));
    CommitBeforeReconnect();
    try {
        Db()->DropDatabase();
    } catch (...) {
        try {
            StartTransaction();
        } catch (const std::exception&) {
        }
        throw;
    }
}
