// Directives in comments ($include, $set, $if ...) and descriptions taken from comments.
#include "KSNScript.h"

#include <QFile>
#include <QFileInfo>
#include <QUtf8StringView>
#include <ibase.h>
#include <iterator>

#include "platform/ibx/IBError.h"
#include "script/ExprParser.h"
#include "script/KSNScriptPrivate.h"
#include "script/StrWork.h"

using namespace ksnscript;

namespace {

const TCharSet kBlankEq{' ', '='};
const TCharSet kNameList{' ', ',', '\t', '\r', '\n'};
const TCharSet kSqlDelimsTab{'\n', '\r', ' ', '(', '\t'};

// Deepest nesting of "$include" files; a file that includes itself stops here.
constexpr int kMaxIncludeDepth = 32;

QString Utf8Text(const QByteArray& bytes) { return QString::fromUtf8(bytes); }

// The marker that ends an included file. A path must not be able to close the comment early.
QByteArray EndFileMarker(const QString& path)
{
    QByteArray p = path.toUtf8();
    p.replace("*/", "* /");
    return "/* End file " + p + " */";
}

bool IsEndFileMarker(const QByteArray& statement, const QString& path)
{
    return TrimBlanks(statement) == TrimBlanks(EndFileMarker(path).chopped(2));
}

struct ExistsQuery {
    const char* kind;
    const char* sql;
};

// "$ifexists" and friends: rows counted per kind word. The name goes as a parameter.
const ExistsQuery kExistsQueries[] = {
    {"table", "select count(*) from rdb$relations r where r.rdb$relation_name = :n and not exists "
              "(select * from rdb$view_relations v where v.rdb$view_name = r.rdb$relation_name)"},
    {"view", "select count(*) from rdb$relations where rdb$relation_name = :n and rdb$view_blr is not null"},
    {"procedure", "select count(*) from rdb$procedures where rdb$procedure_name = :n"},
    {"exception", "select count(*) from rdb$exceptions where rdb$exception_name = :n"},
    {"domain", "select count(*) from rdb$fields where rdb$field_name = :n"},
    {"udf", "select count(*) from rdb$functions where rdb$function_name = :n"},
    {"trigger", "select count(*) from rdb$triggers where rdb$trigger_name = :n"},
    {"generator", "select count(*) from rdb$generators where rdb$generator_name = :n"},
};

// Descriptions: the system tables are read-only from Firebird 3 on, so descriptions are written with
// COMMENT ON. Each query gives the object's COMMENT ON word when the object exists; an object that
// does not exist (dropped after the comment, or a kind word used by EXECUTE PROCEDURE) gets none.
const ExistsQuery kCommentTargets[] = {
    {"table", "select case when rdb$view_blr is null then 'TABLE' else 'VIEW' end from rdb$relations "
              "where rdb$relation_name = :n"},
    {"view", "select case when rdb$view_blr is null then 'TABLE' else 'VIEW' end from rdb$relations "
             "where rdb$relation_name = :n"},
    {"procedure", "select 'PROCEDURE' from rdb$procedures where rdb$procedure_name = :n and "
                  "rdb$package_name is null"},
    {"domain", "select 'DOMAIN' from rdb$fields where rdb$field_name = :n"},
    {"exception", "select 'EXCEPTION' from rdb$exceptions where rdb$exception_name = :n"},
    {"trigger", "select 'TRIGGER' from rdb$triggers where rdb$trigger_name = :n"},
    {"external", "select 'EXTERNAL FUNCTION' from rdb$functions where rdb$function_name = :n and "
                 "rdb$package_name is null"},
    {"generator", "select 'GENERATOR' from rdb$generators where rdb$generator_name = :n"},
};

// The connection's character set as its parameters name it; empty when none is given (NONE).
QByteArray ConnectionCharset(const QStringList& params)
{
    for (const QString& p : params) {
        const qsizetype eq = p.indexOf(QLatin1Char('='));
        const QString key = p.left(eq).trimmed();
        if (eq > 0 && (key.compare(QLatin1String("lc_ctype"), Qt::CaseInsensitive) == 0
                       || key.compare(QLatin1String("isc_dpb_lc_ctype"), Qt::CaseInsensitive) == 0))
            return p.mid(eq + 1).trimmed().toUpper().toLatin1();
    }
    return QByteArray();
}

// The description as a string literal. Over a connection without a character set the server turns
// every byte above 127 of a plain literal into "?" when it stores a description, so a description
// that is UTF-8 goes with the _UTF8 introducer: its bytes reach the database as written.
QByteArray DescriptionLiteral(const QByteArray& description, const QStringList& params)
{
    const QByteArray literal = StringLiteralOrNull(description);
    const QByteArray charset = ConnectionCharset(params);
    if (!charset.isEmpty() && charset != "NONE")
        return literal;
    bool high = false;
    for (const char c : description)
        high = high || (uchar(c) & 0x80);
    // Bytes of an 8-bit character set are no UTF-8: they go as a plain literal, as the script's own
    // COMMENT ON of that text would.
    if (!high || !QUtf8StringView(description).isValidUtf8())
        return literal;
    return "_UTF8 " + literal;
}

// The n-th word of a statement taken as a name: a double-quoted name runs to its closing quote, a
// doubled quote inside it included (the word helpers would end it at the inner quote).
QByteArray NameWord(int n, const QByteArray& text, const TCharSet& delimiters)
{
    const int p = QuotedWordPosition(n, text, delimiters);
    if (p < 1 || p > text.size() || text[p - 1] != '"')
        return ExtractQuotedWord(n, text, delimiters);
    qsizetype i = p;
    while (i < text.size()) {
        if (text[i] != '"') {
            ++i;
        } else if (i + 1 < text.size() && text[i + 1] == '"') {
            i += 2;
        } else {
            ++i;
            break;
        }
    }
    return text.mid(p - 1, i - (p - 1));
}

// 1-based position of the word after the name that is word n (beyond the end when there is none).
int WordAfterName(int n, const QByteArray& text, const TCharSet& delimiters)
{
    const int p = QuotedWordPosition(n, text, delimiters);
    if (p < 1 || p > text.size())
        return p;
    qsizetype i = p - 1 + NameWord(n, text, delimiters).size();
    while (i < text.size() && delimiters.Contains(uchar(text[i])))
        ++i;
    return int(i) + 1;
}

const char* FindQuery(const ExistsQuery* table, size_t count, const QByteArray& kind)
{
    for (size_t i = 0; i < count; ++i)
        if (kind == table[i].kind)
            return table[i].sql;
    return nullptr;
}

} // namespace

