// The options dialog on a temporary HOME: pages read and write the dialog's copy, Cancel leaves the
// options and their file alone, OK saves and tells every child window once, and the code editor page's
// colours, fonts, widths and shortcut. Also the main window's and the explorer's ways in.
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "core/CustomEvents.h"
#include "core/gui/FontData.h"
#include "platform/synedit/SynEdit.h"
#include "shell/OptView.h"
#include "shell/OptionsDialog.h"
#include "shell/OptionsEditor.h"
#include "sqltools/SynKestrinSyn.h"
#include "sqltools/TDList.h"
#include "windowbase/OptionsHook.h"
#include "support/DbFixture.h"
#include "support/LineContrast.h"

namespace {

// Returns an empty array when the file cannot be opened, so two reads of a missing file compare
// equal.
QByteArray ReadOptionsFile(const QString& fileName)
{
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A child window that only counts its OptionsChanged calls.
class CountingWindow : public TBaseMDIForm {
public:
    void OptionsChanged() override { ++changes; }
    int changes = 0;
};

class OptionsDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pages are registered before any dialog is made, and the options are saved so the
        // file has a known content to compare against.
        RegisterFirstOptionsPages();
        RegisterLastOptionsPages();
        wb.home.Store().SaveOptions();
    }
    QString OptionsFile() const { return wb.home.UserConfig() + ".kestrin_options"; }
    // Finds a child by object name; when none is found it records a non-fatal failure naming the
    // control and returns nullptr.
    template <class T> static T* Control(QWidget* dialog, const char* name)
    {
        T* w = dialog->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    shelltest::Workbench wb;
};

TEST_F(OptionsDialogTest, PagesInOrderEachCreatedWhenChosen)
{
    TOptionsDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Kestrin Options");
    QStringList titles;
    for (int i = 0; i < dialog.OptionsList()->count(); ++i)
        titles << dialog.OptionsList()->item(i)->text();
    EXPECT_EQ(titles, (QStringList{"General Options", "Database Explorer", "Object Editors", "SQL Editor & Data View",
                                   "Code Editor", "To-Do List"}));
    const char* classes[] = {"TOptionsGeneral", "TOptionsDBExplorer", "TOptionsEditors",
                             "TOptionsSQLEditor", "TOptionsEditor", "TOptionsToDoList"};
    // Six pages are chosen in turn; after each choice exactly one TOptionsFrame exists, so the
    // frame of the page left behind is gone.
    for (int page = 0; page < 6; ++page) {
        dialog.OptionsList()->setCurrentRow(page);
        ASSERT_NE(dialog.OptionsList()->CurrentFrame(), nullptr) << page;
        EXPECT_STREQ(dialog.OptionsList()->CurrentFrame()->metaObject()->className(), classes[page]);
        EXPECT_EQ(dialog.findChildren<TOptionsFrame*>().size(), 1) << "one page at a time";
    }
}

TEST_F(OptionsDialogTest, CancelOnCodeEditorPageChangesNothing)
{
    // The file's bytes and a copy of the options are taken before the dialog, so both can be
    // compared after Cancel.
    const QByteArray before = ReadOptionsFile(OptionsFile());
    const TOptions options = Options();
    {
        TOptionsDialog dialog;
        // Row 4 is the Code Editor page.
        dialog.OptionsList()->setCurrentRow(4);
        TFontData font = Options().EditorFont;
        font.Name = "Monospace";
        font.Size = 17;
        // The font and colour answers are queued before the buttons are clicked, and each request
        // is counted exactly once.
        wb.answers.AnswerFont(font);
        wb.answers.AnswerColor(0x123456);
        Control<QPushButton>(&dialog, "EditorFont")->click();
        // Selecting the comment element makes the foreground colour apply to ceComment.
        Control<QListWidget>(&dialog, "Elements")->setCurrentRow(ceComment);
        Control<QPushButton>(&dialog, "TextFGColor")->click();
        ASSERT_EQ(wb.answers.FontRequests().size(), 1);
        ASSERT_EQ(wb.answers.ColorRequests().size(), 1);
        // Leaving the page writes its controls into the dialog's copy, which the next two checks
        // read.
        dialog.OptionsList()->setCurrentRow(0);
        EXPECT_EQ(dialog.OptionsCopy().EditorFont.Size, 17) << "the copy took the font";
        EXPECT_EQ(dialog.OptionsCopy().Colors[ceComment].Foreground, 0x123456u);
        // The dialog is cancelled and then destroyed at the end of the block, before the file and
        // the options are compared.
        Control<QPushButton>(&dialog, "CancelBtn")->click();
    }
    EXPECT_EQ(ReadOptionsFile(OptionsFile()), before);
    EXPECT_EQ(Options(), options);
}

TEST_F(OptionsDialogTest, ChangedCheckBoxSurvivesPageSwitch)
{
    const bool confirm = Options().General.ConfirmExit;
    TOptionsDialog dialog;
    dialog.OptionsList()->setCurrentRow(0);
    Control<QCheckBox>(&dialog, "ConfirmExit")->click();
    dialog.OptionsList()->setCurrentRow(1);
    // Switching away and back rebuilds the page from the copy, which must still hold the clicked
    // value.
    dialog.OptionsList()->setCurrentRow(0);
    EXPECT_EQ(Control<QCheckBox>(&dialog, "ConfirmExit")->isChecked(), !confirm);
    EXPECT_EQ(Options().General.ConfirmExit, confirm) << "nothing reaches the options before OK";
}

TEST_F(OptionsDialogTest, OkSavesAndTellsEveryChildWindowOnce)
{
    wb.Start();
    QList<CountingWindow*> windows;
    for (int i = 0; i < 3; ++i) {
        windows << new CountingWindow;
        windows.last()->ShowAsChild();
    }
    // Style is set to 0 so the test can see the explorer page's write to 1 reach the options
    // through OK.
    MutableOptions().Style = 0;
    const bool confirm = Options().General.ConfirmExit;
    {
        TOptionsDialog dialog;
        dialog.OptionsList()->setCurrentRow(1);   // the explorer page sets Style to 1 when closed
        dialog.OptionsList()->setCurrentRow(0);
        Control<QCheckBox>(&dialog, "ConfirmExit")->click();
        Control<QPushButton>(&dialog, "OKBtn")->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // OptionsChanged reaches the windows as posted events, so sendPostedEvents delivers them
    // before each counter is checked.
    QCoreApplication::sendPostedEvents();
    for (CountingWindow* w : windows)
        EXPECT_EQ(w->changes, 1);
    EXPECT_EQ(Options().General.ConfirmExit, !confirm);
    EXPECT_EQ(Options().Style, 1);
    const QByteArray file = ReadOptionsFile(OptionsFile());
    // The saved file holds the toggled value: "ConfirmExit=1" when it was off before,
    // "ConfirmExit=0" when it was on.
    EXPECT_TRUE(file.contains(QByteArray("ConfirmExit=") + (confirm ? "0" : "1"))) << file.constData();
}

TEST_F(OptionsDialogTest, ToDoPathCutTo255AndMissingFolderReportedButSaved)
{
    {
        TOptionsDialog dialog;
        dialog.OptionsList()->setCurrentRow(5);
        Control<QLineEdit>(&dialog, "StoragePath")->setText(QString(300, QLatin1Char('p')));
        Control<QPushButton>(&dialog, "OKBtn")->click();
    }
    // A path of 300 characters is cut to its first 255.
    EXPECT_EQ(Options().ToDoListPath, QString(255, QLatin1Char('p')));

    const QString missing = wb.home.Home() + "/no/such/folder";
    TOptionsDialog dialog;
    // The dialog is shown and made active because the folder check runs when the path edit loses
    // focus, and focus changes only in an active window.
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.OptionsList()->setCurrentRow(5);
    auto* path = Control<QLineEdit>(&dialog, "StoragePath");
    Control<QPushButton>(&dialog, "SetDefaultPath")->click();
    // The default button fills in the configuration folder followed by "extradata".
    EXPECT_EQ(path->text(), ConfigDir() + "extradata");
    path->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return path->hasFocus(); }));
    path->setText(missing);
    wb.answers.Clear();
    // Moving the focus to the list runs the check: one message, and the focus goes back to the
    // path.
    dialog.OptionsList()->setFocus();
    ASSERT_EQ(wb.answers.Messages().size(), 1);
    EXPECT_EQ(wb.answers.Messages()[0].Text, "Directory not exists !");
    EXPECT_TRUE(QTest::qWaitFor([&] { return path->hasFocus(); })) << "the focus went back to the path";
    Control<QPushButton>(&dialog, "OKBtn")->click();
    // The missing folder is reported but still saved by OK.
    EXPECT_EQ(Options().ToDoListPath, missing);
}

