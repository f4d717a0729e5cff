/*
 * Cuts SQL lines into tokens and keeps the word tables that decide a word's kind. SetSQLDialect
 * fills a keyword table of 1024 buckets from built-in lists; ReloadKeywords refills it from the
 * internal keyword text. SetLinkwords and SetWordsToChange fill upper-case sets. SetLine cuts a
 * line's first token and each Next call cuts the following one, using m_run as the scan position
 * and m_tokenPos as the token start. m_range carries an open block comment or single-quoted string
 * across lines, and the highlighter reads and restores it through GetRange and SetRange.
 */
#include "sqltools/SynKestrinTokenizer.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

constexpr int kBuckets = 1024;

struct CharTable {
    // Characters at or above 256 are outside these tables; TableIdent and TableHash treat them as
    // non-word characters with hash 0.
    bool ident[256] = {};
    int hash[256] = {};
};

struct CharTables {
    CharTable standard;
    CharTable mssql;
};

CharTables MakeTables()
{
    CharTables t;
    CharTable& s = t.standard;
    for (int c = 'a'; c <= 'z'; ++c) {
        s.ident[c] = true;
        // Upper and lower case letters get the same values, 2 to 27, so a word hashes the same in
        // either case.
        s.hash[c] = c - 'a' + 2;
    }
    for (int c = 'A'; c <= 'Z'; ++c) {
        s.ident[c] = true;
        s.hash[c] = c - 'A' + 2;
    }
    for (int c = '0'; c <= '9'; ++c) {
        s.ident[c] = true;
        // Digits take 28 to 37, after the letters.
        s.hash[c] = c - '0' + 28;
    }
    s.ident['_'] = true;
    s.hash['_'] = 1;
    s.ident['#'] = true;
    // "#" and "$" count as word characters in both tables but keep hash 0, so they do not change a
    // word's hash.
    s.ident['$'] = true;
    t.mssql = s;
    t.mssql.ident['@'] = true;
    // The MSSQL table adds "@" as a word character with hash 38, one past the digit "9".
    t.mssql.hash['@'] = s.hash['9'] + 1;
    return t;
}

const CharTables& Tables()
{
    // Built once on first use and then only read.
    static const CharTables tables = MakeTables();
    return tables;
}

// The kinds the keyword test counts (comment words and SQL*Plus commands are not among them).
bool IsKeywordKind(TtkTokenKind kind)
{
    switch (kind) {
    case tkDatatype:
    case tkDefaultPackage:
    case tkException:
    case tkFunction:
    case tkKey:
    case tkPLSQL:
    case tkLinkWord:
    case tkWordToChange:
        return true;
    default:
        return false;
    }
}

inline bool TableIdent(const CharTable& t, ushort c) { return c < 256 && t.ident[c]; }
inline int TableHash(const CharTable& t, ushort c) { return c < 256 ? t.hash[c] : 0; }
inline bool IsDigit(ushort c) { return c >= '0' && c <= '9'; }
inline bool IsLetter(ushort c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Only a to z are changed, unlike QString::toUpper, which also changes non-ASCII letters.
QString AsciiUpper(const QString& s)
{
    QString r = s;
    for (QChar& c : r)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return r;
}

} // namespace

// Building the tables on demand lets the first tokenizer pay the cost at construction instead of
// during the first line it cuts.
void BuildCharacterTables()
{
    (void)Tables();
}

TSynKestrinTokenizer::TSynKestrinTokenizer() : m_buckets(kBuckets)
{
    BuildCharacterTables();
}

// ---- keyword table ----

unsigned TSynKestrinTokenizer::KeywordHash(const QChar* p, int avail)
{
    // The hash runs over the leading run of word characters, h = 3*h + value: "AB" gives 3*2 + 3 =
    // 9, and so does "ab".
    const CharTable& t = m_msTables ? Tables().mssql : Tables().standard;
    quint32 h = 0;
    int i = 0;
    while (i < avail && TableIdent(t, p[i].unicode())) {
        h = 3 * h + quint32(TableHash(t, p[i].unicode()));
        ++i;
    }
    // Leaves the length of that run for the next KeywordMatches or TableKind, so a lookup must
    // follow its own hash call directly.
    m_stringLen = i;
    // Keeps the low 10 bits, an index from 0 to 1023 matching kBuckets.
    return h & 0x3FF;
}

