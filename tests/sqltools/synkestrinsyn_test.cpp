// The SQL tokenizer and highlighter: tokens of each rule, range states across lines, keyword tables of
// every language, link words and words to change.
#include <gtest/gtest.h>

#include "sqltools/SynKestrinSyn.h"
#include "support/CaseName.h"

namespace {

// Maps a token kind number to a short name for readable expectations. The order matches the kinds
// the database test reads as numbers (5 identifier, 6 reserved word, 9 space, 13 symbol, 16 link
// word). Any value outside 0 to 17 prints "?".
const char* KindName(int k)
{
    static const char* names[] = {"comment", "datatype", "package", "exception", "function", "ident",
                                  "key", "eol", "number", "space", "plsql", "sqlplus", "string",
                                  "symbol", "unknown", "variable", "link", "change"};
    return k >= 0 && k < 18 ? names[k] : "?";
}

// Every token of the lines as kind(text), lines separated by "|".
std::string Cut(TSynKestrinTokenizer& t, const QStringList& lines)
{
    QStringList out;
    // Clears any comment or string left open by an earlier call, so every Cut starts outside a
    // range.
    t.ResetRange();
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out << "|";
        // Lines are fed in turn with their index and no reset between them, so a block comment or
        // single-quoted string left open on one line continues on the next.
        t.SetLine(lines[i], i);
        while (!t.GetEol()) {
            // An empty line yields no tokens, which shows as "| |" in the expected text.
            out << QString("%1(%2)").arg(KindName(t.GetTokenKind()), t.GetToken());
            t.Next();
        }
    }
    return out.join(' ').toStdString();
}

// One case: its name, the dialect to tokenize with, the input lines, and the expected tokens
// joined by spaces, with "|" between lines.
struct Case {
    const char* name;
    TSQLLanguage language;
    QStringList lines;
    std::string tokens;
};

// Mixed case, so the cases show that link matching ignores case in both the list and the text.
const QStringList kLinks = {"EMPLOYEE", "rdb$relations"};

class TokenizerCases : public ::testing::TestWithParam<Case> {};

TEST_P(TokenizerCases, Tokens)
{
    const Case& c = GetParam();
    TSynKestrinTokenizer t;
    t.SetSQLDialect(c.language);
    // Only InterBase gets this small list. Every other dialect loads its own built-in tables when
    // SetSQLDialect is called.
    if (c.language == sqlInterbase6) {
        t.SetInternalKeywordsText("SELECT\r\nFROM\r\nWHERE\r\nCHAR\r\n");
        t.ReloadKeywords();
    }
    t.SetLinkwords(kLinks);
    EXPECT_EQ(Cut(t, c.lines), c.tokens);
}

