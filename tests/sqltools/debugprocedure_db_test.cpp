// A debugger set up from a procedure loaded from the database, as the procedure editor and Trace Into
// set it up: Firebird 3 locals with start values, cursors and sub-routines.
#include <gtest/gtest.h>

#include "DebugFixture.h"
#include "SqlToolsFixture.h"
#include "model/SQLProcedure.h"
#include "sqltools/DebugProcedure.h"

namespace {

// Inputs, outputs (one of them quoted and mixed-case) and three locals: one with =, one with
// default, one without a start value. A cursor and a sub-function must not turn into variables.
const char* const kProcedure =
    "create procedure P (A integer) returns (R integer, S varchar(20), \"Mixed\" integer) as\n"
    "declare variable K integer = 5;\n"
    "declare variable T varchar(10) default 'x';\n"
    "declare variable U integer;\n"
    "declare C cursor for (select 1 as ONE from rdb$database);\n"
    "declare function TWICE (V integer) returns integer as begin return v * 2; end\n"
    "begin\n"
    "  -- the start values are in place before the first statement\n"
    "  r = k + a;\n"
    "  s = t || coalesce(u, 'null');\n"
    "  \"Mixed\" = r + 1;\n"
    "end";

TEST(DebugProcedure, VariablesAndStartValuesFromTheLoadedDefinition)
{
    sqltoolstest::RegisteredDatabase r({kProcedure});
    r.Select();
    TSQLProcedure p;
    p.SetName("P");
    p.LoadFromDB();

    debugtest::Answers answers;
    TDebugEngine e(r.list->GetDatabase(r.index));
    e.SetSQLDialect(3);
    e.ExecMode = emFast;
    // Kind in the expected list is 0 for inputs, 1 for outputs and 2 for locals.
    AddProcedureVariables(e.Vars, p);
    QStringList names, starts;
    for (const TSQLVar& v : e.Vars) {
        names << QString("%1:%2:%3").arg(v.Name, v.VarType).arg(v.Kind);
        starts << v.StartExpression;
    }
    // The loaded output type gains its character set, while the local T keeps its declared type as
    // written. Neither C nor TWICE appears.
    EXPECT_EQ(names, QStringList({"A:integer:0", "R:integer:1", "S:varchar(20) character set utf8:1", "\"Mixed\":integer:1",
                                  "K:integer:2", "T:varchar(10):2", "U:integer:2"}));
    // Each start expression keeps its declaration's own keyword and text.
    EXPECT_EQ(starts, QStringList({"", "", "", "", "= 5", "default 'x'", ""}));

    const QStringList lines = ProcedureBodyLines(p);
    EXPECT_EQ(lines.first(), "begin");
    EXPECT_EQ(lines.last(), "end");
    ASSERT_EQ(e.ParseProcedureBody(lines), TParseResult::Ok);
    // Three nodes, one per assignment; the comment line becomes no node.
    EXPECT_EQ(e.Nodes.LastIndex, 2);
    // With A=2 the trace is R = 5+2 = 7, S = 'x' || coalesce(null, 'null') = 'xnull', and "Mixed"
    // = 7+1 = 8.
    e.SetInitialValue("A", "2", false);
    e.Run();
    EXPECT_FALSE(e.SessionActive);
    EXPECT_TRUE(answers.Errors().isEmpty()) << answers.Errors().join("\n").toStdString();
    // The server's own run: 7, 'xnull', 8.
    EXPECT_EQ(e.Vars.Lookup("R")->Value, "7");
    EXPECT_EQ(e.Vars.Lookup("S")->Value, "xnull");
    EXPECT_EQ(e.Vars.Lookup("\"Mixed\"")->Value, "8");
    // The server runs the same procedure in its own transaction as the oracle for the debugger's
    // values.
    TIBSQL q(r.list->GetDatabase(r.index));
    TIBTransaction tr(r.list->GetDatabase(r.index));
    tr.StartTransaction();
    q.SetTransaction(&tr);
    q.SetSQL("execute procedure P(2)");
    q.ExecQuery();
    EXPECT_EQ(q.Field(0).AsString() + "|" + q.Field(1).AsString() + "|" + q.Field(2).AsString(), "7|xnull|8");
    q.Close();
    tr.Commit();
}

// An '=' inside a quoted default does not split it; NOT NULL alone and an empty declaration give
// no start expression.
TEST(DebugProcedure, StartExpressionOfADeclaration)
{
    EXPECT_EQ(StartExpressionOf("declare variable K integer = 5;"), "= 5");
    EXPECT_EQ(StartExpressionOf("declare variable T varchar(10) DEFAULT 'a=b';"), "DEFAULT 'a=b'");
    EXPECT_EQ(StartExpressionOf("declare variable N integer not null;"), "");
    EXPECT_EQ(StartExpressionOf(""), "");
}

} // namespace
