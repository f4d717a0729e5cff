/*
 * Helpers for building and reading SQL text: identifier quoting under the process-wide dialect,
 * parsing connection strings into server, path and protocol, turning catalogue type codes into SQL
 * type text, and small text transforms. QuoteIdentifier decides by IsValidIdentifier, the NoQuotes
 * option and a keyword set that is filled lazily. A read-write lock guards that set, so quoting on
 * worker threads can run while the data module replaces it. ParseConnection tries each
 * connection-string form in a fixed order, and ExtractServerName and ExtractDatabasePath both read
 * its one result.
 */
#include "SQLUtils.h"

#include <QReadWriteLock>
#include <QRegularExpression>
#include <QSet>
#include <ibase.h>

#include "DataM.h"
#include "Keywords.h"
#include "Options.h"
#include "platform/ibx/IBDataSet.h"

int CurrentSQLDialect = 3;
// Starts at 11, the Blob position FillFieldTypeList sets for dialect 3, which matches the starting
// dialect.
int BlobTypeIndex = 11;

namespace {

// A keyword in the user's preferred spelling (unchanged while the keyword list is not acquired).
QString KW(const char* word)
{
    return Keywords().KeywordCase(QString::fromLatin1(word));
}

// Only the ASCII ranges count, unlike QChar::isLetter, so an accented letter makes a name
// non-plain and therefore quoted.
bool IsAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

bool IsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

QString Quoted(const QString& name)
{
    QString inner = name;
    // Doubling each inner quote keeps the name one token: a"b becomes "a""b".
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// ---- connection strings ----

struct ParsedConnection {
    QString server;   // empty for local
    QString path;
    // Stays local unless a parser recognises a remote form.
    int protocol = spLocal;
};

// "[addr]" or "[addr]/port" at the start of s, followed by ':' -> server and the rest after ':'.
bool ParseBracketHost(const QString& s, ParsedConnection& out)
{
    // Takes the first ']' anywhere; the caller has already checked that s starts with '['.
    const qsizetype close = s.indexOf(QLatin1Char(']'));
    if (close < 0)
        return false;
    qsizetype i = close + 1;
    // An optional '/' and digits form the port, which stays in the server: "[::1]/3050:db" gives
    // server "[::1]/3050" and path "db".
    if (i < s.size() && s[i] == QLatin1Char('/')) {
        ++i;
        while (i < s.size() && IsAsciiDigit(s[i]))
            ++i;
    }
    // Without the ':' the text is not this form, and out is left untouched.
    if (i >= s.size() || s[i] != QLatin1Char(':'))
        return false;
    out.server = s.left(i).toUpper();
    out.path = s.mid(i + 1);
    out.protocol = spTCP;
    return true;
}

bool ParseUrl(const QString& s, ParsedConnection& out)
{
    // Static, so the pattern is compiled once; the match ignores case and the lower-cased capture
    // is what the later tests compare.
    static const QRegularExpression re(QStringLiteral("^(inet|inet4|inet6|wnet|xnet)://(.*)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(s);
    if (!m.hasMatch())
        return false;
    const QString scheme = m.captured(1).toLower();
    const QString rest = m.captured(2);
    // xnet names no host, so everything after "://" is the path and the protocol is local.
    if (scheme == QLatin1String("xnet")) {
        out.path = rest;
        out.protocol = spLocal;
        return true;
    }
    // host part: up to the first '/' (an IPv6 address in brackets may hold ':')
    qsizetype slash = -1;
    // Searching for '/' from the closing bracket skips the colons inside an IPv6 address; with no
    // ']' the search starts at 0.
    if (rest.startsWith(QLatin1Char('['))) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        slash = rest.indexOf(QLatin1Char('/'), close < 0 ? 0 : close);
    } else {
        slash = rest.indexOf(QLatin1Char('/'));
    }
    QString host = slash < 0 ? rest : rest.left(slash);
    out.path = slash < 0 ? QString() : rest.mid(slash + 1);
    QString port;
    const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0 && colon > host.lastIndexOf(QLatin1Char(']'))) {
        port = host.mid(colon + 1);
        host = host.left(colon);
    }
    if (host.isEmpty())
        host = QStringLiteral("localhost");
    // The port is joined with '/' to match the host/port form of plain strings, e.g. server
    // "HOST/3050".
    out.server = host.toUpper() + (port.isEmpty() ? QString() : QLatin1Char('/') + port);
    // inet, inet4 and inet6 all give TCP; only wnet gives a named pipe.
    out.protocol = scheme == QLatin1String("wnet") ? spNamedPipe : spTCP;
    return true;
}

ParsedConnection ParseConnection(const QString& connectionString)
{
    ParsedConnection p;
    const QString s = connectionString.trimmed();
    // The whole trimmed text is the path until a form is recognised, so each early return
    // describes a local path.
    p.path = s;
    // Tested before the colon rule, which would otherwise read "/a:b" as the server "/A".
    if (s.isEmpty() || s.startsWith(QLatin1Char('/')))
        return p;
    if (ParseUrl(s, p))
        return p;
    // Host characters are letters, digits, '_' and '.'; the host is upper-cased and one backslash
    // after it dropped: "\\srv\db" gives server "SRV", path "db".
    if (s.startsWith(QLatin1String("\\\\"))) {
        qsizetype i = 2;
        while (i < s.size() && (s[i].isLetterOrNumber() || s[i] == QLatin1Char('_') || s[i] == QLatin1Char('.')))
            ++i;
        p.server = s.mid(2, i - 2).toUpper();
        p.path = s.mid(i);
        if (p.path.startsWith(QLatin1Char('\\')))
            p.path.remove(0, 1);
        p.protocol = spNamedPipe;
        // When no host character follows the two backslashes, the text is kept whole as a local
        // path.
        if (p.server.isEmpty()) {
            p.path = s;
            p.protocol = spLocal;
        }
        return p;
    }
    if (s.startsWith(QLatin1Char('['))) {
        ParsedConnection b;
        // A bracketed text that is not a complete "[addr]:" form falls back to p, a local path.
        if (ParseBracketHost(s, b))
            return b;
        return p;
    }
    const qsizetype colon = s.indexOf(QLatin1Char(':'));
    // No ':' is a local path; one character before it is a drive letter.
    if (colon <= 1)
        return p;
    // Everything before the first ':' is the server, a "/port" included: "srv/3050:c:\db" gives
    // server "SRV/3050", path "c:\db".
    p.server = s.left(colon).toUpper();
    p.path = s.mid(colon + 1);
    p.protocol = spTCP;
    return p;
}

const QStringList& SystemTables()
{
    // Built on the first call; IsSystemTable compares against it without regard to case.
    static const QStringList names = {
        // the catalogue every server of the family has
        "RDB$PAGES", "RDB$DATABASE", "RDB$FIELDS", "RDB$INDEX_SEGMENTS", "RDB$INDICES",
        "RDB$RELATION_FIELDS", "RDB$RELATIONS", "RDB$VIEW_RELATIONS", "RDB$FORMATS", "RDB$SECURITY_CLASSES",
        "RDB$FILES", "RDB$TYPES", "RDB$TRIGGERS", "RDB$DEPENDENCIES", "RDB$FUNCTIONS",
        "RDB$FUNCTION_ARGUMENTS", "RDB$FILTERS", "RDB$TRIGGER_MESSAGES", "RDB$USER_PRIVILEGES",
        "RDB$TRANSACTIONS", "RDB$GENERATORS", "RDB$FIELD_DIMENSIONS", "RDB$RELATION_CONSTRAINTS",
        "RDB$REF_CONSTRAINTS", "RDB$CHECK_CONSTRAINTS", "RDB$LOG_FILES", "RDB$PROCEDURES",
        "RDB$PROCEDURE_PARAMETERS", "RDB$CHARACTER_SETS", "RDB$COLLATIONS", "RDB$EXCEPTIONS", "RDB$ROLES",
        // Firebird 3 adds these; they are just as read-only
        "RDB$BACKUP_HISTORY", "RDB$PACKAGES", "RDB$AUTH_MAPPING", "RDB$DB_CREATORS",
        "MON$ATTACHMENTS", "MON$CALL_STACK", "MON$CONTEXT_VARIABLES", "MON$DATABASE", "MON$IO_STATS",
        "MON$MEMORY_USAGE", "MON$RECORD_STATS", "MON$STATEMENTS", "MON$TABLE_STATS", "MON$TRANSACTIONS",
        "SEC$USERS", "SEC$USER_ATTRIBUTES", "SEC$GLOBAL_AUTH_MAPPING", "SEC$DB_CREATORS",
    };
    return names;
}

bool IsBoundary(QChar c)
{
    // Characters that may stand beside a whole word; '.', '_', '$' and quotes are not among them.
    static const QString set = QStringLiteral("\n\r\t ()*+,-/:;<=>");
    return set.contains(c);
}

} // namespace

bool IsValidIdentifier(const QString& name)
{
    // Empty counts as plain, so QuoteIdentifier returns an empty name as it is rather than as a
    // pair of quotes.
    if (name.isEmpty())
        return true;
    // "_" and "$" are allowed only after the first character, so "$X" or "1A" is not plain.
    if (!IsAsciiLetter(name[0]))
        return false;
    for (qsizetype i = 1; i < name.size(); ++i) {
        const QChar c = name[i];
        if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != QLatin1Char('_') && c != QLatin1Char('$'))
            return false;
    }
    return true;
}