// Worth noting in the rules below: "--" is a symbol, not a comment. A doubled quote ends a
// single-quoted string and starts another, while inside double quotes a doubled quote or
// backslash-quote stays in one token. An unclosed double-quoted string does not carry to the next
// line. "1-2.5" is one number while "1..2" splits. A link word right after a dot is a plain
// identifier.
const Case kCases[] = {
    {"keyword_any_case", sqlInterbase6, {"select SELECT Select"}, "key(select) space( ) key(SELECT) space( ) key(Select)"},
    {"dollar_name_is_one_identifier", sqlInterbase6, {"rdb$procedures"}, "ident(rdb$procedures)"},
    {"double_hyphen_is_a_symbol", sqlInterbase6, {"--comment"}, "symbol(--) ident(comment)"},
    {"block_comment_over_two_lines", sqlInterbase6, {"/* a", "b */ c"},
     "comment(/* a) | comment(b */) space( ) ident(c)"},
    {"block_comment_closed_on_its_line", sqlInterbase6, {"x /* a */ y"},
     "ident(x) space( ) comment(/* a */) space( ) ident(y)"},
    {"comment_star_slash_right_after_open", sqlInterbase6, {"/*/ x", "*/"}, "comment(/*/ x) | comment(*/)"},
    {"empty_line_inside_comment", sqlInterbase6, {"/*", "", "*/ x"}, "comment(/*) | | comment(*/) space( ) ident(x)"},
    {"string_over_two_lines", sqlInterbase6, {"'abc", "def' x"}, "string('abc) | string(def') space( ) ident(x)"},
    {"string_closing_quote_first_on_line", sqlInterbase6, {"'abc", "' x"}, "string('abc) | string(') space( ) ident(x)"},
    {"doubled_quote_splits_string", sqlInterbase6, {"'it''s'"}, "string('it') string('s')"},
    {"double_quoted_with_doubled_quote", sqlInterbase6, {"\"A\"\"B\""}, "string(\"A\"\"B\")"},
    {"double_quoted_backslash_quote", sqlInterbase6, {"\"A\\\"B\" x"}, "string(\"A\\\"B\") space( ) ident(x)"},
    {"double_quoted_unclosed_no_range", sqlInterbase6, {"\"abc", "x"}, "string(\"abc) | ident(x)"},
    {"number_with_minus_and_point", sqlInterbase6, {"1-2.5"}, "number(1-2.5)"},
    {"number_range_dots", sqlInterbase6, {"1..2"}, "number(1) symbol(.) symbol(.) number(2)"},
    {"symbols_two_and_three", sqlInterbase6, {"<= << <<= <> >= || != *= &&"},
     "symbol(<=) space( ) symbol(<<) space( ) symbol(<<=) space( ) symbol(<) symbol(>) space( ) symbol(>=) "
     "space( ) symbol(||) space( ) symbol(!=) space( ) symbol(*=) space( ) symbol(&&)"},
    {"slash_forms", sqlInterbase6, {"a/b/=c"}, "ident(a) symbol(/) ident(b) symbol(/=) ident(c)"},
    {"stray_characters", sqlInterbase6, {"#$`\\"}, "unknown(#) unknown($) unknown(`) unknown(\\)"},
    {"tabs_and_controls_are_space", sqlInterbase6, {"a\t \x01 b"}, "ident(a) space(\t \x01 ) ident(b)"},
    {"colon_param_in_interbase", sqlInterbase6, {":employee"}, "symbol(:) ident(employee)"},
    {"link_word_any_case", sqlInterbase6, {"from employee"}, "key(from) space( ) link(employee)"},
    {"link_word_after_dot_is_not", sqlInterbase6, {"e.employee"}, "ident(e) symbol(.) ident(employee)"},
    {"link_word_dot_at_line_start", sqlInterbase6, {".employee"}, "symbol(.) ident(employee)"},
    {"link_word_with_dollar", sqlInterbase6, {"RDB$RELATIONS"}, "link(RDB$RELATIONS)"},
    {"variable_in_oracle", sqlOracle, {":new_id @x"}, "variable(:new_id) space( ) symbol(@) ident(x)"},
    {"variable_in_standard_at", sqlStandard, {"@x"}, "variable(@x)"},
    {"variable_in_ingres_colon", sqlIngres, {":x"}, "variable(:x)"},
    {"mssql_global_variable_is_keyword", sqlMSSQL7, {"@@ROWCOUNT @v"}, "key(@@ROWCOUNT) space( ) variable(@v)"},
    {"oracle_types_and_functions_show_as_key", sqlOracle, {"VARCHAR2 nvl ZERO_DIVIDE"},
     "key(VARCHAR2) space( ) key(nvl) space( ) key(ZERO_DIVIDE)"},
    {"oracle_comment_words_are_identifiers", sqlOracle, {"REM hello"}, "ident(REM) space( ) ident(hello)"},
    {"non_latin_is_stray", sqlInterbase6, {"é"}, "unknown(é)"},
};

INSTANTIATE_TEST_SUITE_P(Rules, TokenizerCases, ::testing::ValuesIn(kCases), ksntest::CaseName());

