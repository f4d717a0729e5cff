/*
 * Text helpers for reading SQL scripts. They find where a statement ends while pulling further
 * script lines on demand and skipping quotes and comments. They split leading comments from a
 * statement and tell section titles from descriptions, strip comments, and normalise statements
 * for comparison. They also classify column type texts to decide whether one may be altered into
 * another, re-case keywords, and index named objects by the script lines their statements start
 * on. FindStatementEndFrom and PullScriptLines share a text buffer, its lower-cased copy and a
 * lineIndex cursor into lines. Each pull appends to both buffers and advances the cursor, so
 * callers must pass the same three on every call.
 */
#include "model/ScriptModel.h"

#include "model/DDLStatementReader.h"
#include "model/ScriptText.h"

#include "core/Keywords.h"
#include "core/SQLUtils.h"

using namespace scripttext;

EScriptConvertError::EScriptConvertError(const QString& text)
    : std::runtime_error(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString())
{
}

namespace {

// A sought text whose first character is in this set is accepted wherever it appears outside
// quotes and comments, without a word-boundary check.
constexpr TCharSet kScriptDelimiters{'\n', '\r', ' ', '(', ')', '*', '+', ',', '-', '/', ':', ';', '<', '=', '>'};

// True when `what` occupies the characters just before `end`: text "end;", end 3 and what "end"
// give true. An empty `what` is always false.
bool EndsWithAt(const QString& text, int end, const QString& what)
{
    return !what.isEmpty() && end >= what.size() &&
           QStringView(text).mid(end - what.size(), what.size()) == what;
}

}  // namespace

// Returns the 1-based position of the accepted match in lower, or 0 when it is not found even
// after every remaining line has been pulled. buffer and lower grow as lines are pulled.
int FindStatementEndFrom(QString& buffer, QString& lower, int start, const QString& sought, const QString& neighbour,
                         const QStringList* lines, int& lineIndex, const QString& lineBreak)
{
    int pos = start;
    if (sought.isEmpty())
        return 0;
    const bool delimiterFirst = kScriptDelimiters.Contains(sought[0].unicode());
    const bool isNeighbour = sought == neighbour;
    for (;;) {
        int cand = lower.indexOf(sought, pos);
        if (cand < 0) {
            const int pulled = PullScriptLines(buffer, lower, sought, lines, lineIndex, lineBreak);
            if (pulled == 0)
                return 0;
            // pulled is 1-based, so cand becomes the 0-based start of the match in the grown text.
            // pos stays where it was, so the walk below still covers the earlier text.
            cand = pulled - 1;  // the text before the pulled lines was searched already
        }
        // Walk from the scan position to the candidate, jumping over quotes and comments.
        while (pos < cand) {
            const QChar c = lower[pos];
            const bool opens = c == u'\'' || c == u'"' ||
                               (pos + 1 < lower.size() &&
                                ((c == u'/' && lower[pos + 1] == u'*') || (c == u'-' && lower[pos + 1] == u'-')));
            if (!opens) {
                ++pos;
                continue;
            }
            const QString closer = c == u'/' ? QStringLiteral("*/") : c == u'-' ? QString() : QString(c);
            if (closer.isEmpty()) {  // "--" runs to the end of its line
                const int eol = lower.indexOf(u'\n', pos + 2);
                // A line comment without a following newline runs to the end of the text. The next
                // search then finds nothing there and pulls more lines.
                pos = eol < 0 ? int(lower.size()) : eol;
                continue;
            }
            const int from = pos + (c == u'/' ? 2 : 1);
            int close = lower.indexOf(closer, from);
            // An unclosed quote or comment pulls lines until its closer appears. When the lines
            // run out, the search gives up with 0.
            if (close < 0) {
                const int pulled = PullScriptLines(buffer, lower, closer, lines, lineIndex, lineBreak);
                if (pulled == 0)
                    return 0;
                close = pulled - 1;
            }
            pos = close + int(closer.size());
        }
        // The search resumes from pos, past the quote or comment that swallowed the candidate.
        if (pos > cand)
            continue;  // the candidate lay inside a quote or comment
        const int after = cand + int(sought.size());
        // before holds at the scan start, after a delimiter, or right after the neighbour text.
        // For sought "end", the "end" inside "append" fails here and the search moves on one
        // character.
        const bool before = cand == start || kScriptDelimiters.Contains(lower[cand - 1].unicode()) ||
                            (cand - start >= neighbour.size() && EndsWithAt(lower, cand, neighbour));
        const bool behind = after >= lower.size() || kScriptDelimiters.Contains(lower[after].unicode()) ||
                            (!neighbour.isEmpty() && QStringView(lower).mid(after).startsWith(neighbour));
        // A delimiter or the neighbour itself needs no word boundary: sought ";" in "a;b" is found
        // at index 1 and 2 is returned.
        if (delimiterFirst || isNeighbour || (before && behind))
            return cand + 1;
        pos = cand + 1;
    }
}