namespace {

// Read by quoting on any thread (extractions run on workers); written when the data module switches
// server kinds.
struct QuotingKeywords {
    QReadWriteLock lock;
    QSet<QString> words;
    // Tells "never filled" from "filled with an empty list", so an empty list given to
    // SetQuotingKeywords is not replaced by the default.
    bool set = false;
};

QuotingKeywords& QuotingKeywordSet()
{
    static QuotingKeywords k;
    return k;
}

QSet<QString> KeywordSetOf(const QString& lines)
{
    QSet<QString> words;
    // One keyword per line, with any mix of CR and LF; each is trimmed and upper-cased, so lookups
    // must pass upper-case names.
    for (const QString& w : lines.split(QRegularExpression(QStringLiteral("[\\r\\n]+")), Qt::SkipEmptyParts))
        words.insert(w.trimmed().toUpper());
    // A line of blanks trims to empty; removing it keeps the empty text out of the set.
    words.remove(QString());
    return words;
}

} // namespace

void SetQuotingKeywords(const QString& keywordLines)
{
    // The set is built before locking, so the write lock is held only for the move.
    QSet<QString> words = KeywordSetOf(keywordLines);
    QuotingKeywords& k = QuotingKeywordSet();
    QWriteLocker guard(&k.lock);
    k.words = std::move(words);
    k.set = true;
}