TEST_F(OptionsDialogTest, ShortcutEditTakesCtrlSpaceAlone)
{
    TOptionsDialog dialog;
    int fired = 0;
    auto* other = new QAction(&dialog);
    // A dialog action with the same key shows whether Ctrl+Space gets past the shortcut edit.
    other->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Space));
    dialog.addAction(other);
    QObject::connect(other, &QAction::triggered, [&] { ++fired; });
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.OptionsList()->setCurrentRow(4);
    // Tab index 2 of the Code Editor page holds the template shortcut edit.
    Control<QTabWidget>(&dialog, "PageControl")->setCurrentIndex(2);
    auto* edit = Control<QLineEdit>(&dialog, "TemplateShortcut");
    edit->setFocus();
    // Key presses that travel on to a parent reach the dialog's filter.
    struct KeySpy : QObject {
        int keys = 0;
        // Returning false lets every event pass on; the filter only counts key presses.
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress)
                ++keys;
            return false;
        }
    } spy;
    dialog.installEventFilter(&spy);
    Control<QWidget>(&dialog, "CodeCompletionSheet")->installEventFilter(&spy);
    QTest::keyClick(edit, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(spy.keys, 0);
    // The edit shows the shortcut in the platform's native text.
    EXPECT_EQ(edit->text(), QKeySequence(Qt::CTRL | Qt::Key_Space).toString(QKeySequence::NativeText));
    dialog.OptionsList()->setCurrentRow(0);
    EXPECT_EQ(dialog.OptionsCopy().TemplateShortcut, 0x4020);
}

