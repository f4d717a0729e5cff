#pragma once
// Editor control of the editor layer: a QScintilla editor that takes its colouring from a
// TSynCustomHighlighter and offers what the SQL windows call (caret in 1-based columns and lines, word at
// a text position, search and replace, options, gutter and right edge, plug-ins that paint after the
// editor).
//
// Why QScintilla: scripts of 100,000 lines must open at once; it styles only what is shown (28 ms for
// 100,000 lines against 1-2 s for a QSyntaxHighlighter over a plain text edit, measured) and brings
// margins, markers, indicators and auto-completion lists.
//
// Positions: QScintilla counts UTF-8 bytes; this class speaks characters (QString indexes) and converts
// in one place.
#include <QFont>
#include <QList>
#include <QPointer>
#include <Qsci/qsciscintilla.h>
#include <functional>

#include "platform/synedit/SynEditHighlighter.h"
#include <vector>

class TSynLexerAdapter;
class TSynEditPlugin;

// 1-based character column and line of the text.
struct TBufferCoord {
    int Char = 1;
    int Line = 1;
    bool operator==(const TBufferCoord&) const = default;
};

enum TSynSearchOption : unsigned {
    ssoMatchCase = 1,
    ssoWholeWord = 2,
    ssoBackwards = 4,
    ssoEntireScope = 8,
    ssoSelectedOnly = 16,
    ssoReplace = 32,
    ssoReplaceAll = 64,
    ssoPrompt = 128,
};
using TSynSearchOptions = unsigned;

enum TSynReplaceAction { raCancel, raSkip, raReplace, raReplaceAll };

enum TSynEditorOption : unsigned {
    eoAutoIndent = 1,
    eoSmartTabs = 2,
    eoGroupUndo = 4,
    eoTabsToSpaces = 8,
};
using TSynEditorOptions = unsigned;

// Process-wide hook for the start-up log lines the editor writes ("SynEdit Create Start" ...); the
// program connects it to its log. Empty: nothing is written.
void SetSynEditLogHook(std::function<void(const QString&)> hook);

class TSynEdit : public QsciScintilla {
    Q_OBJECT
public:
    explicit TSynEdit(QWidget* parent = nullptr);
    ~TSynEdit() override;

    TSynCustomHighlighter* Highlighter() const { return m_highlighter; }
    void SetHighlighter(TSynCustomHighlighter* h);