namespace {

// Extractor section headers by their first word; they are not descriptions.
bool IsSectionHeader(const QString& comment)
{
    static const QStringList kHeaders = {QStringLiteral("create"),     QStringLiteral("generators,"),
                                         QStringLiteral("tables"),     QStringLiteral("domains"),
                                         QStringLiteral("procedures"), QStringLiteral("triggers"),
                                         QStringLiteral("external"),   QStringLiteral("check"),
                                         QStringLiteral("exceptions"), QStringLiteral("stored")};
    // Whole titles of extracts (isql's and the workbench's own) that the first word does not tell.
    static const QStringList kTitles = {
        QStringLiteral("domain definitions"),  QStringLiteral("views"),
        QStringLiteral("generators"),          QStringLiteral("generators or sequences"),
        QStringLiteral("foreign key definitions"), QStringLiteral("index definitions for all user tables"),
        QStringLiteral("computed fields"),     QStringLiteral("domain constraints"),
        QStringLiteral("table constraints"),   QStringLiteral("grant permissions for this database"),
        QStringLiteral("grant roles for this database"), QStringLiteral("comments for database objects."),
        QStringLiteral("package headers"),     QStringLiteral("package bodies"),
        QStringLiteral("roles"),               QStringLiteral("functions"),
        QStringLiteral("indices"),             QStringLiteral("collations"),
        QStringLiteral("character sets"),      QStringLiteral("external function definitions")};
    if (comment.size() > 2 && comment[2] == u'*')
        return true;
    const QString title =
        comment.mid(2, comment.endsWith(QLatin1String("*/")) ? comment.size() - 4 : -1).simplified().toLower();
    if (kTitles.contains(title))
        return true;
    // The first word after "/*" and the blanks that follow it.
    const int close = comment.endsWith(QLatin1String("*/")) ? int(comment.size()) - 2 : int(comment.size());
    int start = 2;
    while (start < close && comment[start].unicode() <= ' ')
        ++start;
    int end = start;
    while (end < close && comment[end].unicode() > ' ')
        ++end;
    const QString first = comment.mid(start, end - start).toLower();
    // A first word ending in a colon, such as "note:", also counts as a header.
    return kHeaders.contains(first) || first.endsWith(u':');
}

}  // namespace

bool IsScriptDelimiter(QChar c)
{
    return kScriptDelimiters.Contains(c.unicode());
}

// Appends lines one at a time, each preceded by lineBreak, to both buffers. It searches only from
// the start of each newly added line and returns the 1-based position of the first hit in
// lowerBuffer. It returns 0 when lines is null or all lines are used, and lineIndex stays past
// every line consumed either way.
int PullScriptLines(QString& buffer, QString& lowerBuffer, const QString& lowerSought, const QStringList* lines,
                    int& lineIndex, const QString& lineBreak)
{
    if (!lines)
        return 0;
    while (lineIndex < lines->size()) {
        const QString& line = (*lines)[lineIndex++];
        buffer += lineBreak;
        lowerBuffer += lineBreak;
        const int start = lowerBuffer.size();
        buffer += line;
        lowerBuffer += LowerKeepingPositions(line);
        const int found = lowerBuffer.indexOf(lowerSought, start);
        if (found >= 0)
            return found + 1;
    }
    return 0;
}

int FindStatementEnd(QString& buffer, const QString& sought, const QString& neighbour, const QStringList* lines,
                     int& lineIndex, const QString& lineBreak)
{
    // A new lower-cased copy is built on each call and the search starts at 0. Sought and
    // neighbour are lowered too, so matching ignores letter case.
    QString lower = LowerKeepingPositions(buffer);
    return FindStatementEndFrom(buffer, lower, 0, LowerKeepingPositions(sought), LowerKeepingPositions(neighbour),
                                lines, lineIndex, lineBreak);
}

