// The grant manager's engine against the loopback server: what it loads, the statements it writes, what
// the server stores for them (read on a second connection) and what the model records.
#include <QMap>
#include <gtest/gtest.h>
#include <functional>

#include "GrantFixture.h"
#include "tools/GrantManagerEngine.h"

namespace {

using granttest::GrantWorld;
using granttest::ServerUsers;

// Registers ServerUsers as a global googletest environment, so its SetUp runs once before the
// first test of the program and its TearDown after the last; the pointer is kept only to make the
// call at static initialisation.
[[maybe_unused]] auto* const usersEnvironment = ::testing::AddGlobalTestEnvironment(new ServerUsers);

// googletest builds a new fixture for each test, so every test gets its own GrantWorld and an
// engine that has loaded nothing until Load is called.
class GrantEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fatal here: a skip after the world's failure would not count, and the body would run on an
        // empty world.
        if (!world.Valid())
            GTEST_FAIL() << "no loopback server";
        // The engine reads its database from this index into the registered list, which is why a
        // test can change that entry's password through world.dbList and have Load see it.
        engine.DatabaseIndex = world.dbIndex;
    }
    // Load followed by the same checks on world.answers is the pattern of every test here, so the
    // messages must start empty for each load.
    bool Load()
    {
        // Clearing first means any message seen after this call came from this load only, not from
        // a world setup step or an earlier command.
        world.answers.Clear();
        return engine.Load();
    }

    // Declared before the engine, so the world is built first and destroyed last, outliving the
    // engine that points at its database.
    GrantWorld world;
    TGrantManagerEngine engine;
};

TEST_F(GrantEngine, LoadListsRolesFirstThenUsersAndPublicWithOwnerWordsAndMemberships)
{
    world.Exec("grant R1 to " + ServerUsers::U1() + " with admin option");
    world.Exec("grant \"Sales Team\" to " + ServerUsers::U2());
    world.Exec("grant select on T1 to " + ServerUsers::U2());
    world.Exec("grant update (\"Col\") on \"Mixed\" to " + ServerUsers::U2());
    world.Exec("grant select on T1 to procedure P1");
    // On failure, the first message the engine reported is printed as the reason, or nothing when
    // it reported none.
    ASSERT_TRUE(Load()) << (world.answers.Messages().isEmpty() ? "" : world.answers.Messages()[0].Text.toStdString());
    EXPECT_TRUE(world.answers.Messages().isEmpty());

    // Index 0 and 1 hold the two roles of the world; the checks below rely on no other role coming
    // before them.
    const TGrantNameList& g = engine.GetGrantees();
    ASSERT_GE(g.Count(), 5);
    // Roles first, in the locale's order; RDB$ADMIN is the server's own role and no grantee.
    EXPECT_EQ(g.Name(0), "R1");
    EXPECT_EQ(g.Tag(0), gtRole);
    EXPECT_EQ(g.Name(1), "Sales Team");
    EXPECT_EQ(g.Tag(1), gtRole);
    EXPECT_FALSE(g.Contains("RDB$ADMIN"));
    // Every grantee after the two roles is tagged as a user, PUBLIC and the owner included.
    for (int i = 2; i < g.Count(); ++i)
        EXPECT_EQ(g.Tag(i), gtUser) << g.Name(i).toStdString();
    for (const QString& name : {QString("PUBLIC"), world.server.user, ServerUsers::U1(), ServerUsers::U2()})
        EXPECT_TRUE(g.Contains(name)) << name.toStdString();

    // Objects by kind, triggers included; no system table.
    const TGrantNameList& o = engine.GetObjects();
    EXPECT_EQ(o.Tag(o.IndexOf("T1")), gokTable);
    EXPECT_EQ(o.Tag(o.IndexOf("V1")), gokView);
    EXPECT_EQ(o.Tag(o.IndexOf("Proc Mixed")), gokProcedure);
    EXPECT_EQ(o.Tag(o.IndexOf("TR1")), gokTrigger);
    EXPECT_FALSE(o.Contains("RDB$RELATIONS"));
    // Only views, procedures and triggers are listed as grantee objects; tables such as T1 are
    // not, even though T1 is in the object list.
    EXPECT_EQ(engine.GetGranteeObjects().Names(), QStringList({"V1", "P1", "Proc Mixed", "TR1"}));

    // The owner holds all five table privileges with grant option.
    EXPECT_EQ(engine.GetUserPrivileges(world.server.user, "T1"), 1984);
    EXPECT_EQ(engine.GetUserPrivileges(ServerUsers::U2(), "T1"), 1);
    // The column grant of update on "Col" leaves the table's own word at 0; it shows only under
    // the column name on the next line, as 2.
    EXPECT_EQ(engine.GetUserPrivileges(ServerUsers::U2(), "Mixed"), 0);
    EXPECT_EQ(engine.GetUserPrivileges(ServerUsers::U2(), "Mixed", "Col"), 2);
    EXPECT_EQ(engine.GetObjectPrivileges("P1", "T1"), 1);
    EXPECT_EQ(engine.GetUserPrivileges(ServerUsers::U1(), "T1"), 0);

    EXPECT_EQ(engine.GetRoleMember("R1", ServerUsers::U1()), rmAdmin);
    EXPECT_EQ(engine.GetRoleMember("Sales Team", ServerUsers::U2()), rmMember);
    EXPECT_EQ(engine.GetRoleMember("R1", ServerUsers::U2()), rmNone);
    // An unknown grantee asked about a role gives rmNone, while the two lookups below throw
    // EMessageError for a name the model does not hold as a grantee.
    EXPECT_EQ(engine.GetRoleMember("R1", "nobody"), rmNone);

    EXPECT_THROW(engine.GetUserPrivileges("nobody", "T1"), EMessageError);
    // T1 is a table, not a grantee object, so asking for its privileges on itself throws.
    EXPECT_THROW(engine.GetObjectPrivileges("T1", "T1"), EMessageError);
}