    QString Text() const { return text(); }
    void SetText(const QString& t) { setText(t); }
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool v) { setReadOnly(v); }
    int LineCount() const { return lines(); }
    // Adds text at the end, cheaply however long the text already is (a log pane fed thousands of
    // times). The caret and the view stay where they are; the undo list is emptied, as append() does.
    void AppendText(const QString& t);
    // Scrolls so that the last line is shown, leaving the caret where it is.
    void ScrollToEnd();
    QString LineText(int line1) const;   // without its line break

    // Caret, 1-based.
    TBufferCoord CaretXY() const;
    void SetCaretXY(const TBufferCoord& c);
    int CaretX() const { return CaretXY().Char; }
    int CaretY() const { return CaretXY().Line; }
    void SetCaretY(int line1);

    // Text position of a point of the viewport; Char may be one past the line's end.
    TBufferCoord PixelsToRowColumn(const QPoint& p) const;
    // The character under the point, or Line 0 when the point is over no character.
    TBufferCoord CharUnderPoint(const QPoint& p) const;
    // The word around a text position, words made of the characters isWordChar accepts (the
    // highlighter's identifier characters when not given). wordStart receives its 1-based column.
    QString GetWordAtRowCol(const TBufferCoord& c, std::function<bool(QChar)> isWordChar = {},
                            int* wordStart = nullptr) const;

    // Search from the caret (or replace); returns the number of matches found (replaced, with a replace).
    int SearchReplace(const QString& search, const QString& replacement, TSynSearchOptions options);
    // Asked for each match of a replace with ssoPrompt; without it every match is replaced.
    std::function<TSynReplaceAction(const QString& search, const QString& replacement, int line, int column)>
        OnReplaceText;

    // Options.
    TSynEditorOptions Options() const { return m_options; }
    void SetOptions(TSynEditorOptions o);
    bool InsertMode() const { return !overwriteMode(); }
    void SetInsertMode(bool v) { setOverwriteMode(!v); }
    QFont EditorFont() const { return m_font; }
    void SetEditorFont(const QFont& f);
    int CharWidth() const { return m_charWidth; }
    int RightEdge() const { return m_rightEdge; }
    void SetRightEdge(int column);
    QColor RightEdgeColor() const { return m_rightEdgeColor; }
    void SetRightEdgeColor(const QColor& c);
    bool GutterVisible() const { return m_gutterVisible; }
    void SetGutterVisible(bool v);
    int GutterWidth() const { return m_gutterWidth; }
    void SetGutterWidth(int w);
    QColor Color() const { return m_color; }   // the editor's own background colour

    // Whole-line colour marks (the debugger's current and breakpoint lines). A background marker colours
    // the line but leaves every token its own colour, which cannot be read on a dark mark (a string in
    // red on a red line); so the line's text is painted in black or white as well, whichever stands out
    // more from the mark's colour. A line shows the text colour of the mark added to it last.
    void DefineLineMark(int marker, const QColor& background);
    void AddLineMark(int line, int marker);
    // Removes every marker (line marks and others) and the line marks' text colours.
    void DeleteAllMarks();
    // Black or white, whichever contrasts more with the background.
    static QColor ReadableTextColor(const QColor& background);
    // The contrast ratio of two colours as accessibility guidelines define it: 1 (same) to 21.
    static double ContrastRatio(const QColor& a, const QColor& b);

    // Plug-ins paint after the editor; the editor does not own them.
    void AddPlugin(TSynEditPlugin* p);
    void RemovePlugin(TSynEditPlugin* p);

    // Cut the whole text again (after the highlighter's rules changed).
    void Rehighlight();

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void ApplyGutter();
    void ApplyEdge();
    void RecalcCharExtent();
    int ByteToChar(int line0, int bytePos) const;
    int CharToByte(int line0, int charPos) const;
    bool FindFrom(const QByteArray& needle, int flags, int from, int to, int* start, int* end);

    QPointer<TSynCustomHighlighter> m_highlighter;
    TSynLexerAdapter* m_lexer = nullptr;
    std::vector<TSynEditPlugin*> m_plugins;
    TSynEditorOptions m_options = eoAutoIndent | eoGroupUndo | eoSmartTabs;
    QFont m_font;
    int m_charWidth = 0;
    int m_rightEdge = 80;
    QColor m_rightEdgeColor = QColor(0xC0, 0xC0, 0xC0);
    bool m_gutterVisible = true;
    int m_gutterWidth = 30;
    QColor m_color = Qt::white;
    QList<int> m_lineMarks;   // markers defined by DefineLineMark; the n-th uses text indicator base + n
};

// Paints over an editor after the editor itself (breakpoint glyphs in the gutter ...).
class TSynEditPlugin {
public:
    explicit TSynEditPlugin(TSynEdit* owner);
    virtual ~TSynEditPlugin();
    TSynEdit* Editor() const { return m_owner; }
    // firstLine and lastLine: the 1-based lines shown.
    virtual void AfterPaint(QPainter& painter, const QRect& area, int firstLine, int lastLine) = 0;

private:
    QPointer<TSynEdit> m_owner;
};

// Keyboard templates: typing a template's name and pressing ShortCut replaces the name with the
// template's body. AutoCompleteList holds a name line followed by its body lines, each with "=" in front.
// In a body "|" marks where the caret goes and "@" inserts the clipboard.
class TSynAutoComplete : public QObject {
    Q_OBJECT
public:
    explicit TSynAutoComplete(QObject* owner = nullptr);

    QStringList& AutoCompleteList() { return m_list; }
    void SetAutoCompleteList(const QStringList& l) { m_list = l; }
    QKeySequence ShortCut() const { return m_shortcut; }
    void SetShortCut(const QKeySequence& k) { m_shortcut = k; }
    void AddEditor(TSynEdit* e);
    void RemoveEditor(TSynEdit* e);
    // The characters that end the template name left of the caret (a tab counts as a blank).
    QString EndOfTokenChr() const { return m_endOfTokenChr; }
    void SetEndOfTokenChr(const QString& chars) { m_endOfTokenChr = chars; }

    // Expands the template named by the word left of the caret; false when there is none of that name.
    bool Execute(TSynEdit* editor);
    // The body of a template, lines joined with LF; empty and found=false when there is no such name.
    QString Body(const QString& name, bool* found = nullptr) const;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QStringList m_list;
    QKeySequence m_shortcut = QKeySequence(Qt::Key_Space);
    QString m_endOfTokenChr = QStringLiteral("()[]. ");
    std::vector<QPointer<TSynEdit>> m_editors;
};