// Returns the text after all leading comments. Block comments are collected into comments, joined
// by CRLF, unless they are section headers and keepHeaders is false. Line comments are dropped,
// and an unclosed block comment takes the rest of the text.
QString SplitLeadingComments(const QString& text, QString& comments, bool keepHeaders)
{
    QString s = TrimLeftNonPrintable(text);
    for (;;) {
        if (s.startsWith(QLatin1String("/*"))) {
            const int close = s.indexOf(QLatin1String("*/"), 2);
            const int end = close < 0 ? int(s.size()) : close + 2;
            const QString comment = s.left(end);
            if (keepHeaders || !IsSectionHeader(comment)) {
                if (!comments.isEmpty())
                    comments += QLatin1String("\r\n");
                comments += comment;
            }
            s = TrimLeftNonPrintable(s.mid(end));
        } else if (s.startsWith(QLatin1String("--"))) {
            const int eol = s.indexOf(u'\n');
            s = eol < 0 ? QString() : TrimLeftNonPrintable(s.mid(eol + 1));
        } else {
            return s;
        }
    }
}

QString StripComments(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // Characters passed one by one to the first callback are copied. Of the spans passed with
    // begin and end, those starting with "/" or "-" are dropped as comments and the others are
    // copied whole.
    ScanSql(
        text, 0,
        [&](int i) {
            out += text[i];
            return false;
        },
        [&](int begin, int end) {
            const bool comment = text[begin] == u'/' || text[begin] == u'-';
            if (!comment)
                out += QStringView(text).mid(begin, end - begin);
        });
    return TrimLeftNonPrintable(out);
}

// Returns the text before the first delimiter at parenthesis depth 0, or the whole text when there
// is none. With "," the text "a(b,c),d" gives "a(b,c)". A stray ")" never takes the depth below 0.
QString CopyUpToDelimiter(const QString& text, QChar delimiter)
{
    int depth = 0;
    const int at = ScanSql(text, 0, [&](int i) {
        const QChar c = text[i];
        if (c == delimiter && depth == 0)
            return true;
        if (c == u'(')
            ++depth;
        else if (c == u')' && depth > 0)
            --depth;
        return false;
    });
    return at < 0 ? text : text.left(at);
}

// Makes statements comparable regardless of layout: comments go and letters outside quotes become
// upper case. Runs of blanks shrink to one, and control characters count as blanks. Parentheses
// and brackets lose surrounding blanks, and operators and commas get one on each side. So "select
// a,b from T" becomes "SELECT A , B FROM T", "f ( x )" becomes "F(X)", and "a||b" becomes "A ||
// B". Quoted text keeps the lower case applied at the start.
QString NormalizeStatement(const QString& text)
{
    const QString s = StripComments(text).toLower();
    QString out;
    out.reserve(s.size());
    QChar quote;
    const int size = s.size();
    for (int i = 0; i < size; ++i) {
        QChar c = s[i];
        if (!quote.isNull()) {
            out += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            out += c;
            continue;
        }
        if (c.unicode() < ' ')
            c = u' ';
        const auto endsBlank = [&] { return !out.isEmpty() && out.back() == u' '; };
        switch (c.unicode()) {
        case ' ':
            if (!out.isEmpty() && !endsBlank() && out.back() != u'(' && out.back() != u')' && out.back() != u'[' &&
                out.back() != u']')
                out += u' ';
            break;
        case '(': case ')': case '[': case ']':
            if (endsBlank())
                out.chop(1);
            out += c;
            break;
        case '*': case '+': case ',': case '-': case '/': case ';':
            if (!out.isEmpty() && !endsBlank())
                out += u' ';
            out += c;
            if (i + 1 < size && s[i + 1].unicode() > ' ')
                out += u' ';
            break;
        case '|':
            if (!out.isEmpty() && !endsBlank() && out.back() != u'|')
                out += u' ';
            out += c;
            if (out.endsWith(QLatin1String("||")))
                out += u' ';
            break;
        default:
            out += c.toUpper();
        }
    }
    // Blanks left behind the last character are removed.
    while (!out.isEmpty() && out.back() == u' ')
        out.chop(1);
    return out;
}