QByteArray TKSNScript::SplitAtTopLevel(const QByteArray& text, char c)
{
    int depth = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char ch = text[i];
        if (ch == '\'' || ch == '"') {
            const qsizetype close = text.indexOf(ch, i + 1);
            if (close < 0)
                break;
            i = close;
        } else if (ch == '/' && i + 1 < n && text[i + 1] == '*') {
            const qsizetype close = text.indexOf("*/", i + 2);
            if (close < 0)
                break;
            i = close + 1;
        } else if (ch == c && depth == 0) {
            return text.left(i);
        } else if (ch == '(') {
            ++depth;
        } else if (ch == ')') {
            --depth;
        }
    }
    return text;
}

void TKSNScript::CollectComments(const QByteArray& list, quint8 kind)
{
    QByteArray previous;
    QByteArray rest = list;
    while (!rest.isEmpty()) {
        QByteArray item = SplitAtTopLevel(rest, ',');
        rest = item.size() < rest.size() ? rest.mid(item.size() + 1) : QByteArray();
        item = TrimBlanks(item);
        if (item.startsWith("/*")) {
            // A comment after the comma belongs to the column before it.
            const qsizetype end = item.indexOf("*/", 2);
            const QByteArray comment = end < 0 ? item.mid(2) : item.mid(2, end - 2);
            if (!previous.isEmpty())
                m_fieldComments.append({previous, kind, comment});
            item = end < 0 ? QByteArray() : TrimBlanks(item.mid(end + 2));
        }
        if (item.isEmpty())
            continue;
        QByteArray name = NameWord(1, item, kWhite);
        if (SameText(name, "add") || SameText(name, "drop"))
            name = NameWord(2, item, kWhite);
        previous = name;
        if (item.endsWith("*/")) {
            const qsizetype begin = item.indexOf("/*");
            if (begin >= 0 && begin + 2 <= item.size() - 2)
                m_fieldComments.append({name, kind, item.mid(begin + 2, item.size() - 2 - (begin + 2))});
        }
    }
}

