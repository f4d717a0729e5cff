/*
 * Tests the SQLUtils helpers that need no database: identifier quoting and unquoting,
 * connection-string splitting, type texts, comment-aware word search, line-break encoding, tab
 * expansion and the lists fed to the editors. Most groups are parameterised: a plain struct holds
 * a name and its inputs, and a TestWithParam fixture runs each row of an INSTANTIATE_TEST_SUITE_P
 * table with ksntest::CaseName as the name generator. QuoteIdentifier and related helpers read the
 * global MutableOptions().General.NoQuotes and CurrentSQLDialect rather than parameters, so the
 * tests that use them first create a ksntest::TempHome and then set these globals.
 */
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/Keywords.h"
#include "core/Options.h"
#include "core/SQLUtils.h"
#include "support/CaseName.h"
#include "support/TempHome.h"

// ---------------------------------------------------------------- quoting

struct QuoteCase {
    const char* name;
    int dialect;
    // noQuotes and dialect are written into the globals before each call; they are not passed to
    // QuoteIdentifier.
    bool noQuotes;
    // kind selects the typed rules or the stored rules for the name.
    TNameKind kind;
    const char* input;
    const char* expected;
};

class Quoting : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(Quoting, QuoteIdentifier)
{
    const QuoteCase& c = GetParam();
    ksntest::TempHome home;
    // Both globals are set for every case, because any case may differ from the one run before it.
    MutableOptions().General.NoQuotes = c.noQuotes;
    CurrentSQLDialect = c.dialect;
    // Both strings are read as UTF-8, so the non-ASCII "ÄRGER" case reaches QuoteIdentifier
    // unchanged.
    EXPECT_EQ(QuoteIdentifier(QString::fromUtf8(c.input), c.kind), QString::fromUtf8(c.expected));
}

// Short aliases keep the rows of the case table below on one line each.
constexpr auto T = TNameKind::Typed;
constexpr auto S = TNameKind::Stored;

// In dialect 1 names come back unchanged. In dialect 3 with NoQuotes off, anything that is not a
// plain upper-case name is quoted. With NoQuotes on, typed names stay bare unless they hold a
// blank, start with a digit or underscore, contain non-ASCII letters or are keywords. Stored names
// are quoted unless they are plain upper case. Inner quotes are always doubled, and a typed
// lower-case keyword is upper-cased before quoting.
INSTANTIATE_TEST_SUITE_P(SQLUtils, Quoting, ::testing::Values(
    QuoteCase{"dialect 1 never quotes a blank", 1, false, T, "My Table", "My Table"},
    QuoteCase{"dialect 1 never quotes a stored mixed name", 1, true, S, "Foo", "Foo"},
    QuoteCase{"NoQuotes off quotes mixed case", 3, false, T, "MyTable", "\"MyTable\""},
    QuoteCase{"NoQuotes off leaves upper case bare", 3, false, T, "MY_TABLE$1", "MY_TABLE$1"},
    QuoteCase{"NoQuotes off quotes a blank", 3, false, T, "MY TABLE", "\"MY TABLE\""},
    QuoteCase{"NoQuotes on leaves typed mixed case bare", 3, true, T, "MyTable", "MyTable"},
    QuoteCase{"NoQuotes on quotes a blank", 3, true, T, "My Table", "\"My Table\""},
    QuoteCase{"NoQuotes on quotes a leading digit", 3, true, T, "1ST", "\"1ST\""},
    QuoteCase{"NoQuotes on quotes a leading underscore", 3, true, T, "_X", "\"_X\""},
    QuoteCase{"stored mixed case is quoted despite NoQuotes", 3, true, S, "Foo", "\"Foo\""},
    QuoteCase{"stored lower case is quoted despite NoQuotes", 3, true, S, "foo", "\"foo\""},
    QuoteCase{"stored upper case stays bare", 3, true, S, "FOO", "FOO"},
    QuoteCase{"embedded quote is doubled", 3, true, T, "a\"b", "\"a\"\"b\""},
    QuoteCase{"stored embedded quote is doubled", 3, false, S, "\"", "\"\"\"\""},
    QuoteCase{"non-ASCII letter is not plain", 3, true, T, "ÄRGER", "\"ÄRGER\""},
    QuoteCase{"empty name stays empty", 3, false, S, "", ""},
    QuoteCase{"stored keyword is quoted", 3, true, S, "ORDER", "\"ORDER\""},
    QuoteCase{"typed keyword left to upper-casing is quoted upper case", 3, true, T, "order", "\"ORDER\""},
    QuoteCase{"typed upper-case keyword is quoted", 3, false, T, "ORDER", "\"ORDER\""},
    QuoteCase{"keyword inside a name is not a keyword", 3, true, S, "ORDERS", "ORDERS"},
    QuoteCase{"dialect 1 leaves a keyword bare", 1, true, S, "ORDER", "ORDER"}),
    ksntest::CaseName());