TEST(Tokenizer, KeywordCountOfEveryLanguage)
{
    struct Count {
        TSQLLanguage language;
        int words;
    };
    // Sums of the lists each language loads (keywords, types, functions ... of that language).
    const Count counts[] = {
        {sqlSybase, 373}, {sqlStandard, 126},  {sqlOracle, 384 + 130 + 26 + 20 + 151 + 5 + 11 + 4},
        {sqlMSSQL7, 197 + 139 + 24}, {sqlMySQL, 161 + 27 + 143}, {sqlIngres, 315 + 23 + 102}, {sqlInterbase6, 0},
    };
    // A new tokenizer holds the value sqlStandard without its words (the highlighter then sets Sybase).
    TSynKestrinTokenizer t;
    EXPECT_TRUE(t.InternalKeywords().isEmpty());
    // Each switch replaces the table rather than adding to it, since every count equals that one
    // language's total.
    for (const Count& c : counts) {
        t.SetSQLDialect(c.language);
        EXPECT_EQ(t.InternalKeywords().size(), c.words) << c.language;
    }
    // The list that no language loads has its own size.
    TSynKestrinTokenizer u;
    u.SetSQLDialect(sqlInterbase6);
    // The InterBase list is comma separated. Turning the commas into newlines gives the
    // one-word-per-line text this setter reads, and the fixtures show it accepts both "\n" and
    // "\r\n".
    u.SetInternalKeywordsText(QString::fromLatin1(SynKestrinKeywordLists::InterbaseKeywords).replace(',', '\n'));
    u.ReloadKeywords();
    // All 251 words load, and the list keeps its own order, from ACTIVE to YEARDAY.
    EXPECT_EQ(u.InternalKeywords().size(), 251);
    EXPECT_EQ(u.InternalKeywords().first(), "ACTIVE");
    EXPECT_EQ(u.InternalKeywords().last(), "YEARDAY");
}

// Each table keeps its list's order and case. Sybase and Standard are lower case, while Oracle and
// Ingres are upper case.
TEST(Tokenizer, FirstAndLastWordsOfLists)
{
    TSynKestrinTokenizer t;
    t.SetSQLDialect(sqlSybase);
    EXPECT_EQ(t.InternalKeywords().first(), "absolute");
    EXPECT_EQ(t.InternalKeywords().last(), "zone");
    t.SetSQLDialect(sqlStandard);
    EXPECT_EQ(t.InternalKeywords().first(), "active");
    EXPECT_EQ(t.InternalKeywords().last(), "work");
    t.SetSQLDialect(sqlOracle);
    // Oracle loads keywords first and SQL*Plus commands last.
    EXPECT_EQ(t.InternalKeywords().first(), "ACCESS");
    EXPECT_EQ(t.InternalKeywords().last(), "DESCR");
    t.SetSQLDialect(sqlIngres);
    EXPECT_EQ(t.InternalKeywords().first(), "BYTE");
    EXPECT_EQ(t.InternalKeywords().last(), "VARBYTE");
}

TEST(Tokenizer, InterbaseHasNoKeywordsUntilReload)
{
    TSynKestrinTokenizer t;
    t.SetSQLDialect(sqlInterbase6);
    EXPECT_FALSE(t.IsKeyword("select"));
    EXPECT_TRUE(t.InternalKeywords().isEmpty());
    t.SetInternalKeywordsText("SELECT\r\nFROM");
    t.ReloadKeywords();
    EXPECT_TRUE(t.IsKeyword("select"));
    EXPECT_EQ(t.InternalKeywords(), QStringList({"SELECT", "FROM"}));
    // Reloading again keeps each word once.
    t.ReloadKeywords();
    EXPECT_EQ(t.InternalKeywords(), QStringList({"SELECT", "FROM"}));
}

// SetSQLDialect returns false for the dialect already set and leaves the loaded table alone. A
// real change returns true and loads that language's table.
TEST(Tokenizer, SettingTheSameLanguageKeepsTheTable)
{
    TSynKestrinTokenizer t;
    t.SetSQLDialect(sqlInterbase6);
    t.SetInternalKeywordsText("SELECT");
    t.ReloadKeywords();
    EXPECT_FALSE(t.SetSQLDialect(sqlInterbase6));
    EXPECT_TRUE(t.IsKeyword("SELECT"));
    EXPECT_TRUE(t.SetSQLDialect(sqlStandard));
    EXPECT_FALSE(t.IsKeyword("zzz"));
}

