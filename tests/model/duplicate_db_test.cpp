// The duplicate command's path through a registered database: the data module switched to it, the
// definitions duplicated in its transaction, the executed texts handed to the macro recorder.
#include <gtest/gtest.h>

#include "ModelFixture.h"
#include "core/DBList.h"
#include "core/Logger.h"
#include "model/SQLProcedure.h"
#include "model/SQLTable.h"
#include "platform/ibx/IBError.h"
#include "platform/ibx/IBSQL.h"
#include "support/CaseName.h"
#include "support/TempHome.h"

namespace {

// Registers the database and connects it; -1 when the connection failed.
int RegisterAndConnect(TDBList& list, ksntest::TempDatabase& db)
{
    const int index = list.Add("db");
    list.SetDBPath(index, db.Path());
    list.SetUserName(index, "SYSDBA");
    list.SetUserPassword(index, "any");
    return list.Connect(index) ? index : -1;
}

// As the explorer's command does: in the data module's transaction, committed on success.
void Duplicate(TDM& dm, TSQLObject& o, const QString& name)
{
    dm.IBTran->StartTransaction();
    o.CallerOwnsTransaction = true;
    try {
        o.DuplicateAs(name);
    } catch (...) {
        if (dm.IBTran->Active())
            dm.IBTran->Rollback();
        throw;
    }
    if (dm.IBTran->Active())
        dm.IBTran->Commit();
}

TEST(DuplicateRecorded, TableAndProcedureRecordedWithTheirTerminators)
{
    ksntest::TempHome home;
    ksntest::TempDatabase db;
    modeltest::RunScriptOn(db, "create table src (id integer not null primary key, name varchar(10));\n"
                               "set term ^ ;\n"
                               "create procedure p returns (r integer) as begin r = 1; suspend; end^\n"
                               "set term ; ^\n");
    db.Detach();
    TDBList list;
    const int index = RegisterAndConnect(list, db);
    ASSERT_GE(index, 0);
    TDM dm;
    dm.SelectDatabase(index);
    TActionLogger logger(1);
    logger.StartRecording(index);

    auto duplicate = [&](TSQLObject& o, const QString& name) { Duplicate(dm, o, name); };
    TSQLTable t("SRC");
    duplicate(t, "SRC2");
    TSQLProcedure p;
    p.SetName("P");
    duplicate(p, "P2");

    const QStringList script = logger.GetScript(index);
    ASSERT_FALSE(script.isEmpty());
    EXPECT_EQ(script.first(), "CREATE TABLE SRC2 (");
    EXPECT_TRUE(script.contains("SET TERM ^ ;"));
    EXPECT_TRUE(script.contains("CREATE PROCEDURE P2 "));
    EXPECT_EQ(script.last(), "");
    EXPECT_TRUE(script[script.size() - 2].endsWith("end^")) << script[script.size() - 2].toStdString();

    TSQLTable copy("SRC2");
    copy.LoadFromDB();
    EXPECT_EQ(copy.PrimaryKeyName, "SRC2_PK");

    // A failing duplicate records nothing.
    const int lines = logger.GetScript(index).size();
    TSQLProcedure again;
    again.SetName("P");
    EXPECT_THROW(duplicate(again, "P2"), EIBError);
    EXPECT_EQ(logger.GetScript(index).size(), lines);
    EXPECT_TRUE(dm.Query->ParamCheck());
    dm.SelectDatabase(-1);
    list.Disconnect(index);
}

// Keys that name their index (USING INDEX) cannot hand those names to the copy: index names are unique in
// the database, and the server refused the whole copy.
TEST(DuplicateTable, KeysWithNamedIndicesGetIndicesOfTheirOwn)
{
    ksntest::TempHome home;
    ksntest::TempDatabase db;
    modeltest::RunScriptOn(db,
        "create table parent (id integer not null constraint parent_pk primary key using index parent_ix);\n"
        "create table src (id integer not null, code varchar(10) not null, parent_id integer,\n"
        "  constraint src_pk primary key (id) using index src_pk_ix,\n"
        "  constraint src_code unique (code) using index src_code_ix,\n"
        "  constraint src_parent foreign key (parent_id) references parent (id) using index src_parent_ix);\n"
        "create index src_plain on src (parent_id, code);\n");
    db.Detach();
    TDBList list;
    const int index = RegisterAndConnect(list, db);
    ASSERT_GE(index, 0);
    TDM dm;
    dm.SelectDatabase(index);

    TSQLTable t("SRC");
    ASSERT_NO_THROW(Duplicate(dm, t, "SRC2"));
    TSQLTable again("SRC");
    ASSERT_NO_THROW(Duplicate(dm, again, "SRC3")) << "a second copy of the same table";
    dm.SelectDatabase(-1);
    list.Disconnect(index);

    // Each copy's keys are backed by indices of their own; the original keeps its named indices.
    const QString keys = "select list(trim(rdb$constraint_name) || '=' || trim(rdb$index_name), ' ') from "
                         "(select rdb$constraint_name, rdb$index_name from rdb$relation_constraints "
                         "where rdb$relation_name = '%1' and rdb$constraint_type <> 'NOT NULL' "
                         "order by rdb$constraint_name)";
    EXPECT_EQ(db.Scalar(keys.arg("SRC")), "SRC_CODE=SRC_CODE_IX SRC_PARENT=SRC_PARENT_IX SRC_PK=SRC_PK_IX");
    EXPECT_EQ(db.Scalar(keys.arg("SRC2")), "SRC2_FK_1=SRC2_FK_1 SRC2_PK=SRC2_PK SRC2_UC1=SRC2_UC1");
    EXPECT_EQ(db.Scalar(keys.arg("SRC3")), "SRC3_FK_1=SRC3_FK_1 SRC3_PK=SRC3_PK SRC3_UC1=SRC3_UC1");
    EXPECT_EQ(db.Scalar("select count(*) from rdb$indices where rdb$index_name = 'SRC2_IDX_1' and "
                        "rdb$relation_name = 'SRC2'"), "1");
    // The copy works as the original does: its foreign key holds.
    EXPECT_THROW(db.Exec("insert into src2 (id, code, parent_id) values (1, 'a', 99)"), EIBError);
}

// A key whose index is descending gives the copy's key a descending index too.
TEST(DuplicateTable, KeysKeepTheirIndexDirections)
{
    ksntest::TempHome home;
    ksntest::TempDatabase db;
    modeltest::RunScriptOn(db,
        "create table p (id integer not null primary key);\n"
        "create table d (id integer not null, r integer, s integer,\n"
        "  constraint pk_d primary key (id) using desc index pk_d,\n"
        "  constraint uq_d unique (r) using descending index ix_d_r,\n"
        "  constraint uq_ds unique (s) using index ix_d_s,\n"
        "  constraint fk_d foreign key (r) references p (id) using desc index ix_d_fk);\n");
    db.Detach();
    TDBList list;
    const int index = RegisterAndConnect(list, db);
    ASSERT_GE(index, 0);
    TDM dm;
    dm.SelectDatabase(index);
    TSQLTable t("D");
    ASSERT_NO_THROW(Duplicate(dm, t, "D2"));
    dm.SelectDatabase(-1);
    list.Disconnect(index);

    const QString types = db.Scalar(
        "select list(trim(c.rdb$constraint_type) || ':' || coalesce(i.rdb$index_type, 0), ' ') from"
        " (select rdb$constraint_type, rdb$index_name from rdb$relation_constraints"
        "  where rdb$relation_name = 'D2' and rdb$index_name is not null order by rdb$constraint_name) c"
        " join rdb$indices i on i.rdb$index_name = c.rdb$index_name");
    EXPECT_EQ(types, "FOREIGN KEY:1 PRIMARY KEY:1 UNIQUE:1 UNIQUE:0");
}

// A check that names the table's own columns by the table's name: in the copy it names the copy's
// columns (kept, the server refused the copy with "Column unknown T.A"). Only a qualifier is renamed,
// quoted or not, and never inside strings or comments.
struct QualifierCase {
    const char* name;
    const char* table;     // as written in CREATE TABLE
    const char* check;     // the table's check, as written
    const char* copy;      // the copy's stored name
    const char* expected;  // the copy's check, as the server keeps it
};

const QualifierCase kQualifierCases[] = {
    {"unquoted qualifiers in any letter case and with blanks before the dot", "T1",
     "check (t1.A < T1.B and T1 . A > 0)", "T1_COPY", "check (T1_COPY.A < T1_COPY.B and T1_COPY . A > 0)"},
    {"a quoted qualifier", "T2", "check (\"T2\".A > 0)", "T2_COPY", "check (T2_COPY.A > 0)"},
    {"a mixed-case table copied to a name that needs quotes", "\"Mixed\"", "check (\"Mixed\".A > 0)",
     "Mixed copy", "check (\"Mixed copy\".A > 0)"},
    {"strings and comments keep the name", "T4", "check (C <> 'T4.C' /* T4.C */ and T4.C <> '')", "T4_COPY",
     "check (C <> 'T4.C' /* T4.C */ and T4_COPY.C <> '')"},
    {"another table's qualifier and a longer name stay", "T5",
     "check (not exists (select 1 from T5X where T5X.A = T5.A))", "T5_COPY",
     "check (not exists (select 1 from T5X where T5X.A = T5_COPY.A))"},
    {"a column named as the table is no qualifier", "T6", "check (T6 > 0 and T6.T6 < 9)", "T6_COPY",
     "check (T6 > 0 and T6_COPY.T6 < 9)"},
    {"the table a subquery reads, after a comment, joined, in a list and under an alias", "T7",
     "check (not exists (select 1 from /* T7 */ T7 where T7.A = 5) and\n"
     "  exists (select 1 from rdb$database r left join t7 x on x.A = T7.B where 'T7' <> '') and\n"
     "  (select count(*) from rdb$database, \"T7\") >= 0)",
     "T7_COPY",
     "check (not exists (select 1 from /* T7 */ T7_COPY where T7_COPY.A = 5) and\n"
     "  exists (select 1 from rdb$database r left join T7_COPY x on x.A = T7_COPY.B where 'T7' <> '') and\n"
     "  (select count(*) from rdb$database, T7_COPY) >= 0)"},
    {"a FROM in a function's brackets reads no relation", "T8",
     "check (substring(C from T8 for 2) <> 'x' and exists (select 1 from rdb$database where\n"
     "  trim(leading '0' from cast(T8 as varchar(9))) <> T8.C))",
     "T8_COPY",
     "check (substring(C from T8 for 2) <> 'x' and exists (select 1 from rdb$database where\n"
     "  trim(leading '0' from cast(T8 as varchar(9))) <> T8_COPY.C))"},
};

class DuplicateCheckQualifier : public modeltest::ModelTest, public ::testing::WithParamInterface<QualifierCase> {
protected:
    static void SetUpTestSuite()
    {
        db = new ksntest::TempDatabase;
        QString script = "create table T5X (A integer);\n";
        for (const QualifierCase& c : kQualifierCases)
            script += QStringLiteral("create table %1 (A integer, B integer, C varchar(20), T6 integer, T8 integer, %2);\n")
                          .arg(QLatin1String(c.table), QLatin1String(c.check));
        modeltest::RunScriptOn(*db, script);
    }
    static void TearDownTestSuite()
    {
        delete db;
        db = nullptr;
    }
    static ksntest::TempDatabase* db;
};

ksntest::TempDatabase* DuplicateCheckQualifier::db = nullptr;

TEST_P(DuplicateCheckQualifier, TheCopysCheckNamesTheCopy)
{
    const QualifierCase& c = GetParam();
    Use(*db);
    TSQLTable t(UnquoteIdentifier(QLatin1String(c.table)));
    dm->IBTran->StartTransaction();
    t.CallerOwnsTransaction = true;
    ASSERT_NO_THROW(t.DuplicateAs(QLatin1String(c.copy))) << c.name;
    if (dm->IBTran->Active())
        dm->IBTran->Commit();

    // Read back from an attachment of its own.
    const QString stored = ksntest::ScalarIn(
        db->Path(), QStringLiteral("select t.rdb$trigger_source from rdb$relation_constraints r "
                                   "join rdb$check_constraints k on k.rdb$constraint_name = r.rdb$constraint_name "
                                   "join rdb$triggers t on t.rdb$trigger_name = k.rdb$trigger_name "
                                   "where r.rdb$relation_name = '%1' and r.rdb$constraint_type = 'CHECK'")
                        .arg(QString(QLatin1String(c.copy)).replace('\'', "''")));
    EXPECT_EQ(stored, QLatin1String(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, DuplicateCheckQualifier, ::testing::ValuesIn(kQualifierCases), ksntest::CaseName());

// A copy whose rules read the table itself: a foreign key onto the table, a check whose subquery reads
// it. In the copy they read the copy, so that the copy accepts and refuses exactly what the original
// does and never reaches the original's rows. An index keeps its state.
struct SelfKeyCase {
    const char* name;
    const char* table;
    const char* copy;
    const char* create;
    const char* answers;  // the original's to the steps of the test
    const char* rows;     // the original's rows after them, "ID:UP"
};

const SelfKeyCase kSelfKeyCases[] = {
    {"onto the primary key, cascading", "NODE_CASCADE", "NODE_CASCADE_COPY",
     "create table NODE_CASCADE (ID integer not null primary key, CODE integer not null unique, UP integer "
     "references NODE_CASCADE (ID) on update cascade on delete cascade)",
     "ok ok refused ok ok", ""},
    {"onto a unique key, setting null", "NODE_SET_NULL", "NODE_SET_NULL_COPY",
     "create table NODE_SET_NULL (ID integer not null primary key, CODE integer not null unique, UP integer, "
     "foreign key (UP) references NODE_SET_NULL (CODE) on delete set null)",
     "ok ok refused refused ok", "2:-"},
    {"quoted names, no action", "Node tree", "Node tree copy",
     "create table \"Node tree\" (ID integer not null primary key, CODE integer not null unique, UP integer, "
     "constraint \"Node up\" foreign key (UP) references \"Node tree\" (ID))",
     "ok ok refused refused refused", "1:- 2:1"},
};

struct SelfCheckCase {
    const char* name;
    const char* table;
    const char* check;
    const char* rows;     // the rows inserted one by one, "A, B" separated by ";"
    const char* answers;  // the original's to them
};

const SelfCheckCase kSelfCheckCases[] = {
    {"the subquery reads the table by its name", "CK_NAMED",
     "check (not exists (select 1 from CK_NAMED where CK_NAMED.A = 5))", "1, 0; 5, 0; 2, 0", "ok ok refused"},
    {"an alias joined, the table's name for the row", "CK_JOINED",
     "check (B is null or exists (select 1 from CK_JOINED p join rdb$database d on p.A = CK_JOINED.B))",
     "1, null; 2, 1; 3, 9; 4, 2", "ok ok refused ok"},
    {"a list of relations and a quoted name", "CK listed",
     "check ((select count(*) from rdb$database, \"CK listed\" where \"CK listed\".A = 5) = 0)", "5, 0; 1, 0",
     "ok refused"},
};

class DuplicateReadingItself : public modeltest::ModelTest {
protected:
    static void SetUpTestSuite()
    {
        db = new ksntest::TempDatabase;
        QString script;
        for (const SelfKeyCase& c : kSelfKeyCases)
            script += QLatin1String(c.create) + ";\n";
        for (const SelfCheckCase& c : kSelfCheckCases)
            script += QStringLiteral("create table %1 (A integer, B integer, %2);\n")
                          .arg(QuoteIdentifier(QLatin1String(c.table)), QLatin1String(c.check));
        script += "create table IX_STATE (A integer, B integer);\n"
                  "create index IX_STATE_A on IX_STATE (A);\n"
                  "create descending index IX_STATE_B on IX_STATE (B);\n"
                  "create index IX_STATE_AB on IX_STATE computed by (A + B);\n"
                  "alter index IX_STATE_B inactive;\n"
                  "alter index IX_STATE_AB inactive;\n"
                  "create table CK_ALIAS (A integer, check (not exists (select 1 from rdb$database CK_ALIAS "
                  "where CK_ALIAS.rdb$relation_id < 0)));\n";
        modeltest::RunScriptOn(*db, script);
    }
    static void TearDownTestSuite()
    {
        delete db;
        db = nullptr;
    }

    // Duplicates the table as the explorer's command does; the error's text, empty when it succeeded.
    QString DuplicateError(const QString& table, const QString& copy)
    {
        Use(*db);
        TSQLTable t(table);
        try {
            Duplicate(*dm, t, copy);
        } catch (const EIBError& e) {
            return e.Message();
        }
        return QString();
    }
    // Read from an attachment of its own.
    static QString Scalar(const QString& sql) { return ksntest::ScalarIn(db->Path(), sql); }
    // Runs each statement (%1: the quoted table) in a transaction of its own: "ok" or "refused" each.
    static QStringList Run(const QStringList& statements, const QString& table)
    {
        QStringList outcomes;
        for (const QString& statement : statements) {
            try {
                db->Exec(statement.arg(QuoteIdentifier(table)));
                outcomes << "ok";
            } catch (const EIBError&) {
                outcomes << "refused";
            }
        }
        return outcomes;
    }
    static QString Quoted(const QString& name) { return QString(name).replace('\'', "''"); }

    static ksntest::TempDatabase* db;
};

ksntest::TempDatabase* DuplicateReadingItself::db = nullptr;

TEST_F(DuplicateReadingItself, AForeignKeyOntoTheTableIsOneOntoTheCopy)
{
    const QStringList steps{"insert into %1 values (1, 1, null)", "insert into %1 values (2, 2, 1)",
                            "insert into %1 values (3, 3, 9)", "update %1 set ID = 4, CODE = 4 where ID = 1",
                            "delete from %1 where ID in (1, 4)"};
    const QString rows = "select coalesce(list(ID || ':' || coalesce(UP, '-'), ' '), '') from "
                         "(select ID, UP from %1 order by ID)";
    const QString targets = "select list(trim(r.rdb$relation_name), ',') from rdb$relation_constraints c "
                            "join rdb$ref_constraints f on f.rdb$constraint_name = c.rdb$constraint_name "
                            "join rdb$relation_constraints r on r.rdb$constraint_name = f.rdb$const_name_uq "
                            "where c.rdb$relation_name = '%1'";
    for (const SelfKeyCase& c : kSelfKeyCases) {
        SCOPED_TRACE(c.name);
        const QString table = QLatin1String(c.table), copy = QLatin1String(c.copy);
        ASSERT_EQ(DuplicateError(table, copy), "");
        EXPECT_EQ(Scalar(targets.arg(Quoted(copy))), copy);
        EXPECT_EQ(Scalar(targets.arg(Quoted(table))), table);
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from rdb$ref_constraints f join rdb$relation_constraints r "
                                        "on r.rdb$constraint_name = f.rdb$const_name_uq "
                                        "where r.rdb$relation_name = '%1'").arg(Quoted(table))), "1")
            << "only the original's own key references the original";

        // The copy first, while the original is empty; then the original: the same answers, the same rows.
        const QStringList copyAnswers = Run(steps, copy);
        const QString copyRows = db->Scalar(rows.arg(QuoteIdentifier(copy)));
        EXPECT_EQ(Run(steps, table).join(' '), QLatin1String(c.answers));
        EXPECT_EQ(db->Scalar(rows.arg(QuoteIdentifier(table))), QLatin1String(c.rows));
        EXPECT_EQ(copyAnswers.join(' '), QLatin1String(c.answers));
        EXPECT_EQ(copyRows, QLatin1String(c.rows));
        EXPECT_EQ(db->Scalar(rows.arg(QuoteIdentifier(copy))), copyRows) << "the original's changes reach no copy";
    }
}

