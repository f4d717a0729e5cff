// The ways out of a loop (LEAVE, BREAK, LEAVE with a label, CONTINUE, EXIT) in a debug session, and the
// debugger's own failures. Each procedure writes what it saw to LOG; the server's own run on a twin
// database is the oracle.
#include <gtest/gtest.h>

#include "DebugFixture.h"
#include "support/CaseName.h"
#include "support/DbFixture.h"

namespace loop_exit_tests {

using debugtest::Answers;
using debugtest::Procedure;

// Every case shares this schema. SRC2 gives the loops the rows 1 to 5 in ID order. Each body
// writes one LOG row, holding a tag in K, a loop variable in V and its trace string in S, and
// numbers that row from generator GL.
const QStringList kLoopSchema = {
    "create table SRC2 (ID integer primary key)",
    "create table LOG (N integer, K varchar(20), V integer, S varchar(400))",
    "create generator GL",
    "insert into SRC2 values (1)",
    "insert into SRC2 values (2)",
    "insert into SRC2 values (3)",
    "insert into SRC2 values (4)",
    "insert into SRC2 values (5)",
};

// S starts as an empty string rather than null, because in SQL null || 'x' is null and the whole
// trace would be lost. K starts at 0, so WHILE (K < 2) runs exactly twice. I, J and X start null.
const QStringList kLoopLocals = {"S varchar(400) = ''", "I integer", "J integer", "K integer = 0", "X integer"};

// One procedure body; name becomes part of the test name through InModeName.
struct LoopExitCase {
    const char* name;
    const char* body;
};

// For example, the first case, traced: with K=1 it logs k1i1 and k1i2, leaves at I=2 and adds
// out1; K=2 repeats this. S ends as 'k1i1 k1i2 out1 k2i1 k2i2 out2 ' and V is 2. In the plain
// while case only odd K pass CONTINUE. The inner loop stops one past K, giving k1j2 k3j4 k5j6
// k7j8, and LEAVE at K=7 writes V=7.
const LoopExitCase kLoopExitCases[] = {
    {"leave in a for select inside a while",
     "BEGIN\n"
     "  WHILE (K < 2) DO\n"
     "  BEGIN\n"
     "    K = K + 1;\n"
     "    FOR SELECT ID FROM SRC2 ORDER BY ID INTO :I DO\n"
     "    BEGIN\n"
     "      S = S || 'k' || K || 'i' || I || ' ';\n"
     "      IF (I = 2) THEN LEAVE;\n"
     "    END\n"
     "    S = S || 'out' || K || ' ';\n"
     "  END\n"
     "  INSERT INTO LOG (N, K, V, S) VALUES (NEXT VALUE FOR GL, 'L_LEAVE', :I, :S);\n"
     "END"},
    {"break in a for select inside a while",
     "BEGIN\n"
     "  WHILE (K < 2) DO\n"
     "  BEGIN\n"
     "    K = K + 1;\n"
     "    FOR SELECT ID FROM SRC2 ORDER BY ID INTO :I DO\n"
     "    BEGIN\n"
     "      S = S || 'k' || K || 'i' || I || ' ';\n"
     "      IF (I = 3) THEN BREAK;\n"
     "    END\n"
     "    S = S || 'out' || K || ' ';\n"
     "  END\n"
     "  INSERT INTO LOG (N, K, V, S) VALUES (NEXT VALUE FOR GL, 'L_BREAK', :I, :S);\n"
     "END"},
    // One loop left by LEAVE, its sibling by an error for the WHEN around both.
    {"sibling loops under a when any",
     "BEGIN\n"
     "  WHILE (K < 2) DO\n"
     "  BEGIN\n"
     "    K = K + 1;\n"
     "    BEGIN\n"
     "      FOR SELECT ID FROM SRC2 ORDER BY ID INTO :I DO\n"
     "      BEGIN\n"
     "        S = S || 'a' || I || ' ';\n"
     "        IF (I = 2) THEN LEAVE;\n"
     "      END\n"
     "      FOR SELECT ID FROM SRC2 ORDER BY ID INTO :I DO\n"
     "      BEGIN\n"
     "        S = S || 'b' || I || ' ';\n"
     "        IF (I = 2 AND K = 1) THEN X = 1 / 0;\n"
     "        IF (I = 3) THEN LEAVE;\n"
     "      END\n"
     "    WHEN ANY DO S = S || 'h ';\n"
     "    END\n"
     "  END\n"
     "  INSERT INTO LOG (N, K, V, S) VALUES (NEXT VALUE FOR GL, 'L_SIB', :I, :S);\n"
     "END"},
    {"leave with the label of the outer while",
     "BEGIN\n"
     "  ROUNDS: WHILE (K < 3) DO\n"
     "  BEGIN\n"
     "    K = K + 1;\n"
     "    FOR SELECT ID FROM SRC2 ORDER BY ID INTO :I DO\n"
     "    BEGIN\n"
     "      S = S || 'k' || K || 'i' || I || ' ';\n"
     "      IF (K = 2 AND I = 3) THEN LEAVE ROUNDS;\n"
     "      IF (I = 4) THEN LEAVE;\n"
     "    END\n"
     "    S = S || 'out' || K || ' ';\n"
     "  END\n"
     "  INSERT INTO LOG (N, K, V, S) VALUES (NEXT VALUE FOR GL, 'LABEL_WHILE', :I, :S);\n"
     "END"},
    // The labelled loop's cursor is closed: entered again, it reads from its first row.
    {"leave with the label of an outer for select entered again",
     "BEGIN\n"
     "  WHILE (K < 2) DO\n"
     "  BEGIN\n"
     "    K = K + 1;\n"
     "    ROWS_J:\n"
     "    FOR SELECT ID FROM SRC2 WHERE ID <= 3 ORDER BY ID INTO :J DO\n"
     "      FOR SELECT ID FROM SRC2 ORDER BY ID INTO :I DO\n"
     "      BEGIN\n"
     "        S = S || 'k' || K || 'j' || J || 'i' || I || ' ';\n"
     "        IF (J = 2 AND I = 2) THEN LEAVE ROWS_J;\n"
     "        IF (I = 3) THEN LEAVE;\n"
     "      END\n"
     "  END\n"
     "  INSERT INTO LOG (N, K, V, S) VALUES (NEXT VALUE FOR GL, 'LABEL_FOR', :J, :S);\n"
     "END"},
    {"leave in a for execute statement loop",
     "BEGIN\n"
     "  WHILE (K < 2) DO\n"
     "  BEGIN\n"
     "    K = K + 1;\n"
     "    FOR EXECUTE STATEMENT 'select ID from SRC2 order by ID' INTO :I DO\n"
     "    BEGIN\n"
     "      S = S || 'k' || K || 'i' || I || ' ';\n"
     "      IF (I = 2) THEN LEAVE;\n"
     "    END\n"
     "  END\n"
     "  INSERT INTO LOG (N, K, V, S) VALUES (NEXT VALUE FOR GL, 'EXECUTE', :I, :S);\n"
     "END"},
    {"break and continue in plain while loops",
     "BEGIN\n"
     "  WHILE (K < 10) DO\n"
     "  BEGIN\n"
     "    K = K + 1;\n"
     "    IF (MOD(K, 2) = 0) THEN CONTINUE;\n"
     "    J = 0;\n"
     "    WHILE (1 = 1) DO\n"
     "    BEGIN\n"
     "      J = J + 1;\n"
     "      IF (J > K) THEN BREAK;\n"
     "    END\n"
     "    S = S || 'k' || K || 'j' || J || ' ';\n"
     "    IF (K >= 7) THEN LEAVE;\n"
     "  END\n"
     "  INSERT INTO LOG (N, K, V, S) VALUES (NEXT VALUE FOR GL, 'WHILE', :K, :S);\n"
     "END"},
    {"continue with the label of the outer loop",
     "BEGIN\n"
     "  \"Outer rows\": FOR SELECT ID FROM SRC2 WHERE ID <= 3 ORDER BY ID INTO :J DO\n"
     "  BEGIN\n"
     "    FOR SELECT ID FROM SRC2 ORDER BY ID INTO :I DO\n"
     "    BEGIN\n"
     "      IF (I > J) THEN CONTINUE \"Outer rows\";\n"
     "      S = S || 'j' || J || 'i' || I || ' ';\n"
     "    END\n"
     "    S = S || 'never ';\n"
     "  END\n"
     "  INSERT INTO LOG (N, K, V, S) VALUES (NEXT VALUE FOR GL, 'CONTINUE', :J, :S);\n"
     "END"},
    // EXIT inside two loops ends the procedure: the row after the loops is never written.
    {"exit inside nested loops",
     "BEGIN\n"
     "  WHILE (K < 2) DO\n"
     "  BEGIN\n"
     "    K = K + 1;\n"
     "    FOR SELECT ID FROM SRC2 ORDER BY ID INTO :I DO\n"
     "    BEGIN\n"
     "      S = S || 'k' || K || 'i' || I || ' ';\n"
     "      IF (K = 2 AND I = 2) THEN\n"
     "      BEGIN\n"
     "        INSERT INTO LOG (N, K, V, S) VALUES (NEXT VALUE FOR GL, 'EXIT', :I, :S);\n"
     "        EXIT;\n"
     "      END\n"
     "    END\n"
     "  END\n"
     "  INSERT INTO LOG (N, K, V, S) VALUES (NEXT VALUE FOR GL, 'NEVER', :I, :S);\n"
     "END"},
};

using LoopExitRow = debugtest::InMode<LoopExitCase>;

// Each parameter pairs one LoopExitCase with one execution mode.
class DebugLoopExits : public ::testing::TestWithParam<LoopExitRow> {};

TEST_P(DebugLoopExits, RunAsTheServerRunsThem)
{
    // Every case becomes procedure L_EXITS with the shared locals and the case's body.
    const Procedure p{"L_EXITS", "", "", kLoopLocals, GetParam().c.body};
    Answers answers;
    // The same procedure runs under the debugger and on the server, each against its own twin
    // database built from kLoopSchema. The result holds each side's LOG rows, whether the session
    // is still open, and any objects left behind. answers collects every dialog shown.
    const debugtest::TwinLogRuns runs = debugtest::RunOnTwins(p, kLoopSchema, GetParam().mode, answers);
    // Each body reaches exactly one INSERT INTO LOG on the server. The EXIT case writes 'EXIT' and
    // returns before the 'NEVER' insert.
    ASSERT_EQ(runs.server.size(), 1);
    // The debug session must have ended once the body finishes, whichever way the loops were left.
    EXPECT_FALSE(runs.sessionActive);
    // The procedure's own errors are shown as they happen; none of the debugger's.
    EXPECT_EQ(answers.Count("Token unknown"), 0) << answers.Errors().join("\n---\n").toStdString();
    // An empty count here keeps the gtest message quiet; a failure prints every error shown,
    // separated by dashes.
    EXPECT_EQ(answers.Count("The debugger cannot run"), 0) << answers.Errors().join("\n---\n").toStdString();
    // The sibling case's division by zero is caught by its WHEN ANY, so no unhandled-error message
    // may appear.
    EXPECT_EQ(answers.Count("no WHEN handles"), 0);
    // This is the real check: the debugger's LOG rows must equal the server's, trace string
    // included.
    EXPECT_EQ(runs.debugger, runs.server);
    // Nothing the debugger created for the session may remain in the database.
    EXPECT_EQ(runs.leftovers, QStringList());
}

// InEveryMode repeats each case once per execution mode, and the mode is part of each test name.
INSTANTIATE_TEST_SUITE_P(Procedures, DebugLoopExits, ::testing::ValuesIn(debugtest::InEveryMode(kLoopExitCases)),
                         ksntest::CaseName(debugtest::InModeName<LoopExitCase>));

// ---------------------------------------------------------------------------------------------------------
// A failure of the debugger's own work under a WHEN ANY: the helper procedure cannot be created, since a
// procedure of the user's has its name. The session ends with a message naming the statement and the
// reason, commits nothing, and the handler never runs.

struct OwnFailureCase {
    const char* name;
    // The execution mode for this case, such as emSlow, emFast or emAutomatic.
    int mode;
    // nullptr reuses the first case's body (see the test below).
    const char* body;
    QString blocker;   // the helper the user's procedure stands in for: "mmm" or "for" (the loop's)
    int line;          // 1-based editor line of the statement that fails
    // Statement text that the error message must quote.
    const char* statement;
};

const OwnFailureCase kOwnFailureCases[] = {
    {"the statement helper in slow mode", emSlow,
     "BEGIN\n"
     "  BEGIN\n"
     "    INSERT INTO LOG (N, K, V, S) VALUES (1, 'before', 0, '');\n"
     "    EXECUTE STATEMENT 'select 5 from rdb$database' INTO :X;\n"
     "  WHEN ANY DO\n"
     "    INSERT INTO LOG (N, K, V, S) VALUES (2, 'handler', 0, '');\n"
     "  END\n"
     "  INSERT INTO LOG (N, K, V, S) VALUES (3, 'after', :X, '');\n"
     "END",
     "mmm", 3, "INSERT INTO LOG (N, K, V, S) VALUES (1, 'before', 0, '')"},
    {"the statement helper after direct work in fast mode", emFast, nullptr, "mmm", 4,
     "EXECUTE STATEMENT 'select 5 from rdb$database' INTO :X"},
    {"the statement helper after direct work in automatic mode", emAutomatic, nullptr, "mmm", 4,
     "EXECUTE STATEMENT 'select 5 from rdb$database' INTO :X"},
    {"the loop helper in automatic mode", emAutomatic,
     "BEGIN\n"
     "  BEGIN\n"
     "    INSERT INTO LOG (N, K, V, S) VALUES (1, 'before', 0, '');\n"
     "    FOR EXECUTE STATEMENT 'select ID from SRC2' INTO :I DO\n"
     "      X = I;\n"
     "  WHEN ANY DO\n"
     "    INSERT INTO LOG (N, K, V, S) VALUES (2, 'handler', 0, '');\n"
     "  END\n"
     "  INSERT INTO LOG (N, K, V, S) VALUES (3, 'after', :X, '');\n"
     "END",
     "for", 4, "FOR EXECUTE STATEMENT 'select ID from SRC2' INTO :I"},
};

class DebugOwnFailure : public ::testing::TestWithParam<OwnFailureCase> {};

TEST_P(DebugOwnFailure, EndsTheSessionRolledBackWithoutTheHandler)
{
    const OwnFailureCase& c = GetParam();
    // Cases without a body of their own share the first one's, so only the mode and the
    // expectations differ.
    const char* body = c.body ? c.body : kOwnFailureCases[0].body;
    const Procedure p{"P_OWN", "", "", kLoopLocals, body};
    // A fresh database, holding the schema and the user's procedure P_OWN, is created before the
    // engine is prepared.
    ksntest::TempDatabase db;
    db.ExecAll(kLoopSchema);
    db.Exec(p.CreateText());
    Answers answers;
    TDebugEngine e(&db.Db());
    e.ProcedureName = "p_own";
    // Prepare must come before the blocker is made: it parses the body and sets the names the
    // helpers will use.
    p.Prepare(e, c.mode, "");
    ASSERT_EQ(e.ParseResult(), TParseResult::Ok);
    // when ends as the last node whose text starts with WHEN. failing is the first node on the
    // case's line.
    int when = -1;
    int failing = -1;
    for (int i = 0; i <= e.Nodes.LastIndex; ++i) {
        if (e.Nodes[i].Text.trimmed().startsWith("WHEN"))
            when = i;
        if (e.Nodes[i].Line + 1 == c.line && failing < 0)
            failing = i;
    }
    ASSERT_GE(when, 0);
    ASSERT_GE(failing, 0);
    // The user's own procedure of the helper's name, which the debugger must neither use nor drop.
    const QString blocker = c.blocker == "mmm" ? e.TempProcName : QString("f%1$%2").arg(failing).arg(e.SessionNumber);
    // Created after Prepare, so the name is known, and before Run, so the debugger's own create
    // fails on it.
    db.Exec("create procedure " + blocker + " as begin end");

    // The whole body runs; the failure must stop it before the WHEN handler.
    e.Run();

    EXPECT_FALSE(e.SessionActive);
    // The handler node never ran: a failure of the debugger's own work is not treated as an error
    // of the procedure's.
    EXPECT_EQ(e.Nodes[when].ExecCount, 0);
    EXPECT_EQ(answers.Count("no WHEN handles"), 0);
    const QStringList errors = answers.Errors();
    // Exactly one message, and it is printed whole if the count differs.
    ASSERT_EQ(errors.size(), 1) << errors.join("\n---\n").toStdString();
    const QString shown = errors.first();
    // The message names the 1-based editor line, the statement and the reason.
    EXPECT_TRUE(shown.contains(QString("line %1").arg(c.line))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(c.statement)) << shown.toStdString();
    // Matched without regard to case, since the server may report the name in upper case.
    EXPECT_TRUE(shown.contains(blocker, Qt::CaseInsensitive)) << shown.toStdString();   // the reason
    EXPECT_TRUE(shown.contains("rolled back")) << shown.toStdString();
    // Nothing committed, as a second attachment sees it.
    EXPECT_EQ(ksntest::ScalarIn(db.Path(), "select count(*) from LOG"), "0");
    // The user's procedure stays; nothing of the debugger's does.
    EXPECT_EQ(debugtest::LeftoverProcedures(db), QStringList{blocker.toUpper()});
}

// Test names come from each case's name field.
INSTANTIATE_TEST_SUITE_P(Procedures, DebugOwnFailure, ::testing::ValuesIn(kOwnFailureCases), ksntest::CaseName());

} // namespace loop_exit_tests
