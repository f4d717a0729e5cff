// The editor control (hyperlinks, cursor, hints, colouring through the highlighter) and the find,
// replace, search again and go-to-line commands, on the offscreen platform.
#include <QComboBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QTest>
#include <Qsci/qscicommandset.h>
#include <gtest/gtest.h>

#include "GuiHelpers.h"
#include "sqltools/SearchProcs.h"
#include "sqltools/SynEditKestrin.h"
#include "sqltools/SynKestrinSyn.h"

namespace {

using sqltoolstest::MessageAnswers;
using sqltoolstest::OnNextModal;
using sqltoolstest::PointOfChar;
using sqltoolstest::PromptAnswers;

// Fixture giving each test a fresh highlighter and editor. The highlighter uses the InterBase
// dialect with three keywords and two link words, so each test knows in advance which words are
// keywords, which are links and which are plain identifiers.
class EditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Search settings are shared, so they are reset first. Each find or replace test then
        // starts from the same defaults (whole words on, prompt on replace on), whichever test ran
        // before.
        ResetSearchSettings();
        syn.SetSQLDialect(sqlInterbase6);
        // Under the InterBase dialect this text has no effect until ReloadKeywords builds the
        // table from it, which the tokenizer tests also check.
        syn.SetInternalKeywordsText("SELECT\nFROM\nWHERE");
        syn.ReloadKeywords();
        // The link words are given in upper case, but the tests hover over and click lower-case
        // "employee" and "rdb$relations", so link matching must ignore case.
        syn.SetLinkwords({"EMPLOYEE", "RDB$RELATIONS"});
        ed.SetHighlighter(&syn);
        ed.resize(700, 300);
        ed.show();
        // Mouse positions from PointOfChar and the viewport cursor only mean something once the
        // window is laid out and exposed. A failed ASSERT here stops SetUp, and gtest then skips
        // the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&ed));
    }
    void Click(const QPoint& p, Qt::MouseButton b, Qt::KeyboardModifiers m)
    {
        // Clicks go to the viewport, which is the widget that receives QScintilla's mouse events,
        // not to the editor itself.
        QTest::mouseClick(ed.viewport(), b, m, p);
    }
    void Move(const QPoint& p, Qt::KeyboardModifiers m)
    {
        // A synthetic move event is sent directly so that the keyboard modifiers can be chosen.
        // With no button pressed it is a hover, not a drag, and the global position is mapped from
        // the viewport point.
        QMouseEvent ev(QEvent::MouseMove, QPointF(p), QPointF(ed.viewport()->mapToGlobal(p)), Qt::NoButton,
                       Qt::NoButton, m);
        QApplication::sendEvent(ed.viewport(), &ev);
    }
    int StyleAt(int line1, int col)
    {
        // The whole document (end -1) is coloured first, so the style query is valid even for text
        // that painting has not styled yet.
        ed.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
        // line1 is 1-based and col is a 0-based character index. For example, StyleAt(2, 5) asks
        // for the style at line index 1, column 5.
        return int(ed.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, (unsigned long)ed.positionFromLineIndex(line1 - 1, col)));
    }

    // syn is declared before ed, so ed, which holds syn's address, is destroyed first.
    TSynKestrinSyn syn;
    TSynEditKestrin ed;
};

