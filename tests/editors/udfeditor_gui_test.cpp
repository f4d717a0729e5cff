// The external-function editor on fresh embedded databases with Firebird 3's own ib_udf declarations:
// loading, an argument changed, a failing declaration that keeps the old one with its description, the
// argument commands with their renumbering, and the return type list.
#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "EditorsFixture.h"
#include "editors/EditUDF.h"
#include "sqltools/InputQuery.h"

namespace {

using editorstest::EditorDatabases;
using editorstest::OpenEditor;

// Each test gets fresh databases holding two ib_udf declarations and a description on SUBSTR.
// TearDown clears the input-query handler so that a lambda set by one test cannot answer prompts
// in the next.
class UDFEditorTest : public ::testing::Test {
protected:
    void TearDown() override { SetInputQueryHandler({}); }
    // Each argument row as "position type", joining columns 0 and 1 with a blank in list order,
    // e.g. "1 CSTRING(255)".
    QStringList Rows(const TUDFEditor& e)
    {
        QStringList rows;
        for (int i = 0; i < e.InputList()->topLevelItemCount(); ++i)
            rows << e.InputList()->topLevelItem(i)->text(0) + " " + e.InputList()->topLevelItem(i)->text(1);
        return rows;
    }
    // Reads from the system tables the declared character length of SUBSTR's argument at the given
    // position, as text; position 1 is the CSTRING argument, so "255" until a redeclaration
    // changes it.
    QString ArgLength(int position)
    {
        return dbs.Scalar(QStringLiteral("select rdb$character_length from rdb$function_arguments "
                                         "where rdb$function_name = 'SUBSTR' and rdb$argument_position = %1").arg(position));
    }