bool TSynKestrinTokenizer::KeywordMatches(const QChar* p, const QString& word) const
{
    const CharTable& t = Tables().standard;
    for (int i = 0; i < m_stringLen; ++i)
        if (TableHash(t, word[i].unicode()) != TableHash(t, p[i].unicode()))
            return false;
    return true;
}

void TSynKestrinTokenizer::ClearKeywords()
{
    for (auto& b : m_buckets)
        b.clear();
}

void TSynKestrinTokenizer::AddKeyword(const QString& word, TtkTokenKind kind)
{
    // Every added word is also recorded here, so ReloadKeywords can rebuild the table from this
    // list.
    m_internalKeywords.append(word);
    auto& bucket = m_buckets[KeywordHash(word.constData(), word.size())];
    // Entries stay in ascending order of length: a lookup stops at the first longer word.
    auto at = std::find_if(bucket.begin(), bucket.end(), [&](const Entry& e) { return e.word.size() > word.size(); });
    bucket.insert(at, Entry{word, kind});
}

void TSynKestrinTokenizer::LoadList(const QString& text, TtkTokenKind kind)
{
    const int n = text.size();
    int i = 0;
    while (i < n) {
        // Anything that is not an identifier character under the current dialect separates words:
        // "SELECT\nFROM" adds two words.
        while (i < n && !IsIdentChar(text[i]))
            ++i;
        int j = i;
        while (j < n && IsIdentChar(text[j]))
            ++j;
        if (j > i)
            AddKeyword(text.mid(i, j - i), kind);
        i = j;
    }
}

TtkTokenKind TSynKestrinTokenizer::IdentKind(const QString& text)
{
    // For text with a blank, only the part before the blank is tested as a link word; the table
    // lookup also stops at the blank, since the hash ends at the first non-word character.
    const int blank = text.indexOf(u' ');
    if (blank >= 0) {
        if (IsLinkWord(text.left(blank)))
            return tkLinkWord;
    } else if (IsLinkWord(text))
        return tkLinkWord;
    return TableKind(text.constData(), text.size());
}

TtkTokenKind TSynKestrinTokenizer::TableKind(const QChar* text, int length)
{
    const auto& bucket = m_buckets[KeywordHash(text, length)];
    for (const Entry& e : bucket) {
        // Buckets are sorted by length, so the first longer entry ends the search.
        if (e.word.size() > m_stringLen)
            break;
        if (e.word.size() == m_stringLen && KeywordMatches(text, e.word))
            return e.kind;
    }
    return tkIdentifier;
}

bool TSynKestrinTokenizer::IsKeyword(const QString& text)
{
    return IsKeywordKind(IdentKind(text));
}

bool TSynKestrinTokenizer::SetSQLDialect(TSQLLanguage value)
{
    using namespace SynKestrinKeywordLists;
    if (value == m_dialect)
        return false;
    m_dialect = value;
    ClearKeywords();
    m_internalKeywords.clear();
    // Only MSSQL uses the table where "@" is a word character.
    m_msTables = value == sqlMSSQL7;
    auto load = [this](const char* list, TtkTokenKind kind) { LoadList(QString::fromLatin1(list), kind); };
    switch (value) {
    case sqlStandard:
        load(StandardKeywords, tkKey);
        break;
    case sqlInterbase6:
        // Its words come from the data module (ReloadKeywords); the list was just cleared.
        break;
    case sqlMSSQL7:
        load(MSSQLKeywords, tkKey);
        load(MSSQLTypes, tkDatatype);
        load(MSSQLFunctions, tkFunction);
        break;
    case sqlMySQL:
        load(MySQLKeywords, tkKey);
        load(MySQLTypes, tkDatatype);
        load(MySQLFunctions, tkFunction);
        break;
    case sqlOracle:
        load(OracleKeywords, tkKey);
        load(OracleTypes, tkDatatype);
        load(OracleExceptions, tkException);
        load(OracleFunctions, tkFunction);
        load(OracleCommentWords, tkComment);
        load(OracleDefaultPackages, tkDefaultPackage);
        load(OraclePLSQLKeywords, tkPLSQL);
        load(OracleSQLPlusCommands, tkSQLPlus);
        break;
    case sqlSybase:
        load(SybaseKeywords, tkKey);
        break;
    case sqlIngres:
        load(IngresTypes, tkDatatype);
        load(IngresKeywords, tkKey);
        load(IngresFunctions, tkFunction);
        break;
    }
    return true;
}

