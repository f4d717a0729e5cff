// The editor layer: search and replace over the text, positions in characters, plug-ins that paint
// after the editor, keyboard templates, and an attribute change reaching the display styles.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>
#include <QPainter>
#include <QTest>
#include <Qsci/qscilexer.h>
#include <gtest/gtest.h>

#include "platform/synedit/SynEdit.h"
#include "platform/synedit/SynEditHighlighter.h"

namespace {

// Words of letters are identifiers, everything else one-character symbols.
class WordHighlighter : public TSynCustomHighlighter {
public:
    // Attributes are registered in the order word, then other, matching token kinds 0 and 1 and
    // the styles the display test expects.
    WordHighlighter()
    {
        m_word = AddAttribute(new TSynHighlighterAttributes("Word"));
        m_other = AddAttribute(new TSynHighlighterAttributes("Other"));
    }
    // Setting a line restarts scanning at column 0 and reads the first token at once, so the token
    // getters are valid right after SetLine.
    void SetLine(const QString& line, int) override
    {
        m_line = line;
        m_end = 0;
        Next();
    }
    // Each token starts where the last one ended. A letter extends the token over the following
    // run of letters, and any other character is a token of one. At the end of the line m_pos
    // stays at the line's size, which GetEol reports.
    void Next() override
    {
        m_pos = m_end;
        if (m_pos >= m_line.size())
            return;
        m_end = m_pos + 1;
        if (m_line[m_pos].isLetter())
            while (m_end < m_line.size() && m_line[m_end].isLetter())
                ++m_end;
    }
    bool GetEol() const override { return m_pos >= m_line.size(); }
    QString GetToken() const override { return m_line.mid(m_pos, m_end - m_pos); }
    int GetTokenKind() const override { return m_line[m_pos].isLetter() ? 0 : 1; }
    int GetTokenPos() const override { return m_pos; }
    TSynHighlighterAttributes* GetTokenAttribute() const override { return GetTokenKind() == 0 ? m_word : m_other; }
    int GetRange() const override { return 0; }
    void SetRange(int) override {}
    void ResetRange() override {}
    TSynHighlighterAttributes* GetDefaultAttribute(int role) const override
    {
        // Whitespace maps to the "other" attribute, identifiers to "word", and every other role to
        // nullptr.
        return role == SYN_ATTR_WHITESPACE ? m_other : role == SYN_ATTR_IDENTIFIER ? m_word : nullptr;
    }
    bool IsIdentChar(QChar c) const override { return c.isLetter(); }
    QString LanguageName() const override { return "Words"; }