QByteArray TKSNScript::StripComments(const QByteArray& withLineComments)
{
    // A "--" comment describes nothing and may hold anything (quotes, commas, "/*").
    const QByteArray statement = TScriptReader::WithoutLineComments(withLineComments);
    if (m_useComment) {
        m_fieldComments.clear();
        const QByteArray kind = ExtractQuotedWord(2, statement, kWhite).toLower();
        if (kind == "table") {
            const int p = WordAfterName(3, statement, kSqlDelimsTab);
            if (p >= 1 && p <= statement.size()) {
                QByteArray list = TrimBlanks(statement.mid(p - 1));
                const QByteArray verb = ExtractQuotedWord(1, statement, kWhite);
                if ((SameText(verb, "create") || SameText(verb, "recreate")) && list.endsWith(')'))
                    list.chop(1);
                CollectComments(list, TCommentRec::TableField);
            }
        } else if (kind == "procedure") {
            QByteArray text = statement;
            qsizetype index = 0;
            const int as = FindTerminator(text, "as", m_reader.Terminator(), nullptr, index);
            const QByteArray header = as > 0 ? statement.left(as - 1) : statement;
            const int p = WordAfterName(3, header, kSqlDelimsTab);
            if (p >= 1 && p <= header.size()) {
                QByteArray params = header.mid(p - 1);
                const int r = FindTerminator(params, "returns", m_reader.Terminator(), nullptr, index);
                QByteArray parts[2] = {r > 0 ? params.left(r - 1) : params,
                                       r > 0 ? params.mid(r - 1 + 7) : QByteArray()};
                for (int k = 0; k < 2; ++k) {
                    QByteArray part = TrimBlanks(parts[k]);
                    if (part.startsWith('('))
                        part.remove(0, 1);
                    if (part.endsWith(')'))
                        part.chop(1);
                    CollectComments(part, k == 0 ? TCommentRec::InputParameter : TCommentRec::OutputParameter);
                }
            }
        }
    }
    return WithoutBlockComments(statement);
}

QByteArray TKSNScript::WithoutComments(const QByteArray& statement)
{
    return WithoutBlockComments(TScriptReader::WithoutLineComments(statement));
}

QByteArray TKSNScript::WithoutBlockComments(const QByteArray& statement, QList<qsizetype>* origin)
{
    // Quotes are not considered: a "/*" inside a string starts a comment here too, as it always has
    // for the client commands' words.
    if (origin)
        origin->clear();
    else if (!statement.contains("/*"))
        return statement;
    QByteArray out;
    out.reserve(statement.size());
    auto keep = [&](qsizetype from, qsizetype to) {
        out.append(statement.constData() + from, to - from);
        for (qsizetype k = from; origin && k < to; ++k)
            origin->append(k);
    };
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = statement.indexOf("/*", from);
        if (open < 0) {
            keep(from, statement.size());
            break;
        }
        keep(from, open);
        const qsizetype close = statement.indexOf("*/", open + 2);
        if (close < 0)
            break;
        from = close + 2;
    }
    return out;
}