TEST_F(DuplicateReadingItself, ACheckThatReadsTheTableReadsTheCopy)
{
    for (const SelfCheckCase& c : kSelfCheckCases) {
        SCOPED_TRACE(c.name);
        const QString table = QLatin1String(c.table), copy = table + "_COPY";
        ASSERT_EQ(DuplicateError(table, copy), "");
        QStringList inserts;
        for (const QString& row : QString(QLatin1String(c.rows)).split(';'))
            inserts << "insert into %1 (A, B) values (" + row.trimmed() + ")";
        // The copy first, while the original is empty: a check that read the original would let more in.
        const QStringList copyAnswers = Run(inserts, copy);
        const QStringList answers = Run(inserts, table);
        EXPECT_EQ(answers.join(' '), QLatin1String(c.answers));
        EXPECT_EQ(copyAnswers, answers);
        const QString stored = Scalar(QStringLiteral(
            "select t.rdb$trigger_source from rdb$relation_constraints r "
            "join rdb$check_constraints k on k.rdb$constraint_name = r.rdb$constraint_name "
            "join rdb$triggers t on t.rdb$trigger_name = k.rdb$trigger_name "
            "where r.rdb$relation_name = '%1' and r.rdb$constraint_type = 'CHECK'").arg(Quoted(copy)));
        EXPECT_TRUE(stored.contains(QuoteIdentifier(copy))) << qPrintable(stored);
    }
}

