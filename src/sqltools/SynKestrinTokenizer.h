#pragma once
// The SQL tokenizer behind the highlighter: cuts one line at a time into tokens of the kinds below,
// carrying the range state (inside a block comment, inside a single-quoted string) from line to line.
// It knows the keyword tables of every SQL language, the link words (names of database objects, shown
// like hyperlinks) and the words to change. Plain QtCore: the highlighter adapts it to the editor.
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

// Token kinds, in the order the editor layer and the stored settings know them.
enum TtkTokenKind {
    tkComment = 0,
    tkDatatype = 1,
    tkDefaultPackage = 2,
    tkException = 3,
    tkFunction = 4,
    tkIdentifier = 5,
    tkKey = 6,
    tkNull = 7,          // end of line
    tkNumber = 8,
    tkSpace = 9,
    tkPLSQL = 10,
    tkSQLPlus = 11,
    tkString = 12,
    tkSymbol = 13,
    tkUnknown = 14,      // stray character
    tkVariable = 15,
    tkLinkWord = 16,
    tkWordToChange = 17,
};

enum TSynKestrinRange { rsUnknown = 0, rsComment = 1, rsString = 2 };

// The SQL language of the highlighter. Named apart from the SQL dialect number (1 or 3) of a
// connection, which is another thing; the highlighter's property keeps the name SQLDialect.
enum TSQLLanguage {
    sqlStandard = 0,
    sqlInterbase6 = 1,
    sqlMSSQL7 = 2,
    sqlMySQL = 3,
    sqlOracle = 4,
    sqlSybase = 5,
    sqlIngres = 6,
};

namespace SynKestrinKeywordLists {
extern const char* const StandardKeywords;
extern const char* const SybaseKeywords;
extern const char* const OracleKeywords;
extern const char* const OraclePLSQLKeywords;
extern const char* const OracleTypes;
extern const char* const OracleExceptions;
extern const char* const OracleFunctions;
extern const char* const OracleDefaultPackages;
extern const char* const OracleSQLPlusCommands;
extern const char* const OracleCommentWords;
extern const char* const MSSQLKeywords;
extern const char* const MSSQLFunctions;
extern const char* const MSSQLTypes;
extern const char* const InterbaseKeywords;
extern const char* const MySQLKeywords;
extern const char* const MySQLTypes;
extern const char* const MySQLFunctions;
extern const char* const IngresKeywords;
extern const char* const IngresTypes;
extern const char* const IngresFunctions;
} // namespace SynKestrinKeywordLists

// Builds the process-wide character tables (identifier characters and hash values, standard and MSSQL).
// Idempotent; the tokenizer calls it itself, the program may call it at start.
void BuildCharacterTables();

class TSynKestrinTokenizer {
public:
    TSynKestrinTokenizer();

    // Scanning.
    void SetLine(const QString& line, int lineNumber);
    void Next();
    bool GetEol() const { return m_tokenKind == tkNull; }
    QString GetToken() const { return m_line.mid(m_tokenPos, m_run - m_tokenPos); }
    int GetTokenLength() const { return m_run - m_tokenPos; }
    TtkTokenKind GetTokenKind() const { return m_tokenKind; }
    int GetTokenPos() const { return m_tokenPos; }
    int GetRange() const { return m_range; }
    void SetRange(int r) { m_range = TSynKestrinRange(r); }
    void ResetRange() { m_range = rsUnknown; }
    int LineNumber() const { return m_lineNumber; }

    // Language and keywords.
    TSQLLanguage SQLDialect() const { return m_dialect; }
    // False when the value is the current one (nothing happens then).
    bool SetSQLDialect(TSQLLanguage value);
    void ReloadKeywords();
    const QStringList& InternalKeywords() const { return m_internalKeywords; }
    // The data module replaces the text of the keyword list (one word per line) before ReloadKeywords.
    void SetInternalKeywordsText(const QString& text);
    void AddKeyword(const QString& word, TtkTokenKind kind);
    TtkTokenKind IdentKind(const QString& text);
    bool IsKeyword(const QString& text);

    // Link words and words to change.
    QStringList Linkwords() const { return m_linkwords; }
    void SetLinkwords(const QStringList& list);
    QStringList WordsToChange() const { return m_wordsToChange; }
    void SetWordsToChange(const QStringList& list);
    // A link word at the current token's position of the line being cut.
    bool IsLinkWord(const QString& word) const { return IsLinkWordAt(word, m_line, m_tokenPos); }
    // A link word standing at pos (0-based) of line: not after "." or ":".
    bool IsLinkWordAt(const QString& word, const QString& line, int pos) const;
    bool IsWordToChange(const QString& word) const;

    // Identifier characters reported to the editor (and used to split keyword lists).
    bool IsIdentChar(QChar c) const;
    // Identifier characters of the table in force (the tokenizer's own word characters).
    bool IsWordChar(QChar c) const;

private:
    struct Entry {
        QString word;
        TtkTokenKind kind;
    };

    ushort At(int i) const { return i < m_line.size() ? m_line.at(i).unicode() : 0; }
    unsigned KeywordHash(const QChar* p, int avail);
    bool KeywordMatches(const QChar* p, const QString& word) const;
    // The kind the keyword table gives a text (identifier when none), link words aside.
    TtkTokenKind TableKind(const QChar* text, int length);
    void ClearKeywords();
    void LoadList(const QString& text, TtkTokenKind kind);

    void SpaceProc();
    void BlockCommentContinue();
    // Runs to the end of the line or past "*/" (which ends the comment range).
    void CommentToEnd();
    void SingleStringProc();
    void DoubleStringProc();
    void NumberProc();
    void VariableProc();
    void IdentProc();

    QString m_line;
    int m_lineNumber = 0;
    int m_run = 0;
    int m_tokenPos = 0;
    TtkTokenKind m_tokenKind = tkNull;
    TSynKestrinRange m_range = rsUnknown;
    int m_stringLen = 0;

    TSQLLanguage m_dialect = sqlStandard;
    bool m_msTables = false;
    std::vector<std::vector<Entry>> m_buckets;
    QStringList m_internalKeywords;
    QStringList m_linkwords;          // sorted, upper case
    QSet<QString> m_linkSet;
    QStringList m_wordsToChange;      // sorted
    QSet<QString> m_changeSet;
};