    // These are public so the tests can change an attribute and watch the editor follow.
    TSynHighlighterAttributes* m_word;
    TSynHighlighterAttributes* m_other;

private:
    QString m_line;
    int m_pos = 0;
    int m_end = 0;
};

TEST(SynEditSearch, WholeWordsCaseAndScope)
{
    TSynEdit e;
    e.SetText("Abc abc abcd\nabc");
    e.SetCaretXY({1, 1});
    EXPECT_EQ(e.SearchReplace("abc", "", ssoWholeWord | ssoMatchCase), 1);
    EXPECT_EQ(e.CaretXY(), (TBufferCoord{8, 1}));
    EXPECT_EQ(e.SearchReplace("abc", "", ssoWholeWord | ssoMatchCase), 1);
    EXPECT_EQ(e.CaretXY(), (TBufferCoord{4, 2}));
    EXPECT_EQ(e.SearchReplace("abc", "", ssoWholeWord | ssoMatchCase), 0);
    // From the caret unless the whole scope is asked.
    EXPECT_EQ(e.SearchReplace("Abc", "", ssoMatchCase | ssoEntireScope), 1);
    EXPECT_EQ(e.CaretXY(), (TBufferCoord{4, 1}));
    // Replace all from the top, within the selection only.
    e.setSelection(0, 4, 0, 12);
    EXPECT_EQ(e.SearchReplace("abc", "x", ssoReplaceAll | ssoSelectedOnly | ssoEntireScope), 2);
    EXPECT_EQ(e.Text().toStdString(), "Abc x xd\nabc");
    // A replacement containing the search text does not loop.
    e.SetCaretXY({1, 1});
    // Each search resumes after the inserted "xx", so only the two original x's are replaced.
    EXPECT_EQ(e.SearchReplace("x", "xx", ssoReplaceAll), 2);
    EXPECT_EQ(e.Text().toStdString(), "Abc xx xxd\nabc");
    // A read-only text is searched, never changed.
    e.SetReadOnly(true);
    e.SetCaretXY({1, 1});
    EXPECT_EQ(e.SearchReplace("abc", "y", ssoReplaceAll), 1);
    EXPECT_EQ(e.Text().toStdString(), "Abc xx xxd\nabc");
}

TEST(SynEditSearch, NonAsciiTextKeepsCharacterColumns)
{
    TSynEdit e;
    e.SetText("äöü select ü\n€x select");
    e.SetCaretXY({1, 1});
    ASSERT_EQ(e.SearchReplace("select", "", 0), 1);
    EXPECT_EQ(e.CaretXY(), (TBufferCoord{11, 1}));
    ASSERT_EQ(e.SearchReplace("select", "", 0), 1);
    EXPECT_EQ(e.CaretXY(), (TBufferCoord{10, 2}));
    e.SetCaretXY({3, 2});
    EXPECT_EQ(e.CaretXY(), (TBufferCoord{3, 2}));
    EXPECT_EQ(e.GetWordAtRowCol({6, 1}), "select") << "default words: letters and digits";
    EXPECT_EQ(e.LineText(2), "€x select");
    int start = 0;
    // The predicate decides which characters belong to a word. Column 2 falls inside "äöü", so the
    // word returned is "äöü" and start is set to its first column, 1.
    EXPECT_EQ(e.GetWordAtRowCol({2, 1}, [](QChar c) { return c.isLetter(); }, &start), "äöü");
    EXPECT_EQ(start, 1);
    // A column past the end of the line gives an empty word.
    EXPECT_EQ(e.GetWordAtRowCol({99, 1}), "");
}

TEST(SynEditDisplay, AttributesBecomeStylesAndPluginsPaintAfter)
{
    WordHighlighter h;
    TSynEdit e;
    e.resize(400, 200);
    e.SetHighlighter(&h);
    e.SetText("ab, cd\nef");
    e.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
    // Colouring the whole document (0 to -1) makes GETSTYLEAT read final styles without waiting
    // for a paint.
    e.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
    // GETSTYLEAT takes byte offsets: 0 is the "a" of the word "ab" (style 0), and 2 is the comma
    // (style 1).
    EXPECT_EQ(e.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 0UL), 0);
    EXPECT_EQ(e.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 2UL), 1);
    // The attribute is changed after the highlighter was set, yet the lexer's colour and font for
    // style 0 must follow it.
    h.m_word->SetForeground(QColor(10, 20, 30));
    h.m_word->SetStyle(SynFontStyle::Italic);
    EXPECT_EQ(e.lexer()->color(0), QColor(10, 20, 30));
    EXPECT_TRUE(e.lexer()->font(0).italic());

    struct Marks : TSynEditPlugin {
        using TSynEditPlugin::TSynEditPlugin;
        // The editor passes the first and last line that were painted; the plug-in records them
        // and counts its calls.
        void AfterPaint(QPainter& p, const QRect&, int first, int last) override
        {
            ++paints;
            shown = {first, last};
            p.fillRect(0, 0, 4, 4, Qt::red);
        }
        int paints = 0;
        std::pair<int, int> shown;
    };
    {
        Marks marks(&e);
        // repaint paints synchronously, so the plug-in has been called by the next line. The two
        // text lines are reported as 1 and 2.
        e.viewport()->repaint();
        EXPECT_GE(marks.paints, 1);
        EXPECT_EQ(marks.shown.first, 1);
        EXPECT_EQ(marks.shown.second, 2);
    }
    // Marks was destroyed at the end of the block above, so this repaint must not reach it.
    e.viewport()->repaint();   // the plug-in is gone: nothing calls it
}