// Quoting a name as stored and then unquoting it gives the name back, including names with inner
// quotes and a name that is a single quote. A plain name passes through unchanged, and a lone
// opening quote is dropped.
TEST(SQLUtils, UnquoteInvertsQuoting)
{
    ksntest::TempHome home;
    for (const QString& name : {QString("My \"odd\" name"), QString("\""), QString("x"), QString("Foo")}) {
        const QString q = QuoteIdentifier(name, TNameKind::Stored);
        EXPECT_EQ(UnquoteIdentifier(q), name) << q.toStdString();
    }
    EXPECT_EQ(UnquoteIdentifier("PLAIN"), "PLAIN");
    EXPECT_EQ(UnquoteIdentifier("\"unterminated"), "unterminated");
}

// The name is quoted only when the statement itself quotes it and quoting changes its meaning.
// "Amount" is quoted because the text does, and "AMOUNT" stays bare because it is plain upper
// case. A name with a blank is quoted in dialect 3 and left bare in dialect 1.
TEST(SQLUtils, QuoteIfQuotedInStatement)
{
    ksntest::TempHome home;
    EXPECT_EQ(QuoteIdentifierIfQuotedIn("Amount", "declare variable \"Amount\" integer;"), "\"Amount\"");
    EXPECT_EQ(QuoteIdentifierIfQuotedIn("Amount", "declare variable amount integer;"), "Amount");
    EXPECT_EQ(QuoteIdentifierIfQuotedIn("AMOUNT", "declare variable \"AMOUNT\" integer;"), "AMOUNT");
    EXPECT_EQ(QuoteIdentifierIfQuotedIn("my var", ""), "\"my var\"");
    // The dialect is changed between two otherwise identical calls, so only the dialect rule can
    // cause the different result.
    CurrentSQLDialect = 1;
    EXPECT_EQ(QuoteIdentifierIfQuotedIn("my var", ""), "my var");
}

// Names are joined with a bare comma and no blank. In the default kind only "b c" needs quotes. In
// the stored kind the mixed-case "Id" is quoted and NAME is not. An empty list gives an empty
// string.
TEST(SQLUtils, JoinQuotedNames)
{
    ksntest::TempHome home;
    EXPECT_EQ(JoinQuotedNames({"A", "b c", "D"}), "A,\"b c\",D");
    EXPECT_EQ(JoinQuotedNames({"Id", "NAME"}, TNameKind::Stored), "\"Id\",NAME");
    EXPECT_EQ(JoinQuotedNames({}), "");
}

// An empty name is accepted. A name must start with a letter, after which letters, digits, $ and _
// are allowed, so "9a", "$a" and "a-b" fail.
TEST(SQLUtils, IsValidIdentifier)
{
    EXPECT_TRUE(IsValidIdentifier(""));
    EXPECT_TRUE(IsValidIdentifier("a$_9"));
    EXPECT_FALSE(IsValidIdentifier("9a"));
    EXPECT_FALSE(IsValidIdentifier("a-b"));
    EXPECT_FALSE(IsValidIdentifier("$a"));
}

// ---------------------------------------------------------------- connection strings

struct ConnCase {
    const char* name;
    const char* input;
    const char* server;
    const char* path;
    // spLocal, spTCP or spNamedPipe, as GetServerProtocol should report for the server taken from
    // input.
    int protocol;
};

class ConnectionStrings : public ::testing::TestWithParam<ConnCase> {};

