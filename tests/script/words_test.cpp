// The engine's word helpers that need no database: client-command words, password masking, comment
// collection and removal.
#include <gtest/gtest.h>

#include "script/KSNScript.h"
#include "support/CaseName.h"

namespace {

// One input of SplitWords and the words it must leave in Words().
struct SplitCase {
    const char* name;
    QByteArray text;
    QList<QByteArray> words;
};

class SplitWordsTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitWordsTest, Words)
{
    TKSNScript engine;
    // Words break at blanks and tabs but not at CR or LF; quotes keep blanks inside a word, and
    // doubled quotes stay doubled.
    engine.SplitWords(GetParam().text);
    EXPECT_EQ(engine.Words(), GetParam().words);
}

// In "x 'a"b' y" the quote opened by ' closes at the double quote, so the word is 'a"b, and the
// following ' opens a new word that runs to the end, blank included.
const SplitCase kSplitCases[] = {
    {"connect", "CONNECT 'a b.fdb' USER 'SYSDBA' PASSWORD \"pw\"",
     {"CONNECT", "'a b.fdb'", "USER", "'SYSDBA'", "PASSWORD", "\"pw\""}},
    {"line break without blank joins", "set\r\nterm ^", {"set\r\nterm", "^"}},
    {"quote ends at either kind", "x 'a\"b' y", {"x", "'a\"b", "' y"}},
    {"word after quote ends at tab", "'a'b\tc d", {"'a'b", "c", "d"}},
    {"leading and trailing blanks", "  set  term  ;  ", {"set", "term", ";"}},
    {"doubled quote stays in the word", "connect '/d/it''s.fdb' user 'a''b' password \"p\"\"w\"",
     {"connect", "'/d/it''s.fdb'", "user", "'a''b'", "password", "\"p\"\"w\""}},
    {"empty", "", {}},
};

INSTANTIATE_TEST_SUITE_P(Engine, SplitWordsTest, ::testing::ValuesIn(kSplitCases), ksntest::CaseName());

TEST(Engine, Unquote)
{
    // One pair of outer quotes of either kind is dropped and each doubled quote becomes one;
    // unquoted text comes back as it is, and a lone quote gives an empty result.
    EXPECT_EQ(TKSNScript::Unquote("'abc'"), QByteArray("abc"));
    EXPECT_EQ(TKSNScript::Unquote("\"abc\""), QByteArray("abc"));
    EXPECT_EQ(TKSNScript::Unquote("abc"), QByteArray("abc"));
    EXPECT_EQ(TKSNScript::Unquote("'"), QByteArray(""));
    // Undoubled once.
    EXPECT_EQ(TKSNScript::Unquote("'it''''s'"), QByteArray("it''s"));
    EXPECT_EQ(TKSNScript::Unquote("\"a\"\"b\""), QByteArray("a\"b"));
}

TEST(Engine, MaskPasswords)
{
    TKSNScript engine;
    // The value after PASSWORD becomes '****' however it was written: quoted with doubled quotes,
    // left unclosed (the mask is closed) or a bare word (the mask gets quotes). A column named
    // password in an insert is left alone.
    EXPECT_EQ(engine.MaskPasswords("CONNECT 'x.fdb' USER 'SYSDBA' PASSWORD 'it''s';"),
              QByteArray("CONNECT 'x.fdb' USER 'SYSDBA' PASSWORD '****';"));
    EXPECT_EQ(engine.MaskPasswords("CONNECT 'x.fdb' USER 'SYSDBA' PASSWORD 'open"),
              QByteArray("CONNECT 'x.fdb' USER 'SYSDBA' PASSWORD '****'"));
    EXPECT_EQ(engine.MaskPasswords("connect x.fdb user sysdba password masterkey;"),
              QByteArray("connect x.fdb user sysdba password '****';"));
    EXPECT_EQ(engine.MaskPasswords("create database 'a' user 'u' password \"p w\" page_size 4096;"),
              QByteArray("create database 'a' user 'u' password '****' page_size 4096;"));
    EXPECT_EQ(engine.MaskPasswords("insert into t (password) values ('x');"),
              QByteArray("insert into t (password) values ('x');"));
}