bool IsQuotingKeyword(const QString& upperName)
{
    QuotingKeywords& k = QuotingKeywordSet();
    {
        // Shared lock for the usual case; it is released at the end of this block before the write
        // lock is taken, as a QReadWriteLock cannot be upgraded.
        QReadLocker guard(&k.lock);
        if (k.set)
            return k.words.contains(upperName);
    }
    QWriteLocker guard(&k.lock);
    // Checked again under the write lock, since another thread may have filled the set between the
    // two locks.
    if (!k.set) {
        k.words = KeywordSetOf(GetServerKeywords(skFirebird10));
        k.set = true;
    }
    return k.words.contains(upperName);
}

QString QuoteIdentifier(const QString& name, TNameKind kind)
{
    return QuoteIdentifier(name, kind, CurrentSQLDialect);
}

QString QuoteIdentifier(const QString& name, TNameKind kind, int dialect)
{
    // Outside dialect 3 nothing is quoted, and the name goes out as given.
    if (dialect != 3)
        return name;
    const bool plain = IsValidIdentifier(name);
    const bool keepCase = kind == TNameKind::Stored || !Options().General.NoQuotes;
    // Typed "Foo" with NoQuotes set is left bare for the server to upper-case; Stored "Foo" is
    // always written "Foo" in quotes.
    const bool quote = !plain || (keepCase && name != name.toUpper());
    if (quote)
        return Quoted(name);
    const QString upper = name.toUpper();
    // Only plain names reach the keyword test: "order" typed with NoQuotes becomes "ORDER" in
    // quotes, the name the server would have upper-cased it to.
    if (!name.isEmpty() && IsQuotingKeyword(upper))
        return Quoted(keepCase ? name : upper);
    return name;
}

QString QuoteIdentifierIfQuotedIn(const QString& name, const QString& statementText)
{
    if (CurrentSQLDialect != 3)
        return name;
    if (!IsValidIdentifier(name))
        return Quoted(name);
    // A mixed-case plain name is quoted only when the statement already spells it quoted;
    // upper-case plain names stay bare.
    if (name != name.toUpper() && statementText.contains(Quoted(name)))
        return Quoted(name);
    return name;
}

QString UnquoteIdentifier(const QString& name)
{
    if (!name.startsWith(QLatin1Char('"')))
        return name;
    QString inner = name.mid(1);
    // Only a trailing quote is chopped, so a name without its closing quote still loses the
    // opening one; "a""b" in quotes gives a"b.
    if (inner.endsWith(QLatin1Char('"')))
        inner.chop(1);
    inner.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return inner;
}