TEST_F(OptionsDialogTest, EmptiedGutterWidthKeepsItsValueAndWidthsTakeDigitsOnly)
{
    MutableOptions().GutterWidth = 42;
    TOptionsDialog dialog;
    dialog.OptionsList()->setCurrentRow(4);
    auto* gutter = Control<QLineEdit>(&dialog, "GutterWidth");
    auto* margin = Control<QLineEdit>(&dialog, "MarginWidth");
    gutter->clear();
    margin->clear();
    // The 'x' is refused, so only the digits are kept.
    QTest::keyClicks(margin, "1x2");
    EXPECT_EQ(margin->text(), "12");
    dialog.OptionsList()->setCurrentRow(0);
    // The emptied gutter width keeps its old 42 in the copy; the margin takes the 12 typed.
    EXPECT_EQ(dialog.OptionsCopy().GutterWidth, 42);
    EXPECT_EQ(dialog.OptionsCopy().MarginWidth, 12);
}

TEST_F(OptionsDialogTest, ElementShowsItsColoursAndChangesReachThePreview)
{
    // The String element gets foreground 0x0000FF, background 0x00FF00, and bold with underline.
    MutableOptions().Colors[ceString] = TColorElement{0x0000FF, 0x00FF00, quint8(fsBold | fsUnderline), {}};
    TOptionsDialog dialog;
    dialog.OptionsList()->setCurrentRow(4);
    auto* page = qobject_cast<TOptionsEditor*>(dialog.OptionsList()->CurrentFrame());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Control<QTabWidget>(&dialog, "PageControl")->currentIndex(), 0) << "opens on General";
    QStringList elements;
    for (int i = 0; i < page->Elements()->count(); ++i)
        elements << page->Elements()->item(i)->text();
    EXPECT_EQ(elements, (QStringList{"Whitespace", "Comment", "Reserved Word", "Identifier", "Symbol", "String",
                                     "Number", "Execution Point", "BreakPoint", "Hyperlink", "Fields To Rename"}));
    page->Elements()->setCurrentRow(ceString);
    // The colour buttons show their colour through their style sheet, as the QColor name that
    // ToQColor gives.
    EXPECT_TRUE(Control<QPushButton>(&dialog, "TextFGColor")->styleSheet().contains(ToQColor(0x0000FF).name()));
    EXPECT_TRUE(Control<QPushButton>(&dialog, "TextBGColor")->styleSheet().contains(ToQColor(0x00FF00).name()));
    EXPECT_TRUE(Control<QCheckBox>(&dialog, "Textbold")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(&dialog, "Textitalic")->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(&dialog, "TextUnderline")->isChecked());
    EXPECT_EQ(dialog.OptionsCopy().Colors[ceString].Style, fsBold | fsUnderline) << "showing wrote nothing back";

    wb.answers.AnswerColor(0x00AA11);
    Control<QPushButton>(&dialog, "TextFGColor")->click();
    // The preview's string attribute takes the new colour at once; the italic click adds to the
    // bold and underline already set.
    EXPECT_EQ(page->PreviewSyntax()->StringAttri()->Foreground(), ToQColor(0x00AA11));
    Control<QCheckBox>(&dialog, "Textitalic")->click();
    EXPECT_EQ(page->PreviewSyntax()->StringAttri()->Style(), unsigned(fsBold | fsItalic | fsUnderline));
    EXPECT_EQ(Options().Colors[ceString].Foreground, 0x0000FFu) << "nothing reaches the program's options";
}