// Lookup matches whole words only. "se" and "sett" fail even though they are prefixes of SET and
// SETTING_X, and IdentKind then gives tkIdentifier instead of tkKey.
TEST(Tokenizer, KeywordLookupIsExactLength)
{
    TSynKestrinTokenizer t;
    t.SetSQLDialect(sqlInterbase6);
    t.SetInternalKeywordsText("SET\nSELECT\nSETTING_X");
    t.ReloadKeywords();
    EXPECT_TRUE(t.IsKeyword("set"));
    EXPECT_FALSE(t.IsKeyword("se"));
    EXPECT_FALSE(t.IsKeyword("sett"));
    EXPECT_EQ(t.IdentKind("select"), tkKey);
    EXPECT_EQ(t.IdentKind("selects"), tkIdentifier);
}

// The tokenizer keeps its own copy: upper-cased, with duplicates dropped (employee and EMPLOYEE
// become one), and here in alphabetical order.
TEST(Tokenizer, LinkwordsDoNotChangeTheCallersList)
{
    TSynKestrinTokenizer t;
    QStringList mine = {"employee", "Dept", "EMPLOYEE"};
    const QStringList copy = mine;
    t.SetLinkwords(mine);
    EXPECT_EQ(mine, copy);
    EXPECT_EQ(t.Linkwords(), QStringList({"DEPT", "EMPLOYEE"}));
    // Arguments are the token, the line and the token's 0-based start index. A quoted name still
    // matches, a name right after ":" does not, and empty input gives false.
    EXPECT_TRUE(t.IsLinkWordAt("\"Dept\"", "x \"Dept\"", 2));
    EXPECT_FALSE(t.IsLinkWordAt("dept", "a:dept", 2));
    EXPECT_FALSE(t.IsLinkWordAt("", "", 0));
}

// Each call adds to the list instead of replacing it, matching ignores case, and the tokenizer
// marks these words with their own kind.
TEST(Tokenizer, WordsToChangeAccumulate)
{
    TSynKestrinTokenizer t;
    t.SetSQLDialect(sqlInterbase6);
    t.SetWordsToChange({"old_name"});
    t.SetWordsToChange({"other", "OLD_NAME"});
    EXPECT_EQ(t.WordsToChange(), QStringList({"OLD_NAME", "OTHER"}));
    EXPECT_TRUE(t.IsWordToChange("Other"));
    EXPECT_EQ(Cut(t, {"old_name x"}), "change(old_name) space( ) ident(x)");
}

// In InterBase, "$" is a word character but not an identifier character, yet "rdb$procedures"
// still tokenizes as one identifier. Oracle adds "$" and "#", and MSSQL adds "@".
TEST(Tokenizer, ReportedIdentCharsByLanguage)
{
    TSynKestrinTokenizer t;
    t.SetSQLDialect(sqlInterbase6);
    EXPECT_FALSE(t.IsIdentChar('$'));
    EXPECT_TRUE(t.IsWordChar('$'));
    t.SetSQLDialect(sqlOracle);
    EXPECT_TRUE(t.IsIdentChar('$'));
    EXPECT_TRUE(t.IsIdentChar('#'));
    t.SetSQLDialect(sqlMSSQL7);
    EXPECT_TRUE(t.IsIdentChar('@'));
    EXPECT_TRUE(t.IsWordChar('@'));
}

