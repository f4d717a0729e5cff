// The trigger editor on fresh embedded databases: a new trigger from the parameter controls, a change
// of the Active box alone, name lengths, a multi-event trigger in full-text mode, a UTF8 local variable
// kept through the parameter dialog, the caret on a server error, the status panels and the modes.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "EditorsFixture.h"
#include "core/Options.h"
#include "editors/EditTrigger.h"
#include "editors/ParamListCommands.h"
#include "editors/ProcedureParameterEditor.h"
#include "editors/CaretStatusBar.h"
#include "sqltools/SynEditKestrin.h"

namespace {

using editorstest::EditorDatabases;
using editorstest::OpenEditor;

class TriggerEditorTest : public ::testing::Test {
protected:
    // Both hooks are static, and the tests install lambdas that capture locals by reference, so
    // they are reset after every test.
    void TearDown() override
    {
        TProcParamEditor::SetExecuteHook({});
        TBaseObjectEditor::SetFullMetadataHook({});
    }
    // Returns one expression over the trigger's rdb$triggers row as text. column may be an
    // expression such as trim(...) or count(*).
    QString Row(const QString& column, const QString& trigger)
    {
        return dbs.Scalar("select " + column + " from rdb$triggers where rdb$trigger_name = '" + trigger + "'");
    }
    // An empty name opens the editor on a new trigger, set here to table T with a one-line body.
    std::unique_ptr<TTriggerEditor> NewTrigger(const QString& name)
    {
        auto e = OpenEditor<TTriggerEditor>("");
        e->TriggerName()->setText(name);
        e->ForTable()->setCurrentIndex(e->ForTable()->findText("T"));
        e->SQLText()->SetText("  new.id = coalesce(new.id, 0);");
        return e;
    }