TEST_P(ConnectionStrings, ServerPathProtocol)
{
    const ConnCase& c = GetParam();
    const QString server = ExtractServerName(c.input);
    EXPECT_EQ(server, QString(c.server));
    EXPECT_EQ(ExtractDatabasePath(c.input), QString(c.path));
    // The protocol is computed from the extracted server together with the full original string,
    // as a caller would pass them.
    EXPECT_EQ(GetServerProtocol(server, c.input), c.protocol);
}

// A string with no host part yields "Local Server" with the whole string as path, and a drive
// letter is not taken for a host. Hosts are upper-cased, and a port is kept as "/port" even when
// the URL form writes ":port". A bracketed address with no following colon counts as a local name.
// xnet URLs are local, while wnet URLs and UNC paths are named pipes.
INSTANTIATE_TEST_SUITE_P(SQLUtils, ConnectionStrings, ::testing::Values(
    ConnCase{"absolute path is local", "/var/db/x.fdb", "Local Server", "/var/db/x.fdb", spLocal},
    ConnCase{"relative path is local", "db/x.fdb", "Local Server", "db/x.fdb", spLocal},
    ConnCase{"drive letter is local", "C:\\data\\x.gdb", "Local Server", "C:\\data\\x.gdb", spLocal},
    ConnCase{"host and path", "dbhost:/var/db/x.fdb", "DBHOST", "/var/db/x.fdb", spTCP},
    ConnCase{"blanks around are trimmed", "  dbhost:/x.fdb ", "DBHOST", "/x.fdb", spTCP},
    ConnCase{"host with port", "dbhost/3051:/x.fdb", "DBHOST/3051", "/x.fdb", spTCP},
    ConnCase{"host and Windows path", "srv:C:\\db\\x.gdb", "SRV", "C:\\db\\x.gdb", spTCP},
    ConnCase{"host and alias", "localhost:employee", "LOCALHOST", "employee", spTCP},
    ConnCase{"IPv6 address", "[::1]:/var/x.fdb", "[::1]", "/var/x.fdb", spTCP},
    ConnCase{"IPv6 address with port", "[fe80::1]/3051:x.fdb", "[FE80::1]/3051", "x.fdb", spTCP},
    ConnCase{"IPv6 without a path separator is a local name", "[::1]", "Local Server", "[::1]", spLocal},
    ConnCase{"inet URL with absolute path", "inet://dbhost//var/x.fdb", "DBHOST", "/var/x.fdb", spTCP},
    ConnCase{"inet URL with alias", "inet://dbhost/employee", "DBHOST", "employee", spTCP},
    ConnCase{"inet URL with port", "inet4://dbhost:3051/employee", "DBHOST/3051", "employee", spTCP},
    ConnCase{"inet6 URL with bracketed address", "inet6://[::1]:3051/emp", "[::1]/3051", "emp", spTCP},
    ConnCase{"xnet URL is local", "xnet://employee", "Local Server", "employee", spLocal},
    ConnCase{"wnet URL is a named pipe", "wnet://srv/employee", "SRV", "employee", spNamedPipe},
    ConnCase{"UNC form is a named pipe", "\\\\srv\\d:\\db\\x.gdb", "SRV", "d:\\db\\x.gdb", spNamedPipe},
    ConnCase{"empty string", "", "Local Server", "", spLocal}),
    ksntest::CaseName());

// A given server of "" or "Local Server" is always local. Otherwise the host is matched
// case-insensitively at the start of the string, and the character after it decides the protocol:
// ':' or '/' gives TCP and '@' gives SPX. In "hostx" there is no separator, so the result is
// local.
TEST(SQLUtils, ProtocolFromAGivenServerName)
{
    EXPECT_EQ(GetServerProtocol("", "host:x"), spLocal);
    EXPECT_EQ(GetServerProtocol("Local Server", "host:x"), spLocal);
    EXPECT_EQ(GetServerProtocol("HOST", "host:/x"), spTCP);
    EXPECT_EQ(GetServerProtocol("HOST", "host/3050:/x"), spTCP);   // bare host name, port in the string
    EXPECT_EQ(GetServerProtocol("HOST", "host@x"), spSPX);
    EXPECT_EQ(GetServerProtocol("HOST", "hostx"), spLocal);
}