void TSynKestrinTokenizer::ReloadKeywords()
{
    ClearKeywords();
    // Reloaded words use the standard table, and all of them are added as tkKey whatever kind they
    // had before.
    m_msTables = false;
    const QString text = m_internalKeywords.join(u'\n');
    // The list is cleared before loading because AddKeyword appends each word again; otherwise
    // every word would be listed twice.
    m_internalKeywords.clear();
    LoadList(text, tkKey);
}

void TSynKestrinTokenizer::SetInternalKeywordsText(const QString& text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    // Any of the three line-break forms splits the text, and empty lines are dropped; the table
    // itself changes only on ReloadKeywords.
    m_internalKeywords = text.split(lineBreak, Qt::SkipEmptyParts);
}

// ---- link words, words to change ----

void TSynKestrinTokenizer::SetLinkwords(const QStringList& list)
{
    // Replaces the previous link words; duplicates differing only in case are kept once.
    m_linkSet.clear();
    QStringList words;
    words.reserve(list.size());
    for (const QString& w : list) {
        const QString key = w.toUpper();
        if (m_linkSet.contains(key))
            continue;
        m_linkSet.insert(key);
        // The set uses full upper case for lookups, while the listed words are upper-cased in
        // ASCII only and sorted ignoring case.
        words.append(AsciiUpper(w));
    }
    words.sort(Qt::CaseInsensitive);
    m_linkwords = words;
}

void TSynKestrinTokenizer::SetWordsToChange(const QStringList& list)
{
    // Neither the set nor the list is cleared here, so words from earlier calls stay.
    for (const QString& w : list) {
        const QString key = w.toUpper();
        if (m_changeSet.contains(key))
            continue;
        m_changeSet.insert(key);
        m_wordsToChange.append(key);
    }
    m_wordsToChange.sort(Qt::CaseInsensitive);
}

bool TSynKestrinTokenizer::IsLinkWordAt(const QString& word, const QString& line, int pos) const
{
    if (word.isEmpty() || m_linkSet.isEmpty())
        return false;
    QString w = word;
    if (w.startsWith(u'"'))
        w = w.mid(1, w.size() - 2);
    if (pos > 0 && pos <= line.size()) {
        const QChar before = line[pos - 1];
        // A word right after "." or ":" is never a link word, so a qualified part such as the COL
        // in T.COL is not linked.
        if (before == u'.' || before == u':')
            return false;
    }
    return m_linkSet.contains(w.toUpper());
}

bool TSynKestrinTokenizer::IsWordToChange(const QString& word) const
{
    return !m_changeSet.isEmpty() && m_changeSet.contains(word.toUpper());
}

bool TSynKestrinTokenizer::IsIdentChar(QChar c) const
{
    const ushort u = c.unicode();
    // Digits, ASCII letters and "_" are identifier characters in every dialect; MSSQL adds "@" and
    // Oracle adds "#" and "$".
    if (IsDigit(u) || IsLetter(u) || u == '_')
        return true;
    if (m_dialect == sqlMSSQL7)
        return u == '@';
    if (m_dialect == sqlOracle)
        return u == '#' || u == '$';
    return false;
}

bool TSynKestrinTokenizer::IsWordChar(QChar c) const
{
    // Unlike IsIdentChar, this always accepts "#" and "$", and accepts "@" when the MSSQL table is
    // in use.
    return TableIdent(m_msTables ? Tables().mssql : Tables().standard, c.unicode());
}

// ---- scanning ----

void TSynKestrinTokenizer::SetLine(const QString& line, int lineNumber)
{
    m_line = line;
    m_lineNumber = lineNumber;
    m_run = 0;
    // The first token is cut at once, so its kind and position can be read right after SetLine.
    Next();
}