// Only a Ctrl+left click reports a link. A plain left click, a Ctrl+right click, and a link word
// that follows a dot report nothing. The word is reported in the text's own case.
TEST_F(EditorTest, CtrlClickOnLinkWordReportsItOnce)
{
    ed.SetText("select * from employee e where e.employee = 1 and rdb$relations.x = 0");
    QStringList clicked;
    ed.OnHyperLinkClick = [&](QObject* sender, const QString& word) {
        EXPECT_EQ(sender, &ed);
        clicked << word;
    };
    const QPoint onLink = PointOfChar(ed, 1, 16);        // "employee" after from
    const QPoint afterDot = PointOfChar(ed, 1, 35);      // "employee" after "e."
    const QPoint dollarName = PointOfChar(ed, 1, 54);    // inside "rdb$relations", right of "$"

    Click(onLink, Qt::LeftButton, Qt::NoModifier);
    Click(onLink, Qt::RightButton, Qt::ControlModifier);
    Click(afterDot, Qt::LeftButton, Qt::ControlModifier);
    // None of the three clicks above may reach the handler.
    EXPECT_TRUE(clicked.isEmpty());

    Click(onLink, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(clicked, QStringList({"employee"}));
    // After a Ctrl-click the viewport shows the I-beam cursor again, not the hand.
    EXPECT_EQ(ed.viewport()->cursor().shape(), Qt::IBeamCursor);

    Click(dollarName, Qt::LeftButton, Qt::ControlModifier);
    // "$" is part of the word, so clicking to the right of it still reports the whole
    // "rdb$relations".
    EXPECT_EQ(clicked, QStringList({"employee", "rdb$relations"}));
}

// The hand cursor appears only when Ctrl is the only modifier and the pointer is over a link word.
// Adding Shift, or moving over a keyword, restores the I-beam, and dropping Shift brings the hand
// back.
TEST_F(EditorTest, HandCursorOnlyWithExactlyCtrl)
{
    ed.SetText("select * from employee");
    const QPoint onLink = PointOfChar(ed, 1, 16);
    Move(onLink, Qt::ControlModifier);
    EXPECT_EQ(ed.viewport()->cursor().shape(), Qt::PointingHandCursor);
    Move(onLink, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(ed.viewport()->cursor().shape(), Qt::IBeamCursor);
    Move(onLink, Qt::ControlModifier);
    EXPECT_EQ(ed.viewport()->cursor().shape(), Qt::PointingHandCursor);
    Move(PointOfChar(ed, 1, 1), Qt::ControlModifier);   // a keyword, no link
    EXPECT_EQ(ed.viewport()->cursor().shape(), Qt::IBeamCursor);
}

TEST_F(EditorTest, HintAsksTheWindowWithTheTextPosition)
{
    ed.SetText("select *\nfrom employee");
    // Without a handler nothing is asked and nothing shows.
    Move(PointOfChar(ed, 2, 6), Qt::NoModifier);
    // This waits the style's tooltip wake-up delay plus a margin, so a hint would have had time to
    // appear if one were going to.
    QTest::qWait(ed.style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay) + 200);
    EXPECT_FALSE(ed.HintShown());

    int asked = 0;
    TBufferCoord at;
    ed.OnShowHint = [&](QObject*, int x, int y, QString& hint) {
        ++asked;
        at = {x, y};
        hint = "table EMPLOYEE";
    };
    Move(PointOfChar(ed, 2, 6), Qt::NoModifier);
    // qWaitFor keeps processing events for up to 3 s, because the handler may be called after the
    // move event has returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return asked > 0; }, 3000));
    // The handler is asked exactly once for the single move, even after waiting.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(at.Line, 2);
    EXPECT_EQ(at.Char, 7);
    EXPECT_TRUE(ed.HintShown());
    // The move that the hint's appearance causes is ignored once.
    Move(PointOfChar(ed, 2, 6), Qt::NoModifier);
    EXPECT_FALSE(ed.HintShown());
}

TEST_F(EditorTest, ColouringFollowsTheHighlighterAcrossLinesAndUtf8)
{
    ed.SetText("é select /* a\nb */ from 'x\ny' where");
    const int key = syn.AttributeIndex(syn.KeyAttri());
    const int comment = syn.AttributeIndex(syn.CommentAttri());
    const int str = syn.AttributeIndex(syn.StringAttri());
    // Column indexes of QScintilla count characters.
    EXPECT_EQ(StyleAt(1, 2), key);
    EXPECT_EQ(StyleAt(1, 11), comment);
    EXPECT_EQ(StyleAt(2, 0), comment);
    EXPECT_EQ(StyleAt(2, 5), key);
    EXPECT_EQ(StyleAt(2, 10), str);
    EXPECT_EQ(StyleAt(3, 0), str);
    EXPECT_EQ(StyleAt(3, 3), key);

    // New keywords show after the keyword list is rebuilt.
    EXPECT_EQ(StyleAt(3, 3), key);
    // The new list drops WHERE, so after the reload "where" must fall back to the identifier style
    // in text that was already coloured.
    syn.SetInternalKeywordsText("SELECT");
    syn.ReloadKeywords();
    // The editor restyles when it next processes events: wait for that, however long it takes.
    const int identifier = syn.AttributeIndex(syn.IdentifierAttri());
    EXPECT_TRUE(QTest::qWaitFor([&] { return StyleAt(3, 3) == identifier; }, 5000));
    EXPECT_EQ(StyleAt(3, 3), identifier);
}

TEST_F(EditorTest, WorkbenchKeysAreNotTakenByTheEditor)
{
    // These keys, Ctrl+D, Ctrl+L, Ctrl+T, Ctrl+U, Ctrl+Shift+U and Insert, must have no QScintilla
    // standard command bound to them, so the editor does not consume them.
    for (QKeyCombination k : {Qt::CTRL | Qt::Key_D, Qt::CTRL | Qt::Key_L, Qt::CTRL | Qt::Key_T, Qt::CTRL | Qt::Key_U,
                              Qt::CTRL | Qt::SHIFT | Qt::Key_U, QKeyCombination(Qt::Key_Insert)})
        EXPECT_EQ(ed.standardCommands()->boundTo(k.toCombined()), nullptr) << QKeySequence(k).toString().toStdString();
}

TEST(EditorLog, CreationAndCharWidthLines)
{
    QStringList lines;
    // The hook captures lines by reference, so it has to be cleared before lines goes out of
    // scope.
    SetSynEditLogHook([&](const QString& s) { lines << s; });
    {
        TSynEdit e;
        // Creating a plain TSynEdit logs exactly three lines: start, the char width in pixels
        // (which must be above zero), and end.
        ASSERT_EQ(lines.size(), 3);
        EXPECT_EQ(lines[0], "SynEdit Create Start");
        EXPECT_EQ(lines[1], QString("SynEditCharWidth=%1").arg(e.CharWidth()));
        EXPECT_GT(e.CharWidth(), 0);
        EXPECT_EQ(lines[2], "SynEdit Create End");
        // A 20-point font changes the width, and the last logged line must show the new value.
        e.SetEditorFont(QFont("Monospace", 20));
        EXPECT_EQ(lines.last(), QString("SynEditCharWidth=%1").arg(e.CharWidth()));
    }
    // Without this reset, later editors would log through a reference to a destroyed list.
    SetSynEditLogHook({});
}

// ---- find, replace, search again, go to line ----

TEST_F(EditorTest, FindSelectsTheMatchOrSaysNotFound)
{
    // answers.messages records the text of each message box the search procedures show.
    MessageAnswers answers;
    ed.SetText("select a from t\nwhere a = 1");
    // SetCaretXY takes (char, line), so the forward search starts at the top of the text.
    ed.SetCaretXY({1, 1});
    // The lambda handles the next modal window, here the find dialog. It fills the search combo by
    // object name and presses OK.
    OnNextModal([](QWidget* w) {
        auto* box = w->findChild<QComboBox*>("FindText");
        ASSERT_NE(box, nullptr);
        box->setEditText("where");
        w->findChild<QPushButton*>("OkBtn")->click();
    });
    FindInEditor(&ed);
    EXPECT_EQ(ed.selectedText(), "where");
    EXPECT_TRUE(answers.messages.isEmpty());
    EXPECT_EQ(SearchSettings().SearchText, "where");
    // The dialog's input is written back to the shared settings, together with the default
    // whole-word option.
    EXPECT_EQ(SearchSettings().SearchOptions, unsigned(ssoWholeWord));   // whole words is on at start

    OnNextModal([](QWidget* w) {
        EXPECT_EQ(w->findChild<QComboBox*>("FindText")->currentText(), "where") << "the last search text is offered";
        w->findChild<QComboBox*>("FindText")->setEditText("nothing");
        w->findChild<QPushButton*>("OkBtn")->click();
    });
    FindInEditor(&ed);
    // A miss shows the search text inside quotes in a fixed message.
    EXPECT_EQ(answers.messages, QStringList({"SearchText 'nothing' not found!"}));

    // Cancel searches nothing and keeps the last text.
    OnNextModal([](QWidget* w) { w->findChild<QPushButton*>("CancelBtn")->click(); });
    FindInEditor(&ed);
    EXPECT_EQ(SearchSettings().SearchText, "nothing");
    EXPECT_EQ(answers.messages.size(), 1);
}

// With no earlier search the stored text is empty, and SearchAgain still searches and reports the
// empty text.
TEST_F(EditorTest, SearchAgainBeforeAnySearchReportsEmptyText)
{
    MessageAnswers answers;
    ed.SetText("abc");
    SearchAgain(&ed);
    EXPECT_EQ(answers.messages, QStringList({"SearchText '' not found!"}));
}

// "Ab ab AB ab" has lower-case "ab" at 0-based columns 3 and 9. Starting after the end (char 12)
// and matching case, the search finds 9, then 3, then nothing, because "Ab" at 0 differs in case.
TEST_F(EditorTest, FindBackwardsAndCaseSensitive)
{
    MessageAnswers answers;
    ed.SetText("Ab ab AB ab");
    ed.SetCaretXY({12, 1});
    OnNextModal([](QWidget* w) {
        w->findChild<QComboBox*>("FindText")->setEditText("ab");
        w->findChild<QCheckBox*>("CaseCheck")->setChecked(true);
        w->findChild<QRadioButton*>("BackwardRadio")->setChecked(true);
        w->findChild<QPushButton*>("OkBtn")->click();
    });
    FindInEditor(&ed);
    int l1, c1, l2, c2;
    ed.getSelection(&l1, &c1, &l2, &c2);
    EXPECT_EQ(c1, 9);
    SearchAgain(&ed);
    ed.getSelection(&l1, &c1, &l2, &c2);
    EXPECT_EQ(c1, 3);
    SearchAgain(&ed);
    EXPECT_EQ(answers.messages, QStringList({"SearchText 'ab' not found!"}));
    // The dialog's settings are kept for the next one.
    EXPECT_TRUE(SearchSettings().CaseSensitive);
    EXPECT_FALSE(SearchSettings().DirectionForward);
}

TEST_F(EditorTest, ReplaceAllThenSearchAgainOnlySearches)
{
    MessageAnswers answers;
    ed.SetText("old x old\nold");
    ed.SetCaretXY({1, 1});
    OnNextModal([](QWidget* w) {
        w->findChild<QComboBox*>("FindText")->setEditText("old");
        w->findChild<QComboBox*>("ReplaceWith")->setEditText("new");
        w->findChild<QPushButton*>("ReplaceAllbtn")->click();
    });
    // The prompt is on at start: answer "All" at the first match.
    answers.answers = {mrAll};
    ReplaceInEditor(&ed);
    EXPECT_EQ(ed.Text().toStdString(), "new x new\nnew");
    // The replace leaves exactly one message behind; its text is not checked here.
    EXPECT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(SearchSettings().ReplaceText, "new");

    ed.SetCaretXY({1, 1});
    const QString before = ed.Text();
    // The search direction and text come from the replace, but SearchAgain only searches.
    SearchAgain(&ed);   // searches "old": none left, and nothing is replaced
    EXPECT_EQ(ed.Text(), before);
    EXPECT_EQ(answers.messages.last(), "SearchText 'old' not found!");
}

// Prompt answers are used in order. No skips the first "a1", Yes replaces the second, and Cancel
// stops before the third, leaving "a1 b a1".
TEST_F(EditorTest, ReplaceWithPromptSkipsAndCancels)
{
    MessageAnswers answers;
    ed.SetText("a1 a1 a1");
    ed.SetCaretXY({1, 1});
    OnNextModal([](QWidget* w) {
        w->findChild<QComboBox*>("FindText")->setEditText("a1");
        w->findChild<QComboBox*>("ReplaceWith")->setEditText("b");
        w->findChild<QPushButton*>("ReplaceAllbtn")->click();
    });
    answers.answers = {mrNo, mrYes, mrCancel};
    ReplaceInEditor(&ed);
    EXPECT_EQ(ed.Text(), "a1 b a1");

    // OK without Replace All replaces the next match only; prompt off.
    ed.SetText("a1 a1");
    ed.SetCaretXY({1, 1});
    OnNextModal([](QWidget* w) {
        w->findChild<QCheckBox*>("Prompt")->setChecked(false);
        w->findChild<QPushButton*>("OkBtn")->click();
    });
    ReplaceInEditor(&ed);
    EXPECT_EQ(ed.Text(), "b a1");
    // Unchecking Prompt in the dialog is kept in the shared settings.
    EXPECT_FALSE(SearchSettings().PromptOnReplace);
}

// Each invalid entry shows "Incorrect line number !" and asks again with the same caption and
// label, joined by "|". A valid line moves the caret there and keeps its column.
TEST_F(EditorTest, GotoLineRepeatsAfterInvalidEntryAndStopsOnCancel)
{
    MessageAnswers answers;
    PromptAnswers prompt;
    ed.SetText("one\ntwo two\nthree three\nfour");
    ed.SetCaretXY({3, 2});
    prompt.entries = {"abc", "3"};
    GotoLineNumber(&ed);
    EXPECT_EQ(answers.messages, QStringList({"Incorrect line number !"}));
    EXPECT_EQ(prompt.asked, QStringList({"Go to line number|Enter line number:", "Go to line number|Enter line number:"}));
    EXPECT_EQ(ed.CaretY(), 3);
    EXPECT_EQ(ed.CaretX(), 3) << "the caret's column stays";

    // "x" adds a second message, and the escape entry ends the prompt without moving the caret.
    prompt.entries = {"x", "\x1b"};
    GotoLineNumber(&ed);
    EXPECT_EQ(answers.messages.size(), 2);
    EXPECT_EQ(ed.CaretY(), 3);
}

} // namespace
