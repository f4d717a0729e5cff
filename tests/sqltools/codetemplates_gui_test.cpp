// The Keyboard Templates dialog and template expansion in an editor, with a temporary HOME.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/synedit/SynEdit.h"
#include "sqltools/Code_Templates.h"
#include "sqltools/CodeTemplatesStorage.h"
#include "sqltools/SynEditKestrin.h"
#include "support/TempHome.h"
#include "GuiHelpers.h"

namespace {

// Each test gets a fresh store of three templates (sf, ins, upd at rows 0, 1 and 2) in a temporary
// HOME. The recording message and prompt answers live as long as the fixture, so no box or prompt
// waits for a user.
class CodeTemplatesDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateCodeTemplates();
        // The "|" marks where the caret lands after expansion: typing "sf" and Space leaves the
        // caret at column 8, in the gap of "select  from".
        CodeTemplates()->Add("sf", "select | from");
        CodeTemplates()->Add("ins", "insert into |\r\nvalues ()");
        CodeTemplates()->Add("upd", "update");
    }
    // With false the store is dropped without writing the user file; the store tests show that no
    // file is left behind this way.
    void TearDown() override { DestroyCodeTemplates(false); }

    QListWidget* List(TCodeTemplates& d) { return d.findChild<QListWidget*>("Templates"); }
    TSynEdit* Text(TCodeTemplates& d) { return d.findChild<TSynEdit*>("SQLText"); }
    void ClickOK(TCodeTemplates& d) { QTest::mouseClick(d.findChild<QPushButton*>("OKBtn"), Qt::LeftButton); }
    QString UserFile() const { return home.UserConfig() + "keyboardtemplates"; }

    ksntest::TempHome home;
    sqltoolstest::MessageAnswers messages;
    sqltoolstest::PromptAnswers prompts;
};

// Types the text into the editor and presses Space, as a user does.
void TypeAndSpace(TSynEdit& editor, const QString& text)
{
    QTest::keyClicks(&editor, text);
    QTest::keyClick(&editor, Qt::Key_Space);
}

// The dialog edits its own copy, Storage(). Only OK copies it back into the global store and
// writes the user file, where an unchecked template is saved with Active=0.
TEST_F(CodeTemplatesDialog, ShowsTheStoreSelectsTheFirstAndEditsOnlyItsCopyUntilOK)
{
    TCodeTemplates d;
    ASSERT_EQ(List(d)->count(), 3);
    EXPECT_EQ(List(d)->currentRow(), 0);
    EXPECT_TRUE(Text(d)->isEnabled());
    EXPECT_EQ(Text(d)->text(), "select | from");

    List(d)->setCurrentRow(1);
    EXPECT_EQ(Text(d)->text(), "insert into |\r\nvalues ()");
    Text(d)->setText("insert into t values (|)");
    List(d)->item(2)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(d.Storage().Expansion(1), "insert into t values (|)");
    EXPECT_FALSE(d.Storage().Active(2));
    EXPECT_EQ(CodeTemplates()->Expansion(1), "insert into |\r\nvalues ()");   // not before OK
    EXPECT_TRUE(CodeTemplates()->Active(2));

    ClickOK(d);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(CodeTemplates()->Expansion(1), "insert into t values (|)");
    EXPECT_FALSE(CodeTemplates()->Active(2));
    QFile f(UserFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("[upd]\nExpansion=update\nActive=0"));
}

// A rejected dialog leaves the global store as it was and writes no file, even though a box was
// unchecked.
TEST_F(CodeTemplatesDialog, CancelChangesNothing)
{
    {
        TCodeTemplates d;
        List(d)->item(0)->setCheckState(Qt::Unchecked);
        d.reject();
    }
    EXPECT_TRUE(CodeTemplates()->Active(0));
    EXPECT_FALSE(QFile::exists(UserFile()));
}

TEST_F(CodeTemplatesDialog, AddRenameAndDeleteAskAndRefuseBadNames)
{
    TCodeTemplates d;
    // Add: refused names are explained and asked again; a good name adds a checked, selected line.
    prompts.entries = {"", "SF", "a=b", "sel"};
    // The prompt runs until a name is accepted. "", "SF" and "a=b" are each refused with a message
    // and asked again, which gives 3 messages and 4 prompts. The clash message quotes the stored
    // "sf", not the typed "SF".
    d.AddTemplate()->trigger();
    EXPECT_EQ(prompts.asked.size(), 4);
    EXPECT_EQ(prompts.asked.first(), "New Template|Template Name:");
    EXPECT_EQ(messages.messages.size(), 3);
    EXPECT_EQ(messages.messages[1], "Template \"sf\" already exists.");
    ASSERT_EQ(List(d)->count(), 4);
    EXPECT_EQ(List(d)->currentRow(), 3);
    EXPECT_EQ(List(d)->item(3)->text(), "sel");
    EXPECT_EQ(List(d)->item(3)->checkState(), Qt::Checked);
    EXPECT_EQ(Text(d)->text(), "");

    // Rename the second: prefilled with its name, keeps its place, expansion and flag.
    List(d)->setCurrentRow(1);
    List(d)->item(1)->setCheckState(Qt::Unchecked);
    QString prefilled;
    // This replaces the scripted prompt handler for the rest of the test; PromptAnswers'
    // destructor still restores the handler that was there before it.
    SetInputQueryHandler([&](const QString&, const QString&, QString& value) {
        prefilled = value;
        value = "ins2";
        return true;
    });
    d.RenameTemplate()->trigger();
    EXPECT_EQ(prefilled, "ins");
    EXPECT_EQ(d.Storage().Names(1), "ins2");
    EXPECT_EQ(List(d)->item(1)->text(), "ins2");
    EXPECT_EQ(d.Storage().Expansion(1), "insert into |\r\nvalues ()");
    EXPECT_FALSE(d.Storage().Active(1));

    // Delete asks; No keeps it, Yes removes it.
    messages.messages.clear();
    // Each Delete asks once: the first answer (No) keeps the row, the second (Yes) removes it.
    messages.answers = {mrNo, mrYes};
    d.DeleteTemplate()->trigger();
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0], "Are you sure you want to delete template \"ins2\" ?");
    EXPECT_EQ(List(d)->count(), 4);
    d.DeleteTemplate()->trigger();
    EXPECT_EQ(List(d)->count(), 3);
    EXPECT_EQ(d.Storage().IndexOfName("ins2"), -1);
}

TEST_F(CodeTemplatesDialog, TemplateExpandsInAnEditorUntilUncheckedAndOK)
{
    TSynEditKestrin editor;
    editor.show();
    TSynAutoComplete ac;
    FillAutoComplete(ac);
    ac.AddEditor(&editor);

    TypeAndSpace(editor, "sf");
    EXPECT_EQ(editor.text(), "select  from");
    EXPECT_EQ(editor.CaretXY().Char, 8);   // in the gap: 1-based column after "select "

    {
        TCodeTemplates d;
        List(d)->item(0)->setCheckState(Qt::Unchecked);
        ClickOK(d);
    }
    FillAutoComplete(ac);   // what an open editor window does on the options-changed event
    editor.setText("");
    TypeAndSpace(editor, "sf");
    // The inactive name stays as typed, with the Space after it.
    EXPECT_EQ(editor.text(), "sf ");
}

} // namespace
