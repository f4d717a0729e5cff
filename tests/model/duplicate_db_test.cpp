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
    const int index = list.Add("db");
    list.SetDBPath(index, db.Path());
    list.SetUserName(index, "SYSDBA");
    list.SetUserPassword(index, "any");
    ASSERT_TRUE(list.Connect(index));
    TDM dm;
    dm.SelectDatabase(index);
    TActionLogger logger(1);
    logger.StartRecording(index);

    auto duplicate = [&](TSQLObject& o, const QString& name) {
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
    };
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

} // namespace