    // SUBSTR returns by reference with FREE_IT and ABS returns BY VALUE, which gives the two
    // states checked through Returns(). The COMMENT is the description the later tests expect to
    // outlive a redeclaration.
    EditorDatabases dbs{{"DECLARE EXTERNAL FUNCTION substr CSTRING(255), SMALLINT, SMALLINT RETURNS CSTRING(255) FREE_IT "
                         "ENTRY_POINT 'IB_UDF_substr' MODULE_NAME 'ib_udf'",
                         "DECLARE EXTERNAL FUNCTION abs DOUBLE PRECISION RETURNS DOUBLE PRECISION BY VALUE "
                         "ENTRY_POINT 'IB_UDF_abs' MODULE_NAME 'ib_udf'",
                         "COMMENT ON EXTERNAL FUNCTION substr IS 'part of a string'"}};
};

TEST_F(UDFEditorTest, LoadsTheDeclaration)
{
    auto e = OpenEditor<TUDFEditor>("SUBSTR");
    EXPECT_EQ(e->FName()->text(), "SUBSTR");
    EXPECT_TRUE(e->FName()->isReadOnly());
    EXPECT_EQ(Rows(*e), (QStringList{"1 CSTRING(255)", "2 SMALLINT", "3 SMALLINT"}));
    EXPECT_EQ(e->OutType()->currentText(), "CSTRING(255)");
    EXPECT_TRUE(e->FreeIT()->isChecked());
    // SUBSTR, declared without BY VALUE, shows button id 0; ABS, declared BY VALUE, shows id 1
    // further down.
    EXPECT_EQ(e->Returns()->checkedId(), 0);
    EXPECT_EQ(e->ModuleName()->text(), "ib_udf");
    EXPECT_EQ(e->EntryPoint()->text(), "IB_UDF_substr");
    EXPECT_EQ(e->Description()->toPlainText(), "part of a string");
    EXPECT_EQ(e->OutType()->itemText(0), "CSTRING") << "the return types start with CSTRING";
    // The return type list holds more than the five entries above it.
    EXPECT_GT(e->OutType()->count(), 5);
    auto abs = OpenEditor<TUDFEditor>("ABS");
    EXPECT_EQ(abs->Returns()->checkedId(), 1);
}

// ChangeParam opens the "Add Parameter" prompt prefilled with the current row's type; the handler
// answers CSTRING(100). The compile then redeclares the function with argument 1 at length 100 and
// keeps the stored description.
TEST_F(UDFEditorTest, ChangedArgumentIsDeclaredAgain)
{
    auto e = OpenEditor<TUDFEditor>("SUBSTR");
    SetInputQueryHandler([](const QString& caption, const QString& prompt, QString& value) {
        EXPECT_EQ(caption, "Add Parameter");
        EXPECT_EQ(prompt, "Parameter Type:");
        EXPECT_EQ(value, "CSTRING(255)");
        value = "CSTRING(100)";
        return true;
    });
    // ChangeParam works on the current row, so row 0 is made current first.
    e->InputList()->setCurrentItem(e->InputList()->topLevelItem(0));
    e->Action("ChangeParam")->trigger();
    EXPECT_TRUE(e->CompileAction()->isEnabled());
    ASSERT_TRUE(e->Compile()) << editorstest::MessageTexts(dbs.answers).join("\n").toStdString();
    EXPECT_EQ(ArgLength(1), "100");
    EXPECT_EQ(dbs.Scalar("select rdb$description from rdb$functions where rdb$function_name = 'SUBSTR'"), "part of a string");
    EXPECT_FALSE(e->IsNew);
    // A successful compile leaves nothing to compile, so the action is disabled again.
    EXPECT_FALSE(e->CompileAction()->isEnabled());
}

// An unknown return type makes the compile fail with one message. The old declaration stays with
// length 255 and its old description, and "changed" is not written. Once the type is corrected,
// the next compile succeeds and stores "changed".
TEST_F(UDFEditorTest, FailingDeclarationKeepsTheOldOne)
{
    auto e = OpenEditor<TUDFEditor>("SUBSTR");
    e->OutType()->setCurrentText("NOSUCHTYPE");
    e->Description()->setPlainText("changed");
    EXPECT_FALSE(e->Compile());
    ASSERT_EQ(dbs.answers.Messages().size(), 1);
    EXPECT_FALSE(e->IsNew) << "the old declaration is still there";
    EXPECT_EQ(ArgLength(1), "255");
    EXPECT_EQ(dbs.Scalar("select rdb$description from rdb$functions where rdb$function_name = 'SUBSTR'"), "part of a string");
    // Corrected, the next compile drops and declares again.
    e->OutType()->setCurrentText("CSTRING(255)");
    ASSERT_TRUE(e->Compile()) << editorstest::MessageTexts(dbs.answers).join("\n").toStdString();
    EXPECT_EQ(dbs.Scalar("select rdb$description from rdb$functions where rdb$function_name = 'SUBSTR'"), "changed");
}

TEST_F(UDFEditorTest, ArgumentCommandsRenumber)
{
    auto e = OpenEditor<TUDFEditor>("SUBSTR");
    QTreeWidget* list = e->InputList();
    list->setCurrentItem(list->topLevelItem(1));
    // The confirmation is answered Yes in advance; without a queued answer the delete would not go
    // ahead as expected.
    dbs.answers.AnswerMessages({mrYes});
    e->Action("DeleteParam")->trigger();
    ASSERT_EQ(dbs.answers.Messages().size(), 1);
    EXPECT_EQ(dbs.answers.Messages()[0].Text, "Are you sure you want to delete parameter ?");
    EXPECT_EQ(Rows(*e), (QStringList{"1 CSTRING(255)", "2 SMALLINT"}));
    // After deleting the row at index 1, the first row becomes current.
    EXPECT_EQ(list->currentItem(), list->topLevelItem(0));
    EXPECT_TRUE(e->CompileAction()->isEnabled());

    // Clearing the modified state here shows that the move alone enables compiling.
    e->MarkUnmodified();
    e->Action("MoveDown")->trigger();
    EXPECT_EQ(Rows(*e), (QStringList{"1 SMALLINT", "2 CSTRING(255)"}));
    EXPECT_TRUE(e->CompileAction()->isEnabled()) << "a new order is a change to compile";
    // The moved row is now last, so MoveDown is disabled and MoveUp enabled.
    EXPECT_FALSE(e->Action("MoveDown")->isEnabled());
    EXPECT_TRUE(e->Action("MoveUp")->isEnabled());

    // The handler leaves the prefilled "Integer" as it is and accepts, so a third row of that type
    // is appended and numbered 3.
    SetInputQueryHandler([](const QString&, const QString&, QString& value) {
        EXPECT_EQ(value, "Integer");
        return true;
    });
    e->Action("AddParam")->trigger();
    EXPECT_EQ(Rows(*e), (QStringList{"1 SMALLINT", "2 CSTRING(255)", "3 Integer"}));
}

// A lowercase name is declared as MY_RTRIM, and ObjectName and IsNew follow the declared function.
// A name containing a blank is refused with a message.
TEST_F(UDFEditorTest, NewFunction)
{
    auto e = OpenEditor<TUDFEditor>("");
    e->FName()->setText("my_rtrim");
    SetInputQueryHandler([](const QString&, const QString&, QString& value) {
        value = "CSTRING(255)";
        return true;
    });
    e->Action("AddParam")->trigger();
    e->OutType()->setCurrentText("CSTRING(255)");
    e->FreeIT()->setChecked(true);
    e->ModuleName()->setText("ib_udf");
    e->EntryPoint()->setText("IB_UDF_rtrim");
    ASSERT_TRUE(e->Compile()) << editorstest::MessageTexts(dbs.answers).join("\n").toStdString();
    // trim drops the blank padding of the stored entry point before comparing.
    EXPECT_EQ(dbs.Scalar("select trim(rdb$entrypoint) from rdb$functions where rdb$function_name = 'MY_RTRIM'"), "IB_UDF_rtrim");
    EXPECT_EQ(e->ObjectName, "MY_RTRIM");
    EXPECT_FALSE(e->IsNew);

    auto bad = OpenEditor<TUDFEditor>("", 0, 1);
    bad->FName()->setText("bad name");
    EXPECT_FALSE(bad->Compile());
    // The answers are shared with the first editor, so the last message is the one from this
    // compile.
    EXPECT_EQ(dbs.answers.Messages().last().Text, "\"bad name\" is not valid function name");
}

} // namespace