// There are 16 attributes for 18 token kinds. End of line has none, and stray characters reuse the
// identifier attribute. A new highlighter uses Sybase with its 373 words.
TEST(Highlighter, AttributesAndDefaults)
{
    TSynKestrinSyn s;
    const QStringList names = {"Comment", "Hyperlink", "Data type", "Default packages", "Exception", "Function",
                               "Identifier", "Reserved word", "Number", "Reserved word (PL/SQL)", "Space",
                               "SQL*Plus command", "String", "Symbol", "Variable", "WordsToChange"};
    ASSERT_EQ(s.Attributes().size(), names.size());
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(s.Attributes()[i]->Name(), names[i]);
    EXPECT_EQ(s.CommentAttri()->Style(), unsigned(SynFontStyle::Italic));
    EXPECT_EQ(s.LinkWordAttri()->Style(), unsigned(SynFontStyle::Bold));
    EXPECT_EQ(s.LinkWordAttri()->Foreground(), QColor(0, 0x80, 0));
    EXPECT_EQ(s.KeyAttri()->Style(), unsigned(SynFontStyle::Bold));
    EXPECT_EQ(s.SQLDialect(), sqlSybase);
    EXPECT_EQ(s.InternalKeywords().size(), 373);
    EXPECT_EQ(s.DefaultFilter(), "SQL Files (*.sql)|*.sql");
    EXPECT_EQ(s.LanguageName(), "SQL");
    EXPECT_EQ(s.GetDefaultAttribute(SYN_ATTR_WHITESPACE), s.SpaceAttri());
    // Whitespace has a default attribute, but symbols have none.
    EXPECT_EQ(s.GetDefaultAttribute(SYN_ATTR_SYMBOL), nullptr);

    s.SetLine("a 'b' #", 0);
    EXPECT_EQ(s.GetTokenAttribute(), s.IdentifierAttri());
    s.Next();
    EXPECT_EQ(s.GetTokenAttribute(), s.SpaceAttri());
    s.Next();
    EXPECT_EQ(s.GetTokenAttribute(), s.StringAttri());
    s.Next();
    // The second Next skips the space before "#".
    s.Next();
    EXPECT_EQ(s.GetTokenAttribute(), s.IdentifierAttri()) << "stray characters show as identifiers";
    s.Next();
    EXPECT_TRUE(s.GetEol());
    // Past the end of the line there is no attribute.
    EXPECT_EQ(s.GetTokenAttribute(), nullptr);
}

TEST(Highlighter, SharedInstanceIsInterbaseWithGreenLinks)
{
    // The shared instance differs from a plain one: it uses InterBase with an empty table and a
    // filter spelled "SQL files". Destroying it resets the accessor to null.
    TSynKestrinSyn* s = CreateSharedSyntax();
    ASSERT_EQ(SharedSyntax(), s);
    EXPECT_EQ(s->SQLDialect(), sqlInterbase6);
    EXPECT_TRUE(s->InternalKeywords().isEmpty());
    EXPECT_EQ(s->DefaultFilter(), "SQL files (*.sql)|*.sql");
    DestroySharedSyntax();
    EXPECT_EQ(SharedSyntax(), nullptr);
}

} // namespace

#include "core/DataM.h"

namespace {

// The keyword list of every server kind, as the data module hands it over, becomes the InterBase
// language's table word for word.
TEST(Highlighter, KeywordListOfEveryServerKind)
{
    struct Kind {
        int kind;
        int words;
    };
    // Kinds 0, 1, 2 and 8 share a 266-word list, and 6 and 7 share 296.
    const Kind kinds[] = {{0, 266}, {1, 266}, {2, 266}, {3, 280}, {4, 283}, {5, 287}, {6, 296}, {7, 296}, {8, 266}};
    TSynKestrinSyn s;
    s.SetSQLDialect(sqlInterbase6);
    for (const Kind& k : kinds) {
        // The text is replaced for each kind and the table rebuilt from it, so the counts do not
        // grow from one kind to the next.
        s.SetInternalKeywordsText(GetServerKeywords(k.kind));
        s.ReloadKeywords();
        EXPECT_EQ(s.InternalKeywords().size(), k.words) << "server kind " << k.kind;
        for (const QString& w : s.InternalKeywords())
            ASSERT_TRUE(s.IsKeyword(w.toLower())) << w.toStdString();
        EXPECT_EQ(s.IsKeyword("boolean"), k.kind == 5) << "server kind " << k.kind;
        // Among these kinds, only 5 knows "boolean" and only 6 and 7 know "coalesce".
        EXPECT_EQ(s.IsKeyword("coalesce"), k.kind == 6 || k.kind == 7) << "server kind " << k.kind;
    }
}

} // namespace