// The log-pane append: the text lands at the end (non-ASCII too), is coloured like typed text, the
// caret, the read-only state and the signals behave as with any change, and nothing can be undone.
TEST(SynEditAppend, AppendedTextIsColouredSignalledAndLeavesTheCaret)
{
    WordHighlighter h;
    TSynEdit e;
    e.resize(400, 200);
    e.SetHighlighter(&h);
    e.SetText("ab\ncd");
    // The editor is read-only before the append, yet AppendText still writes, and the read-only
    // state holds afterwards.
    e.SetReadOnly(true);
    e.SetCaretXY({2, 1});
    e.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
    int changed = 0, linesChanged = 0;
    QObject::connect(&e, &QsciScintilla::textChanged, [&] { ++changed; });
    QObject::connect(&e, &QsciScintilla::linesChanged, [&] { ++linesChanged; });

    e.AppendText(QStringLiteral("\näö, x"));
    EXPECT_EQ(e.text(), QStringLiteral("ab\ncd\näö, x"));
    EXPECT_EQ(e.LineText(3), QStringLiteral("äö, x"));
    EXPECT_EQ(e.CaretXY(), (TBufferCoord{2, 1}));
    EXPECT_TRUE(e.ReadOnly());
    EXPECT_FALSE(e.isUndoAvailable());
    EXPECT_EQ(changed, 1);
    // One newline was appended, so exactly one line-count change is signalled.
    EXPECT_EQ(linesChanged, 1);
    e.AppendText(QStringLiteral("yz"));
    EXPECT_EQ(e.LineText(3), QStringLiteral("äö, xyz"));
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(linesChanged, 1) << "no line was added";
    e.AppendText(QString());
    EXPECT_EQ(changed, 2) << "nothing appended, nothing changed";

    e.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
    // POSITIONFROMLINE counts lines from zero, so 2 is the third line; the result is a byte
    // offset.
    const long line3 = e.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, 2UL);
    EXPECT_EQ(e.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, (unsigned long)line3), 0) << "a word";
    // "ä" and "ö" are two bytes each, so the comma sits at byte offset 4 from the start of the
    // line.
    EXPECT_EQ(e.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, (unsigned long)line3 + 4), 1) << "the comma after two 2-byte letters";
}