QString UnquoteScriptName(const QString& name)
{
    // A quoted name is unquoted with its case kept, while an unquoted name is upper-cased, so abc
    // becomes ABC.
    return name.startsWith(u'"') ? UnquoteIdentifier(name) : name.toUpper();
}

TScriptTypeCode ScriptTypeCode(const QString& typeText)
{
    // Order matters: "varchar" before "char", "timestamp" before "time".
    static const struct { const char* word; TScriptTypeCode code; } kOrder[] = {
        {"varchar", stcVarchar},   {"char", stcChar},       {"date", stcDate},       {"decimal", stcDecimal},
        {"double", stcDouble},     {"float", stcFloat},     {"bigint", stcBigint},   {"integer", stcInteger},
        {"numeric", stcNumeric},   {"timestamp", stcTimestamp}, {"time", stcTime},   {"smallint", stcSmallint},
    };
    // Matching is by substring in table order, so "VARCHAR(20)" yields stcVarchar and "blob
    // sub_type text" yields stcOther.
    const QString lower = typeText.toLower();
    // A blob with a character set, or a computed column, would otherwise pass for text.
    if (lower.contains(QLatin1String("blob")) || lower.contains(QLatin1String("computed")))
        return stcOther;
    for (const auto& e : kOrder)
        if (lower.contains(QLatin1String(e.word)))
            return e.code;
    return stcOther;
}

bool CanAlterColumnType(const QString& oldType, const QString& newType)
{
    const TScriptTypeCode from = ScriptTypeCode(oldType);
    const TScriptTypeCode to = ScriptTypeCode(newType);
    // Blobs, computed columns and unrecognised types are never alterable, in either direction.
    if (from == stcOther || to == stcOther)
        return false;
    using L = std::initializer_list<TScriptTypeCode>;
    const auto in = [to](L allowed) { return std::find(allowed.begin(), allowed.end(), to) != allowed.end(); };
    bool allowed = false;
    int minLength = 0;  // for a numeric source turned into text
    switch (from) {
    case stcChar: case stcVarchar: allowed = in({stcChar, stcVarchar}); break;
    case stcDate: allowed = in({stcChar, stcVarchar, stcDate, stcTimestamp}); break;
    case stcDecimal: allowed = in({stcChar, stcVarchar, stcDecimal, stcNumeric}); minLength = 20; break;
    case stcDouble: allowed = in({stcChar, stcVarchar, stcDouble, stcFloat}); minLength = 22; break;
    case stcFloat: allowed = in({stcChar, stcVarchar, stcDouble, stcFloat}); minLength = 13; break;
    case stcInteger:
        allowed = in({stcChar, stcVarchar, stcDecimal, stcDouble, stcInteger, stcNumeric, stcBigint});
        minLength = 11;
        break;
    case stcNumeric: allowed = in({stcChar, stcVarchar, stcNumeric}); minLength = 22; break;
    case stcTimestamp: allowed = in({stcChar, stcVarchar, stcDate, stcTimestamp, stcTime}); break;
    case stcTime: allowed = in({stcChar, stcVarchar, stcTimestamp, stcTime}); break;
    case stcSmallint:
        allowed = in({stcChar, stcVarchar, stcDecimal, stcDouble, stcFloat, stcInteger, stcNumeric, stcSmallint,
                      stcBigint});
        minLength = 6;
        break;
    // Firebird 3 widens integers to BIGINT in place; the text of a BIGINT needs 20 characters.
    case stcBigint: allowed = in({stcChar, stcVarchar, stcBigint}); minLength = 20; break;
    case stcOther: break;
    }
    if (!allowed)
        return false;
    // Conversions into text also need a declared length of at least minLength, read between the
    // first "(" and the first ")". For example, INTEGER to VARCHAR(10) is refused because 10 is
    // below 11, while VARCHAR(11) passes. Sources with minLength 0, such as DATE, pass with any
    // length.
    if (minLength > 0 && (to == stcChar || to == stcVarchar)) {
        const int open = newType.indexOf(u'(');
        const int close = newType.indexOf(u')');
        const QString length = open >= 0 && close > open ? newType.mid(open + 1, close - open - 1) : QString();
        return StrToInt(length) >= minLength;
    }
    return true;
}

