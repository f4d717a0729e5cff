// The generator and exception editors on fresh embedded databases: setting values (64-bit, blanks,
// not a number), a new generator with a value, an unchanged editor, and exception messages with
// apostrophes, changed messages and descriptions.
#include <QAction>
#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include "EditorsFixture.h"
#include "editors/EditException.h"
#include "editors/EditGenerator.h"
#include "windowbase/BaseMDIForm.h"
#include "windowbase/MDIHost.h"

namespace {

using editorstest::EditorDatabases;
using editorstest::OpenEditor;

// Each test gets its own databases, built by running these statements in order: generator G1 set
// to 100, and exception E1 whose message is stored as It's old (the doubled apostrophe is SQL's
// escape inside a literal) with the description kept.
class SmallEditorsTest : public ::testing::Test {
protected:
    // gen_id with a step of 0 returns the current value without moving the generator. The name is
    // pasted in unquoted, so callers pass the stored upper-case name, such as G1 or NEW_GEN.
    QString GenValue(const QString& name) { return dbs.Scalar("select gen_id(" + name + ", 0) from rdb$database"); }
    EditorDatabases dbs{{"CREATE GENERATOR G1", "SET GENERATOR G1 TO 100",
                         "CREATE EXCEPTION E1 'It''s old'", "COMMENT ON EXCEPTION E1 IS 'kept'"}};
};

// A main window that only keeps the captions of its window bar's buttons.
class CaptionHost : public TMDIHost {
public:
    // Registers itself as the MDI host, so editors shown afterwards report their window buttons
    // here. Tests declare it before the editors, so it is destroyed, and unregistered, only after
    // them.
    CaptionHost() { SetMDIHost(this); }
    ~CaptionHost() override { SetMDIHost(nullptr); }
    void ShowChildWindow(QWidget* window) override { window->show(); }
    // Adding and updating both overwrite the caption kept for that window pointer; the position
    // argument is ignored.
    void AddWindowTab(TBaseMDIForm* window, const QString& caption, int) override { captions[window] = caption; }
    void RemoveWindowTab(TBaseMDIForm* window) override { captions.remove(window); }
    void UpdateWindowTab(TBaseMDIForm* window, const QString& caption) override { captions[window] = caption; }
    QHash<TBaseMDIForm*, QString> captions;
};

// A new editor's button reads New Object until a compile succeeds, then takes the upper-cased
// object name. The exception E1 already exists, so the first exception compile fails and the
// caption must not change.
TEST_F(SmallEditorsTest, ANewObjectsWindowButtonTakesItsNameOnceCreated)
{
    CaptionHost host;
    auto generator = OpenEditor<TGeneratorEditor>("");
    generator->ShowAsChild();
    EXPECT_EQ(host.captions.value(generator.get()), "New Object");
    generator->GenName()->setText("tab_gen");
    generator->GenValue()->setText("3");
    generator->CompileAction()->trigger();
    EXPECT_EQ(host.captions.value(generator.get()), "TAB_GEN");

    auto exception = OpenEditor<TExceptionEditor>("");
    exception->ShowAsChild();
    exception->EName()->setText("E1");
    exception->ExText()->setPlainText("taken name");
    exception->CompileAction()->trigger();
    EXPECT_EQ(host.captions.value(exception.get()), "New Object") << "a failed compile keeps the caption";
    // Cleared so that the empty-messages check below covers only the second, successful compile.
    dbs.answers.Clear();
    exception->EName()->setText("tab_ex");
    exception->CompileAction()->trigger();
    EXPECT_TRUE(dbs.answers.Messages().isEmpty()) << editorstest::MessageTexts(dbs.answers).join("\n").toStdString();
    EXPECT_EQ(host.captions.value(exception.get()), "TAB_EX");
}

// The cases run in order on one database, so a refused case keeps the last accepted value. Trace:
// 250, then 5000000000 (beyond 32 bits), then " 42 " trimmed to 42; "4x2" and "" are each refused
// with one message, and G1 still reads 42.
TEST_F(SmallEditorsTest, GeneratorValues)
{
    const struct {
        const char* typed;
        bool ok;
        const char* stored;
    } cases[] = {
        {"250", true, "250"},
        {"5000000000", true, "5000000000"},
        {" 42 ", true, "42"},
        {"4x2", false, "42"},
        {"", false, "42"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        dbs.answers.Clear();
        // A fresh editor per case loads G1's current value; an existing generator's name field is
        // disabled.
        auto e = OpenEditor<TGeneratorEditor>("G1");
        EXPECT_FALSE(e->GenName()->isEnabled());
        e->GenValue()->setText(c.typed);
        EXPECT_EQ(e->Compile(), c.ok);
        if (c.ok)
            EXPECT_TRUE(dbs.answers.Messages().isEmpty());
        else {
            ASSERT_EQ(dbs.answers.Messages().size(), 1);
            EXPECT_EQ(dbs.answers.Messages()[0].Text, "Generator Value is not valid.");
        }
        EXPECT_EQ(GenValue("G1"), c.stored);
    }
    auto loaded = OpenEditor<TGeneratorEditor>("G1");
    EXPECT_EQ(loaded->GenValue()->text(), "42");
    EXPECT_EQ(loaded->GetTabImageIndex(), 73);
}

// G1 is changed to 7 over the fixture's connection after the editor loaded 100. Compiling the
// untouched editor sends no statement, so 7 survives rather than being overwritten with the old
// value.
TEST_F(SmallEditorsTest, UnchangedGeneratorCompilesWithoutAStatement)
{
    auto e = OpenEditor<TGeneratorEditor>("G1");
    dbs.dbs[0]->Attach();
    dbs.dbs[0]->Exec("SET GENERATOR G1 TO 7");
    dbs.dbs[0]->Detach();
    EXPECT_TRUE(e->Compile());
    EXPECT_EQ(GenValue("G1"), "7") << "the value loaded before is not written back";
}

// A new generator starts at "0" with no Description page. Compiling it with an empty name fails
// once on the server, and IsNew stays true. After a successful create, ObjectName is upper-cased
// and IsNew turns false, so the next compile alters the generator instead of creating it.
TEST_F(SmallEditorsTest, NewGeneratorGetsTheTypedValue)
{
    auto e = OpenEditor<TGeneratorEditor>("");
    EXPECT_EQ(e->GenValue()->text(), "0");
    EXPECT_EQ(e->PagesEditor()->indexOf(e->TabDescription()), -1) << "no Description page";
    e->CompileAction()->trigger();
    EXPECT_TRUE(e->IsNew) << "an untouched new generator is not taken for created";
    EXPECT_EQ(dbs.answers.Messages().size(), 1) << "the server refuses the empty name";
    dbs.answers.Clear();
    e->GenName()->setText("new_gen");
    e->GenValue()->setText("5000000001");
    ASSERT_TRUE(e->Compile()) << editorstest::MessageTexts(dbs.answers).join("\n").toStdString();
    EXPECT_EQ(GenValue("NEW_GEN"), "5000000001");
    EXPECT_EQ(e->ObjectName, "NEW_GEN");
    EXPECT_FALSE(e->IsNew);
    e->GenValue()->setText("1");
    ASSERT_TRUE(e->Compile()) << "the created generator is altered now";
    EXPECT_EQ(GenValue("NEW_GEN"), "1");
}

// Apostrophes in both the message and the description come back unchanged from the system table.
// For the existing E1 the name is read-only, and changing only the message leaves its description
// as it was.
TEST_F(SmallEditorsTest, ExceptionMessagesKeepTheirApostrophes)
{
    auto e = OpenEditor<TExceptionEditor>("");
    e->show();
    EXPECT_FALSE(e->CompileAction()->isEnabled()) << "a new exception starts unmodified too";
    e->EName()->setText("E2");
    e->ExText()->setPlainText("Can't delete");
    EXPECT_TRUE(e->CompileAction()->isEnabled());
    e->Description()->setPlainText("don't");
    ASSERT_TRUE(e->Compile()) << editorstest::MessageTexts(dbs.answers).join("\n").toStdString();
    EXPECT_EQ(dbs.Scalar("select rdb$message from rdb$exceptions where rdb$exception_name = 'E2'"), "Can't delete");
    EXPECT_EQ(dbs.Scalar("select rdb$description from rdb$exceptions where rdb$exception_name = 'E2'"), "don't");

    auto old = OpenEditor<TExceptionEditor>("E1");
    EXPECT_EQ(old->ExText()->toPlainText(), "It's old");
    EXPECT_TRUE(old->EName()->isReadOnly());
    EXPECT_EQ(old->Description()->toPlainText(), "kept");
    old->ExText()->setPlainText("It's new");
    ASSERT_TRUE(old->Compile());
    EXPECT_EQ(dbs.Scalar("select rdb$message from rdb$exceptions where rdb$exception_name = 'E1'"), "It's new");
    EXPECT_EQ(dbs.Scalar("select rdb$description from rdb$exceptions where rdb$exception_name = 'E1'"), "kept");
}

// A name containing a space is refused with one message. Reusing the existing name E1 fails as
// well; the editor stays new and keeps the typed text, and the stored E1 message is untouched.
TEST_F(SmallEditorsTest, ExceptionErrors)
{
    auto e = OpenEditor<TExceptionEditor>("", 0, 1);
    e->EName()->setText("bad name");
    EXPECT_FALSE(e->Compile());
    ASSERT_EQ(dbs.answers.Messages().size(), 1);
    EXPECT_EQ(dbs.answers.Messages()[0].Text, "\"bad name\" is not valid exception name");
    dbs.answers.Clear();
    e->EName()->setText("E1");
    e->ExText()->setPlainText("duplicate");
    EXPECT_FALSE(e->Compile());
    ASSERT_EQ(dbs.answers.Messages().size(), 1);
    EXPECT_TRUE(e->IsNew);
    EXPECT_EQ(e->ExText()->toPlainText(), "duplicate");
    EXPECT_EQ(dbs.Scalar("select rdb$message from rdb$exceptions where rdb$exception_name = 'E1'"), "It's old");
}

} // namespace
