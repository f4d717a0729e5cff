// The view editor on fresh embedded databases: a view that has a grant and a dependent view is
// changed in place, a failing text leaves the old view, descriptions, new views and the name rules.
#include <QAction>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include "EditorsFixture.h"
#include "editors/EditView.h"
#include "platform/synedit/SynEdit.h"
#include "sqltools/CodeTemplatesStorage.h"
#include "sqltools/SynEditKestrin.h"

namespace {

using editorstest::EditorDatabases;
using editorstest::OpenEditor;

// T holds two rows, V1 reads T, V2 reads V1, and USER1 may select from V1. These are the grant and
// the dependent view that a change in place must keep.
class ViewEditorTest : public ::testing::Test {
protected:
    EditorDatabases dbs{{"CREATE TABLE T (ID INTEGER, NAME VARCHAR(20))",
                         "CREATE VIEW V1 (ID, NAME) AS SELECT ID, NAME FROM T",
                         "CREATE VIEW V2 (ID) AS SELECT ID FROM V1",
                         "GRANT SELECT ON V1 TO USER1",
                         "INSERT INTO T VALUES (1, 'a')", "INSERT INTO T VALUES (2, 'b')"}};
    // Returns any single value, not just counts; it also reads view sources and descriptions.
    QString Count(const QString& sql) { return dbs.Scalar(sql); }
};

TEST_F(ViewEditorTest, ChangingAViewKeepsItsGrantsAndDependentViews)
{
    auto e = OpenEditor<TViewEditor>("V1");
    EXPECT_TRUE(e->SQLText()->Text().contains("V1")) << e->SQLText()->Text().toStdString();
    EXPECT_FALSE(e->CompileAction()->isEnabled());
    // Setting the text marks the editor modified and enables compiling, which was disabled just
    // after loading.
    e->SQLText()->SetText("CREATE VIEW V1 (ID, NAME) AS SELECT ID, NAME FROM T WHERE ID > 1");
    EXPECT_TRUE(e->CompileAction()->isEnabled());
    // The apostrophe comes back unchanged from rdb$description below.
    e->Description()->setPlainText("it's the first view");
    ASSERT_TRUE(e->Compile()) << editorstest::MessageTexts(dbs.answers).join("\n").toStdString();
    EXPECT_TRUE(dbs.answers.Messages().isEmpty());
    // With ID > 1 only one of T's two rows is left, through V1 and through V2 alike.
    EXPECT_EQ(Count("select count(*) from v1"), "1");
    EXPECT_EQ(Count("select count(*) from v2"), "1") << "the dependent view still works";
    EXPECT_EQ(Count("select count(*) from rdb$user_privileges where rdb$relation_name = 'V1' and rdb$user = 'USER1'"), "1");
    EXPECT_EQ(Count("select rdb$description from rdb$relations where rdb$relation_name = 'V1'"), "it's the first view");
    EXPECT_FALSE(e->IsNew);
    EXPECT_FALSE(e->Modified);
}

// NOSUCH is no column of T, so the compile fails with one message that names it. The view source
// is unchanged and V2 still sees both rows. The editor stays modified with compile enabled so the
// text can be corrected.
TEST_F(ViewEditorTest, AFailingTextLeavesTheOldView)
{
    auto e = OpenEditor<TViewEditor>("V1");
    const QString before = Count("select rdb$view_source from rdb$relations where rdb$relation_name = 'V1'");
    e->SQLText()->SetText("CREATE VIEW V1 (ID, NAME) AS SELECT ID, NOSUCH FROM T");
    e->Description()->setPlainText("lost?");
    EXPECT_FALSE(e->Compile());
    ASSERT_EQ(dbs.answers.Messages().size(), 1);
    EXPECT_TRUE(dbs.answers.Messages()[0].Text.contains("NOSUCH")) << dbs.answers.Messages()[0].Text.toStdString();
    EXPECT_EQ(Count("select rdb$view_source from rdb$relations where rdb$relation_name = 'V1'"), before);
    EXPECT_EQ(Count("select count(*) from v2"), "2");
    // The fixture gave V1 no description, so an empty one shows that "lost?" was not written.
    EXPECT_EQ(Count("select rdb$description from rdb$relations where rdb$relation_name = 'V1'"), "");
    EXPECT_TRUE(e->Modified) << "the text stays to be corrected";
    EXPECT_TRUE(e->CompileAction()->isEnabled());
}

TEST_F(ViewEditorTest, NewViewAndAnotherNameAreCreatedAsWritten)
{
    auto e = OpenEditor<TViewEditor>("");
    EXPECT_EQ(e->GetTabCaption(), "New Object");
    EXPECT_EQ(e->GetTabImageIndex(), 69);
    // indexOf gives -1 when the Metadata tab is not among the pages.
    EXPECT_EQ(e->PagesEditor()->indexOf(e->TabMetadata()), -1) << "no Metadata page";
    e->SQLText()->SetText("create view nv as select id from t");
    ASSERT_TRUE(e->Compile());
    // The unquoted lowercase name is kept by the server in upper case, and ObjectName follows it.
    EXPECT_EQ(e->ObjectName, "NV");
    EXPECT_FALSE(e->IsNew);
    EXPECT_EQ(Count("select count(*) from nv"), "2");
    EXPECT_EQ(Count("select rdb$description from rdb$relations where rdb$relation_name = 'NV'"), "")
        << "an empty description stays empty";

    // The existing view's text names another view: that one is created and the old one stays.
    auto v1 = OpenEditor<TViewEditor>("V1");
    // The text names V3, not V1, so V3 is created beside V1 instead of replacing it, and the
    // editor now refers to V3.
    v1->SQLText()->SetText("CREATE VIEW V3 (ID) AS SELECT ID FROM T");
    ASSERT_TRUE(v1->Compile());
    EXPECT_EQ(Count("select count(*) from rdb$relations where rdb$relation_name in ('V1', 'V3')"), "2");
    EXPECT_EQ(v1->ObjectName, "V3");
}

TEST_F(ViewEditorTest, NameRules)
{
    auto e = OpenEditor<TViewEditor>("", 0, 1);
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "View name cannot be empty !"},
        {"CREATE VIEW \"bad name\" AS SELECT ID FROM T", "\"\"bad name\"\" is not valid view name !"},
    };
    for (const auto& c : cases) {
        // Cleared on each pass so that the single expected message belongs to this compile only.
        dbs.answers.Clear();
        e->SQLText()->SetText(c.text);
        EXPECT_FALSE(e->Compile()) << c.text;
        ASSERT_EQ(dbs.answers.Messages().size(), 1) << c.text;
        EXPECT_EQ(dbs.answers.Messages()[0].Text, c.message);
        EXPECT_EQ(dbs.answers.Messages()[0].Type, TMsgDlgType::Error);
    }
}