// Runs a statement of the engine's own (description, existence test) with named parameters bound as
// bytes; gives the first column of the first row as text. A transaction that it had to start is
// committed again.
QString TKSNScript::HelperQuery(const QByteArray& sql, const QList<QByteArray>& values)
{
    // A statement of its own per use: it must not stay bound to a database the caller may free.
    TIBSQL helper(Db());
    helper.SetTransaction(Tr());
    const bool started = !Tr()->Active();
    if (started)
        Tr()->StartTransaction();
    QString result;
    try {
        helper.SetParamCheck(true);
        helper.SetSQLBytes(ToServer(sql));
        if (!values.isEmpty()) {
            for (int i = 0; i < values.size() && i < helper.Params().Count(); ++i)
                helper.Params()[i].SetAsBytes(ToServer(values[i]));
        }
        helper.ExecQuery();
        if (helper.Open() && !helper.Eof() && helper.FieldCount() > 0)
            result = helper.Field(0).AsString();
        helper.Close();
    } catch (...) {
        if (started && Tr()->Active())
            Tr()->Rollback();
        throw;
    }
    if (started)
        Tr()->Commit();
    return result;
}

void TKSNScript::ApplyDescriptions(const QByteArray& text, bool force)
{
    if (m_pendingDescription.isEmpty() && m_fieldComments.isEmpty() && !force)
        return;
    const QByteArray t = TrimBlanks(text);
    const QByteArray kind = ExtractQuotedWord(2, t, kSqlDelims).toLower();
    const QByteArray name = StoredName(NameWord(kind == "external" ? 4 : 3, t, kSqlDelims));
    const int dialect = Db()->SQLDialect();

    if (force || !m_pendingDescription.isEmpty()) {
        const QByteArray description = m_pendingDescription;
        m_pendingDescription.clear();
        if (const char* sql = FindQuery(kCommentTargets, std::size(kCommentTargets), kind)) {
            const QString target = HelperQuery(sql, {name});
            if (!target.isEmpty())
                StoreDescription("COMMENT ON " + target.toLatin1() + ' ' + QuotedName(name, dialect), description);
        }
    }
    if (!m_fieldComments.isEmpty()) {
        const QList<TCommentRec> comments = m_fieldComments;
        m_fieldComments.clear();
        const bool table = kind == "table";
        if (!table && kind != "procedure")
            return;
        for (const TCommentRec& c : comments) {
            const QByteArray field = StoredName(c.Name);
            const char* exists =
                table ? "select 1 from rdb$relation_fields where rdb$relation_name = :r and rdb$field_name = :f"
                      : "select 1 from rdb$procedure_parameters where rdb$procedure_name = :r and "
                        "rdb$parameter_name = :f and rdb$package_name is null";
            if (HelperQuery(exists, {name, field}).isEmpty())
                continue;   // a constraint word collected as a column, or a dropped column
            StoreDescription(QByteArray(table ? "COMMENT ON COLUMN " : "COMMENT ON PARAMETER ")
                                 + QuotedName(name, dialect) + '.' + QuotedName(field, dialect),
                             c.Comment);
        }
    }
}

void TKSNScript::StoreDescription(const QByteArray& commentOn, const QByteArray& description)
{
    try {
        HelperQuery(commentOn + " IS " + DescriptionLiteral(description, Db()->Params()), {});
        MarkWork();
    } catch (const std::runtime_error& e) {
        // The object exists; a description the server will not take (bytes that are no text in the
        // connection's character set) or that holds a character that set cannot hold (EInvalidParameters)
        // is no reason to lose the rest of the script.
        ReportWarning(QStringLiteral("Warning: the description was not stored (%1)\n%2")
                          .arg(QString::fromUtf8(commentOn), ExceptionMessage(e)));
    }
}