QString JoinQuotedNames(const QStringList& names, TNameKind kind)
{
    QStringList quoted;
    quoted.reserve(names.size());
    for (const QString& n : names)
        quoted.append(QuoteIdentifier(n, kind));
    return quoted.join(QLatin1Char(','));
}

QString ExtractServerName(const QString& connectionString)
{
    const ParsedConnection p = ParseConnection(connectionString);
    // A local string gives LocalServerName, which GetServerProtocol treats as local.
    return p.server.isEmpty() ? QString::fromLatin1(LocalServerName) : p.server;
}

QString ExtractDatabasePath(const QString& connectionString)
{
    return ParseConnection(connectionString).path;
}

int GetServerProtocol(const QString& serverName, const QString& connectionString)
{
    if (serverName.isEmpty() || serverName == QLatin1String(LocalServerName))
        return spLocal;
    // Reads the raw text instead of ParseConnection: the character at the server name's length
    // decides, so the text is taken to begin with that name.
    const QString s = connectionString.trimmed();
    ParsedConnection url;
    if (ParseUrl(s, url))
        return url.protocol;
    if (s.startsWith(QLatin1String("\\\\")))
        return spNamedPipe;
    qsizetype i = serverName.size();
    // A text no longer than the server name has no separator and counts as local.
    if (i >= s.size())
        return spLocal;
    // "/" then digits then ':' is TCP with a port; "srv:db" is TCP, "srv@db" SPX, anything else
    // local.
    if (s[i] == QLatin1Char('/')) {   // "host/port:path" given with the bare host name
        ++i;
        while (i < s.size() && IsAsciiDigit(s[i]))
            ++i;
        return (i < s.size() && s[i] == QLatin1Char(':')) ? spTCP : spLocal;
    }
    if (s[i] == QLatin1Char(':'))
        return spTCP;
    if (s[i] == QLatin1Char('@'))
        return spSPX;
    return spLocal;
}

QString FieldTypeToSQL(int dialect, int fieldType, int precision, int subType, int length, int scale)
{
    // The scale is stored negative, so -scale is the number of decimals; sub-type 2 picks DECIMAL.
    // Type 8, sub-type 1, precision 0, scale -2 gives Numeric(9,2).
    auto exact = [&](int defaultPrecision) {
        const int p = precision > 0 ? precision : defaultPrecision;
        return KW(subType == 2 ? "Decimal" : "Numeric") + QStringLiteral("(%1,%2)").arg(p).arg(-scale);
    };
    auto sized = [&](const char* kw) { return KW(kw) + QStringLiteral("(%1)").arg(length); };
    switch (fieldType) {
    case 7:
        return scale == 0 ? KW("Smallint") : exact(4);
    case 8:
    case 9:
        return scale == 0 ? KW("Integer") : exact(9);
    case 10:
        return KW("Float");
    case 11:
        return KW("Numeric");
    case 12:
        return KW("Date");
    case 13:
        return KW("Time");
    case 14:
        return sized("Char");
    case 16:
        // A 64-bit integer column is stored as type 16, sub-type 0, scale 0: without this it would come
        // back as NUMERIC(15,0) and a recreated column would change its type.
        if (dialect == 3 && subType == 0 && scale == 0)
            return KW("Bigint");
        // Every other type-16 column takes the default precision 15: dialect 1, scale 0 gives
        // Numeric(15,0).
        return exact(15);
    case 17:
    case 23:   // Firebird 3 stores BOOLEAN as 23
        // Written without KW, so the preferred keyword case does not apply to it.
        return QStringLiteral("Boolean");
    case 27:
        if (scale == 0)
            return KW("Double") + QLatin1Char(' ') + KW("precision");
        // With a scale, a type-27 column is written as NUMERIC with precision 15.
        return KW("Numeric") + QStringLiteral("(15,%1)").arg(-scale);
    case 35:
        // Type 35 is DATE in dialect 1 and TIMESTAMP in the others.
        return dialect == 1 ? KW("Date") : KW("TIMESTAMP");
    case 37:
        return sized("Varchar");
    case 40:
        return sized("CSTRING");
    case 261:
        // The sub-type -1000000 gives BLOB with no SUB_TYPE clause.
        if (subType == -1000000)
            return KW("Blob");
        return KW("Blob") + QLatin1Char(' ') + KW("SUB_TYPE") + QLatin1Char(' ') + QString::number(subType);
    default:
        // Unknown type codes fall back to Integer.
        return KW("Integer");
    }
}

