// Statement helpers of the script model: statement ends, leading comments, the normal form, names,
// column-type compatibility, keyword case and the object index.
#include "model/ScriptModel.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include "core/Keywords.h"
#include "support/CaseName.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>

namespace {

QStringList ModelLines(const char* text)
{
    // Splits on '\n' only, so the lines carry no CR. A trailing newline would add an empty last
    // line.
    return QString::fromUtf8(text).split(u'\n');
}

// ---- FindStatementEnd --------------------------------------------------------------------------------

struct EndCase
{
    const char* name;
    const char* buffer;  // first line
    const char* more;    // further lines ("\n"-separated), or nullptr for a search without lines
    // Terminator or keyword searched for.
    const char* sought;
    const char* neighbour;
    int expected;        // 1-based position in the final buffer, 0 for none
    // Lines taken from more, read back through the index argument.
    int linesTaken;
};

class FindStatementEndTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(FindStatementEndTest, Finds)
{
    const EndCase& c = GetParam();
    // The buffer is a copy because FindStatementEnd appends pulled lines to it, and positions
    // count in that final buffer.
    QString buffer = QString::fromUtf8(c.buffer);
    const QStringList more = c.more ? ModelLines(c.more) : QStringList();
    int index = 0;
    // nullptr when there are no further lines, so the search stays within the buffer.
    const int pos = FindStatementEnd(buffer, QString::fromUtf8(c.sought), QString::fromUtf8(c.neighbour),
                                     c.more ? &more : nullptr, index);
    EXPECT_EQ(pos, c.expected) << qPrintable(buffer);
    EXPECT_EQ(index, c.linesTaken);
}

// The expected value is the 1-based start of the match. "create table t (a int);" is 23
// characters, so it gives 23. Pulled lines join with CR LF: 16+2+6+2+5+2+2 = 35. "nothing " is 8
// characters, so the whole word "not" starts at 9. 'İ' is a single character, so its row gives 27,
// counting the original text rather than a lowered copy. An unterminated search gives 0 after
// taking every line.
const EndCase kEndCases[] = {
    {"terminator at the end", "create table t (a int);", nullptr, ";", ";", 23, 0},
    {"terminator inside a single-quoted string", "insert into t values ('a;b');", nullptr, ";", ";", 29, 0},
    {"terminator inside a double-quoted name", "create table \"a;b\" (x int);", nullptr, ";", ";", 27, 0},
    {"terminator inside a block comment", "/* a; b */ commit;", nullptr, ";", ";", 18, 0},
    {"terminator inside a line comment", "commit -- a; b", "work;", ";", ";", 21, 1},
    {"lines pulled until the terminator", "create table t (", "a int,\nb int\n);", ";", ";", 35, 3},
    {"string spanning lines", "insert into t values ('a", "b;c');", ";", ";", 32, 1},
    {"comment spanning lines", "/* one;", "two; */ commit;", ";", ";", 24, 1},
    {"unterminated statement", "create table t (", "a int", ";", ";", 0, 1},
    {"unterminated quote", "insert into t values ('a;", "b;", ";", ";", 0, 1},
    {"procedure body after SET TERM", "create procedure p as begin exit; end", "^", "^", "^", 40, 1},
    {"terminator made of letters ignores case", "select 1 from t GO", nullptr, "go", "go", 17, 0},
    {"keyword as a whole word", "a integer default 0 not null", nullptr, "not", ";", 21, 0},
    {"keyword inside a longer word is skipped", "nothing not null", nullptr, "not", ";", 9, 0},
    {"keyword bounded by a bracket", "check(value>0)", nullptr, "check", ";", 1, 0},
    {"keyword only inside a string", "default 'not null'", nullptr, "not", ";", 0, 0},
    {"keyword next to the neighbour text", "x^not^", nullptr, "not", "^", 3, 0},
    {"dotted capital I lowers to one character", "insert into t values ('\xc4\xb0');", nullptr, ";", ";", 27, 0},
    {"dotted capital I in a pulled line", "insert into t values (", "'\xc4\xb0\xc4\xb0');", ";", ";", 30, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, FindStatementEndTest, ::testing::ValuesIn(kEndCases), ksntest::CaseName());

TEST(FindStatementEnd, AppendsPulledLinesAfterCrLf)
{
    QString buffer = QStringLiteral("create table t (");
    const QStringList more = {QStringLiteral("a int"), QStringLiteral(");")};
    int index = 0;
    // The lines join with CR LF, so the ';' sits at 16+2+5+2+2 = 27.
    EXPECT_EQ(FindStatementEnd(buffer, QStringLiteral(";"), QStringLiteral(";"), &more, index), 27);
    EXPECT_EQ(buffer, QStringLiteral("create table t (\r\na int\r\n);"));
}

TEST(PullScriptLines, AppendsUntilALineHoldsTheText)
{
    const QStringList lines = {QStringLiteral("a"), QStringLiteral("B ^ c"), QStringLiteral("d")};
    QString buffer = QStringLiteral("x"), lower = buffer;
    int index = 0;
    // The buffer and its lowered copy grow together. "x\r\na\r\nB ^ c" puts ^ at 9, and two lines
    // were taken.
    EXPECT_EQ(PullScriptLines(buffer, lower, QStringLiteral("^"), &lines, index), 9);
    EXPECT_EQ(buffer, QStringLiteral("x\r\na\r\nB ^ c"));
    EXPECT_EQ(lower, QStringLiteral("x\r\na\r\nb ^ c"));
    EXPECT_EQ(index, 2);
    // Once the lines run out it returns 0, and the index moves past the last line (3). With no
    // line list it returns 0.
    EXPECT_EQ(PullScriptLines(buffer, lower, QStringLiteral("^"), &lines, index), 0);  // lines run out
    EXPECT_EQ(index, 3);
    EXPECT_EQ(PullScriptLines(buffer, lower, QStringLiteral("^"), nullptr, index), 0);
}

// ---- comments ----------------------------------------------------------------------------------------

TEST(SplitLeadingComments, KeepsDescriptionsAndDropsSectionHeaders)
{
    // The cases show a leading comment dropped when it reads as a section header: a single kind
    // word, a row of asterisks or a label ending in ':'. Others, such as "Views of the sales", are
    // kept as the description. An unclosed comment leaves no statement.
    struct Case
    {
        const char* text;
        const char* statement;
        const char* comments;
    } cases[] = {
        {"/* Customer table */\r\ncreate table c (a int)", "create table c (a int)", "/* Customer table */"},
        {"/* Tables */\r\ncreate table c (a int)", "create table c (a int)", ""},
        {"/* Stored procedures */ create procedure p", "create procedure p", ""},
        {"/********* box *********/\r\ncommit", "commit", ""},
        {"/* Note: */ commit", "commit", ""},
        {"/*              Views              */\r\ncreate view v", "create view v", ""},
        {"/*             Generators          */\r\ncreate generator g", "create generator g", ""},
        {"/* Domain definitions */\r\ncreate domain d int", "create domain d int", ""},
        {"/* Views of the sales */\r\ncreate view v", "create view v", "/* Views of the sales */"},
        {"/* one */\r\n/* two */\r\n\t drop table t", "drop table t", "/* one */\r\n/* two */"},
        {"-- a line comment\r\n/* desc */ create domain d int", "create domain d int", "/* desc */"},
        {"  \r\n create table t", "create table t", ""},
        {"/* unclosed", "", "/* unclosed"},
    };
    for (const Case& c : cases) {
        QString comments;
        EXPECT_EQ(SplitLeadingComments(QString::fromUtf8(c.text), comments), QString::fromUtf8(c.statement)) << c.text;
        EXPECT_EQ(comments, QString::fromUtf8(c.comments)) << c.text;
    }
}

TEST(SplitLeadingComments, AddsToCommentsTheCallerHas)
{
    // Found comments are added after those already in the argument, joined by CR LF.
    QString comments = QStringLiteral("/* first */");
    SplitLeadingComments(QStringLiteral("/* second */ commit"), comments);
    EXPECT_EQ(comments, QStringLiteral("/* first */\r\n/* second */"));
}

TEST(StripComments, RemovesCommentsButNotQuotedText)
{
    // Comment markers inside a single-quoted literal are kept. A line comment is removed up to,
    // but not including, its CR LF.
    EXPECT_EQ(StripComments(QStringLiteral("/* a */ check (x > 0 /* b */)")), QStringLiteral("check (x > 0 )"));
    EXPECT_EQ(StripComments(QStringLiteral("check (x like '/*%') /* c */")), QStringLiteral("check (x like '/*%') "));
    EXPECT_EQ(StripComments(QStringLiteral("a -- rest of line\r\nb")), QStringLiteral("a \r\nb"));
    EXPECT_EQ(StripComments(QStringLiteral("x = '--' -- c")), QStringLiteral("x = '--' "));
}

TEST(CopyUpToDelimiter, StopsAtDepthZeroOutsideQuotesAndComments)
{
    const struct
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"a numeric(10,2), b int", "a numeric(10,2)"},
        {"a char(1) default ',' , b int", "a char(1) default ',' "},
        {"a int /* x, y */, b int", "a int /* x, y */"},
        {"check (a in (1, 2))", "check (a in (1, 2))"},
        {"\"a,b\" int, c int", "\"a,b\" int"},
    };
    // The delimiter counts only at bracket depth zero, outside quotes and comments. The text
    // before it is returned with any trailing space.
    for (const auto& c : cases)
        EXPECT_EQ(CopyUpToDelimiter(QString::fromUtf8(c.text), u','), QString::fromUtf8(c.expected)) << c.text;
}

