// Compile from the table editor window: the editor's rows reach the database through the wizard, and
// the editor knows afterwards what the database has.
#include <gtest/gtest.h>

#include <QAction>

#include "EditorsFixture.h"
#include "core/DBList.h"
#include "platform/ibx/IBDatabase.h"
#include "WizardDriver.h"
#include "editors/EditTable.h"
#include "editors/TableCompile.h"

using namespace editorstest;

namespace {

class TableEditorCompile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hook stands in for the wizard's exec. The existing error handler is wrapped so each
        // step error is appended to log and still shown. DriveWizard walks the wizard, and log
        // gains the execution log, the migration script and the final page index, which failing
        // checks print.
        SetCompileWizardExecHook([this](TTableCompilationWizard& w) {
            const auto shown = w.Steps.OnStepError;
            // shown is captured by value so the wrapper can call the old handler after replacing
            // it. log is reached through this, so the wrapper must not outlive the fixture.
            w.Steps.OnStepError = [&, shown](const QString& caption, const QString& text) {
                log += caption + ": " + text + "\n";
                shown(caption, text);
            };
            const int result = compiletest::DriveWizard(w);
            log += w.ExecutionLog + "\n" + w.MigrationScript + "\npage " + QString::number(w.Pages->currentIndex());
            return result;
        });
    }
    // Clearing the hook keeps later tests from using this fixture's log.
    void TearDown() override { SetCompileWizardExecHook(nullptr); }

    QString log;
    // T holds two rows and a comment on B, and the compile must keep all of them.
    EditorDatabases dbs{QStringList{"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, B SMALLINT, C VARCHAR(5))",
                                    "COMMENT ON COLUMN T.B IS 'bee'", "INSERT INTO T VALUES (1, 7, '12')",
                                    "INSERT INTO T VALUES (2, 8, '34')"}};
};

} // namespace

TEST_F(TableEditorCompile, KeepDataAlterAndNewColumnFromTheEditor)
{
    auto editor = OpenEditor<TTableEditor>("T");
    TTableChanges* changes = editor->Changes;
    // Locate moves MT onto C's row, and FieldValues reads that row.
    ASSERT_TRUE(changes->MT->Locate("FieldName", "C"));
    TFieldValues c = changes->FieldValues();
    c.DataType = "INTEGER";     // VARCHAR to INTEGER: only a script keeps the data
    c.KeepData = true;
    changes->EditField(c, true, false);
    ASSERT_TRUE(changes->MT->Locate("FieldName", "B"));
    TFieldValues b = changes->FieldValues();
    b.DataType = "INTEGER";
    changes->EditField(b, true, false);
    TFieldValues n;
    n.FieldName = "N";
    n.DataType = "INTEGER";
    changes->NewField(n);
    // Modified is set here so the check after the compile shows it was cleared.
    editor->MarkModified();

    editor->CompileAction()->trigger();
    EXPECT_FALSE(editor->Modified) << MessageTexts(dbs.answers).join("\n").toStdString() << log.toStdString();
    // The rows survive in ID order: C's texts '12' and '34' read back unchanged after the type
    // change.
    EXPECT_EQ(dbs.Scalar("select list(ID || ':' || B || ':' || C, ',') from (select * from T order by ID)"), "1:7:12,2:8:34");
    // Reads C's stored type code from rdb$fields, so the type change itself, and not only the
    // data, is checked.
    EXPECT_EQ(dbs.Scalar("select f.rdb$field_type from rdb$relation_fields r join rdb$fields f on f.rdb$field_name = "
                         "r.rdb$field_source where r.rdb$relation_name = 'T' and r.rdb$field_name = 'C'"),
              "8");
    // B's type changed too, yet its comment is kept.
    EXPECT_EQ(dbs.Scalar("select rdb$description from rdb$relation_fields where rdb$relation_name = 'T' "
                         "and rdb$field_name = 'B'"),
              "bee");
    // Four columns: ID, B, C and the new N.
    EXPECT_EQ(dbs.Scalar("select count(*) from rdb$relation_fields where rdb$relation_name = 'T'"), "4");
    // Records are numbered from 1. State 0 on every row means the editor's rows match the database
    // after the compile.
    for (int row = 1; row <= changes->MT->RecordCount(); ++row) {
        changes->MT->SetRecNo(row);
        EXPECT_EQ(TTableChanges::RowState(changes->MT), 0) << changes->MT->AsString("FieldName").toStdString();
    }
}

// The server fails while the compile reads the table as it is now (here: the connection is gone): the
// server's message is shown, the editor keeps its changes, and nothing escapes the command.
TEST_F(TableEditorCompile, ServerErrorDuringTheCompileIsShownAndTheEditorStays)
{
    auto editor = OpenEditor<TTableEditor>("T");
    TFieldValues n;
    n.FieldName = "N";
    n.DataType = "INTEGER";
    editor->Changes->NewField(n);
    editor->MarkModified();
    // The connection is dropped before either command, so reading the current table fails on the
    // server's side.
    DBList()->GetDatabase(0)->ForceClose();
    dbs.answers.Clear();
    // Compile and Save each run with fresh answers, and each must end in exactly one error message
    // with the editor still modified and open.
    for (QAction* command : {editor->CompileAction(), editor->SaveAction()}) {
        dbs.answers.Clear();
        ASSERT_NO_THROW(command->trigger());
        ASSERT_EQ(dbs.answers.Messages().size(), 1) << command->text().toStdString();
        EXPECT_EQ(dbs.answers.Messages()[0].Type, TMsgDlgType::Error);
        EXPECT_FALSE(dbs.answers.Messages()[0].Text.isEmpty());
        EXPECT_TRUE(editor->Modified);
        EXPECT_FALSE(editor->IsClosed());
    }
}