// The cases run in order on one loaded engine and share the server state: the revoke case undoes
// the select with grant option granted two cases before, and the case whose act returns true only
// reads what the column grant before it left.
TEST_F(GrantEngine, GrantAndRevokeCasesReachTheServerAndTheModel)
{
    ASSERT_TRUE(Load());
    const QString u1 = ServerUsers::U1(), u2 = ServerUsers::U2();
    struct Case {
        const char* name;
        std::function<bool()> act;
        QStringList statements;
        QString grantee, object;
        QSet<QString> rows;
        std::function<quint16()> word;
        quint16 expected;
    };
    const Case cases[] = {
        {"select to PUBLIC", [&] { return engine.Grant(pcSelect, "T1", gkUser, "PUBLIC"); },
         {"GRANT SELECT ON T1 TO PUBLIC"}, "PUBLIC", "T1", {"S 0 - 8"},
         [&] { return engine.GetUserPrivileges("PUBLIC", "T1"); }, 1},
        {"select with grant option is its grant-option bit only",
         [&] { return engine.Grant(pcSelect + pcGrantOption, "T1", gkUser, u1); },
         {"GRANT SELECT ON T1 TO " + u1 + " WITH GRANT OPTION"}, u1, "T1", {"S 1 - 8"},
         [&] { return engine.GetUserPrivileges(u1, "T1"); }, 64},
        {"update of a mixed-case column to a role with a blank",
         [&] { return engine.Grant(pcUpdate, "Mixed", gkUser, "Sales Team", "Col"); },
         {"GRANT Update(\"Col\") ON \"Mixed\" TO \"Sales Team\""}, "Sales Team", "Mixed", {"U 0 Col 13"},
         [&] { return engine.GetUserPrivileges("Sales Team", "Mixed", "Col"); }, 2},
        {"the table's own word stays unchanged by a column grant", [&] { return true; }, {}, "Sales Team",
         "Mixed", {"U 0 Col 13"}, [&] { return engine.GetUserPrivileges("Sales Team", "Mixed"); }, 0},
        {"execute on a procedure", [&] { return engine.Grant(pcExecute, "Proc Mixed", gkUser, u2); },
         {"GRANT EXECUTE ON PROCEDURE \"Proc Mixed\" TO " + u2}, u2, "Proc Mixed", {"X 0 - 8"},
         [&] { return engine.GetUserPrivileges(u2, "Proc Mixed"); }, 32},
        {"select to a trigger", [&] { return engine.Grant(pcSelect, "Mixed", gkTrigger, "TR1"); },
         {"GRANT SELECT ON \"Mixed\" TO TRIGGER TR1"}, "TR1", "Mixed", {"S 0 - 2"},
         [&] { return engine.GetObjectPrivileges("TR1", "Mixed"); }, 1},
        {"insert to a view", [&] { return engine.Grant(pcInsert, "T9", gkView, "V1"); },
         {"GRANT INSERT ON T9 TO VIEW V1"}, "V1", "T9", {"I 0 - 1"},
         [&] { return engine.GetObjectPrivileges("V1", "T9"); }, 4},
        {"a revoke clears the grant-option bit too",
         [&] { return engine.Revoke(pcSelect, "T1", gkUser, u1); }, {"REVOKE SELECT ON T1 FROM " + u1}, u1, "T1",
         {}, [&] { return engine.GetUserPrivileges(u1, "T1"); }, 0},
        {"revoking only the grant option keeps the privilege",
         [&] {
             // Only the revoke's statement is checked, since LastStatements holds the last
             // command's texts; the net effect is delete kept with its grant-option bit cleared,
             // word 8.
             return engine.Grant(pcDelete + pcGrantOption, "T9", gkUser, u2)
                 && engine.Revoke(pcDelete + pcGrantOption, "T9", gkUser, u2);
         },
         {"REVOKE GRANT OPTION FOR DELETE ON T9 FROM " + u2}, u2, "T9", {"D 0 - 8"},
         [&] { return engine.GetUserPrivileges(u2, "T9"); }, 8},
        {"membership with admin option", [&] { return engine.GrantRole("Sales Team", u1, true); },
         {"GRANT \"Sales Team\" TO " + u1 + " WITH ADMIN OPTION"}, u1, "Sales Team", {"M 2 - 8"},
         [&] { return quint16(engine.GetRoleMember("Sales Team", u1)); }, rmAdmin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.answers.Clear();
        // An ASSERT inside the loop ends the whole test at the first failing case, so later cases
        // never run on a state they do not expect.
        ASSERT_TRUE(c.act());
        EXPECT_TRUE(world.answers.Messages().isEmpty());
        // An empty list marks a case that sends nothing; LastStatements would still hold the
        // previous case's texts, so it is not compared.
        if (!c.statements.isEmpty())
            EXPECT_EQ(engine.LastStatements(), c.statements);
        EXPECT_EQ(world.Rows(c.grantee, c.object), c.rows);
        EXPECT_EQ(c.word(), c.expected);
    }

    // A fresh load reads what the commands left, word for word.
    TGrantManagerEngine reloaded;
    reloaded.DatabaseIndex = world.dbIndex;
    ASSERT_TRUE(reloaded.Load());
    EXPECT_EQ(reloaded.GetUserPrivileges("PUBLIC", "T1"), 1);
    EXPECT_EQ(reloaded.GetUserPrivileges("Sales Team", "Mixed", "Col"), 2);
    // 8 is delete alone: the grant option taken off in the loop is gone on the server as well.
    EXPECT_EQ(reloaded.GetUserPrivileges(u2, "T9"), 8);
    EXPECT_EQ(reloaded.GetObjectPrivileges("TR1", "Mixed"), 1);
    EXPECT_EQ(reloaded.GetRoleMember("Sales Team", u1), rmAdmin);
}

TEST_F(GrantEngine, ReservedTableNameIsQuoted)
{
    // Created before the load, so the engine's object list knows the table when the grant is
    // built.
    world.Exec("create table \"ORDER\" (ID integer)");
    ASSERT_TRUE(Load());
    ASSERT_TRUE(engine.Grant(pcSelect, "ORDER", gkUser, ServerUsers::U1()));
    EXPECT_EQ(engine.LastStatements(), QStringList({"GRANT SELECT ON \"ORDER\" TO " + ServerUsers::U1()}));
    EXPECT_EQ(world.Rows(ServerUsers::U1(), "ORDER"), QSet<QString>({"S 0 - 8"}));
}

TEST_F(GrantEngine, GrantToAllGivesARoleItsGrantsAsARole)
{
    ASSERT_TRUE(Load());
    ASSERT_TRUE(engine.GrantToAll(pcSelect, "R1", true, QString()));
    // Tables and views, never a procedure or trigger, each named for the role.
    QStringList expected;
    // The statements come in the order Mixed, T1, T9, V1, with the mixed-case name quoted and each
    // one naming the grantee as ROLE R1.
    for (const char* o : {"\"Mixed\"", "T1", "T9", "V1"})
        expected << QString("GRANT SELECT ON %1 TO ROLE R1").arg(o);
    EXPECT_EQ(engine.LastStatements(), expected);
    for (const char* o : {"Mixed", "T1", "V1"}) {
        EXPECT_EQ(world.Rows("R1", o), QSet<QString>({"S 0 - 13"})) << o;
        EXPECT_EQ(engine.GetUserPrivileges("R1", o), 1) << o;
    }
    // P1 is a procedure, so the series skips it and its word stays 0.
    EXPECT_EQ(engine.GetUserPrivileges("R1", "P1"), 0);

    ASSERT_TRUE(engine.RevokeFromAll(pcSelect, "R1", true, QString()));
    EXPECT_TRUE(world.Rows("R1", "T1").isEmpty());
    EXPECT_EQ(engine.GetUserPrivileges("R1", "T1"), 0);
}

TEST_F(GrantEngine, ASeriesThatFailsHalfwayLeavesNothingGrantedAndTheModelAsItWas)
{
    ASSERT_TRUE(Load());
    // T9 comes after Mixed and T1: their grants succeed first, then the dropped table fails.
    world.Exec("drop table T9");
    const QString u2 = ServerUsers::U2();
    // The grants on Mixed and T1 have already been sent when T9 fails; the loop below shows they
    // are undone too.
    EXPECT_FALSE(engine.GrantToAll(pcInsert, u2, true, QString()));
    ASSERT_EQ(world.answers.Messages().size(), 1);
    // The message carries the engine's prefix followed by the server's error, which names T9.
    EXPECT_TRUE(world.answers.Messages()[0].Text.startsWith("Unable to issue GRANT/REVOKE comamnd:\r\n"))
        << world.answers.Messages()[0].Text.toStdString();
    EXPECT_TRUE(world.answers.Messages()[0].Text.contains("T9"));
    // Neither the server nor the model keeps any of the series, so the statements form one unit
    // that fails as a whole.
    for (const char* o : {"Mixed", "T1", "T9", "V1"}) {
        EXPECT_TRUE(world.Rows(u2, o).isEmpty()) << o;
        EXPECT_EQ(engine.GetUserPrivileges(u2, o), 0) << o;
    }

    // A single refused statement changes nothing either.
    world.answers.Clear();
    // The model still has T9, so the grant is attempted and refused, with one message and no
    // change in the word.
    EXPECT_FALSE(engine.Grant(pcSelect, "T9", gkUser, u2));
    EXPECT_EQ(world.answers.Messages().size(), 1);
    EXPECT_EQ(engine.GetUserPrivileges(u2, "T9"), 0);
}

TEST_F(GrantEngine, AGrantIsCommittedWhileTheDataModuleTransactionIsActive)
{
    ASSERT_TRUE(Load());
    // IBTran belongs to the data module and is shared with other code; it is started here if idle,
    // to show the grant does not depend on it.
    TIBTransaction& shared = *world.dm->IBTran;
    if (!shared.Active())
        shared.StartTransaction();
    ASSERT_TRUE(engine.Grant(pcDelete, "T1", gkUser, ServerUsers::U1()));
    EXPECT_EQ(world.Rows(ServerUsers::U1(), "T1"), QSet<QString>({"D 0 - 8"}));
    // The grant neither ended the shared transaction nor used it: rolling it back below leaves the
    // row on the server.
    EXPECT_TRUE(shared.Active());
    shared.Rollback();
    EXPECT_EQ(world.Rows(ServerUsers::U1(), "T1"), QSet<QString>({"D 0 - 8"}));
}

TEST_F(GrantEngine, GrantAllAndRevokeAllOnATableAndAProcedure)
{
    ASSERT_TRUE(Load());
    const QString u1 = ServerUsers::U1();
    // One GRANT ALL statement sets all five table rows; the word 31 is 1+2+4+8+16.
    ASSERT_TRUE(engine.GrantAll(u1, "T9", true, false));
    EXPECT_EQ(engine.LastStatements(), QStringList({"GRANT ALL ON T9 TO " + u1}));
    EXPECT_EQ(world.Rows(u1, "T9"), QSet<QString>({"S 0 - 8", "I 0 - 8", "U 0 - 8", "D 0 - 8", "R 0 - 8"}));
    EXPECT_EQ(engine.GetUserPrivileges(u1, "T9"), 31);
    // For a procedure, "all" becomes EXECUTE, given here to the view V1 as an object grantee.
    ASSERT_TRUE(engine.GrantAll("V1", "P1", false, false)) << world.answers.Messages().value(0).Text.toStdString();
    EXPECT_EQ(engine.LastStatements(), QStringList({"GRANT EXECUTE ON PROCEDURE P1 TO VIEW V1"}));
    EXPECT_EQ(engine.GetObjectPrivileges("V1", "P1"), 32);
    ASSERT_TRUE(engine.GrantAll(ServerUsers::U2(), "Proc Mixed", true, true));
    EXPECT_EQ(engine.LastStatements(),
              QStringList({"GRANT EXECUTE ON PROCEDURE \"Proc Mixed\" TO " + ServerUsers::U2() + " WITH GRANT OPTION"}));
    EXPECT_EQ(world.Rows(ServerUsers::U2(), "Proc Mixed"), QSet<QString>({"X 1 - 8"}));
    // 2048 is execute's grant-option bit (32 shifted left by 6) alone, the same as the select
    // case's 64.
    EXPECT_EQ(engine.GetUserPrivileges(ServerUsers::U2(), "Proc Mixed"), 2048);

    ASSERT_TRUE(engine.RevokeAll(u1, "T9", true));
    EXPECT_EQ(engine.LastStatements(), QStringList({"REVOKE ALL ON T9 FROM " + u1}));
    EXPECT_TRUE(world.Rows(u1, "T9").isEmpty());
    EXPECT_EQ(engine.GetUserPrivileges(u1, "T9"), 0);
    ASSERT_TRUE(engine.RevokeAll("V1", "P1", false));
    EXPECT_EQ(engine.GetObjectPrivileges("V1", "P1"), 0);
    EXPECT_TRUE(world.Rows("V1", "P1").isEmpty());

    // One statement for an object to every grantee.
    ASSERT_TRUE(engine.GrantToAll(pcExecute, QString(), true, "P1"));
    ASSERT_EQ(engine.LastStatements().size(), 1);
    EXPECT_TRUE(engine.LastStatements()[0].startsWith("GRANT EXECUTE ON PROCEDURE P1 TO R1,\"Sales Team\","));
    EXPECT_EQ(world.Rows("Sales Team", "P1"), QSet<QString>({"X 0 - 13"}));
    EXPECT_EQ(world.Rows("PUBLIC", "P1"), QSet<QString>({"X 0 - 8"}));
    EXPECT_EQ(engine.GetUserPrivileges(u1, "P1"), 32);
    // A privilege that does not fit the object sends nothing.
    EXPECT_FALSE(engine.GrantToAll(pcSelect, QString(), true, "P1"));
}

// The words the server's rows (as GrantWorld::Rows gives them) make for a grantee on an object: the
// object's own word under an empty name, each column's under its name.
QMap<QString, quint16> ServerWords(const QSet<QString>& rows)
{
    // Each row is "letter option column number"; only the first three fields are read.
    QMap<QString, quint16> words;
    for (const QString& row : rows) {
        const QStringList parts = row.split(' ');
        // "-" marks a row of the object itself, stored under the empty key like the model's table
        // word.
        const QString column = parts.value(2) == "-" ? QString() : parts.value(2);
        // Any option other than "0" counts as held with option; e.g. {"S 0 - 8", "U 0 B 8"} gives
        // {"": 1, "B": 2}.
        words[column] |= PrivilegeBit(parts.value(0), parts.value(1) != "0");
    }
    return words;
}

// "table 1, B 2": the words for a failure message.
std::string WordsText(const QMap<QString, quint16>& words)
{
    // QMap iterates by key, so the empty key comes first as "table" and equal words always give
    // equal text, which makes mismatches readable in the failure output.
    QStringList parts;
    for (auto i = words.begin(); i != words.end(); ++i)
        parts << (i.key().isEmpty() ? QStringLiteral("table") : i.key()) + ' ' + QString::number(i.value());
    return parts.join(", ").toStdString();
}

// REVOKE of a table's UPDATE or REFERENCES takes the grantee's column grants of that kind with it on the
// server (also when the table-level privilege was held with grant option, for a role, PUBLIC and by
// REVOKE ALL or a revoke on every object). The model holds afterwards what the server holds, column by
// column; the other privileges stay.
TEST_F(GrantEngine, ATableRevokeLeavesTheModelAsTheServerHoldsItColumnsIncluded)
{
    // Each case names the columns of its object, so the model is asked for every column the server
    // could hold a row for.
    const QString u1 = ServerUsers::U1(), u2 = ServerUsers::U2();
    struct Case {
        const char* name;
        QStringList setup;
        std::function<bool()> act;
        QString grantee, object;
        QStringList columns;
        QSet<QString> rowsAfter;
    };
    const Case cases[] = {
        {"UPDATE from a role",
         {"grant update (B) on T1 to R1", "grant update on T1 to R1"},
         [&] { return engine.Revoke(pcUpdate, "T1", gkUser, "R1"); }, "R1", "T1", {"A", "B"}, {}},
        {"UPDATE from a user with two column grants and SELECT",
         {"grant update (A, B) on T1 to " + u1, "grant update on T1 to " + u1, "grant select on T1 to " + u1},
         [&] { return engine.Revoke(pcUpdate, "T1", gkUser, u1); }, u1, "T1", {"A", "B"}, {"S 0 - 8"}},
        {"REFERENCES held with grant option",
         {"grant references (B) on T1 to " + u2 + " with grant option",
          "grant references on T1 to " + u2 + " with grant option", "grant update (B) on T1 to " + u2},
         [&] { return engine.Revoke(pcReferences, "T1", gkUser, u2); }, u2, "T1", {"A", "B"}, {"U 0 B 8"}},
        {"REVOKE ALL from PUBLIC", {"grant update (\"Col\") on \"Mixed\" to PUBLIC", "grant select on \"Mixed\" to PUBLIC"},
         [&] { return engine.RevokeAll("PUBLIC", "Mixed", true); }, "PUBLIC", "Mixed", {"Col", "C2"}, {}},
        {"UPDATE from a role on every object",
         {"grant update (C2) on \"Mixed\" to \"Sales Team\"", "grant update on \"Mixed\" to \"Sales Team\""},
         [&] { return engine.RevokeFromAll(pcUpdate, "Sales Team", true, QString()); }, "Sales Team", "Mixed",
         {"Col", "C2"}, {}},
        {"REFERENCES on one object from every grantee",
         {"grant references (X) on T9 to " + u1, "grant references on T9 to " + u1},
         [&] { return engine.RevokeFromAll(pcReferences, QString(), true, "T9"); }, u1, "T9", {"X"}, {}},
    };
    // Every setup runs before the single load, and each case checks only its own grantee and
    // object pair, so the cases do not see one another's revokes.
    for (const Case& c : cases)
        for (const QString& sql : c.setup)
            world.Exec(sql);
    ASSERT_TRUE(Load());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Zero words are left out, since the server has no row for them and ServerWords would have
        // no key.
        const auto modelWords = [&] {
            QMap<QString, quint16> words;
            for (const QString& column : QStringList{QString()} + c.columns)
                if (const quint16 w = engine.GetUserPrivileges(c.grantee, c.object, column))
                    words[column] = w;
            return words;
        };
        // The "before" check proves that model and server agree after the load, so any later
        // difference comes from the act alone.
        ASSERT_EQ(WordsText(modelWords()), WordsText(ServerWords(world.Rows(c.grantee, c.object)))) << "before";
        world.answers.Clear();
        ASSERT_TRUE(c.act());
        EXPECT_TRUE(world.answers.Messages().isEmpty());
        // In the grant-option case only "U 0 B 8" remains: the update column grant survives while
        // the references grants on the table and on B go.
        EXPECT_EQ(world.Rows(c.grantee, c.object), c.rowsAfter);
        EXPECT_EQ(WordsText(modelWords()), WordsText(ServerWords(world.Rows(c.grantee, c.object))));
    }
}