    // MULTI fires on two events at position 3, LOCALS has a UTF8 local variable, and V_ITEM is a
    // view with a trigger of its own.
    EditorDatabases dbs{{"CREATE TABLE T (ID INTEGER, S VARCHAR(10))",
                         "CREATE TRIGGER MULTI FOR T ACTIVE BEFORE INSERT OR UPDATE POSITION 3 AS BEGIN NEW.ID = 1; END",
                         "CREATE TRIGGER LOCALS FOR T ACTIVE BEFORE UPDATE POSITION 0 AS\n"
                         "declare variable s varchar(10) character set utf8;\nBEGIN s = 'x'; NEW.S = s; END",
                         "CREATE VIEW V_ITEM AS SELECT ID, S FROM T",
                         "CREATE TRIGGER V_ITEM_BI FOR V_ITEM ACTIVE BEFORE INSERT POSITION 0 AS\n"
                         "BEGIN INSERT INTO T VALUES (NEW.ID, NEW.S); END"}};
};

TEST_F(TriggerEditorTest, NewTriggerThenOnlyActiveToggled)
{
    auto e = NewTrigger("TBI");
    EXPECT_FALSE(e->FullTextMode());
    EXPECT_EQ(e->TriggerStyle()->itemText(0), "Before Insert");
    // Style index 0, Before Insert, is stored as type 1, as checked below.
    e->TriggerStyle()->setCurrentIndex(0);
    e->Position()->setValue(5);
    e->IsActive()->setChecked(false);
    e->Description()->setPlainText("sets the id");
    ASSERT_TRUE(e->Compile()) << editorstest::MessageTexts(dbs.answers).join("\n").toStdString();
    EXPECT_EQ(Row("rdb$trigger_type", "TBI"), "1");
    EXPECT_EQ(Row("rdb$trigger_sequence", "TBI"), "5");
    // The unchecked Active box is stored as inactive 1.
    EXPECT_EQ(Row("rdb$trigger_inactive", "TBI"), "1");
    EXPECT_EQ(Row("trim(rdb$relation_name)", "TBI"), "T");
    EXPECT_EQ(Row("rdb$description", "TBI"), "sets the id");
    // After a successful compile the editor is no longer new and the name is locked.
    EXPECT_FALSE(e->IsNew);
    EXPECT_FALSE(e->TriggerName()->isEnabled());

    auto again = OpenEditor<TTriggerEditor>("TBI");
    EXPECT_EQ(again->TriggerName()->text(), "TBI");
    EXPECT_EQ(again->ForTable()->currentText(), "T");
    EXPECT_EQ(again->Position()->value(), 5);
    EXPECT_FALSE(again->IsActive()->isChecked());
    EXPECT_EQ(again->Description()->toPlainText(), "sets the id");
    // Compile stays disabled until something changes.
    EXPECT_FALSE(again->CompileAction()->isEnabled());
    // Toggling Active alone enables Compile and Save. The recompile then flips only the inactive
    // flag, and type, position and description stay as they were.
    again->IsActive()->click();
    EXPECT_TRUE(again->CompileAction()->isEnabled());
    EXPECT_TRUE(again->SaveAction()->isEnabled());
    ASSERT_TRUE(again->Compile());
    EXPECT_EQ(Row("rdb$trigger_inactive", "TBI"), "0");
    EXPECT_EQ(Row("rdb$trigger_type", "TBI"), "1");
    EXPECT_EQ(Row("rdb$trigger_sequence", "TBI"), "5");
    EXPECT_EQ(Row("rdb$description", "TBI"), "sets the id");
}

// A view's triggers are made and shown like a table's: the view is in "For Table", an existing
// trigger shows it, and the Metadata page names it.
TEST_F(TriggerEditorTest, TriggersOnAView)
{
    auto e = OpenEditor<TTriggerEditor>("");
    ASSERT_GE(e->ForTable()->findText("V_ITEM"), 0);
    EXPECT_GE(e->ForTable()->findText("T"), 0);
    e->TriggerName()->setText("V_ITEM_BU");
    e->ForTable()->setCurrentIndex(e->ForTable()->findText("V_ITEM"));
    // Style index 2 is stored as type 3.
    e->TriggerStyle()->setCurrentIndex(2);
    e->SQLText()->SetText("  UPDATE T SET S = NEW.S WHERE ID = OLD.ID;");
    ASSERT_TRUE(e->Compile()) << editorstest::MessageTexts(dbs.answers).join("\n").toStdString();
    EXPECT_EQ(Row("trim(rdb$relation_name)", "V_ITEM_BU"), "V_ITEM");
    EXPECT_EQ(Row("rdb$trigger_type", "V_ITEM_BU"), "3");

    for (const QString name : {"V_ITEM_BI", "V_ITEM_BU"}) {
        auto existing = OpenEditor<TTriggerEditor>(name);
        ASSERT_FALSE(existing->FullTextMode()) << name.toStdString();
        EXPECT_EQ(existing->ForTable()->currentText(), "V_ITEM") << name.toStdString();
        existing->PagesEditor()->setCurrentWidget(existing->TabMetadata());
        const QString ddl = existing->MetadataText()->Text();
        // The Metadata page's DDL uses \r\n line ends and names the view after FOR.
        EXPECT_TRUE(ddl.contains("CREATE TRIGGER " + name + " FOR V_ITEM\r\n")) << ddl.toStdString();
        // A change of the body alone keeps the trigger on its view.
        existing->SQLText()->SetText(existing->SQLText()->Text() + "\n");
        ASSERT_TRUE(existing->Compile()) << editorstest::MessageTexts(dbs.answers).join("\n").toStdString();
        EXPECT_EQ(Row("trim(rdb$relation_name)", name), "V_ITEM");
    }
}

TEST_F(TriggerEditorTest, NameRules)
{
    // 31 characters still compile; 32 give the too-long message.
    const QString name31(31, QLatin1Char('A'));
    const QString name32(32, QLatin1Char('B'));
    auto ok = NewTrigger(name31);
    ASSERT_TRUE(ok->Compile());
    EXPECT_EQ(Row("count(*)", name31), "1");

    const struct {
        QString name;
        int dialect;
        QString message;
    } cases[] = {
        {name32, 3, "Trigger Name too long !"},
        {"", 3, "Trigger name cannot be empty !"},
        {"has blank", 1, "\"has blank\" is not valid Trigger name"},
    };
    // Each case gets fresh answers and a new editor. The dialect is set after NewTrigger and
    // before Compile, and exactly one message is expected.
    for (const auto& c : cases) {
        dbs.answers.Clear();
        auto e = NewTrigger(c.name);
        e->SQLDialect = c.dialect;
        EXPECT_FALSE(e->Compile());
        ASSERT_EQ(dbs.answers.Messages().size(), 1);
        EXPECT_EQ(dbs.answers.Messages()[0].Text, c.message);
    }
}

TEST_F(TriggerEditorTest, MultiEventTriggerOpensInFullTextAndStaysSo)
{
    auto e = OpenEditor<TTriggerEditor>("MULTI");
    // MULTI fires on INSERT OR UPDATE.
    EXPECT_TRUE(e->FullTextMode());
    EXPECT_TRUE(e->SQLText()->Text().contains("INSERT OR UPDATE")) << e->SQLText()->Text().toStdString();
    // FullTextAction is disabled, so the editor cannot leave full-text mode.
    EXPECT_FALSE(e->FullTextAction()->isEnabled());
    // Marking the editor modified forces a recompile with no text change. The sequence then must
    // still be 3, the position from the setup script.
    e->MarkModified();
    ASSERT_TRUE(e->Compile()) << editorstest::MessageTexts(dbs.answers).join("\n").toStdString();
    EXPECT_EQ(Row("rdb$trigger_type", "MULTI"), "17");
    EXPECT_EQ(Row("rdb$trigger_sequence", "MULTI"), "3");
}

TEST_F(TriggerEditorTest, Utf8LocalVariableIsKept)
{
    auto e = OpenEditor<TTriggerEditor>("LOCALS");
    ASSERT_FALSE(e->FullTextMode());
    ASSERT_EQ(e->LocalPList()->topLevelItemCount(), 1);
    EXPECT_EQ(ParamRowOf(e->LocalPList()->topLevelItem(0)).CharSet.toUpper(), "UTF8");
    QString offered;
    // The hook replaces the parameter dialog's exec: it records the character set offered and
    // returns mrOk without changing anything.
    TProcParamEditor::SetExecuteHook([&](TProcParamEditor& d) {
        offered = d.CharSet()->currentText();
        return int(mrOk);
    });
    e->LocalPList()->setCurrentItem(e->LocalPList()->topLevelItem(0));
    e->Action("EditParamAction")->trigger();
    EXPECT_EQ(offered, "UTF8");
    // Accepting the dialog marks the editor modified even with nothing changed, and the recompiled
    // source must still say UTF8.
    ASSERT_TRUE(e->Modified);
    ASSERT_TRUE(e->Compile()) << editorstest::MessageTexts(dbs.answers).join("\n").toStdString();
    const QString source = Row("rdb$trigger_source", "LOCALS");
    EXPECT_TRUE(source.contains("UTF8", Qt::CaseInsensitive)) << source.toStdString();
}

TEST_F(TriggerEditorTest, ServerErrorPutsTheCaretIntoTheBody)
{
    auto e = NewTrigger("BAD");
    // The body's second line holds "= =".
    e->SQLText()->SetText("  new.id = 1;\n  new.id = = 1;");
    EXPECT_FALSE(e->Compile());
    ASSERT_EQ(dbs.answers.Messages().size(), 1);
    // "Token unknown - line 7, column 12": the body's second line, on the second "=".
    EXPECT_EQ(e->SQLText()->CaretY(), 2) << dbs.answers.Messages()[0].Text.toStdString();
    EXPECT_EQ(e->SQLText()->CaretX(), 12) << dbs.answers.Messages()[0].Text.toStdString();
    // A failed compile leaves no row behind, and the editor stays new.
    EXPECT_EQ(Row("count(*)", "BAD"), "0");
    EXPECT_TRUE(e->IsNew);
}

TEST_F(TriggerEditorTest, StatusPanelsFollowTheCaretAndInsertKey)
{
    auto e = OpenEditor<TTriggerEditor>("");
    // The editor is shown, and QTRY_COMPARE waits, so the status bar has time to update.
    e->show();
    e->SQLText()->SetText("line one\nline two\nline three is long");
    e->SQLText()->SetCaretXY(TBufferCoord{7, 3});
    QTRY_COMPARE(e->StatusBar()->PanelText(1), QString("3:7"));
    EXPECT_EQ(e->StatusBar()->PanelText(2), "Insert");
    // The Insert key toggles panel 2 between Insert and Overwrite.
    QTest::keyClick(e->SQLText(), Qt::Key_Insert);
    EXPECT_EQ(e->StatusBar()->PanelText(2), "Overwrite");
    QTest::keyClick(e->SQLText(), Qt::Key_Insert);
    EXPECT_EQ(e->StatusBar()->PanelText(2), "Insert");
}

TEST_F(TriggerEditorTest, FullTextModeOneHidesTheParameters)
{
    // Mode 1 opens a new trigger straight in full text, with the parameter and name panels hidden
    // and no way back.
    MutableOptions().ProcedureEditorMode = 1;
    auto created = OpenEditor<TTriggerEditor>("");
    created->show();
    EXPECT_TRUE(created->FullTextMode());
    EXPECT_FALSE(created->PanelTop()->isVisible());
    EXPECT_FALSE(created->NamePanel()->isVisible());
    EXPECT_FALSE(created->FullTextAction()->isEnabled());
    created->SQLText()->SetText("CREATE TRIGGER FT FOR T ACTIVE AFTER DELETE POSITION 2 AS\nBEGIN\n  x = ;\nEND");
    EXPECT_FALSE(created->Compile());
    EXPECT_EQ(created->SQLText()->CaretY(), 3) << editorstest::MessageTexts(dbs.answers).join("\n").toStdString();
    dbs.answers.Clear();
    created->SQLText()->SetText("CREATE TRIGGER FT FOR T ACTIVE AFTER DELETE POSITION 2 AS\nBEGIN\nEND");
    created->Description()->setPlainText("full text");
    ASSERT_TRUE(created->Compile()) << editorstest::MessageTexts(dbs.answers).join("\n").toStdString();
    EXPECT_EQ(Row("rdb$trigger_type", "FT"), "6");
    EXPECT_EQ(Row("rdb$description", "FT"), "full text");
    // The object name is taken from the compiled DDL.
    EXPECT_EQ(created->ObjectName, "FT");
}

TEST_F(TriggerEditorTest, FullObjectMetadataShowsTheEditedBody)
{
    QString caption, text;
    // The hook records the caption and text instead of showing them.
    TBaseObjectEditor::SetFullMetadataHook([&](const QString& c, const QString& t) {
        caption = c;
        text = t;
    });
    auto e = OpenEditor<TTriggerEditor>("LOCALS");
    e->SQLText()->SetText("  NEW.S = 'edited';");
    // In parameter mode FullTextAction shows the full DDL built from the edited body that has not
    // been compiled yet.
    e->FullTextAction()->trigger();
    EXPECT_EQ(caption, "Full Trigger Metadata");
    EXPECT_TRUE(text.contains("NEW.S = 'edited';")) << text.toStdString();
    EXPECT_TRUE(text.contains("CREATE TRIGGER LOCALS")) << text.toStdString();
}

} // namespace