// A check that uses the table's name as an alias of another relation cannot be told apart from one that
// names the table: the copy is refused before anything is made.
TEST_F(DuplicateReadingItself, ACheckThatUsesTheNameAsAnAliasIsRefused)
{
    const QString check = Scalar("select trim(rdb$constraint_name) from rdb$relation_constraints "
                                 "where rdb$relation_name = 'CK_ALIAS' and rdb$constraint_type = 'CHECK'");
    ASSERT_FALSE(check.isEmpty());
    EXPECT_EQ(DuplicateError("CK_ALIAS", "CK_ALIAS_COPY"),
              "CK_ALIAS cannot be duplicated: its check " + check + " uses the name CK_ALIAS as an alias of a "
              "relation, so it cannot be told where the check means the table. Nothing was copied.");
    EXPECT_EQ(Scalar("select count(*) from rdb$relations where rdb$relation_name = 'CK_ALIAS_COPY'"), "0");
}

TEST_F(DuplicateReadingItself, AnIndexKeepsItsState)
{
    ASSERT_EQ(DuplicateError("IX_STATE", "IX_STATE2"), "");
    const QString states = "select list(s, ' ') from (select coalesce(rdb$index_type, 0) || ':' || "
                           "coalesce(rdb$index_inactive, 0) || ':' || iif(rdb$expression_source is null, 'f', 'e') s "
                           "from rdb$indices where rdb$relation_name = '%1' order by rdb$index_name)";
    EXPECT_EQ(Scalar(states.arg("IX_STATE")), "0:0:f 0:1:e 1:1:f");
    EXPECT_EQ(Scalar(states.arg("IX_STATE2")), Scalar(states.arg("IX_STATE")));
}