bool TKSNScript::HandleComment(const QByteArray& statement)
{
    const QByteArray body = TrimBlanks(TrimBlanks(statement).mid(2));
    const QByteArray w1 = TrimBlanks(ExtractQuotedWord(1, body, kBlank).toLower());
    const QByteArray w2 = TrimBlanks(ExtractQuotedWord(2, body, kBlank).toLower());

    if (IsIncludeDirective(body)) {
        IncludeFile(ExtractQuotedWord(2, body, kBlank));
    } else if (w1 == "$set" && w2 != "description") {
        const QByteArray name = ExtractQuotedWord(2, body, kBlankEq);
        if (SameText(name, "select")) {
            QueryAssignment(body);
        } else {
            const int p = QuotedWordPosition(3, body, kBlankEq);
            const QByteArray expression = p >= 1 && p <= body.size() ? TrimBlanks(body.mid(p - 1)) : QByteArray();
            if (name.isEmpty())
                throw EInvalidParameters(QStringLiteral("Variable name expected after $set"));
            SetVariable(Utf8Text(name), EvaluateExpression(expression));
        }
    } else if (w1 == "$if") {
        QString value;
        try {
            value = EvaluateExpression(TrimBlanks(body.mid(3)));
        } catch (...) {
            // Reported as an error; the block runs as if its condition held, and its "$else" and
            // "$endif" still belong to it.
            ++m_openBlocks;
            throw;
        }
        EnterConditionalBlock(value.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0
                              && value != QLatin1String("0"));
    } else if (w1 == "$else") {
        LeaveConditionalBlock(w1);
        SkipConditionalBlock(false, true);
    } else if (w1 == "$ifexists" || w1 == "$ifnexists" || w1 == "$ifnotexists") {
        ExistenceTest(w1, w2, ExtractQuotedWord(3, body, kBlank));
    } else if (w2 == "description" && (w1 == "$set" || w1 == "$clear")) {
        DescriptionDirective(body, w1 == "$clear");
    } else if (w1 == "create" || w1 == "generators," || w1 == "tables" || w1 == "domains" || w1 == "procedures"
               || w1 == "triggers" || w1 == "check") {
        // Section comments of extracted metadata scripts describe nothing.
    } else if (w1.startsWith('*')) {
        m_pendingDescription.clear();
    } else if (w1 == "$endif") {
        // The end of a block whose condition held; not a description.
        LeaveConditionalBlock(w1);
    } else if (!m_includeStack.isEmpty() && IsEndFileMarker(statement, m_includeStack.last())) {
        m_includeStack.removeLast();
    } else {
        m_pendingDescription = body;
    }
    return true;
}