void TSynKestrinTokenizer::Next()
{
    m_tokenPos = m_run;
    // An open comment or string from an earlier line is continued before anything else, including
    // the end-of-line test.
    if (m_range == rsComment) {
        BlockCommentContinue();
        return;
    }
    if (m_range == rsString) {
        SingleStringProc();
        return;
    }
    if (m_run >= m_line.size()) {
        m_tokenKind = tkNull;
        return;
    }
    // A NUL inside the text is a control character here, not the end of the line.
    const ushort c = m_line.at(m_run).unicode() ? m_line.at(m_run).unicode() : 1;
    auto symbol = [this](int len) {
        m_tokenKind = tkSymbol;
        m_run += len;
    };
    const ushort n1 = At(m_run + 1);
    switch (c) {
    case 10:
        m_tokenKind = tkSpace;
        ++m_run;
        return;
    case 13:
        m_tokenKind = tkSpace;
        // CR LF is one space token two characters long; a lone CR is one character.
        m_run += n1 == 10 ? 2 : 1;
        return;
    case '!':
    case '%':
    case '*':
    case '^':
        symbol(n1 == '=' ? 2 : 1);
        return;
    case '&':
        symbol(n1 == '&' || n1 == '=' ? 2 : 1);
        return;
    case '+':
        symbol(n1 == '+' || n1 == '=' ? 2 : 1);
        return;
    case '-':
        symbol(n1 == '-' || n1 == '=' ? 2 : 1);
        return;
    case '|':
        symbol(n1 == '=' || n1 == '|' ? 2 : 1);
        return;
    case '=':
    case '>':
        symbol(n1 == '=' || n1 == '>' ? 2 : 1);
        return;
    case '<':
        if (n1 == '=')
            symbol(2);
        else if (n1 == '<')
            symbol(At(m_run + 2) == '=' ? 3 : 2);
        else
            symbol(1);
        return;
    case '/':
        if (n1 == '*') {
            m_tokenKind = tkComment;
            m_range = rsComment;
            m_run += 2;
            // The comment may close on this line; if not, m_range stays rsComment and the next
            // lines continue it.
            CommentToEnd();
        } else
            symbol(n1 == '=' ? 2 : 1);
        return;
    case '\'':
        SingleStringProc();
        return;
    case '"':
        DoubleStringProc();
        return;
    case ':':
    case '@':
        VariableProc();
        return;
    case '#':
    case '$':
    case '\\':
    case '`':
        m_tokenKind = tkUnknown;
        ++m_run;
        return;
    default:
        break;
    }
    // Control characters and the blank start a space token; a line-break character reached here
    // was handled by its own case.
    if (c <= 32) {
        SpaceProc();
    } else if (IsDigit(c)) {
        NumberProc();
    } else if (IsLetter(c) || c == '_') {
        IdentProc();
    } else if (c >= 127) {
        m_tokenKind = tkUnknown;
        ++m_run;
    } else {
        symbol(1);
    }
}

void TSynKestrinTokenizer::SpaceProc()
{
    m_tokenKind = tkSpace;
    ++m_run;
    while (m_run < m_line.size()) {
        const ushort c = m_line.at(m_run).unicode();
        // Line breaks end the space run so each is cut as its own token.
        if (c > 32 || c == 10 || c == 13)
            break;
        ++m_run;
    }
}

void TSynKestrinTokenizer::BlockCommentContinue()
{
    const ushort c = At(m_run);
    if (c == 0 || c == 10 || c == 13) {
        // Line ends are cut by the ordinary rules; the range stays.
        const TSynKestrinRange keep = m_range;
        // Clearing the range for one step lets Next cut the line break as space; restoring it
        // keeps the comment open after the break.
        m_range = rsUnknown;
        Next();
        m_range = keep;
        return;
    }
    m_tokenKind = tkComment;
    CommentToEnd();
}

void TSynKestrinTokenizer::CommentToEnd()
{
    while (m_run < m_line.size()) {
        const ushort d = m_line.at(m_run).unicode();
        if (d == 10 || d == 13)
            break;
        if (d == '*' && At(m_run + 1) == '/') {
            m_run += 2;
            m_range = rsUnknown;
            break;
        }
        ++m_run;
    }
}