// A copy that fails after its CREATE TABLE (the engine commits statement by statement) leaves nothing
// behind: the table is dropped again and the error says so; when even the drop fails, the error says
// that the copy is left half-made. A name already taken drops nothing.
class DuplicateHalfWay : public modeltest::ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        modeltest::RunScriptOn(db,
            "create table PARENT (ID integer not null primary key);\n"
            "create table SRC (ID integer not null, PARENT_ID integer, CODE varchar(10),\n"
            "  constraint SRC_PK primary key (ID), constraint SRC_PARENT foreign key (PARENT_ID) references PARENT (ID),\n"
            "  constraint SRC_CODE unique (CODE), check (ID > 0));\n"
            "create index SRC_BY_CODE on SRC (CODE, ID);\n"
            "create index SRC_BY_PARENT on SRC (PARENT_ID);\n"
            // The copy's second index takes this name: its CREATE INDEX fails after the table, its keys,
            // its check and its first index were committed.
            "create index SRC2_IDX_2 on PARENT (ID);\n");
        Use(db);
    }
    void TearDown() override
    {
        TIBSQL::BeforeExecuteHook = nullptr;
        ModelTest::TearDown();
    }
    // Duplicates SRC as the command does and gives the error's text (empty when it succeeded).
    QString DuplicateError(const QString& newName)
    {
        dm->IBTran->StartTransaction();
        TSQLTable t("SRC");
        t.CallerOwnsTransaction = true;
        QString error;
        try {
            t.DuplicateAs(newName);
        } catch (const EIBError& e) {
            error = e.Message();
        }
        if (dm->IBTran->Active())
            dm->IBTran->Rollback();
        return error;
    }
    // What the database holds of a table, read from an attachment of its own.
    QString Traces(const QString& table)
    {
        return ksntest::ScalarIn(db.Path(), QStringLiteral(
            "select (select count(*) from rdb$relations where rdb$relation_name = '%1') || ' '"
            " || (select count(*) from rdb$relation_fields where rdb$relation_name = '%1') || ' '"
            " || (select count(*) from rdb$relation_constraints where rdb$relation_name = '%1') || ' '"
            " || (select count(*) from rdb$indices where rdb$relation_name = '%1') from rdb$database").arg(table));
    }
    ksntest::TempDatabase db;
};

