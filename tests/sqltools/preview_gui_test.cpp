// The text preview window, the editor options, following hyperlinks and the DDL of each object kind
// (real embedded databases, offscreen windows).
#include <QAction>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "GuiHelpers.h"
#include "SqlToolsFixture.h"
#include "core/Keywords.h"
#include "core/Options.h"
#include <Qsci/qscilexer.h>
#include "model/DBObjects.h"
#include "model/SQLDomain.h"
#include "model/SQLException.h"
#include "model/SQLGenerator.h"
#include "model/SQLProcedure.h"
#include "model/SQLTable.h"
#include "model/SQLTrigger.h"
#include "model/SQLUDF.h"
#include "model/SQLView.h"
#include "platform/ibx/IBError.h"
#include "sqltools/EditorRelatedFuncs.h"
#include "sqltools/ShowProcText.h"
#include "sqltools/SynEditKestrin.h"

namespace {

using sqltoolstest::MessageAnswers;
using sqltoolstest::OnNextModal;

// ---- the preview window ----

class PreviewTest : public ::testing::Test {
protected:
    // Gives the preview's editor one statement of known text. The save and open-as-script tests
    // below compare their output with this text byte for byte.
    void SetUp() override
    {
        preview.SQLText()->SetText("create table T (A integer);");
    }
    ksntest::TempHome home;
    TSQLTextPreview preview;
};

// These are the caption, button texts, default button and shortcuts as the window has them right
// after construction, since SetUp only fills the editor.
TEST_F(PreviewTest, CaptionButtonsAndMenu)
{
    EXPECT_EQ(preview.windowTitle(), "Generated procedure");
    EXPECT_EQ(preview.OkBtn()->text(), "&Close");
    EXPECT_TRUE(preview.OkBtn()->isDefault());
    EXPECT_EQ(preview.SaveAs()->text(), "Save &As...  (F2)");
    EXPECT_EQ(preview.OpenAsScript()->text(), "Open As SQL &Script");
    EXPECT_EQ(preview.FindAction()->text(), "&Find...");
    EXPECT_EQ(preview.FindAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    EXPECT_EQ(preview.ReplaceAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    EXPECT_EQ(preview.SearchAgainAction()->text(), "&Search Again");
}

// Replace depends on the editor's read-only state. The window is hidden, switched to editable and
// shown again, so the action must be up to date by the next show without any wait.
TEST_F(PreviewTest, ReadOnlyOffersNoReplace)
{
    preview.SQLText()->SetReadOnly(true);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    EXPECT_TRUE(preview.FindAction()->isEnabled());
    EXPECT_TRUE(preview.SearchAgainAction()->isEnabled());
    EXPECT_FALSE(preview.ReplaceAction()->isEnabled());
    preview.hide();
    preview.SQLText()->SetReadOnly(false);
    preview.show();
    EXPECT_TRUE(preview.ReplaceAction()->isEnabled());
}

// The save hook stands in for the file dialog with a fixed path. OnNextModal runs its callback
// once exec() has the dialog up, so F2 and Escape are typed into the running modal loop. Escape
// ends exec() with Rejected, and the saved file must hold exactly the text from SetUp.
TEST_F(PreviewTest, F2SavesAndStaysOpenEscapeCloses)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("out.sql");
    TSQLTextPreview::SetSaveFileNameHook([&](QWidget*) { return file; });
    bool closedByEscape = false;
    OnNextModal([&](QWidget* w) {
        auto* p = qobject_cast<TSQLTextPreview*>(w);
        ASSERT_NE(p, nullptr);
        QTest::keyClick(p->SQLText(), Qt::Key_F2);
        EXPECT_TRUE(p->isVisible()) << "F2 saves without closing";
        QTest::keyClick(p->SQLText(), Qt::Key_Escape);
        closedByEscape = !p->isVisible();
    });
    const int result = preview.exec();
    // The hook is static, so it is cleared once exec() returns and it cannot reach other tests in
    // the same process.
    TSQLTextPreview::SetSaveFileNameHook({});
    EXPECT_TRUE(closedByEscape);
    EXPECT_EQ(result, QDialog::Rejected);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "create table T (A integer);");
}

// With no hook set, the button only raises one message that names the script executor. With the
// hook set, the text goes to the hook and exec() ends with OpenAsScriptResult.
TEST_F(PreviewTest, OpenAsScriptWaitsForTheScriptExecutor)
{
    MessageAnswers answers;
    preview.OpenAsScript()->click();
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages[0].contains("script executor"));