TEST_F(ViewEditorTest, KeyboardTemplatesFillTheAutoCompletion)
{
    CreateCodeTemplates();
    CodeTemplates()->Add("sf", "select * from ");
    CodeTemplates()->Add("off", "never");
    // Template 1 ("off") is made inactive, so only "sf" reaches the completion list.
    CodeTemplates()->SetActive(1, false);
    auto e = OpenEditor<TViewEditor>("");
    // Each template gives its name, then "=" followed by its text.
    EXPECT_EQ(e->AutoComplete()->AutoCompleteList(), (QStringList{"sf", "=select * from "}));
    DestroyCodeTemplates(false);
}

// CompileStatement turns CREATE VIEW into CREATE OR ALTER VIEW only when the parsed name equals
// the edited view. Leading comments and blanks are kept, the rewritten keywords are upper case,
// and the rest stays as typed ("as select"). A different name (V3 against V1), a new view (empty
// edited name) and RECREATE pass through unchanged.
TEST(ViewCompileStatementTest, OnlyTheEditedViewIsReplacedInPlace)
{
    const struct {
        QString text, parsed, edited, expected;
    } cases[] = {
        {"CREATE VIEW V1 AS SELECT 1 FROM RDB$DATABASE", "V1", "V1", "CREATE OR ALTER VIEW V1 AS SELECT 1 FROM RDB$DATABASE"},
        {"/* note */\r\n  create   view V1 as select 1 from rdb$database", "V1", "V1",
         "/* note */\r\n  CREATE OR ALTER VIEW V1 as select 1 from rdb$database"},
        {"CREATE VIEW V3 AS SELECT 1 FROM RDB$DATABASE", "V3", "V1", "CREATE VIEW V3 AS SELECT 1 FROM RDB$DATABASE"},
        {"CREATE VIEW V1 AS SELECT 1 FROM RDB$DATABASE", "V1", "", "CREATE VIEW V1 AS SELECT 1 FROM RDB$DATABASE"},
        {"RECREATE VIEW V1 AS SELECT 1 FROM RDB$DATABASE", "V1", "V1", "RECREATE VIEW V1 AS SELECT 1 FROM RDB$DATABASE"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TViewEditor::CompileStatement(c.text, c.parsed, c.edited), c.expected) << c.text.toStdString();
}

} // namespace
