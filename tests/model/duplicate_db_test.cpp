// The duplicate command's path through a registered database: the data module switched to it, the
// definitions duplicated in its transaction, the executed texts handed to the macro recorder.
#include <gtest/gtest.h>

#include "ModelFixture.h"
#include "core/DBList.h"
#include "core/Logger.h"
#include "model/SQLProcedure.h"
#include "model/SQLTable.h"
#include "platform/ibx/IBError.h"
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

} // namespace