TEST(SynEditAppend, ScrollToEndShowsTheLastLineAndKeepsTheCaret)
{
    TSynEdit e;
    e.resize(400, 200);
    QString text;
    for (int i = 1; i <= 300; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    e.SetText(text);
    e.SetCaretXY({3, 2});
    e.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
    const int onScreen = int(e.SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
    // If every line fit on screen, scrolling would prove nothing, so the view must show fewer than
    // 100 lines.
    ASSERT_LT(onScreen, 100);
    e.ScrollToEnd();
    // The first visible line (zero-based) plus the number of lines shown must equal the line
    // count, so the last line sits at the bottom.
    EXPECT_EQ(e.firstVisibleLine() + onScreen, e.lines()) << "the last line at the bottom";
    EXPECT_EQ(e.CaretXY(), (TBufferCoord{3, 2}));
}

TEST(SynEditDisplay, HighlighterDestroyedFirstLeavesAPlainEditor)
{
    auto* h = new WordHighlighter;
    TSynEdit e;
    e.resize(300, 100);
    e.SetHighlighter(h);
    e.show();
    e.SetText("ab cd");
    // Deleting the highlighter while the editor still uses it must clear both the highlighter and
    // the lexer; the later text change and repaint then run with plain text.
    delete h;
    EXPECT_EQ(e.Highlighter(), nullptr);
    EXPECT_EQ(e.lexer(), nullptr);
    e.SetText("ef gh");
    e.viewport()->repaint();
    EXPECT_EQ(e.Text(), "ef gh");
}

TEST(SynEditOptions, GutterEdgeAndFlags)
{
    TSynEdit e;
    e.SetGutterWidth(40);
    EXPECT_EQ(e.marginWidth(0), 40);
    e.SetGutterVisible(false);
    EXPECT_EQ(e.marginWidth(0), 0);
    e.SetRightEdge(72);
    EXPECT_EQ(e.edgeColumn(), 72);
    // SetOptions replaces the whole option set. eoTabsToSpaces alone turns off tabs and
    // auto-indent, and eoAutoIndent alone turns tabs back on.
    e.SetOptions(eoTabsToSpaces);
    EXPECT_FALSE(e.indentationsUseTabs());
    EXPECT_FALSE(e.autoIndent());
    e.SetOptions(eoAutoIndent);
    EXPECT_TRUE(e.indentationsUseTabs());
    EXPECT_TRUE(e.autoIndent());
    // Leaving insert mode turns on Scintilla's overwrite mode.
    e.SetInsertMode(false);
    EXPECT_TRUE(e.overwriteMode());
}

TEST(SynAutoComplete, TemplateExpandsOnItsKey)
{
    TSynEdit e;
    e.resize(400, 200);
    e.show();
    TSynAutoComplete ac;
    // Entries alternate between a name and its "="-prefixed template lines. "|" marks where the
    // caret goes and "@" takes the clipboard text, so "T1" is set below.
    ac.SetAutoCompleteList({"sel", "=select |", "=from @", "ins", "=insert into"});
    ac.AddEditor(&e);
    QApplication::clipboard()->setText("T1");
    e.SetText("  sel");
    e.SetCaretXY({6, 1});
    e.setFocus();
    QTest::keyClick(&e, Qt::Key_Space);
    // Template lines take the indent of the name's line and are joined with "\r\n". The caret
    // lands where "|" was, column 10 after the two spaces and "select ".
    EXPECT_EQ(e.Text().toStdString(), "  select \r\n  from T1");
    EXPECT_EQ(e.CaretXY(), (TBufferCoord{10, 1}));
    // Not a template name: the key types as usual.
    e.SetText("xyz");
    e.SetCaretXY({4, 1});
    QTest::keyClick(&e, Qt::Key_Space);
    EXPECT_EQ(e.Text().toStdString(), "xyz ");
    // After RemoveEditor the editor no longer expands names, so "ins" plus Space just types a
    // space.
    ac.RemoveEditor(&e);
    e.SetText("ins");
    e.SetCaretXY({4, 1});
    QTest::keyClick(&e, Qt::Key_Space);
    EXPECT_EQ(e.Text().toStdString(), "ins ");
}

} // namespace

namespace {

// Asks Scintilla whether it holds the focus, which governs whether the caret is shown.
bool EditorHasCaretFocus(TSynEdit& e) { return e.SendScintilla(QsciScintillaBase::SCI_GETFOCUS) != 0; }

// The caret blinks only in the editor that has the keyboard focus: moving the focus to another widget
// of the window, or activating another child window of an MDI area, takes it away.
TEST(SynEditFocus, CaretFollowsTheKeyboardFocus)
{
    QMdiArea area;
    auto* first = new QWidget;
    auto* editor = new TSynEdit(first);
    auto* field = new QLineEdit(first);
    auto* layout = new QVBoxLayout(first);
    layout->addWidget(editor);
    layout->addWidget(field);
    auto* other = new QLineEdit;
    QMdiSubWindow* sub1 = area.addSubWindow(first);
    QMdiSubWindow* sub2 = area.addSubWindow(other);
    area.resize(600, 400);
    area.show();
    area.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));

    area.setActiveSubWindow(sub1);
    editor->setFocus();
    // Focus changes arrive through events, so QTRY_VERIFY polls until they have been delivered.
    QTRY_VERIFY(editor->hasFocus());
    EXPECT_TRUE(EditorHasCaretFocus(*editor));

    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    EXPECT_FALSE(EditorHasCaretFocus(*editor)) << "focus on another widget of the window";

    editor->setFocus();
    QTRY_VERIFY(EditorHasCaretFocus(*editor));
    area.setActiveSubWindow(sub2);
    QTRY_VERIFY(other->hasFocus());
    EXPECT_FALSE(EditorHasCaretFocus(*editor)) << "another child window active";
    // Typing into the other window leaves the editor's caret hidden.
    QTest::keyClicks(other, "x");
    EXPECT_FALSE(EditorHasCaretFocus(*editor));

    area.setActiveSubWindow(sub1);
    QTRY_VERIFY(editor->hasFocus());
    EXPECT_TRUE(EditorHasCaretFocus(*editor)) << "the focus comes back to the editor";
}

} // namespace