// The preview's execution-point and breakpoint lines read on their colours: the default blue and red,
// on which the highlighter's strings, numbers and comments vanished, and a light colour a user chose.
TEST_F(OptionsDialogTest, PreviewMarkedLinesAreReadable)
{
    const int lines[] = {4, 5};   // the execution point, the break point
    const int elements[] = {ceExecutionPoint, ceBreakPoint};
    // The pass with 0 keeps the default backgrounds; the other sets both marked lines' backgrounds
    // to the light colour.
    for (quint32 chosen : {0u, 0xC0FFFFu}) {
        SCOPED_TRACE(chosen);
        if (chosen)
            for (int e : elements)
                MutableOptions().Colors[e].Background = chosen;
        TOptionsDialog dialog;
        dialog.OptionsList()->setCurrentRow(4);
        auto* page = qobject_cast<TOptionsEditor*>(dialog.OptionsList()->CurrentFrame());
        ASSERT_NE(page, nullptr);
        Control<QTabWidget>(&dialog, "PageControl")->setCurrentIndex(1);
        dialog.resize(900, 700);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        for (int k = 0; k < 2; ++k) {
            // Each marked line shows its element's background, and its text keeps a contrast of at
            // least 4.5 against it.
            EXPECT_EQ(ksntest::LineBackground(page->Preview(), lines[k]), ToQColor(Options().Colors[elements[k]].Background));
            EXPECT_GE(ksntest::LineContrast(page->Preview(), lines[k]), 4.5) << lines[k];
        }
    }
}

TEST_F(OptionsDialogTest, MainWindowAndExplorerOpenTheirPages)
{
    wb.Start();
    QList<int> pages;
    // The hook records the requested page instead of opening a dialog: 0 from the main window, 1
    // from the explorer's tree properties.
    SetShowOptionsDialogHook([&pages](int page) { pages << page; });
    wb.main->Action("ToolOptions")->trigger();
    wb.explorer->Action("TreeProperties")->trigger();
    EXPECT_EQ(pages, (QList<int>{0, 1}));
}

TEST_F(OptionsDialogTest, ToDoListCommandOpensTheListOfTheSelectedDatabase)
{
    ksntest::TempDatabase db;
    db.Detach();
    wb.Register("../Work", db.Path());
    const QString folder = wb.home.Home() + "/todo";
    MutableOptions().ToDoListPath = folder;
    wb.Start();
    wb.Tree()->setCurrentItem(wb.DatabaseNode("../Work"));
    QAction* todo = wb.main->Action("ToDoListAction");
    ASSERT_TRUE(todo->isEnabled());
    todo->trigger();
    QList<TTDList*> lists;
    for (QWidget* w : wb.main->ChildWindows())
        if (auto* l = qobject_cast<TTDList*>(w))
            lists << l;
    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(lists[0]->windowTitle(), "To-Do List  (../Work)");
    EXPECT_EQ(lists[0]->ToDoObject()->FileName(), folder + "/..Work.todo");
    // Opening the list creates its file in the to-do folder.
    EXPECT_TRUE(QFile::exists(folder + "/..Work.todo"));
}

} // namespace