// Quoted runs are copied untouched, and an unclosed one runs to the end. Each run of letters,
// digits, "_" and "$" is passed lowered to keywordCase, and an empty answer keeps the original
// spelling. With a callback that spells only keywords, "select x from t" can become "SELECT x FROM
// t", and a null callback leaves the text unchanged.
QString ApplyKeywordCase(const QString& text, const std::function<QString(const QString&)>& keywordCase)
{
    QString out;
    out.reserve(text.size());
    const auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; };
    int i = 0;
    const int size = text.size();
    while (i < size) {
        const QChar c = text[i];
        if (c == u'\'' || c == u'"') {  // names and literals keep their letters
            int close = text.indexOf(c, i + 1);
            close = close < 0 ? size : close + 1;
            out += QStringView(text).mid(i, close - i);
            i = close;
        } else if (isWordChar(c)) {
            int j = i;
            while (j < size && isWordChar(text[j]))
                ++j;
            const QString word = text.mid(i, j - i).toLower();
            const QString spelled = keywordCase ? keywordCase(word) : QString();
            out += spelled.isEmpty() ? text.mid(i, j - i) : spelled;
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

QString ApplyKeywordCase(const QString& text)
{
    return ApplyKeywordCase(text, [](const QString& word) { return Keywords().KeywordCase(word); });
}

// The lookup maps a name to its index in list. A new name is appended with Kind 8 and a repeated
// name reuses its entry. Every call adds line, so one object collects the lines of all its
// statements.
TScriptObject& AddScriptObject(TScriptObjectList& list, QHash<QString, int>& lookup, const QString& name, int line)
{
    auto it = lookup.constFind(name);
    int index;
    if (it == lookup.constEnd()) {
        index = int(list.size());
        list.push_back(TScriptObject{8, name, {}});
        lookup.insert(name, index);
    } else {
        index = it.value();
    }
    TScriptObject& object = list[index];
    object.Lines.push_back(line);
    return object;
}

TScriptObjectList BuildScriptObjectIndex(const QStringList& lines)
{
    TScriptObjectList result;
    QHash<QString, int> lookup;
    TDDLStatementReader reader(lines);
    QString statement;
    int lastLine = 0;
    while (reader.Next(statement, lastLine)) {
        QString comments;
        statement = SplitLeadingComments(TrimLeftNonPrintable(statement), comments);
        const int line = lastLine - int(statement.count(QLatin1String("\r\n")));
        statement.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(u'\t', u' ');
        statement = TrimLeftNonPrintable(statement);
        const TStatementHead head = ReadStatementHead(statement);
        // "set term ^ ;" makes "^" the reader's terminator for the following statements. The
        // statement itself is not indexed.
        if (head.Word2 == u"term") {
            const QString terminator = Word(3, statement, kBlanks);
            if (!terminator.isEmpty())
                reader.SetTerminator(terminator);
            continue;
        }
        // First row that matches: the word at `keyWord` is `key`; the name is the word at `nameWord`.
        static const struct
        {
            int keyWord;
            const char16_t* key;
            int nameWord;
            quint8 kind;
        } kRows[] = {
            {2, u"table", 3, 0},     {2, u"exception", 3, 7}, {2, u"domain", 3, 4},    {2, u"index", 3, 8},
            {3, u"index", 4, 8},     {4, u"index", 5, 8},     {2, u"view", 3, 1},      {2, u"procedure", 3, 2},
            {2, u"trigger", 3, 3},   {2, u"external", 4, 6},  {2, u"generator", 3, 5}, {2, u"sequence", 3, 5},
        };
        QString name;
        int kind = -1;
        // Statements that create a database or connect are all filed under the one name
        // "database".
        if (head.Word2 == u"database" || head.Word1 == u"connect") {
            name = QStringLiteral("database");
            kind = 8;
        } else {
            for (const auto& row : kRows) {
                // Words are counted from 1. "create unique index IX on T" matches the row with
                // index at word 3 and takes IX from word 4, and "declare external function F"
                // takes F from word 4.
                if (head.Word(row.keyWord) == QStringView(row.key)) {
                    name = head.Word(row.nameWord);
                    kind = row.kind;
                    break;
                }
            }
        }
        if (kind < 0 || name.isEmpty())
            continue;
        // Names are lowered before lookup, so differently cased references merge. Kind is set on
        // each call, so the last statement's kind stands for a repeated name.
        AddScriptObject(result, lookup, name.toLower(), line).Kind = quint8(kind);
    }
    return result;
}