int FindWordOutsideComments(const QString& word, const QString& text)
{
    if (word.isEmpty())
        return 0;
    // A word that begins with a boundary character, such as an operator, matches at any occurrence
    // without the whole-word test.
    const bool wordIsBoundary = IsBoundary(word[0]);
    bool inComment = false;
    qsizetype scanned = 0;   // text before this index has been walked for comment state
    // Any letter case: the body parser looks for "begin" in sources that mostly spell it BEGIN.
    for (qsizetype at = text.indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(word, at + 1, Qt::CaseInsensitive)) {
        // The comment scan resumes where the last occurrence left it, so the text is walked only
        // once across all occurrences.
        while (scanned < at) {
            const QStringView two = QStringView(text).mid(scanned, 2);
            if (!inComment && two == QLatin1String("/*")) {
                inComment = true;
                scanned += 2;
            } else if (inComment && two == QLatin1String("*/")) {
                inComment = false;
                scanned += 2;
            } else {
                ++scanned;
            }
        }
        // A marker that began just before the occurrence may cover it ("/*word" is inside).
        if (scanned > at)
            continue;
        if (inComment)
            continue;
        const qsizetype end = at + word.size();
        const bool whole = wordIsBoundary ||
                           ((at == 0 || IsBoundary(text[at - 1])) && (end >= text.size() || IsBoundary(text[end])));
        if (whole)
            return int(at) + 1;
    }
    return 0;
}

QString ReplaceCharsOutsideQuotes(const QString& text, const QString& chars, QChar replacement)
{
    QString out = text;
    bool quoted = false;
    for (QChar& c : out) {
        // Each double quote toggles the state; a doubled quote toggles twice and leaves the name
        // quoted. Single-quoted text is not treated as quoted.
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && chars.contains(c))
            c = replacement;
    }
    return out;
}

void ExpandTabs(QString& text, int tabWidth)
{
    // A width of 0 or less, or text without tabs, leaves the text untouched.
    if (tabWidth <= 0 || !text.contains(QLatin1Char('\t')))
        return;
    QString out;
    out.reserve(text.size() + 16);
    int column = 0;
    for (QChar c : text) {
        if (c == QLatin1Char('\t')) {
            // Pads to the next multiple: at column 5 with width 4 a tab gives 3 blanks, at column
            // 4 it gives 4.
            const int n = tabWidth - column % tabWidth;
            out += QString(n, QLatin1Char(' '));
            column += n;
        } else {
            out += c;
            // Both CR and LF restart the column count.
            column = (c == QLatin1Char('\n') || c == QLatin1Char('\r')) ? 0 : column + 1;
        }
    }
    text = out;
}

QString ExtractObjectName(const QString& caption)
{
    QString s = caption;
    const qsizetype c = s.indexOf(QLatin1String("Comment"));
    // qMax keeps the cut at 0 or more: "EMP (Comment)" gives "EMP". The search is case-sensitive.
    if (c >= 0)
        s = s.left(qMax<qsizetype>(0, c - 2)).trimmed();
    const qsizetype t = s.indexOf(QLatin1String("[Table:"));
    if (t >= 0)
        s = s.left(t).trimmed();
    return s;
}

TDisplayFormatKind DisplayFormatKind(int sqlType, int scale)
{
    // Clearing the low bit folds the nullable variant of each SQL_* code into its base code.
    switch (sqlType & ~1) {
    case SQL_SHORT:
    case SQL_LONG:
        // A scaled SMALLINT or INTEGER holds decimals and takes the float format.
        return scale == 0 ? TDisplayFormatKind::Integer : TDisplayFormatKind::Float;
    case SQL_INT64:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return TDisplayFormatKind::Float;
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
        return TDisplayFormatKind::Date;
    default:
        return TDisplayFormatKind::None;
    }
}

QString DisplayFormatForType(int sqlType, int scale)
{
    const TOptions& o = Options();
    switch (DisplayFormatKind(sqlType, scale)) {
    case TDisplayFormatKind::Integer: return o.IntegerFormat;
    case TDisplayFormatKind::Float: return o.FloatFormat;
    case TDisplayFormatKind::Date: return o.DateFormat;
    default: return QString();
    }
}

QStringList ApplyDisplayFormats(const TIBDataSet& dataset)
{
    QStringList out;
    for (int i = 0; i < dataset.FieldCount(); ++i)
        out.append(DisplayFormatForType(dataset.FieldType(i), 0));
    return out;
}