// Whatever stands between PASSWORD and its value, and however the value is written, neither what the
// engine takes as the password nor what a reader takes for it is shown.
TEST(Engine, MaskPasswordsBesideComments)
{
    struct Case {
        const char* name;
        QByteArray statement;
        QByteArray shown;
    };
    // Comments and line breaks between PASSWORD and its value are kept, and a comment inside the
    // value goes with it. Inside a literal the mask's quotes are doubled like the literal's own,
    // and doubled again one literal deeper, as ''''****''''. Any control byte, NUL included,
    // separates the word from the value; the NUL cases give their lengths, 28 and 30, because the
    // text holds a zero byte.
    const Case cases[] = {
        {"block comment between", "CONNECT 'x' USER 'U' PASSWORD /* c */ 'pw';",
         "CONNECT 'x' USER 'U' PASSWORD /* c */ '****';"},
        {"comment without blanks", "CONNECT 'x' USER 'U' PASSWORD/* c */'pw';",
         "CONNECT 'x' USER 'U' PASSWORD/* c */'****';"},
        {"line comment between", "CONNECT 'x' USER 'U' PASSWORD -- c\r\n  'pw';",
         "CONNECT 'x' USER 'U' PASSWORD -- c\r\n  '****';"},
        {"comment inside an unquoted value", "connect x user u password pa/* c */ss;",
         "connect x user u password '****';"},
        {"comment inside a quoted value", "connect x user u password 'pa/* c */ss';",
         "connect x user u password '****';"},
        {"text glued after the quote", "connect x user u password 'pa'ss;", "connect x user u password '****';"},
        {"tab before the value", "CONNECT 'x' USER 'U' PASSWORD\t'pw';", "CONNECT 'x' USER 'U' PASSWORD\t'****';"},
        {"create database", "CREATE /* new */ DATABASE 'x' PASSWORD -- c\n'pw' USER 'U';",
         "CREATE /* new */ DATABASE 'x' PASSWORD -- c\n'****' USER 'U';"},
        {"comment naming a password", "insert into t values (1) /* password 'x' */;",
         "insert into t values (1) /* password 'x' */;"},
        {"create user", "CREATE USER U PASSWORD 'pw';", "CREATE USER U PASSWORD '****';"},
        {"alter user", "alter user U set password pw firstname 'A';", "alter user U set password '****' firstname 'A';"},
        {"create schema", "CREATE SCHEMA 'x' USER 'U' PASSWORD 'pw';", "CREATE SCHEMA 'x' USER 'U' PASSWORD '****';"},
        {"form feed before the value", "CREATE USER U PASSWORD\f'pw';", "CREATE USER U PASSWORD\f'****';"},
        {"control byte before the value", "CREATE USER U PASSWORD\x01pw;", "CREATE USER U PASSWORD\x01'****';"},
        {"NUL before the value", QByteArray("CREATE USER U PASSWORD\0'pw';", 28),
         QByteArray("CREATE USER U PASSWORD\0'****';", 30)},

        // In string literals the doubled quotes stand for one; the mask is quoted as the literal quotes.
        {"literal", "EXECUTE STATEMENT 'CREATE USER U PASSWORD ''pw''';",
         "EXECUTE STATEMENT 'CREATE USER U PASSWORD ''****''';"},
        {"unquoted value in a literal", "EXECUTE STATEMENT 'ALTER USER U PASSWORD pw';",
         "EXECUTE STATEMENT 'ALTER USER U PASSWORD ''****''';"},
        {"literal in a literal", "EXECUTE STATEMENT 'EXECUTE STATEMENT ''CREATE USER U PASSWORD ''''pw''''''';",
         "EXECUTE STATEMENT 'EXECUTE STATEMENT ''CREATE USER U PASSWORD ''''****''''''';"},
        {"line break in the value", "EXECUTE STATEMENT 'CREATE USER U PASSWORD ''p\nw''' ;",
         "EXECUTE STATEMENT 'CREATE USER U PASSWORD ''****''' ;"},
        {"double-quoted literal", "EXECUTE STATEMENT \"CREATE USER U PASSWORD 'pw'\";",
         "EXECUTE STATEMENT \"CREATE USER U PASSWORD '****'\";"},
        {"literal without a password", "insert into t values ('PASSWORD');", "insert into t values ('PASSWORD');"},
    };
    TKSNScript engine;
    for (const Case& c : cases)
        EXPECT_EQ(engine.MaskPasswords(c.statement), c.shown) << c.name;
}