// ---------------------------------------------------------------- type texts

struct TypeCase {
    const char* name;
    int dialect, type, precision, subType, length, scale;
    const char* expected;
};

class TypeTexts : public ::testing::TestWithParam<TypeCase> {};

// All six numbers go straight to FieldTypeToSQL; the expected text depends on no global state,
// because no keyword list has been acquired.
TEST_P(TypeTexts, FieldTypeToSQL)
{
    const TypeCase& c = GetParam();
    EXPECT_EQ(FieldTypeToSQL(c.dialect, c.type, c.precision, c.subType, c.length, c.scale), QString(c.expected));
}

// The scale is negative and becomes the number of decimals. A precision of 0 falls back to a
// default per base type, for example smallint with scale -1 gives Numeric(4,1) and integer with
// scale -2 gives Numeric(9,2). Sub-type 2 chooses Decimal and the other sub-types Numeric. Dialect
// 1 has its own rules for codes 16, 27 and 35. An unlisted code gives "Integer".
INSTANTIATE_TEST_SUITE_P(SQLUtils, TypeTexts, ::testing::Values(
    TypeCase{"smallint", 3, 7, 0, 0, 0, 0, "Smallint"},
    TypeCase{"smallint scaled default precision", 3, 7, 0, 1, 0, -1, "Numeric(4,1)"},
    TypeCase{"integer", 3, 8, 0, 0, 0, 0, "Integer"},
    TypeCase{"integer scaled default precision", 3, 8, 0, 0, 0, -2, "Numeric(9,2)"},
    TypeCase{"integer decimal", 3, 8, 7, 2, 0, -3, "Decimal(7,3)"},
    TypeCase{"float", 3, 10, 0, 0, 0, 0, "Float"},
    TypeCase{"date", 3, 12, 0, 0, 0, 0, "Date"},
    TypeCase{"time", 3, 13, 0, 0, 0, 0, "Time"},
    TypeCase{"char", 3, 14, 0, 0, 10, 0, "Char(10)"},
    TypeCase{"bigint in dialect 3", 3, 16, 0, 0, 0, 0, "Bigint"},
    TypeCase{"int64 in dialect 1 stays numeric", 1, 16, 0, 0, 0, 0, "Numeric(15,0)"},
    TypeCase{"decimal 18 0", 3, 16, 18, 2, 0, 0, "Decimal(18,0)"},
    TypeCase{"numeric 18 4", 3, 16, 18, 1, 0, -4, "Numeric(18,4)"},
    TypeCase{"interbase boolean", 3, 17, 0, 0, 0, 0, "Boolean"},
    TypeCase{"firebird 3 boolean", 3, 23, 0, 0, 0, 0, "Boolean"},
    TypeCase{"double", 3, 27, 0, 0, 0, 0, "Double precision"},
    TypeCase{"dialect 1 numeric as double", 1, 27, 0, 0, 0, -2, "Numeric(15,2)"},
    TypeCase{"timestamp", 3, 35, 0, 0, 0, 0, "TIMESTAMP"},
    TypeCase{"dialect 1 date", 1, 35, 0, 0, 0, 0, "Date"},
    TypeCase{"varchar", 3, 37, 0, 0, 255, 0, "Varchar(255)"},
    TypeCase{"cstring", 3, 40, 0, 0, 20, 0, "CSTRING(20)"},
    TypeCase{"plain blob", 3, 261, 0, -1000000, 0, 0, "Blob"},
    TypeCase{"text blob", 3, 261, 0, 1, 0, 0, "Blob SUB_TYPE 1"},
    TypeCase{"unknown code", 3, 99, 0, 0, 0, 0, "Integer"}),
    ksntest::CaseName());