    QString handed;
    TSQLTextPreview::SetOpenAsScriptHook([&](const QString& t) { handed = t; });
    OnNextModal([](QWidget* w) { qobject_cast<TSQLTextPreview*>(w)->OpenAsScript()->click(); });
    EXPECT_EQ(preview.exec(), int(TSQLTextPreview::OpenAsScriptResult));
    TSQLTextPreview::SetOpenAsScriptHook({});
    EXPECT_EQ(handed, "create table T (A integer);");
}

// ---- editor options ----

TEST(EditorOptions, ColoursFontMarginAndGutterFromTheOptions)
{
    ksntest::TempHome home;
    TSynKestrinSyn syn;
    TSynEditKestrin ed;
    ed.SetHighlighter(&syn);
    TOptions o;
    o.EditorFont.Size = 14;
    o.GutterWidth = 44;
    o.MarginWidth = 72;
    o.InsertMode = false;
    o.Colors[ceReservedWord] = {0x0000FF, 0xFFFFFF, fsBold | fsUnderline, {}};
    // The first pass uses a visible margin and gutter. A gutter of 44 also becomes the width of
    // Scintilla margin 0.
    ApplyEditorOptionsFrom(&ed, o);
    EXPECT_EQ(ed.EditorFont().pointSize(), 14);
    EXPECT_EQ(ed.GutterWidth(), 44);
    EXPECT_EQ(ed.marginWidth(0), 44);
    EXPECT_EQ(ed.RightEdge(), 72);
    // With the margin shown, the right edge is light grey. The second pass below gives it a
    // different colour.
    EXPECT_EQ(ed.RightEdgeColor(), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_FALSE(ed.InsertMode());
    EXPECT_EQ(syn.KeyAttri()->Foreground(), QColor(0xFF, 0, 0)) << "0x00BBGGRR: 0x0000FF is red";
    EXPECT_EQ(syn.KeyAttri()->Style(), SynFontStyle::Bold | SynFontStyle::Underline);
    // Only the reserved-word colour was changed in o, so the comment colour here comes from the
    // options' defaults.
    EXPECT_EQ(syn.CommentAttri()->Foreground(), QColor(0, 0x80, 0));
    EXPECT_EQ(syn.LinkWordAttri()->Style(), SynFontStyle::Bold | SynFontStyle::Underline);
    // The display style of keywords follows.
    EXPECT_EQ(ed.lexer()->color(syn.AttributeIndex(syn.KeyAttri())), QColor(0xFF, 0, 0));

    // Without the margin it takes the white-space background: it cannot be seen.
    o.MarginVisible = false;
    o.Colors[ceWhitespace].Background = 0xE0E0E0;
    o.GutterVisible = false;
    ApplyEditorOptionsFrom(&ed, o);
    EXPECT_EQ(ed.RightEdgeColor(), QColor(0xE0, 0xE0, 0xE0));
    EXPECT_EQ(ed.RightEdgeColor(), syn.SpaceAttri()->Background());
    // A hidden gutter sets margin 0 to zero width.
    EXPECT_EQ(ed.marginWidth(0), 0);

    // An editor with no highlighter has no white-space attribute. A hidden margin then takes the
    // editor's own background colour.
    TSynEdit plain;
    ApplyEditorOptionsFrom(&plain, o);
    EXPECT_EQ(plain.RightEdgeColor(), plain.Color());
}

// ---- object DDL and hyperlinks over a real database ----

const QStringList kPreviewSchema = {
    "create domain D_NAME as varchar(30) not null",
    "create table EMPLOYEE (EMPLOYEE integer not null primary key, NAME D_NAME, SALARY numeric(10,2))",
    "create table \"Employee\" (ID integer)",
    "create view V_EMP as select EMPLOYEE, NAME from EMPLOYEE",
    "create exception E_BAD 'bad ''thing'''",
    "create generator G_EMP",
    "create procedure P_EMP (X integer) returns (Y integer) as begin Y = X + 1; suspend; end",
    "create trigger T_EMP for EMPLOYEE before insert as begin new.SALARY = coalesce(new.SALARY, 0); end",
    "declare external function F_ABS double precision returns double precision by value entry_point 'IB_UDF_abs' module_name 'ib_udf'",
};

// Loads the object of type T by name and returns its own DDL. The tests use this text as the
// expected output of GenerateObjectDDL, so both paths must load the same definition.
template <class T>
QString OwnDDL(const QString& name)
{
    T object;
    object.SetName(name);
    object.LoadFromDB();
    return object.DDL();
}

TEST(ObjectDDL, EveryKindByKindAndByImageIsTheDefinitionsText)
{
    sqltoolstest::RegisteredDatabase r(kPreviewSchema);
    // Select() comes before the rows are built, because each row loads its object from the
    // database there.
    r.Select();
    struct Row {
        int kind;
        const char* name;
        QString expected;
    };
    const Row rows[] = {
        {1, "V_EMP", OwnDDL<TSQLView>("V_EMP")},
        {2, "P_EMP", OwnDDL<TSQLProcedure>("P_EMP")},
        {3, "T_EMP", OwnDDL<TSQLTrigger>("T_EMP")},
        {4, "D_NAME", OwnDDL<TSQLDomain>("D_NAME")},
        {5, "G_EMP", OwnDDL<TSQLGenerator>("G_EMP")},
        {6, "F_ABS", OwnDDL<TSQLUDF>("F_ABS")},
        {7, "E_BAD", OwnDDL<TSQLException>("E_BAD")},
    };
    for (const Row& row : rows) {
        // If the expected text were empty and GenerateObjectDDL also gave nothing, the comparisons
        // would pass without testing anything, so an empty expectation fails first.
        ASSERT_FALSE(row.expected.isEmpty()) << row.name;
        EXPECT_EQ(GenerateObjectDDL(-1, row.kind, row.name).toStdString(), row.expected.toStdString()) << row.name;
        // Each object is asked for a second time: the first argument is 68 plus its kind and the
        // kind is 99. Both requests must give the same DDL.
        EXPECT_EQ(GenerateObjectDDL(68 + row.kind, 99, row.name).toStdString(), row.expected.toStdString()) << row.name;
    }
    // A table's domain-based column is written with its domain.
    const QString table = GenerateObjectDDL(-1, 0, "EMPLOYEE");
    // The table is reached both ways: kind 0 with -1, and 68 with kind -1.
    EXPECT_EQ(GenerateObjectDDL(68, -1, "EMPLOYEE"), table);
    EXPECT_TRUE(table.contains("D_NAME")) << table.toStdString();
    EXPECT_TRUE(table.contains("CREATE TABLE")) << table.toStdString();
    // A kind beyond the ones listed gives empty text instead of an error. An unknown name of a
    // known kind throws EIBError.
    EXPECT_TRUE(GenerateObjectDDL(-1, 8, "EMPLOYEE").isEmpty());
    EXPECT_THROW(GenerateObjectDDL(-1, 1, "NO_SUCH_VIEW"), EIBError);
}

class HyperlinkTest : public ::testing::Test {
protected:
    // The hook records each editor request as "kind name db" instead of opening a window. The
    // records below show database 0.
    void SetUp() override
    {
        r.Select();
        objects = std::make_unique<TDBObjects>();
        ASSERT_TRUE(objects->OpenDatabase(r.index));
        SetOpenObjectEditorHook([this](int kind, const QString& name, int db) {
            opened << QString("%1 %2 %3").arg(kind).arg(name).arg(db);
        });
    }
    void TearDown() override
    {
        // The hook is cleared before the objects are released, so nothing records into a fixture
        // that is being torn down.
        SetOpenObjectEditorHook({});
        objects.reset();
    }
    sqltoolstest::RegisteredDatabase r{kPreviewSchema};
    std::unique_ptr<TDBObjects> objects;
    QStringList opened;
};

TEST_F(HyperlinkTest, OpensTheEditorOfTheNamedObjectAsStored)
{
    MutableOptions().General.OpenEditorOnHyperclick = true;
    OpenHyperlinkObject("employee", r.index);
    OpenHyperlinkObject("Employee", r.index);
    OpenHyperlinkObject("v_emp", r.index);
    OpenHyperlinkObject("P_EMP", r.index);
    OpenHyperlinkObject("G_EMP", r.index);      // a generator is no table, view or procedure
    OpenHyperlinkObject("nothing", r.index);
    // Names are matched as stored. "employee" finds the upper-case EMPLOYEE, while "Employee"
    // finds the quoted mixed-case table. Only kinds 0, 1 and 2 open an editor, so G_EMP and the
    // unknown name record nothing.
    EXPECT_EQ(opened, QStringList({"0 EMPLOYEE 0", "0 Employee 0", "1 V_EMP 0", "2 P_EMP 0"}));
}

TEST_F(HyperlinkTest, ShowsTheObjectsDDLInAPreview)
{
    MutableOptions().General.OpenEditorOnHyperclick = false;
    QString caption, text;
    // The DDL appears in a modal preview. The OK click inside the callback ends that modal loop so
    // OpenHyperlinkObject can return.
    OnNextModal([&](QWidget* w) {
        auto* p = qobject_cast<TSQLTextPreview*>(w);
        ASSERT_NE(p, nullptr);
        caption = p->windowTitle();
        text = p->SQLText()->Text();
        p->OkBtn()->click();
    });
    OpenHyperlinkObject("v_emp", r.index);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(caption, "Object view");
    EXPECT_EQ(text.toStdString(), OwnDDL<TSQLView>("V_EMP").toStdString());
    EXPECT_EQ(Keywords().UsageCount(), 0) << "the keyword list is released again";
}

} // namespace