// ---- normal form and names ---------------------------------------------------------------------------

TEST(NormalizeStatement, CanonicalForm)
{
    const struct
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"create  table t(a integer,b  char(10))", "CREATE TABLE T(A INTEGER , B CHAR(10))"},
        {"a-1", "A - 1"},
        {"a - 1", "A - 1"},
        {"x||y", "X || Y"},
        {"x || y", "X || Y"},
        {"varchar ( 10 )", "VARCHAR(10)"},
        {"VARCHAR(15) [5]", "VARCHAR(15)[5]"},
        {"check (x <> 'Ab')", "CHECK(X <> 'ab')"},
        {"\"MyCol\"\tinteger\r\n", "\"mycol\" INTEGER"},
        {"a /* comment */ + b", "A + B"},
        {"numeric(10, 2)", "NUMERIC(10 , 2)"},
        {"numeric(10,2)", "NUMERIC(10 , 2)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeStatement(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

TEST(NormalizeStatement, DifferentSpacingCompareEqual)
{
    // Two layouts of the same body normalize to the same text, so statements can be compared
    // regardless of spacing.
    EXPECT_EQ(NormalizeStatement(QStringLiteral("begin\r\n  x = a+b;\r\nend")),
              NormalizeStatement(QStringLiteral("BEGIN x = a + b ; END")));
}

TEST(UnquoteScriptName, QuotedKeepsCaseOthersUpper)
{
    // Unquoted names fold to upper case. Quoted names keep their case with doubled quotes undone,
    // and empty stays empty.
    EXPECT_EQ(UnquoteScriptName(QStringLiteral("employee")), QStringLiteral("EMPLOYEE"));
    EXPECT_EQ(UnquoteScriptName(QStringLiteral("\"MyTable\"")), QStringLiteral("MyTable"));
    EXPECT_EQ(UnquoteScriptName(QStringLiteral("\"a\"\"b\"")), QStringLiteral("a\"b"));
    EXPECT_EQ(UnquoteScriptName(QString()), QString());
}

// ---- column types ------------------------------------------------------------------------------------

TEST(CanAlterColumnType, TypeCodes)
{
    // Type names map to codes regardless of case. A blob falls under stcOther.
    EXPECT_EQ(ScriptTypeCode(QStringLiteral("VARCHAR(10)")), stcVarchar);
    EXPECT_EQ(ScriptTypeCode(QStringLiteral("char(3)")), stcChar);
    EXPECT_EQ(ScriptTypeCode(QStringLiteral("TIMESTAMP")), stcTimestamp);
    EXPECT_EQ(ScriptTypeCode(QStringLiteral("time")), stcTime);
    EXPECT_EQ(ScriptTypeCode(QStringLiteral("double precision")), stcDouble);
    EXPECT_EQ(ScriptTypeCode(QStringLiteral("BIGINT")), stcBigint);
    EXPECT_EQ(ScriptTypeCode(QStringLiteral("BLOB SUB_TYPE 1")), stcOther);
}

TEST(CanAlterColumnType, AllowedChanges)
{
    const struct
    {
        const char* from;
        const char* to;
        bool allowed;
    } cases[] = {
        {"integer", "varchar(10)", false},
        {"integer", "varchar(11)", true},
        {"date", "char(5)", true},
        {"smallint", "integer", true},
        {"integer", "smallint", false},
        {"integer", "numeric(10,2)", true},
        {"numeric(10,2)", "integer", false},
        {"char(10)", "varchar(20)", true},
        {"varchar(10)", "integer", false},
        {"timestamp", "date", true},
        {"time", "date", false},
        {"double precision", "varchar(22)", true},
        {"float", "char(12)", false},
        {"integer", "bigint", true},
        {"bigint", "integer", false},
        {"blob sub_type 1", "varchar(100)", false},
        {"blob sub_type text character set utf8", "varchar(100)", false},
        {"computed by (a || b)", "varchar(100)", false},
        {"varchar(10)", "blob", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CanAlterColumnType(QString::fromUtf8(c.from), QString::fromUtf8(c.to)), c.allowed)
            << c.from << " -> " << c.to;
}

TEST(CanAlterColumnType, TextTargetWithoutLengthIsAConversionError)
{
    // A length-less text target throws EScriptConvertError when the source is not text. From
    // varchar(5) it does not throw.
    EXPECT_THROW(CanAlterColumnType(QStringLiteral("integer"), QStringLiteral("varchar")), EScriptConvertError);
    EXPECT_NO_THROW(CanAlterColumnType(QStringLiteral("varchar(5)"), QStringLiteral("varchar")));
}

// ---- keyword case ------------------------------------------------------------------------------------

TEST(ApplyKeywordCase, WholeWordsOutsideQuotes)
{
    const QHash<QString, QString> spellings = {{QStringLiteral("create"), QStringLiteral("CREATE")},
                                               {QStringLiteral("table"), QStringLiteral("Table")},
                                               {QStringLiteral("in"), QStringLiteral("IN")}};
    // ApplyKeywordCase lower-cases each whole word before the lookup and puts the answer in its
    // place. Words this hash does not hold therefore come back lower-cased, as "Insert" becomes
    // "insert".
    const auto lookup = [&](const QString& w) { return spellings.value(w, w); };
    EXPECT_EQ(ApplyKeywordCase(QStringLiteral("create table "), lookup), QStringLiteral("CREATE Table "));
    // "in" is a keyword, but not inside "insert" or "index".
    EXPECT_EQ(ApplyKeywordCase(QStringLiteral("Insert In Index"), lookup), QStringLiteral("insert IN index"));
    // Text in single or double quotes is left alone.
    EXPECT_EQ(ApplyKeywordCase(QStringLiteral("post_event 'MUST BE CHANGED' in \"In\""), lookup),
              QStringLiteral("post_event 'MUST BE CHANGED' IN \"In\""));
    // A lookup that answers nothing (list not loaded) keeps the text.
    EXPECT_EQ(ApplyKeywordCase(QStringLiteral("Create Table"), [](const QString&) { return QString(); }),
              QStringLiteral("Create Table"));
}

TEST(ApplyKeywordCase, UsesTheUsersKeywordFile)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("keywords.dat")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Four spellings, one per line. Each becomes the case applied to that word.
    file.write("Create\nTABLE\nnot\nNull\n");
    file.close();
    TKeywords& keywords = Keywords();
    // No other user may hold the keyword list before it is pointed at the temporary file. The
    // previous file name is restored after Release.
    ASSERT_EQ(keywords.UsageCount(), 0);
    const QString previous = keywords.FileName();
    keywords.SetFileName(file.fileName());
    keywords.Acquire();
    // Words from the file take its spelling, other words such as Id come back lower-cased, and the
    // quoted "Orders" is untouched.
    EXPECT_EQ(ApplyKeywordCase(QStringLiteral("create table \"Orders\" (Id integer NOT NULL)")),
              QStringLiteral("Create TABLE \"Orders\" (id integer not Null)"));
    keywords.Release();
    keywords.SetFileName(previous);
}

// ---- object index ------------------------------------------------------------------------------------

TEST(BuildScriptObjectIndex, EveryKindWithLines)
{
    const QStringList lines = ModelLines(
        "CONNECT 'x.fdb' USER 'SYSDBA';\n"                    // 1
        "/* Tables */\n"                                      // 2
        "CREATE TABLE T (\n"                                  // 3
        "  A INTEGER);\n"                                     // 4
        "CREATE DOMAIN D AS INTEGER;\n"                       // 5
        "CREATE EXCEPTION E 'x;y';\n"                         // 6
        "CREATE UNIQUE ASCENDING INDEX IX ON T (A);\n"        // 7
        "CREATE VIEW V AS SELECT A FROM T;\n"                 // 8
        "CREATE GENERATOR G; SET GENERATOR G TO 5;\n"         // 9
        "DECLARE EXTERNAL FUNCTION F INTEGER\n"               // 10
        "  RETURNS INTEGER BY VALUE ENTRY_POINT 'f' MODULE_NAME 'm';\n"  // 11
        "ALTER TABLE T ADD C INTEGER;\n"                      // 12
        "SET TERM ^ ;\n"                                      // 13
        "CREATE PROCEDURE P AS\n"                             // 14
        "BEGIN\n"                                             // 15
        "  EXIT;\n"                                           // 16
        "END^\n"                                              // 17
        "CREATE TRIGGER TR FOR T BEFORE INSERT AS BEGIN NEW.A = 1; END^\n"  // 18
        "SET TERM ; ^\n"                                      // 19
        "CREATE DATABASE 'y.fdb';\n"                          // 20
        "CREATE INDEX IX2 ON T (C); COMMIT;");                // 21
    const TScriptObjectList index = BuildScriptObjectIndex(lines);
    const struct
    {
        const char* name;
        int kind;
        std::vector<int> lines;
    } expected[] = {
        {"database", 8, {1, 20}}, {"t", 0, {3, 12}}, {"d", 4, {5}},  {"e", 7, {6}},   {"ix", 8, {7}},
        {"v", 1, {8}},            {"g", 5, {9, 9}},     {"f", 6, {10}}, {"p", 2, {14}},  {"tr", 3, {18}},
        {"ix2", 8, {21}},
    };
    ASSERT_EQ(index.size(), std::size(expected));
    for (size_t i = 0; i < index.size(); ++i) {
        EXPECT_EQ(index[i].Name, QString::fromUtf8(expected[i].name));
        EXPECT_EQ(index[i].Kind, expected[i].kind) << expected[i].name;
        EXPECT_EQ(index[i].Lines, expected[i].lines) << expected[i].name;
    }
}

TEST(BuildScriptObjectIndex, ReplacingFormsSequencesAndUnfinishedLastStatement)
{
    const QStringList lines = ModelLines(
        "CREATE OR ALTER PROCEDURE P1 AS BEGIN END;\n"
        "RECREATE TABLE T1 (A INT);\n"
        "CREATE SEQUENCE S1;\n"
        "/* Customer */ CREATE TABLE \"Mixed\" (A INT);\n"
        "CREATE TABLE UNFINISHED (A INT");
    // CREATE OR ALTER and RECREATE index like CREATE, and a sequence gets the generator kind 5. A
    // leading comment does not hide the statement. The quoted name keeps its quotes, lower-cased.
    // The unfinished last statement gives no entry.
    const TScriptObjectList index = BuildScriptObjectIndex(lines);
    ASSERT_EQ(index.size(), 4u);
    EXPECT_EQ(index[0].Name, QStringLiteral("p1"));
    EXPECT_EQ(index[0].Kind, 2);
    EXPECT_EQ(index[1].Name, QStringLiteral("t1"));
    EXPECT_EQ(index[2].Kind, 5);
    EXPECT_EQ(index[3].Name, QStringLiteral("\"mixed\""));
    EXPECT_EQ(index[3].Lines, std::vector<int>{4});
}

TEST(BuildScriptObjectIndex, StatementsSharingLinesWithTerminatorChangesAndDottedCapitalI)
{
    // The rest of a line after a terminator is read in place; a dotted capital I, which lowers to two
    // characters in QString::toLower, must not move where the next statement starts.
    const QStringList lines = ModelLines(
        "CREATE EXCEPTION E '\xc4\xb0\xc4\xb0\xc4\xb0\xc4\xb0\xc4\xb0\xc4\xb0\xc4\xb0'; CREATE TABLE T2 (A INT); SET TERM ^ ; CREATE PROCEDURE P AS\n"
        "BEGIN EXIT; END^ SET TERM ; ^ CREATE\n"
        "GENERATOR G; CREATE DOMAIN D AS INTEGER;");
    const TScriptObjectList index = BuildScriptObjectIndex(lines);
    const struct
    {
        const char* name;
        int kind;
        int line;
    } expected[] = {{"e", 7, 1}, {"t2", 0, 1}, {"p", 2, 1}, {"g", 5, 2}, {"d", 4, 3}};
    ASSERT_EQ(index.size(), std::size(expected));
    for (size_t i = 0; i < index.size(); ++i) {
        EXPECT_EQ(index[i].Name, QString::fromUtf8(expected[i].name));
        EXPECT_EQ(index[i].Kind, expected[i].kind) << expected[i].name;
        EXPECT_EQ(index[i].Lines, std::vector<int>{expected[i].line}) << expected[i].name;
    }
}

TEST(BuildScriptObjectIndex, LastNameOfSeveralKindsDecides)
{
    TScriptObjectList list;
    QHash<QString, int> lookup;
    // AddScriptObject finds an existing name through the lookup hash and appends the line to that
    // entry. It returns the entry, so the caller sets Kind, and the last Kind set wins.
    AddScriptObject(list, lookup, QStringLiteral("x"), 1).Kind = 0;
    AddScriptObject(list, lookup, QStringLiteral("x"), 5).Kind = 3;
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Kind, 3);
    EXPECT_EQ(list[0].Lines, (std::vector<int>{1, 5}));
}

}  // namespace