QString EncodeLineBreaks(const QString& text)
{
    static const QString mark = QStringLiteral("\x04\x03");
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r')) {
            out += mark;
            // A CR followed by LF is one break and the LF is skipped, so "a\r\nb" and "a\nb"
            // encode alike.
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n')) {
            out += mark;
        } else {
            out += c;
        }
    }
    return out;
}

QString DecodeLineBreaks(const QString& text)
{
    QString out = text;
    // Every marker becomes CR LF, so bare LFs come back as CR LF.
    out.replace(QStringLiteral("\x04\x03"), QStringLiteral("\r\n"));
    return out;
}

void FillFieldTypeList(int dialect, QStringList& list)
{
    list = {"Integer", "Smallint", "Char", "Varchar", "Decimal", "Numeric", "Float", "Double precision", "Date"};
    if (dialect == 1) {
        list.append("Blob");
        // The global follows whichever list was filled last: 9 here, 11 otherwise.
        BlobTypeIndex = 9;
    } else {
        list.append({"Time", "TimeStamp", "Blob"});
        BlobTypeIndex = 11;
    }
    // Added after Blob so that the earlier positions (and the Blob position) stay as they were.
    if (dialect != 1)
        list.append("Bigint");
    list.append("Boolean");
}

void FillDefaultValueList(int dialect, QStringList& list)
{
    list = {"NULL", "USER", "'NOW'", "'TODAY'", "'TOMORROW'", "'YESTERDAY'"};
    // The CURRENT_* values are offered only in dialect 3.
    if (dialect == 3)
        list.append({"CURRENT_TIMESTAMP", "CURRENT_TIME", "CURRENT_DATE"});
}

QString DescriptionFirstPart(const QString& summary)
{
    const qsizetype at = summary.indexOf(QChar(5));
    // Without a separator the first part is empty, not the whole summary.
    return at < 0 ? QString() : summary.left(at);
}

QString DescriptionThirdPart(const QString& summary)
{
    // The parts are positional: a view or trigger has an empty first or second part, and its
    // description is still the third.
    const QStringList parts = summary.split(QChar(5));
    // Fewer than three parts give an empty description.
    return parts.size() >= 3 ? parts[2] : QString();
}

int ObjectTypeFromImage(int imageIndex)
{
    // Images 68 to 75 map in order to kinds 0 to 7; the listed images map to the same kinds in
    // another order, and any other image gives 8.
    if (imageIndex >= 68 && imageIndex <= 75)
        return imageIndex - 68;
    switch (imageIndex) {
    case 116: return 0;
    case 122: return 1;
    case 117: return 2;
    case 118: return 3;
    case 119: return 4;
    case 120: return 5;
    case 123: return 6;
    case 121: return 7;
    default: return 8;
    }
}

int ImageFromObjectType(int objectKind)
{
    // Only the 68 to 75 range is produced, so ObjectTypeFromImage undoes it for kinds 0 to 7;
    // other kinds give -1.
    return (objectKind >= 0 && objectKind <= 7) ? 68 + objectKind : -1;
}

bool IsSystemTable(const QString& tableName)
{
    // Blanks around the name are trimmed before the comparison.
    return SystemTables().contains(tableName.trimmed(), Qt::CaseInsensitive);
}

QString MakeAlterStatement(const QString& ddl)
{
    QString head;
    QString body = ddl;
    // Only a comment at the very start is kept aside, and only when it is closed.
    if (ddl.startsWith(QLatin1String("/*"))) {
        const qsizetype close = ddl.indexOf(QLatin1String("*/"), 2);
        if (close >= 0) {
            head = ddl.left(close + 2);
            body = ddl.mid(close + 2);
        }
    }
    // The lookarounds make CREATE a whole word, so CREATED or MY_CREATE is not changed; only the
    // first match is replaced.
    static const QRegularExpression create(QStringLiteral("(?<![A-Za-z0-9_$])CREATE(?![A-Za-z0-9_$])"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = create.match(body);
    if (m.hasMatch())
        body.replace(m.capturedStart(), m.capturedLength(), QStringLiteral("ALTER"));
    else
        body = QStringLiteral("ALTER ") + body;
    return head + body;
}

QString MakeValidFileName(const QString& text)
{
    static const QString bad = QStringLiteral("\"*/:<>?\\|");
    QString out;
    out.reserve(text.size());
    // Characters are dropped rather than replaced: "a/b:c" becomes "abc".
    for (QChar c : text)
        if (!bad.contains(c))
            out += c;
    return out;
}