// Once a keyword file is acquired, a type word found in it takes the file's spelling, word by
// word. DOUBLE and PRECISION listed separately give "DOUBLE PRECISION", and the lower-case entry
// gives "varchar". Integer is not listed, so it stays unchanged, and Boolean keeps its spelling
// even though BOOLEAN is listed.
TEST(SQLUtils, KeywordsGoThroughTheKeywordCase)
{
    QTemporaryDir dir;
    QFile f(dir.filePath("keywords.dat"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("DOUBLE\nPRECISION\nvarchar\nBOOLEAN\n");
    f.close();
    Keywords().SetFileName(f.fileName());
    // Acquire comes after SetFileName, so the file written above is the one that gets loaded.
    Keywords().Acquire();
    EXPECT_EQ(FieldTypeToSQL(3, 27, 0, 0, 0, 0), "DOUBLE PRECISION");
    EXPECT_EQ(FieldTypeToSQL(3, 37, 0, 0, 5, 0), "varchar(5)");
    EXPECT_EQ(FieldTypeToSQL(3, 8, 0, 0, 0, 0), "Integer");       // not in the list: unchanged
    EXPECT_EQ(FieldTypeToSQL(3, 23, 0, 0, 0, 0), "Boolean");      // never re-cased
    // The list is released and the file name cleared, so later calls, and the last check here, use
    // the built-in spelling again.
    Keywords().Release();
    Keywords().SetFileName(QString());
    EXPECT_EQ(FieldTypeToSQL(3, 27, 0, 0, 0, 0), "Double precision");   // not acquired: as written
}

// ---------------------------------------------------------------- word search

struct FindCase {
    const char* name;
    const char* word;
    const char* text;
    // This is the 1-based position of the match, or 0 when there is none.
    int expected;
};

class FindWord : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindWord, OutsideComments)
{
    const FindCase& c = GetParam();
    EXPECT_EQ(FindWordOutsideComments(c.word, c.text), c.expected);
}

INSTANTIATE_TEST_SUITE_P(SQLUtils, FindWord, ::testing::Values(
    FindCase{"plain occurrence", "begin", "as begin end", 4},
    FindCase{"at the very start", "begin", "begin", 1},
    FindCase{"inside a comment is skipped", "begin", "as /* begin */ begin end", 16},
    FindCase{"part of a longer word is skipped", "begin", "beginning xbegin begin", 18},
    FindCase{"after a line break", "begin", "as\r\nbegin", 5},
    FindCase{"after a tab", "begin", "as\tbegin", 4},
    FindCase{"bracket boundary", "begin", "(begin)", 2},
    FindCase{"any letter case", "begin", "AS BEGIN END", 4},
    FindCase{"mixed case inside a comment is skipped", "begin", "/* Begin */ BEGIN", 13},
    FindCase{"only in comments", "begin", "/* begin */", 0},
    FindCase{"comment opener touching the word", "begin", "/*begin*/begin", 10},
    FindCase{"two comments then the word", "x", "/* x */ /* x */ x", 17},
    FindCase{"tilde in the text does not confuse", "begin", "a ~ /* c */ begin", 13},
    FindCase{"word starting with a boundary matches anywhere", "(x", "a(x", 2},
    FindCase{"empty word", "", "abc", 0}),
    ksntest::CaseName());

// ---------------------------------------------------------------- small text helpers

TEST(SQLUtils, MakeValidFileName)
{
    EXPECT_EQ(MakeValidFileName("my db/2024: main"), "my db2024 main");
    EXPECT_EQ(MakeValidFileName("a\"*/:<>?\\|b"), "ab");
    EXPECT_EQ(MakeValidFileName("plain-name_1.fdb"), "plain-name_1.fdb");
}

// CR LF, a lone LF and a lone CR each become the same two-character mark, so the encoded text has
// no line breaks left. Decoding writes every mark back as CR LF, so only text that already used CR
// LF survives the round trip exactly.
TEST(SQLUtils, LineBreakEncodingRoundTrips)
{
    const QString mark = QStringLiteral("\x04\x03");
    EXPECT_EQ(EncodeLineBreaks("a\r\nb"), "a" + mark + "b");
    EXPECT_EQ(EncodeLineBreaks("a\nb"), "a" + mark + "b");
    EXPECT_EQ(EncodeLineBreaks("a\rb"), "a" + mark + "b");
    // Tracing "a\n\r\nb\r": the LF gives one mark, the following CR LF gives a second, and the
    // trailing CR gives a third.
    EXPECT_EQ(EncodeLineBreaks("a\n\r\nb\r"), "a" + mark + mark + "b" + mark);
    EXPECT_FALSE(EncodeLineBreaks("x\ny\r\nz\rw").contains('\n'));
    EXPECT_FALSE(EncodeLineBreaks("x\ny\r\nz\rw").contains('\r'));
    for (const QString& text : {QString("select 1\r\nfrom x\r\n"), QString(""), QString("one line")})
        EXPECT_EQ(DecodeLineBreaks(EncodeLineBreaks(text)), text);
    // bare line ends come back as CR LF
    EXPECT_EQ(DecodeLineBreaks(EncodeLineBreaks("a\nb\rc")), "a\r\nb\r\nc");
}

TEST(SQLUtils, ReplaceCharsOutsideQuotesAndExpandTabs)
{
    // Characters inside double-quoted runs are left alone, so only the dots in a.b and e.f are
    // replaced.
    EXPECT_EQ(ReplaceCharsOutsideQuotes("a.b \"c.d\" e.f", ".", '_'), "a_b \"c.d\" e_f");
    QString t = "a\tb\tc";
    // Each tab advances to the next multiple of the width. With width 4, a at column 0 is followed
    // by three blanks to reach column 4, and b likewise to reach column 8.
    ExpandTabs(t, 4);
    EXPECT_EQ(t, "a   b   c");
    t = "\tx\n\ty";
    // The column count restarts after each line break, so a tab at the start of each line becomes
    // six blanks.
    ExpandTabs(t, 6);
    EXPECT_EQ(t, "      x\n      y");
    t = "abcdef\tx";
    // "abcdef" already ends on a tab stop at column 6, so the tab moves a full width to column 12
    // and inserts six blanks.
    ExpandTabs(t, 6);
    EXPECT_EQ(t, "abcdef      x");
}

// The object name is what comes before the blank-separated "(...)" or "[...]" suffix of a caption.
// A description is split at the separator character: the first part is the text before the first
// separator, or empty if there is none. The third part is the text after the second separator, or
// empty when only one separator is present.
TEST(SQLUtils, ExplorerCaptionsAndSummaries)
{
    EXPECT_EQ(ExtractObjectName("CUSTOMER"), "CUSTOMER");
    EXPECT_EQ(ExtractObjectName("CUSTOMER  (Comment: people)"), "CUSTOMER");
    EXPECT_EQ(ExtractObjectName("IDX_NAME [Table: CUSTOMER]"), "IDX_NAME");
    const QString table = QStringLiteral("Fields Count:3\x05SYSDBA\x05the description");
    const QString view = QStringLiteral("\x05SYSDBA\x05view description");
    const QString trigger = QStringLiteral("For Table: T  (Before Insert)\x05\x05trigger description");
    EXPECT_EQ(DescriptionFirstPart(table), "Fields Count:3");
    EXPECT_EQ(DescriptionFirstPart("no separator"), "");
    EXPECT_EQ(DescriptionThirdPart(table), "the description");
    EXPECT_EQ(DescriptionThirdPart(view), "view description");
    EXPECT_EQ(DescriptionThirdPart(trigger), "trigger description");
    EXPECT_EQ(DescriptionThirdPart("a\x05" "b"), "");
}

// Kinds 0 to 7 survive a trip to an image and back, and kinds outside that range give -1. A second
// set of image numbers also maps back to kinds 0 to 7, and both 67 and 76 map to 8.
TEST(SQLUtils, ImagesAndKinds)
{
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(ObjectTypeFromImage(ImageFromObjectType(k)), k);
    EXPECT_EQ(ImageFromObjectType(8), -1);
    EXPECT_EQ(ImageFromObjectType(-1), -1);
    const int second[][2] = {{116, 0}, {122, 1}, {117, 2}, {118, 3}, {119, 4}, {120, 5}, {123, 6}, {121, 7}};
    for (const auto& p : second)
        EXPECT_EQ(ObjectTypeFromImage(p[0]), p[1]);
    EXPECT_EQ(ObjectTypeFromImage(67), 8);
    EXPECT_EQ(ObjectTypeFromImage(76), 8);
}

// FillFieldTypeList replaces the list's old contents and sets the global BlobTypeIndex to Blob's
// position in the new list: 9 in dialect 1 and 11 in dialect 3, where Time, TimeStamp and Bigint
// are added. FillDefaultValueList likewise gives six entries in dialect 1 and nine in dialect 3.
TEST(SQLUtils, ListsForTheEditors)
{
    QStringList l{"old"};
    FillFieldTypeList(1, l);
    EXPECT_EQ(l, QStringList({"Integer", "Smallint", "Char", "Varchar", "Decimal", "Numeric", "Float",
                              "Double precision", "Date", "Blob", "Boolean"}));
    EXPECT_EQ(l[BlobTypeIndex], "Blob");
    EXPECT_EQ(BlobTypeIndex, 9);
    FillFieldTypeList(3, l);
    EXPECT_EQ(l, QStringList({"Integer", "Smallint", "Char", "Varchar", "Decimal", "Numeric", "Float",
                              "Double precision", "Date", "Time", "TimeStamp", "Blob", "Bigint", "Boolean"}));
    EXPECT_EQ(BlobTypeIndex, 11);
    FillDefaultValueList(1, l);
    EXPECT_EQ(l, QStringList({"NULL", "USER", "'NOW'", "'TODAY'", "'TOMORROW'", "'YESTERDAY'"}));
    FillDefaultValueList(3, l);
    EXPECT_EQ(l.size(), 9);
    EXPECT_EQ(l.last(), "CURRENT_DATE");
}

// The name is matched case-insensitively, and only the whole name counts, so "RDB$RELATIONS2" is
// not a system table.
TEST(SQLUtils, SystemTables)
{
    EXPECT_TRUE(IsSystemTable("RDB$RELATIONS"));
    EXPECT_TRUE(IsSystemTable("rdb$roles"));
    EXPECT_TRUE(IsSystemTable("MON$STATEMENTS"));
    EXPECT_FALSE(IsSystemTable("CUSTOMER"));
    EXPECT_FALSE(IsSystemTable("RDB$RELATIONS2"));
}

struct AlterCase {
    const char* name;
    const char* input;
    const char* expected;
};

class AlterStatements : public ::testing::TestWithParam<AlterCase> {};

TEST_P(AlterStatements, MakeAlterStatement)
{
    EXPECT_EQ(MakeAlterStatement(GetParam().input), QString(GetParam().expected));
}

// The first whole-word CREATE outside a closed comment becomes upper-case ALTER, and the rest of
// the text keeps its case. An unclosed comment is not treated as a comment. If there is no CREATE,
// "ALTER " is put in front.
INSTANTIATE_TEST_SUITE_P(SQLUtils, AlterStatements, ::testing::Values(
    AlterCase{"create becomes alter", "CREATE PROCEDURE P AS BEGIN END", "ALTER PROCEDURE P AS BEGIN END"},
    AlterCase{"leading comment stays", "/* CREATE me */\r\nCREATE VIEW V AS SELECT 1 FROM X",
              "/* CREATE me */\r\nALTER VIEW V AS SELECT 1 FROM X"},
    AlterCase{"unclosed comment handled whole", "/* x CREATE TRIGGER T", "/* x ALTER TRIGGER T"},
    AlterCase{"only the whole word", "CREATED_AT CREATE", "CREATED_AT ALTER"},
    AlterCase{"lower case create", "create procedure p", "ALTER procedure p"},
    AlterCase{"no create: alter with a blank in front", "PROCEDURE P", "ALTER PROCEDURE P"}),
    ksntest::CaseName());

namespace {
// This minimal node offers childCount, child and text, which is enough for FindChildNode<Item> to
// compile and walk it.
struct Item {
    QString caption;
    QList<Item*> kids;
    int childCount() const { return int(kids.size()); }
    Item* child(int i) const { return kids[i]; }
    // The column argument is ignored, so every column reads the same caption.
    QString text(int) const { return caption; }
};
} // namespace

// Only direct children are searched, by exact caption, so "views" is not found. A null parent
// gives null.
TEST(SQLUtils, FindChildNode)
{
    Item a{"Tables", {}}, b{"Views", {}}, root{"db", {&a, &b}};
    EXPECT_EQ(FindChildNode(&root, "Views"), &b);
    EXPECT_EQ(FindChildNode(&root, "views"), nullptr);
    EXPECT_EQ(FindChildNode<Item>(nullptr, "Views"), nullptr);
}