namespace {

// A table's DDL in the preview with the shared highlighter and the default colours. With
// KSN_SCREENSHOT_SECONDS set (and QT_QPA_PLATFORM=xcb under Xvfb) the window stays up that long, for a
// person to take a screenshot.
TEST(PreviewScreenshot, HighlightedTableDDL)
{
    sqltoolstest::RegisteredDatabase r(kPreviewSchema);
    r.Select();
    TSynKestrinSyn* syn = SharedSyntax();
    // Marks both names as link words, so the table's name is drawn in the link style checked
    // below.
    syn->SetLinkwords({"EMPLOYEE", "D_NAME"});
    TSQLTextPreview preview;
    preview.setWindowTitle("Object view");
    preview.SQLText()->SetText(GenerateObjectDDL(-1, 0, "EMPLOYEE"));
    preview.SQLText()->SetReadOnly(true);
    preview.resize(720, 420);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    auto* ed = preview.SQLText();
    // SCI_COLOURISE from 0 to -1 styles the whole text at once. The style queries then do not
    // depend on Scintilla's lazy styling during painting.
    ed->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
    const QString text = ed->Text();
    const int create = text.indexOf("CREATE TABLE");
    // The search starts at CREATE TABLE, so the occurrence checked is the table's name after that
    // keyword.
    const int name = text.indexOf("EMPLOYEE", create);
    ASSERT_GE(create, 0);
    EXPECT_EQ(ed->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, (unsigned long)create), syn->AttributeIndex(syn->KeyAttri()));
    EXPECT_EQ(ed->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, (unsigned long)name), syn->AttributeIndex(syn->LinkWordAttri()));
    // The default colours of the options: keywords bold black, links bold and underlined green.
    EXPECT_TRUE(ed->lexer()->font(syn->AttributeIndex(syn->LinkWordAttri())).underline());
    // When the variable is unset, not a number, or zero, the test ends without waiting.
    if (const int seconds = qEnvironmentVariableIntValue("KSN_SCREENSHOT_SECONDS"); seconds > 0)
        QTest::qWait(seconds * 1000);
}

} // namespace