TEST_F(DuplicateHalfWay, NothingOfTheCopyStays)
{
    const QString original = Traces("SRC");
    const QString error = DuplicateError("SRC2");
    EXPECT_TRUE(error.startsWith("Duplicating SRC as SRC2 failed; nothing of the copy was kept")) << qPrintable(error);
    EXPECT_TRUE(error.contains("SRC2_IDX_2")) << "the server's own text follows: " << qPrintable(error);
    EXPECT_EQ(Traces("SRC2"), "0 0 0 0");
    EXPECT_EQ(Traces("SRC"), original) << "the original is untouched";
    // The data module goes on working: a copy under a free name is made whole.
    EXPECT_EQ(DuplicateError("SRC3"), "");
    EXPECT_EQ(Traces("SRC3").section(' ', 0, 2), original.section(' ', 0, 2)) << "columns and constraints";
}

TEST_F(DuplicateHalfWay, ACopyThatCannotBeDroppedIsReportedHalfMade)
{
    TIBSQL::BeforeExecuteHook = [](TIBSQL& q) {
        if (q.SQL().startsWith("DROP TABLE"))
            throw EIBError("object TABLE \"SRC2\" is in use");
    };
    const QString error = DuplicateError("SRC2");
    TIBSQL::BeforeExecuteHook = nullptr;
    EXPECT_TRUE(error.startsWith("Duplicating SRC as SRC2 failed half-way, and dropping the table SRC2 again "
                                 "failed too: it is left half-made in the database.\nobject TABLE \"SRC2\" is in use"))
        << qPrintable(error);
    EXPECT_TRUE(error.contains("SRC2_IDX_2")) << qPrintable(error);
    EXPECT_NE(Traces("SRC2"), "0 0 0 0");
}

TEST_F(DuplicateHalfWay, ANameTakenDropsNothing)
{
    const QString before = Traces("PARENT");
    const QString error = DuplicateError("PARENT");
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(error.startsWith("Duplicating")) << "the server's refusal as it is: " << qPrintable(error);
    EXPECT_EQ(Traces("PARENT"), before);
}

} // namespace