// Only the value is replaced: what follows it in the statement (the rest of a procedure body after the
// ";" that ends an EXECUTE STATEMENT) is shown as written. CONNECT and CREATE DATABASE, which the engine
// reads itself, take the whole word after PASSWORD as the value.
TEST(Engine, MaskPasswordsKeepsWhatFollowsTheValue)
{
    struct Case {
        const char* name;
        QByteArray statement;
        QByteArray shown;
    };
    const QByteArray es = "EXECUTE BLOCK AS BEGIN EXECUTE STATEMENT 'SELECT 1 FROM RDB$DATABASE' ON EXTERNAL 'x.fdb' "
                          "AS USER 'SYSDBA' PASSWORD ";
    // For EXECUTE STATEMENT a ';' ends the value and what follows stays, so "'Secret3'; end^"
    // keeps "; end^". CONNECT masks the whole word, so in "'pw';x" the ";x" goes with the value
    // and only ^ remains.
    const Case cases[] = {
        {"blank after the semicolon", es + "'Secret3'; end^", es + "'****'; end^"},
        {"end glued to the semicolon", es + "'Secret6';end^", es + "'****';end^"},
        {"line break after the semicolon", es + "'Secret4';\nEND^", es + "'****';\nEND^"},
        {"doubled quote in the value", es + "'it''s';end^", es + "'****';end^"},
        {"double-quoted value", es + "\"Secret5\";end^", es + "'****';end^"},
        {"variable for the value", es + "PW;END^", es + "'****';END^"},
        {"in a literal", "EXECUTE BLOCK AS BEGIN EXECUTE STATEMENT 'ALTER USER U PASSWORD pw;'; END^",
         "EXECUTE BLOCK AS BEGIN EXECUTE STATEMENT 'ALTER USER U PASSWORD ''****'';'; END^"},
        // What is glued to a quoted value as part of a word may be part of the password.
        {"word glued after the quote", "CREATE USER U PASSWORD 'pa'ss;", "CREATE USER U PASSWORD '****';"},
        {"connect takes the whole word", "CONNECT 'x' USER 'U' PASSWORD 'pw';x^", "CONNECT 'x' USER 'U' PASSWORD '****'^"},
    };
    TKSNScript engine;
    // Running SET TERM through the engine makes ^ its terminator for the cases below, which end in
    // ^; the assertion checks that the switch took place.
    engine.SetScriptText("SET TERM ^ ;\n");
    engine.InitExecution(false);
    engine.ExecuteNextStatement();
    ASSERT_EQ(engine.Terminator(), "^");
    for (const Case& c : cases)
        EXPECT_EQ(engine.MaskPasswords(c.statement), c.shown) << c.name;
}

TEST(Engine, SplitAtTopLevel)
{
    // The result is the text before the first separator outside brackets, quotes and block
    // comments, or the whole text when there is none, so the comma in numeric(15,2) is passed
    // over.
    EXPECT_EQ(TKSNScript::SplitAtTopLevel("a numeric(15,2), b", ','), QByteArray("a numeric(15,2)"));
    EXPECT_EQ(TKSNScript::SplitAtTopLevel("a char(1) default ',' /* x, y */, b", ','),
              QByteArray("a char(1) default ',' /* x, y */"));
    EXPECT_EQ(TKSNScript::SplitAtTopLevel("no comma", ','), QByteArray("no comma"));
}

TEST(Engine, StripCommentsCollectsFieldComments)
{
    TKSNScript engine;
    // Each block comment is cut out and recorded against the field it follows, whether the comma
    // comes before or after it; the name keeps its double quotes and the comment its inner blanks.
    const QByteArray stripped = engine.StripComments("create table t (\r\n"
                                                     "  a integer, /* for a */\r\n"
                                                     "  \"B c\" varchar(5) /* for B c */,\r\n"
                                                     "  d numeric(15,2) /* for d */\r\n"
                                                     ")");
    EXPECT_EQ(stripped, QByteArray("create table t (\r\n  a integer, \r\n  \"B c\" varchar(5) ,\r\n"
                                   "  d numeric(15,2) \r\n)"));
    const QList<TCommentRec>& c = engine.FieldComments();
    ASSERT_EQ(c.size(), 3);
    EXPECT_EQ(c[0].Name, "a");
    EXPECT_EQ(c[0].Comment, " for a ");
    EXPECT_EQ(c[1].Name, "\"B c\"");
    EXPECT_EQ(c[2].Name, "d");
    EXPECT_EQ(c[2].Comment, " for d ");

    // Each call replaces the list, so one entry remains, not four.
    engine.StripComments("recreate table t (a integer /* last */)");
    ASSERT_EQ(engine.FieldComments().size(), 1);
    EXPECT_EQ(engine.FieldComments()[0].Comment, " last ");

    // Comments in the parameter list are marked as input, those in the returns list as output.
    engine.StripComments("create procedure p (x integer /* in */, y integer)\r\n"
                         "returns (z integer /* out */) as begin end");
    ASSERT_EQ(engine.FieldComments().size(), 2);
    EXPECT_EQ(engine.FieldComments()[0].Kind, TCommentRec::InputParameter);
    EXPECT_EQ(engine.FieldComments()[1].Name, "z");
    EXPECT_EQ(engine.FieldComments()[1].Kind, TCommentRec::OutputParameter);

    engine.SetUseComment(false);
    // With comment use off, comments are still removed, and an unclosed one is cut to the end of
    // the text.
    EXPECT_EQ(engine.StripComments("select 1 /* x */ from t /* open"), QByteArray("select 1  from t "));
}

} // namespace