TEST_F(GrantEngine, AWrongRegisteredPasswordIsReportedAndLoadsNothing)
{
    world.dbList->SetUserPassword(world.dbIndex, world.server.password + "x");
    EXPECT_FALSE(Load());
    ASSERT_EQ(world.answers.Messages().size(), 1);
    EXPECT_TRUE(world.answers.Messages()[0].Text.startsWith("Unable to connect to registered server.\r\n"));
    // The reported text must not carry the password that was used.
    EXPECT_FALSE(world.answers.Messages()[0].Text.contains(world.server.password));
    // A failed connection leaves both lists empty, not partly filled.
    EXPECT_EQ(engine.GetGrantees().Count(), 0);
    EXPECT_EQ(engine.GetObjects().Count(), 0);
}

TEST(GrantStatements, TextsOfTheStatementBuilders)
{
    // The builders take privilege codes, not the bit words above: code 7 gives "Update" and code
    // 12 gives no keyword.
    EXPECT_EQ(TGrantManagerEngine::PrivilegeKeyword(7), "Update");
    EXPECT_EQ(TGrantManagerEngine::PrivilegeKeyword(12), "");
    // The column goes into the statement in parentheses, and the grantee name with a blank is
    // quoted after PROCEDURE.
    EXPECT_EQ(TGrantManagerEngine::BuildRevokeStatement(10, "T", gkProcedure, "p q", "C"),
              "REVOKE GRANT OPTION FOR REFERENCES(C) ON T FROM PROCEDURE \"p q\"");
    // For INSERT the column argument is dropped: the statement has no column list.
    EXPECT_EQ(TGrantManagerEngine::BuildGrantStatement(2, "T", gkUser, "PUBLIC", "C"), "GRANT INSERT ON T TO PUBLIC");
    // "A" with option gives the five grant-option bits (1984), without option the five plain bits
    // (31), and "M" gives 0.
    EXPECT_EQ(PrivilegeBit("A", true), 1984);
    EXPECT_EQ(PrivilegeBit("A", false), 31);
    EXPECT_EQ(PrivilegeBit("X", true), 2048);
    EXPECT_EQ(PrivilegeBit("M", false), 0);
}

} // namespace