void TSynKestrinTokenizer::SingleStringProc()
{
    if (m_run >= m_line.size()) {
        m_tokenKind = tkNull;
        return;
    }
    m_tokenKind = tkString;
    auto lineEnd = [this](int i) {
        const ushort d = At(i);
        return d == 0 || d == 10 || d == 13;
    };
    // The scan is skipped only for a quote at the very start of a continued string's line, which
    // closes it at once; otherwise the scan starts one character past the current one.
    if (m_run > 0 || m_range != rsString || At(m_run) != '\'') {
        m_range = rsString;
        do
            ++m_run;
        while (At(m_run) != '\'' && !lineEnd(m_run));
    }
    if (At(m_run) == '\'') {
        ++m_run;
        // Without a closing quote m_range stays rsString, so the string continues on the next
        // line.
        m_range = rsUnknown;
    }
}

void TSynKestrinTokenizer::DoubleStringProc()
{
    m_tokenKind = tkString;
    ++m_run;
    while (true) {
        const ushort c = At(m_run);
        if (c == 0 || c == 10 || c == 13)
            break;
        // Both a backslash-escaped quote and a doubled quote stay inside the token; a
        // double-quoted token never continues to the next line.
        if (c == '\\' && At(m_run + 1) == '"') {
            m_run += 2;
            continue;
        }
        if (c == '"') {
            if (At(m_run + 1) == '"') {
                m_run += 2;
                continue;
            }
            ++m_run;
            break;
        }
        ++m_run;
    }
}

void TSynKestrinTokenizer::NumberProc()
{
    m_tokenKind = tkNumber;
    ++m_run;
    while (true) {
        const ushort c = At(m_run);
        // A minus counts as part of the number, and a dot only when the next character is not a
        // dot: "1..5" gives the token "1".
        if (IsDigit(c) || c == '-')
            ++m_run;
        else if (c == '.' && At(m_run + 1) != '.')
            ++m_run;
        else
            break;
    }
}

void TSynKestrinTokenizer::VariableProc()
{
    const ushort c = At(m_run);
    if (m_dialect == sqlMSSQL7 && c == '@' && At(m_run + 1) == '@') {
        // MSSQL "@@" names such as @@ROWCOUNT are cut as words, since "@" is a word character in
        // its table.
        IdentProc();
        return;
    }
    // In MySQL and Oracle a "@" is a one-character symbol.
    if ((m_dialect == sqlMySQL || m_dialect == sqlOracle) && c == '@') {
        m_tokenKind = tkSymbol;
        ++m_run;
        return;
    }
    // Outside Oracle and Ingres a ":" is a one-character symbol; in those two it starts a
    // variable.
    if (m_dialect != sqlOracle && m_dialect != sqlIngres && c == ':') {
        m_tokenKind = tkSymbol;
        ++m_run;
        return;
    }
    m_tokenKind = tkVariable;
    ++m_run;
    // The variable runs over following word characters and stops at a non-word character or a 0.
    while (IsWordChar(QChar(At(m_run))) && At(m_run) != 0)
        ++m_run;
}

void TSynKestrinTokenizer::IdentProc()
{
    while (m_run < m_line.size() && IsWordChar(m_line.at(m_run)))
        ++m_run;
    // The same tests as IsLinkWord, then IsKeyword, then IsWordToChange, without cutting the token
    // out more than once (this runs for every word of every line shown).
    const QChar* start = m_line.constData() + m_tokenPos;
    const int length = m_run - m_tokenPos;
    const bool linkTest = !m_linkSet.isEmpty();
    // Link words take precedence over keywords, and keywords over words to change.
    if (linkTest && IsLinkWord(GetToken())) {
        m_tokenKind = tkLinkWord;
        return;
    }
    // A table word of any kind IsKeywordKind counts is reported as tkKey here, while comment words
    // and SQL*Plus commands fall through to the words-to-change test.
    if (IsKeywordKind(TableKind(start, length))) {
        m_tokenKind = tkKey;
        return;
    }
    m_tokenKind = !m_changeSet.isEmpty() && IsWordToChange(GetToken()) ? tkWordToChange : tkIdentifier;
}
