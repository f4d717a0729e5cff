// Directives in comments ($set, $if, existence tests, $include) and descriptions from comments.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "ScriptHarness.h"

using namespace ksntest;

namespace {

// The table name is pasted into the SQL literal as given, so callers pass the name as stored:
// upper case for unquoted names. A missing description comes back as "", which is why the clear
// tests use coalesce to see NULL.
QString TableDescription(TempDatabase& db, const QString& table)
{
    return db.Scalar("select rdb$description from rdb$relations where rdb$relation_name = '" + table + "'");
}

// Both names are pasted unquoted into the literal, so a quoted column such as "Mixed Case" is
// passed with its stored case and blank.
QString ColumnDescription(TempDatabase& db, const QString& table, const QString& column)
{
    return db.Scalar("select rdb$description from rdb$relation_fields where rdb$relation_name = '" + table
                     + "' and rdb$field_name = '" + column + "'");
}

// ASSERT_TRUE in a void helper returns only from this function, not from the calling test. The
// file is flushed and closed when f goes out of scope.
void WriteFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

TEST(Directives, SetAndQueryAssignment)
{
    TempDatabase db;
    db.Exec("create table t (a integer, b varchar(20))");
    ScriptHarness h;
    // Worked values: n = 2 + 12 = 14, m = 28, and flag is the comparison 14 > 10 stored as "1". :M
    // reads m in the SQL case-insensitively. INTO accepts names with or without a colon. The
    // two-column query fills s and k, then the query with no row empties k instead of keeping 42.
    h.RunOn(db, "/*$set n = 2 + 3*4*/\n"
                "/*$set m=n*2*/\n"
                "/*$set flag = n > 10*/\n"
                "insert into t (a) values (:M);\n"
                "/*$set select count(*) from rdb$relations where rdb$relation_name starting 'T' into :cnt*/\n"
                "/*$set select 'x', 42 from rdb$database into s, :k*/\n"
                "/*$set select 1 from rdb$database where 1 = 0 into k*/\n");
    EXPECT_TRUE(h.errors.isEmpty()) << h.errors.join('\n').toStdString();
    EXPECT_EQ(h.engine.Variable("N"), "14");
    EXPECT_EQ(h.engine.Variable("m"), "28");
    EXPECT_EQ(h.engine.Variable("flag"), "1");
    EXPECT_EQ(db.Scalar("select a from t"), "28");
    EXPECT_EQ(h.engine.Variable("cnt"), db.Scalar("select count(*) from rdb$relations where rdb$relation_name starting 'T'"));
    EXPECT_EQ(h.engine.Variable("s"), "x");
    EXPECT_EQ(h.engine.Variable("k"), "");   // no row: emptied, not kept
    // Variables live as long as the engine.
    h.RunOn(db, "/*$set n = n + 1*/\n");
    EXPECT_EQ(h.engine.Variable("n"), "15");
}

TEST(Directives, ExpressionErrorsAreStatementErrors)
{
    TempDatabase db;
    ScriptHarness h;
    // txt holds text, so any arithmetic that uses it must fail while unrelated expressions still
    // work.
    h.engine.SetVariable("txt", "abc");
    // Mapping of errors: a fails on its bracket (0), b on the text variable (1), c succeeds, d
    // divides by zero (2), "$set e" has no expression (3), a bare "$set" has no name (4), and an
    // empty "$if" has no expression (5).
    h.RunOn(db, "/*$set a = (1 + 2*/\n/*$set b = txt + 1*/\n/*$set c = 1 + 1*/\n/*$set d = 1/0*/\n"
                "/*$set e*/\n/*$set*/\n/*$if */\n");
    ASSERT_EQ(h.errors.size(), 6);
    EXPECT_EQ(h.errors[3], "FAILED - Expression expected");
    EXPECT_EQ(h.errors[4], "FAILED - Variable name expected after $set");
    EXPECT_EQ(h.errors[5], "FAILED - Expression expected");
    // A failed $set creates no variable.
    EXPECT_FALSE(h.engine.HasVariable("e"));
    EXPECT_EQ(h.errors[0], "FAILED - Unequal brackets");
    EXPECT_EQ(h.errors[1], "FAILED - 'abc' is not a valid floating point value");
    EXPECT_TRUE(h.errors[2].startsWith("FAILED - "));
    // One text variable does not break expressions that do not use it.
    EXPECT_EQ(h.engine.Variable("c"), "2");
}

TEST(Directives, ConditionalBlocks)
{
    TempDatabase db;
    db.Exec("create table t (a integer)");
    ScriptHarness h;
    // x = 1, so the outer $if fails and its branch is skipped whole, nested $if/$else included: no
    // 1, 2 or 3. The outer $else runs 4, and its nested "x = 1" runs 5, not 6. "$if 0" skips 7 and
    // "$if true" runs 8, with directive and statement on one line.
    h.RunOn(db, "/*$set x = 1*/\n"
                "/*$if x = 2*/\n"
                "insert into t values (1);\n"
                "/*$if 1 = 1*/\n"
                "insert into t values (2);\n"
                "/*$else*/\n"
                "insert into t values (3);\n"
                "/*$endif*/\n"
                "/*$else*/\n"
                "insert into t values (4);\n"
                "/*$if x = 1*/\n"
                "insert into t values (5);\n"
                "/*$else*/\n"
                "insert into t values (6);\n"
                "/*$endif*/\n"
                "/*$endif*/\n"
                "/*$if 0*/ insert into t values (7); /*$endif*/\n"
                "/*$if true*/ insert into t values (8); /*$endif*/\n");
    EXPECT_TRUE(h.errors.isEmpty()) << h.errors.join('\n').toStdString();
    // The inner select orders the rows before list() joins them, so the expected text does not
    // depend on insertion order.
    EXPECT_EQ(db.Scalar("select list(a) from (select a from t order by a)"), "4,5,8");
    // Directives that are processed are still reported as statements.
    EXPECT_TRUE(h.statements.contains("/*$else*/"));
    EXPECT_TRUE(h.statements.contains("/*$endif*/"));
    // An executed "$endif" is no description.
    EXPECT_TRUE(h.engine.PendingDescription().isEmpty());
}

TEST(Directives, ExistenceTests)
{
    TempDatabase db;
    // One object of each kind. The view, trigger and generator give the existence tests objects
    // that are not tables.
    db.ExecAll({"create table tab (a integer)", "create view vw as select a from tab",
                "create procedure proc as begin end", "create exception exc 'x'", "create domain dom integer",
                "create trigger trg for tab before insert as begin end", "create generator gen"});
    struct Case {
        QByteArray kind, name;
        bool exists;
    };
    // Names are matched as stored, so lower-case "tab" is not found. A view is not a table and a
    // table is not a view. The unknown "udf" kind with an absent name counts as not existing.
    const Case cases[] = {
        {"table", "TAB", true}, {"table", "VW", false}, {"table", "tab", false}, {"view", "VW", true},
        {"view", "TAB", false}, {"procedure", "PROC", true}, {"exception", "EXC", true}, {"domain", "DOM", true},
        {"trigger", "TRG", true}, {"generator", "GEN", true}, {"udf", "NOPE", false}, {"table", "NOPE", false},
        {"index", "RDB$INDEX_0", false},   // an unknown kind skips in every form
    };
    for (const Case& c : cases) {
        // $ifnexists and $ifnotexists are two spellings of the negated test and must agree on
        // every case.
        for (const char* form : {"$ifexists", "$ifnexists", "$ifnotexists"}) {
            ScriptHarness h;
            h.RunOn(db, "/*$set r = 0*/\n/*" + QByteArray(form) + " " + c.kind + " " + c.name + "*/\n/*$set r = 1*/\n"
                            "/*$endif*/\n");
            EXPECT_TRUE(h.errors.isEmpty()) << h.errors.join('\n').toStdString();
            const bool positive = QByteArray(form) == "$ifexists";
            // Expected outcome: the body runs when existence matches the form. The "index" kind is
            // the exception and skips in all three forms, negated ones included.
            const bool runs = c.kind == "index" ? false : (positive ? c.exists : !c.exists);
            EXPECT_EQ(h.engine.Variable("r"), runs ? "1" : "0") << form << " " << c.kind.constData() << " "
                                                               << c.name.constData();
        }
    }
}

// A description from a comment of several lines keeps the script's own line breaks.
TEST(Directives, DescriptionsOfTablesAndColumns)
{
    TempDatabase db;
    ScriptHarness h;
    // The table comment is trimmed at both ends but keeps its inner line break. A column comment
    // after the comma or before it attaches to the preceding column, untrimmed. A comment on the
    // constraint line attaches to nothing. The comment before the INSERT is dropped, so OTHER gets
    // none.
    h.RunOn(db, "/* People we know.\nAll of them. */\n"
                "create table people (\n"
                "  id integer not null, /* after the comma: still id */\n"
                "  name varchar(40) /* the name */,\n"
                "  \"Mixed Case\" integer /* it's mixed */,\n"
                "  note varchar(10) /* text with /* inside */,\n"
                "  primary key (id) /* a constraint, no column */\n"
                ");\n"
                "/* discarded by the insert */\n"
                "insert into people (id) values (1);\n"
                "create table other (a integer);\n");
    EXPECT_TRUE(h.errors.isEmpty()) << h.errors.join('\n').toStdString();
    EXPECT_EQ(TableDescription(db, "PEOPLE"), "People we know.\nAll of them.");
    EXPECT_EQ(ColumnDescription(db, "PEOPLE", "ID"), " after the comma: still id ");
    EXPECT_EQ(ColumnDescription(db, "PEOPLE", "NAME"), " the name ");
    EXPECT_EQ(ColumnDescription(db, "PEOPLE", "Mixed Case"), " it's mixed ");
    EXPECT_EQ(ColumnDescription(db, "PEOPLE", "NOTE"), " text with /* inside ");
    EXPECT_EQ(TableDescription(db, "OTHER"), "");

    ScriptHarness crlf;
    crlf.RunOn(db, "/* Places.\r\nAll of them.\r\n*/\r\ncreate table places (id integer);\r\n");
    EXPECT_TRUE(crlf.errors.isEmpty()) << crlf.errors.join('\n').toStdString();
    EXPECT_EQ(TableDescription(db, "PLACES"), "Places.\r\nAll of them.");
}

// Names that are keywords reach COMMENT ON quoted: a bare ORDER or POSITION there is a syntax error and
// the description would be lost.
TEST(Directives, DescriptionsOfObjectsNamedLikeKeywords)
{
    TempDatabase db;
    ScriptHarness h;
    // Each name here is a reserved word or needs quoting. The descriptions are only stored if the
    // engine's COMMENT ON quotes them as written.
    h.RunOn(db, "/* Orders */\n"
                "create table \"ORDER\" (\n"
                "  \"POSITION\" integer /* where */,\n"
                "  \"value\" integer /* lower-case keyword */\n"
                ");\n"
                "set term ^ ;\n"
                "/* Selects */\n"
                "create procedure \"SELECT\" (\"FROM\" integer /* input */)\n"
                "returns (\"USER\" integer /* output */) as\n"
                "begin \"USER\" = \"FROM\"; suspend; end^\n"
                "set term ; ^\n");
    EXPECT_TRUE(h.errors.isEmpty()) << h.errors.join('\n').toStdString();
    EXPECT_EQ(TableDescription(db, "ORDER"), "Orders");
    EXPECT_EQ(ColumnDescription(db, "ORDER", "POSITION"), " where ");
    EXPECT_EQ(ColumnDescription(db, "ORDER", "value"), " lower-case keyword ");
    EXPECT_EQ(db.Scalar("select rdb$description from rdb$procedures where rdb$procedure_name = 'SELECT'"), "Selects");
    EXPECT_EQ(db.Scalar("select rdb$description from rdb$procedure_parameters where rdb$parameter_name = 'FROM'"),
              " input ");
    EXPECT_EQ(db.Scalar("select rdb$description from rdb$procedure_parameters where rdb$parameter_name = 'USER'"),
              " output ");
}

TEST(Directives, DescriptionsOfProceduresAndParameters)
{
    TempDatabase db;
    ScriptHarness h;
    // The comment before CREATE PROCEDURE describes the procedure, and comments inside the
    // parameter lists describe the parameters they follow, in both input and output lists.
    h.RunOn(db, "set term ^ ;\n"
                "/* Adds one */\n"
                "create procedure add_one (x integer /* input */)\n"
                "returns (y integer /* output */) as\n"
                "begin y = x + 1; suspend; end^\n"
                "set term ; ^\n");
    EXPECT_TRUE(h.errors.isEmpty()) << h.errors.join('\n').toStdString();
    EXPECT_EQ(db.Scalar("select rdb$description from rdb$procedures where rdb$procedure_name = 'ADD_ONE'"), "Adds one");
    EXPECT_EQ(db.Scalar("select rdb$description from rdb$procedure_parameters where rdb$parameter_name = 'X'"),
              " input ");
    EXPECT_EQ(db.Scalar("select rdb$description from rdb$procedure_parameters where rdb$parameter_name = 'Y'"),
              " output ");
}

// Description bytes reach the database as written: a UTF-8 comment stays UTF-8 whatever the
// connection's character set, and over a connection without one as well.
TEST(Directives, DescriptionBytesAsWritten)
{
    // Four combinations: the connection with no lc_ctype or UTF8, against a database with default
    // character set NONE or UTF8.
    for (const QString& lcCtype : {QString(), QStringLiteral("UTF8")}) {
        for (const QString& charset : {QStringLiteral("NONE"), QStringLiteral("UTF8")}) {
            DbOptions options;
            options.charset = charset;
            options.lcCtype = lcCtype;
            TempDatabase db(options);
            ScriptHarness h;
            // The comment bytes are UTF-8 written directly into the script, so the stored bytes
            // can be compared with the literal.
            h.RunOn(db, "/* Gr\xC3\xBC\xC3\x9F" "e */ create table t (a integer /* \xC3\xA4 */);\n");
            const QString label = "database " + charset + ", connection " + (lcCtype.isEmpty() ? "NONE" : lcCtype);
            EXPECT_TRUE(h.errors.isEmpty()) << label.toStdString() << h.errors.join('\n').toStdString();
            // Octets as hexadecimal pairs, so that no connection character set converts them.
            EXPECT_EQ(db.Scalar("select cast(rdb$description as varchar(20) character set octets) from "
                                "rdb$relations where rdb$relation_name = 'T'").toLatin1().toHex(),
                      QByteArray("4772c3bcc39f65")) << label.toStdString();
            // The expected hex is the column comment's bytes with its surrounding blanks (20)
            // kept, matching the untrimmed column rule. The table check above expects the table
            // comment trimmed.
            EXPECT_EQ(db.Scalar("select cast(rdb$description as varchar(20) character set octets) from "
                                "rdb$relation_fields where rdb$relation_name = 'T'").toLatin1().toHex(),
                      QByteArray("20c3a420")) << label.toStdString();
        }
    }
}

TEST(Directives, PendingDescriptionRules)
{
    TempDatabase db;
    ScriptHarness h;
    h.RunOn(db, "/* kept over a section comment */\n"
                "/* tables */\n"
                "create table a (x integer);\n"
                "/* cleared */\n"
                "/** by a double star */\n"
                "create table b (x integer);\n"
                "/* c text */\n"
                "create table c (x integer);\n"
                "create table d (x integer);\n"
                "/* the object is gone when its comment would be written: no error */\n"
                "drop table d;\n");
    EXPECT_TRUE(h.errors.isEmpty()) << h.errors.join('\n').toStdString();
    EXPECT_EQ(TableDescription(db, "A"), "kept over a section comment");
    EXPECT_EQ(TableDescription(db, "B"), "");
    EXPECT_EQ(TableDescription(db, "C"), "c text");
}

TEST(Directives, DescriptionDirectives)
{
    TempDatabase db;
    // T starts with a description, "old", so the later clear must remove an existing value. "g g"
    // is a column whose name needs quoting.
    db.ExecAll({"create table t (f integer, \"g g\" integer)", "create domain d integer",
                "comment on table t is 'old'"});
    ScriptHarness h;
    // Each $set description writes the pending comment to the named object. Unquoted names such as
    // t and t.f are upper-cased, while the quoted "g g" keeps its case. The domain is described
    // and then cleared to NULL. Describing the absent exception nope is no error.
    h.RunOn(db, "/* table text */\n/*$set description table T*/\n"
                "/* field text */\n/*$set description table t.f*/\n"
                "/* quoted field */\n/*$set description table T.\"g g\"*/\n"
                "/* domain text */\n/*$set description domain d*/\n"
                "/*$clear description domain d*/\n"
                "/* exception that does not exist */\n/*$set description exception nope*/\n");
    EXPECT_TRUE(h.errors.isEmpty()) << h.errors.join('\n').toStdString();
    EXPECT_EQ(TableDescription(db, "T"), "table text");
    EXPECT_EQ(ColumnDescription(db, "T", "F"), "field text");
    EXPECT_EQ(ColumnDescription(db, "T", "g g"), "quoted field");
    EXPECT_EQ(db.Scalar("select coalesce(rdb$description, '<null>') from rdb$fields where rdb$field_name = 'D'"),
              "<null>");
    // Every pending comment was consumed by a description directive, so none is left over.
    EXPECT_TRUE(h.engine.PendingDescription().isEmpty());
    // A second run on the same engine clears T's description, which was "table text" after the
    // first run, back to NULL.
    h.RunOn(db, "/*$clear description table t*/\n");
    EXPECT_EQ(db.Scalar("select coalesce(rdb$description, '<null>') from rdb$relations where rdb$relation_name = 'T'"),
              "<null>");
}

TEST(Directives, IncludeFiles)
{
    TempDatabase db;
    db.Exec("create table t (a integer)");
    QTemporaryDir lib;
    // one.sql ends lines with CRLF and includes two.sql, so rows 1 and 2 come from nested files
    // before the script's own row 3.
    WriteFile(lib.filePath("one.sql"), "insert into t values (1);\r\n/*$include two.sql*/\n");
    WriteFile(lib.filePath("two.sql"), "insert into t values (2);\n");
    // self.sql includes itself, which only stops at the nesting limit.
    WriteFile(lib.filePath("self.sql"), "insert into t values (9);\n/*$include 'self.sql'*/\n");
    ScriptHarness h;
    // The include path is a colon-separated list; the nonexistent directory is passed over and the
    // file found in the second entry.
    h.engine.IncludePath = "/nonexistent:" + lib.path();
    // Double quotes, single quotes (in self.sql) and bare names are all accepted as file names.
    h.RunOn(db, "/*$include \"one.sql\"*/\ninsert into t values (3);\n/*$include missing.sql*/\n");
    // A missing include is reported without the "FAILED - " prefix, but HasErrors is still set.
    EXPECT_EQ(h.errors, QStringList{"File missing.sql not found."});
    EXPECT_TRUE(h.engine.HasErrors);
    // Included statements run in place, so rows appear as 1, 2, 3 in script order.
    EXPECT_EQ(db.Scalar("select list(a) from t"), "1,2,3");
    // The end-of-file markers are reported, but no description.
    EXPECT_TRUE(h.statements.contains("/* End file " + lib.filePath("two.sql").toUtf8() + " */"));
    EXPECT_TRUE(h.engine.PendingDescription().isEmpty());

    db.Exec("delete from t");
    ScriptHarness s;
    // An include path entry ending in "/" works as well; the reported file name joins lib.filePath
    // with the name.
    s.engine.IncludePath = lib.path() + "/";
    s.RunOn(db, "/*$include self.sql*/\n");
    ASSERT_EQ(s.errors.size(), 1);
    EXPECT_EQ(s.errors[0], "File " + lib.filePath("self.sql") + " not included: more than 32 nested include files.");
    // self.sql inserts once per level before its include, and nesting stops at 32 levels, so 32
    // rows are written and one error is reported.
    EXPECT_EQ(db.Scalar("select count(*) from t"), "32");
}

TEST(Directives, DescriptionsInsideAnOpenTransaction)
{
    // Without AUTODDL the comment is written in the transaction that created the table.
    TempDatabase db;
    ScriptHarness h;
    // The INSERT into x works in the same open transaction that created x and wrote both
    // descriptions.
    h.RunOn(db, "set autoddl off;\n/* described */\ncreate table x (a integer /* col */);\n"
                "insert into x values (1);\n");
    EXPECT_TRUE(h.errors.isEmpty()) << h.errors.join('\n').toStdString();
    EXPECT_EQ(TableDescription(db, "X"), "described");
    EXPECT_EQ(ColumnDescription(db, "X", "A"), " col ");
    EXPECT_EQ(db.Scalar("select count(*) from x"), "1");
}