QString TKSNScript::FindIncludeFile(const QString& name) const
{
    if (QFileInfo(name).isFile())
        return name;
    for (const QString& folder : IncludePath.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString candidate = folder.endsWith(QLatin1Char('/')) ? folder + name : folder + '/' + name;
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return QString();
}

QStringList TKSNScript::IncludeFiles() const
{
    // Every comment that begins with "$include" counts, also one inside a statement or a skipped block:
    // more files than the run opens, never fewer.
    QStringList found;
    QList<QByteArray> texts{m_script.join('\n')};
    while (!texts.isEmpty()) {
        const QByteArray text = texts.takeFirst();
        for (qsizetype open = text.indexOf("/*"); open >= 0; open = text.indexOf("/*", open + 2)) {
            const qsizetype close = text.indexOf("*/", open + 2);
            const QByteArray body = TrimBlanks(text.mid(open + 2, close < 0 ? -1 : close - open - 2));
            if (!IsIncludeDirective(body))
                continue;
            const QString path = FindIncludeFile(Utf8Text(Unquote(ExtractQuotedWord(2, body, kBlank))));
            if (path.isEmpty() || found.contains(path))
                continue;
            found.append(path);
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                texts.append(file.readAll());
        }
    }
    return found;
}

bool TKSNScript::IsIncludeDirective(const QByteArray& body)
{
    return TrimBlanks(ExtractQuotedWord(1, body, kBlank).toLower()) == "$include";
}

void TKSNScript::IncludeFile(const QByteArray& written)
{
    const QString name = Utf8Text(Unquote(written));
    const QString path = FindIncludeFile(name);
    // Every include failure counts as an error: the script did not run as written.
    if (path.isEmpty()) {
        HasErrors = true;
        ReportError(QStringLiteral("File ") + name + QStringLiteral(" not found."));
        return;
    }
    if (RefuseInclude) {
        const QString reason = RefuseInclude(path);
        if (!reason.isEmpty()) {
            HasErrors = true;
            ReportError(QStringLiteral("File %1 not included: %2").arg(path, reason));
            return;
        }
    }
    if (m_includeStack.size() >= kMaxIncludeDepth) {
        HasErrors = true;
        ReportError(QStringLiteral("File %1 not included: more than %2 nested include files.")
                        .arg(path)
                        .arg(kMaxIncludeDepth));
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        HasErrors = true;
        ReportError(QStringLiteral("File ") + path + QStringLiteral(" cannot be read: ") + file.errorString());
        return;
    }
    QList<bool> crlf;
    QList<QByteArray> lines = TScriptReader::SplitLines(file.readAll(), &crlf);
    lines.append(EndFileMarker(path));
    // The marker ends as the file's lines do.
    crlf.append(crlf.isEmpty() || crlf.contains(true));
    m_reader.InsertLines(lines, crlf, path);
    m_includeStack.append(path);
}

void TKSNScript::QueryAssignment(const QByteArray& body)
{
    QByteArray text = TrimBlanks(body.mid(4));
    qsizetype index = 0;
    const int into = FindTerminator(text, "into", m_reader.Terminator(), nullptr, index);
    if (into == 0)
        throw EInvalidParameters(QStringLiteral("INTO expected in the query assignment"));
    const QByteArray query = text.left(into - 1);
    QList<QByteArray> names;
    const QByteArray list = text.mid(into - 1 + 4);
    for (int i = 1, n = QuotedWordCount(list, kNameList); i <= n; ++i) {
        QByteArray name = ExtractQuotedWord(i, list, kNameList);
        if (name.startsWith(':'))
            name.remove(0, 1);
        names.append(name);
    }
    TIBSQL helper(Db());
    helper.SetTransaction(Tr());
    const bool started = !Tr()->Active();
    if (started)
        Tr()->StartTransaction();
    try {
        helper.SetParamCheck(false);
        helper.SetSQLBytes(ToServer(query));
        helper.ExecQuery();
        const bool row = helper.Open() && !helper.Eof();
        const int columns = row ? helper.FieldCount() : 0;
        // Without a row the variables become NULL (empty as text), like the NULL an empty select
        // gives, rather than keeping a value from before.
        for (int i = 0; i < names.size(); ++i)
            SetQueryVariable(Utf8Text(names[i]), i < columns ? &helper.Field(i) : nullptr);
        helper.Close();
    } catch (...) {
        if (started && Tr()->Active())
            Tr()->Rollback();
        throw;
    }
    if (started)
        Tr()->Commit();
    else
        MarkWork();   // the query may have called a procedure that changes data
}

void TKSNScript::SetQueryVariable(const QString& name, TIBXSQLVAR* field)
{
    TVariable v;
    v.Name = name;
    v.IsNull = !field || field->IsNull();
    const int type = field ? field->SQLType() : 0;
    if (v.IsNull) {
        // Empty as text, as before; bound, it is NULL again.
    } else if (type == SQL_TEXT || type == SQL_VARYING || type == SQL_BLOB) {
        v.HasBytes = true;
        v.Bytes = field->AsBytes();
        v.CharsetId = field->CharsetId();
        v.Binary = v.CharsetId == 1 || (type == SQL_BLOB && field->SQLSubtype() != 1);
        v.Text = field->TextOf(v.Bytes);
    } else {
        v.Text = field->AsString();
    }
    m_variables.insert(name.toLower(), v);
}

void TKSNScript::ExistenceTest(const QByteArray& directive, const QByteArray& kind, const QByteArray& name)
{
    const char* sql = FindQuery(kExistsQueries, std::size(kExistsQueries), kind);
    if (!sql) {
        EnterConditionalBlock(false);
        return;
    }
    bool exists = false;
    try {
        exists = HelperQuery(sql, {name}).toLongLong() > 0;
    } catch (...) {
        ++m_openBlocks;   // as for a "$if" whose expression fails
        throw;
    }
    EnterConditionalBlock(directive == "$ifexists" ? exists : !exists);
}

void TKSNScript::EnterConditionalBlock(bool condition)
{
    // The block's statements run until its "$else" or "$endif"; a false condition skips to them, and
    // an "$else" reached that way opens the else part, which runs until the "$endif".
    if (condition || SkipConditionalBlock(true, true))
        ++m_openBlocks;
}

void TKSNScript::LeaveConditionalBlock(const QByteArray& directive)
{
    // Without an open block the directive ends nothing: skipping on would silently drop the rest of
    // the script, so it is an error of its own and the statements after it run.
    if (m_openBlocks == 0)
        throw EInvalidParameters(
            QStringLiteral("%1 without an open $if at %2").arg(Utf8Text(directive), m_reader.StatementPlace()));
    --m_openBlocks;
}

void TKSNScript::DescriptionDirective(const QByteArray& body, bool clear)
{
    if (clear)
        m_pendingDescription.clear();
    QByteArray text = body.mid(clear ? 7 : 5);
    qsizetype index = 0;
    QByteArray search = text;
    const int dot = FindTerminator(search, ".", ".", nullptr, index);
    if (dot > 0) {
        m_fieldComments.clear();
        m_fieldComments.append({TrimBlanks(text.mid(dot)), TCommentRec::TableField, m_pendingDescription});
        m_pendingDescription.clear();
        ApplyDescriptions(text.left(dot - 1), false);
    } else {
        ApplyDescriptions(text, true);
    }
    m_pendingDescription.clear();
}

bool TKSNScript::SkipConditionalBlock(bool acceptElse, bool report)
{
    // Blocks nested in the skipped one are counted, not entered: any depth costs no stack.
    qsizetype nested = 0;
    QByteArray withEnd, statement;
    while (!m_reader.AtEnd()) {
        m_reader.GetNextStatement(withEnd, statement);
        const QByteArray s = TrimBlanks(statement).toLower();
        if (s.contains("$endif")) {
            if (nested > 0) {
                --nested;
                continue;
            }
            if (report && OnProcessStatement)
                OnProcessStatement("/*$endif*/", m_reader.LineCounter());
            return false;
        }
        if (nested == 0 && acceptElse && s.contains("$else")) {
            if (report && OnProcessStatement)
                OnProcessStatement("/*$else*/", m_reader.LineCounter());
            return true;
        }
        if (s.contains("$if ") || s.contains("$ifexists ") || s.contains("$ifnexists ") || s.contains("$ifnotexists "))
            ++nested;
        else if (!m_includeStack.isEmpty() && IsEndFileMarker(statement, m_includeStack.last()))
            m_includeStack.removeLast();
    }
    return false;
}

QString TKSNScript::EvaluateExpression(const QByteArray& text)
{
    struct ClearOnExit {
        TExpressionParser& parser;
        ~ClearOnExit() { parser.ClearExpressions(); }
    } clear{*m_parser};
    // The parser gives no value for an empty text; a directive without its expression is a mistake.
    if (TrimBlanks(text).isEmpty())
        throw EInvalidParameters(QStringLiteral("Expression expected"));
    const int index = m_parser->AddExpression(Utf8Text(text));
    QList<TGeneratedVariable*> used;
    m_parser->GetExpressionVars(index, used);
    for (TGeneratedVariable* v : used) {
        const QString name = v->Name();
        QString value;
        if (name == QLatin1String("true"))
            value = QStringLiteral("1");
        else if (name == QLatin1String("false"))
            value = QStringLiteral("0");
        else
            value = HasVariable(name) ? Variable(name) : QStringLiteral("0");
        if (value.startsWith(QLatin1Char('\''))) {
            v->SetAsString(value);
            continue;
        }
        bool ok = false;
        const double number = value.trimmed().toDouble(&ok);
        if (!ok)
            throw EInvalidParameters(QStringLiteral("'%1' is not a valid floating point value").arg(value));
        v->SetAsFloat(number);
    }
    const QString result = m_parser->AsString(index);
    if (result.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("1");
    if (result.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("0");
    return result;
}
