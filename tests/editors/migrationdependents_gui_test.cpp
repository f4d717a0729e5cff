// A "Keep data" change of a field that a computed field, a check and a view use, through the table
// editor and its wizard as the user goes: the objects never stay lost. Checked on a connection of its
// own after the compile.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include "EditorsFixture.h"
#include "WizardDriver.h"
#include "editors/EditTable.h"
#include "editors/ScriptErrorForm.h"
#include "editors/TableCompile.h"

using namespace editorstest;

namespace {

const QStringList kDependentsFixture = {
    "CREATE TABLE EMP (ID INTEGER NOT NULL, QTY INTEGER, TOTAL COMPUTED BY (QTY * 2), "
    "CONSTRAINT EMP_QTY CHECK (QTY >= 0))",
    "CREATE VIEW EMP_V AS SELECT ID, QTY, TOTAL FROM EMP",
    "INSERT INTO EMP (ID, QTY) VALUES (1, 5)",
    "INSERT INTO EMP (ID, QTY) VALUES (2, 7)",
};

class MigrationDependents : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failing statement of the migration script: Stop, as the dialog's default button does.
        TScriptError::SetAnswerHook([this](const QString& text, bool&) {
            scriptErrors += text + "\n";
            return false;
        });
        editor = OpenEditor<TTableEditor>("EMP");
    }
    void TearDown() override
    {
        editor.reset();
        SetCompileWizardExecHook(nullptr);
        TScriptError::SetAnswerHook(nullptr);
    }

    void KeepData(const QString& newName, const QString& newType)
    {
        ASSERT_TRUE(editor->Changes->MT->Locate("FieldName", "QTY"));
        TFieldValues v = editor->Changes->FieldValues();
        v.FieldName = newName;
        v.DataType = newType;
        v.KeepData = true;
        editor->Changes->EditField(v, true, false);
        editor->MarkModified();
    }
    // The fields with their types, the rows through the view, the check.
    QString State()
    {
        return dbs.Scalar("select list(n, ',') from (select trim(r.rdb$field_name) || ':' || f.rdb$field_type n "
                          "from rdb$relation_fields r join rdb$fields f on f.rdb$field_name = r.rdb$field_source "
                          "where r.rdb$relation_name = 'EMP' order by r.rdb$field_position)") +
               " view:" + dbs.Scalar("select list(QTY || '/' || TOTAL, ',') from (select * from EMP_V order by ID)") +
               " check:" + dbs.Scalar("select count(*) from rdb$relation_constraints where rdb$constraint_name = 'EMP_QTY'");
    }
    std::string Said() { return (MessageTexts(dbs.answers).join("\n") + "\n" + scriptErrors).toStdString(); }

    static constexpr const char* kAsLoaded = "ID:8,QTY:8,TOTAL:16 view:5/10,7/14 check:1";

    EditorDatabases dbs{kDependentsFixture};
    std::unique_ptr<TTableEditor> editor;
    QString scriptErrors;
};

// The new type cannot take the computed field: Prepare Script names it and nothing runs; the user
// cancels.
TEST_F(MigrationDependents, PrepareScriptRefusesByNameAndTheUserCancels)
{
    bool refused = false;
    SetCompileWizardExecHook([&](TTableCompilationWizard& w) {
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.Pages->currentIndex() == 4; }));
        QTest::mouseClick(w.PrepareScriptBtn, Qt::LeftButton);
        refused = MessageTexts(dbs.answers).join("\n").contains("TOTAL (computed field)");
        EXPECT_FALSE(w.NextBtn->isEnabled());
        EXPECT_FALSE(w.ReviewScriptBtn->isEnabled());
        QTest::mouseClick(w.CancelBtn, Qt::LeftButton);
        return w.result();
    });
    KeepData("QTY", "VARCHAR(20)");

    EXPECT_FALSE(editor->Compile());
    EXPECT_TRUE(refused) << Said();
    EXPECT_TRUE(scriptErrors.isEmpty()) << Said();
    EXPECT_EQ(State().toStdString(), kAsLoaded);
}

// The objects name the field by its old name, so the script cannot recreate them after the rename
// (the attention block warns of it); the user stops at the first error: the run is undone, the field
// keeps its old name and type, the objects come back on it, and the result page says so.
TEST_F(MigrationDependents, ARecreationThatFailsWhileTheScriptRunsBringsTheFieldAndTheObjectsBack)
{
    QString result;
    SetCompileWizardExecHook([&](TTableCompilationWizard& w) {
        const int r = compiletest::DriveWizard(w);
        result = w.ResultStrL->text();
        return r;
    });
    KeepData("AMOUNT", "BIGINT");

    EXPECT_FALSE(editor->Compile());
    EXPECT_FALSE(scriptErrors.isEmpty());
    EXPECT_EQ(State().toStdString(), kAsLoaded) << Said();
    EXPECT_TRUE(result.contains("- TOTAL (computed field)")) << result.toStdString();
    EXPECT_TRUE(result.contains("the fields EMP.QTY are back as they were")) << result.toStdString();
}

} // namespace
