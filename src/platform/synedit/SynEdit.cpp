/*
 * Wraps QScintilla as TSynEdit. TSynEdit turns Scintilla's UTF-8 byte positions into 1-based
 * (Char, Line) coordinates and back, runs search and replace, keeps line marks as markers paired
 * with text-colour indicators, and lets plugins paint after the editor. TSynLexerAdapter feeds the
 * tokens of a TSynCustomHighlighter to QScintilla's container lexing. It uses one style per
 * attribute and passes the highlighter's range state from line to line through Scintilla's line
 * states. TSynAutoComplete watches the key presses of its editors and expands named templates at
 * the caret. Log messages go to a hook that stays empty until SetSynEditLogHook sets one.
 */
#include "platform/synedit/SynEdit.h"

#include <QAccessible>
#include <cmath>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qscilexercustom.h>

#include "platform/synedit/SynEditHighlighter.h"

namespace {

std::function<void(const QString&)>& LogHook()
{
    // The hook is a function-local static, so it exists from its first use; until it is set,
    // SynLog drops messages.
    static std::function<void(const QString&)> hook;
    return hook;
}

void SynLog(const QString& s)
{
    if (LogHook())
        LogHook()(s);
}

// UTF-8 length of a piece of a QString, counted without converting it.
int Utf8Length(const QChar* p, int n)
{
    int bytes = 0;
    for (int i = 0; i < n; ++i) {
        // Counts bytes per UTF-16 unit: below 0x80 one byte, below 0x800 two, a high and low
        // surrogate pair four, and anything else three. For example, "é€" counts 2 + 3 = 5.
        const ushort u = p[i].unicode();
        if (u < 0x80)
            bytes += 1;
        else if (u < 0x800)
            bytes += 2;
        else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(p[i + 1].unicode())) {
            bytes += 4;
            ++i;
        } else
            bytes += 3;
    }
    return bytes;
}

QFont StyledFont(const QFont& base, TFontStyles s)
{
    QFont f(base);
    f.setBold(s & SynFontStyle::Bold);
    f.setItalic(s & SynFontStyle::Italic);
    f.setUnderline(s & SynFontStyle::Underline);
    f.setStrikeOut(s & SynFontStyle::StrikeOut);
    return f;
}

} // namespace

void SetSynEditLogHook(std::function<void(const QString&)> hook)
{
    LogHook() = std::move(hook);
}

// Adapts a TSynCustomHighlighter to QScintilla's container lexing: one display style per attribute
// (in the highlighter's order), lines cut by the highlighter, the range state kept as each line's state.
class TSynLexerAdapter : public QsciLexerCustom {
public:
    explicit TSynLexerAdapter(QObject* parent) : QsciLexerCustom(parent) {}

    void SetHighlighter(TSynCustomHighlighter* h)
    {
        // Without a highlighter the language is "None" with no word characters. RefreshStyles then
        // pushes the new attributes.
        m_h = h;
        m_language = h ? h->LanguageName().toUtf8() : QByteArray("None");
        m_wordChars = h ? h->IdentCharsAscii() : QByteArray();
        RefreshStyles();
    }
    void SetBaseFont(const QFont& f)
    {
        m_font = f;
        RefreshStyles();
    }
    QColor Paper() const { return m_paper; }

    const char* language() const override { return m_language.constData(); }
    QString description(int style) const override
    {
        if (m_h && style >= 0 && style < m_h->Attributes().size())
            return m_h->Attributes()[style]->Name();
        return {};
    }
    const char* wordCharacters() const override { return m_wordChars.isEmpty() ? nullptr : m_wordChars.constData(); }
    QColor defaultColor(int style) const override { return Foreground(style); }
    QColor defaultPaper(int style) const override { return Background(style); }
    QFont defaultFont(int style) const override { return StyledFont(m_font, AttrStyle(style)); }

    // Pushes every attribute's colours and font to the display styles.
    void RefreshStyles()
    {
        // The paper is the whitespace attribute's background when it is valid, otherwise white.
        // Background() falls back to it for attributes that have no background of their own.
        m_paper = Qt::white;
        if (m_h)
            if (auto* ws = m_h->GetDefaultAttribute(SYN_ATTR_WHITESPACE); ws && ws->Background().isValid())
                m_paper = ws->Background();
        setDefaultFont(m_font);
        setDefaultPaper(m_paper);
        setDefaultColor(Qt::black);
        if (!m_h)
            return;
        // A style number is the attribute's index, the same number that styleText gets back from
        // AttributeIndex.
        for (int i = 0; i < m_h->Attributes().size(); ++i) {
            setColor(Foreground(i), i);
            setPaper(Background(i), i);
            setFont(defaultFont(i), i);
        }
    }

    void styleText(int start, int end) override
    {
        QsciScintilla* ed = editor();
        if (!ed || !m_h || end <= start)
            return;
        // Scintilla asks for a byte range, which is widened to whole lines. The highlighter cuts
        // one line at a time and needs the range state left by the line above.
        const long firstLine = ed->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, (unsigned long)start);
        long lastLine = ed->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, (unsigned long)(end - 1));
        const long lineCount = ed->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
        const long startPos = ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, (unsigned long)firstLine);
        // The range ends at the start of the line after lastLine, so its line break is included,
        // or at the document end for the last line.
        const long endPos = lastLine + 1 < lineCount
            ? ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, (unsigned long)(lastLine + 1))
            : ed->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
        const char* raw = reinterpret_cast<const char*>(
            ed->SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER, (unsigned long)startPos, (long)(endPos - startPos)));
        if (!raw)
            return;
        // The bytes are decoded for the highlighter, so every setStyling length has to be turned
        // back into bytes with Utf8Length.
        const QString text = QString::fromUtf8(raw, int(endPos - startPos));

        int spaceStyle = m_h->AttributeIndex(m_h->GetDefaultAttribute(SYN_ATTR_WHITESPACE));
        if (spaceStyle < 0)
            spaceStyle = 0;
        // The range state that an earlier pass stored on the line above. The first line starts
        // from state 0.
        int range = firstLine > 0
            ? int(ed->SendScintilla(QsciScintillaBase::SCI_GETLINESTATE, (unsigned long)(firstLine - 1)))
            : 0;
        startStyling(int(startPos));

        const QChar* data = text.constData();
        const int n = text.size();
        int i = 0;
        long line = firstLine;
        // The line == firstLine term runs the body at least once even when the text is empty.
        while (i < n || line == firstLine) {
            int eol = i;
            // A line ends at CR, LF or CRLF, and a CRLF counts as one break. For example, "a\r\nb"
            // gives eol=1 and next=3.
            while (eol < n && data[eol] != u'\n' && data[eol] != u'\r')
                ++eol;
            int next = eol;
            if (next < n && data[next] == u'\r')
                ++next;
            if (next < n && data[next] == u'\n' && (next == eol || data[eol] == u'\r'))
                ++next;
            StyleLine(QString(data + i, eol - i), int(line), range, spaceStyle);
            // The line break bytes take the whitespace style.
            if (next > eol)
                setStyling(Utf8Length(data + eol, next - eol), spaceStyle);
            // The state after this line is kept as its line state, where a later call starting
            // below it picks it up.
            ed->SendScintilla(QsciScintillaBase::SCI_SETLINESTATE, (unsigned long)line, (long)range);
            ++line;
            i = next;
            // Stops after the last line, so a trailing break does not produce an extra empty line.
            if (i >= n)
                break;
        }
    }

private:
    // Styles one line token by token. A token that lies wholly inside text already styled, or has
    // no length, is skipped. A token that overlaps is styled only from done onwards.
    void StyleLine(const QString& lineText, int lineNumber, int& range, int spaceStyle)
    {
        m_h->SetRange(range);
        m_h->SetLine(lineText, lineNumber);
        const QChar* d = lineText.constData();
        int done = 0;
        while (!m_h->GetEol()) {
            const int pos = m_h->GetTokenPos();
            const int len = m_h->GetToken().size();
            if (pos + len <= done || len == 0) {
                m_h->Next();
                continue;
            }
            const auto* attr = m_h->GetTokenAttribute();
            // A token with no attribute, or one the highlighter cannot index, takes the whitespace
            // style.
            int style = attr ? m_h->AttributeIndex(attr) : spaceStyle;
            if (style < 0)
                style = spaceStyle;
            const int from = qMax(pos, done);
            setStyling(Utf8Length(d + from, pos + len - from), style);
            done = pos + len;
            m_h->Next();
        }
        // Any rest of the line after the last token takes the whitespace style, so the bytes
        // styled match the line.
        if (done < lineText.size())
            setStyling(Utf8Length(d + done, lineText.size() - done), spaceStyle);
        range = m_h->GetRange();
    }

    const TSynHighlighterAttributes* Attr(int style) const
    {
        if (m_h && style >= 0 && style < m_h->Attributes().size())
            return m_h->Attributes()[style];
        return nullptr;
    }
    QColor Foreground(int style) const
    {
        const auto* a = Attr(style);
        return a && a->Foreground().isValid() ? a->Foreground() : QColor(Qt::black);
    }
    QColor Background(int style) const
    {
        const auto* a = Attr(style);
        return a && a->Background().isValid() ? a->Background() : m_paper;
    }
    TFontStyles AttrStyle(int style) const
    {
        const auto* a = Attr(style);
        return a ? a->Style() : 0;
    }

    // QPointer turns null when the highlighter is destroyed, and every use checks it.
    QPointer<TSynCustomHighlighter> m_h;
    QByteArray m_language = "None";
    QByteArray m_wordChars;
    QFont m_font;
    QColor m_paper = Qt::white;
};

TSynEdit::TSynEdit(QWidget* parent) : QsciScintilla(parent)
{
    SynLog("SynEdit Create Start");
    setUtf8(true);
    // New lines are CRLF, matching the "\r\n" that TSynAutoComplete inserts.
    setEolMode(EolWindows);

    // The workbench's own keys win over QScintilla's defaults for these.
    const int taken[] = {
        (Qt::CTRL | Qt::Key_D).toCombined(), (Qt::CTRL | Qt::Key_L).toCombined(),
        (Qt::CTRL | Qt::Key_T).toCombined(), (Qt::CTRL | Qt::Key_U).toCombined(),
        (Qt::CTRL | Qt::SHIFT | Qt::Key_U).toCombined(), int(Qt::Key_Insert),
    };
    // Clears every standard command's primary and alternate binding that matches one of these
    // keys, so QScintilla no longer acts on them.
    for (QsciCommand* cmd : standardCommands()->commands())
        for (int k : taken) {
            if (cmd->key() == k)
                cmd->setKey(0);
            if (cmd->alternateKey() == k)
                cmd->setAlternateKey(0);
        }

    setMarginType(0, NumberMargin);
    setMarginLineNumbers(0, true);
    // Margins 1 and 2 are hidden. The width of line-number margin 0 comes from ApplyGutter.
    setMarginWidth(1, 0);
    setMarginWidth(2, 0);
    setEdgeMode(EdgeLine);
    setTabWidth(8);
    setCaretLineVisible(false);
    // The horizontal scroll bar follows the longest line shown instead of a fixed 2000 pixels.
    SendScintilla(SCI_SETSCROLLWIDTH, 1UL);
    // With tracking on, the scroll width grows to the widest line drawn, starting from 1.
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1UL);
    viewport()->setMouseTracking(true);

    m_font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    SetEditorFont(m_font);
    SetOptions(m_options);
    ApplyGutter();
    ApplyEdge();
    SynLog("SynEdit Create End");
}

TSynEdit::~TSynEdit()
{
    // The adapter is a child of this widget. It is detached before QScintilla's own teardown runs.
    setLexer(nullptr);
}

void TSynEdit::SetHighlighter(TSynCustomHighlighter* h)
{
    // A highlighter being destroyed has already cleared m_highlighter: detach all the same.
    if (h && h == m_highlighter)
        return;
    // Drops the old highlighter's connections to this editor, so its signals no longer restyle it.
    if (m_highlighter)
        disconnect(m_highlighter, nullptr, this, nullptr);
    m_highlighter = h;
    // Without a highlighter the editor's own font and paper m_color come back.
    if (!h) {
        setLexer(nullptr);
        setFont(m_font);
        setPaper(m_color);
        ApplyGutter();
        return;
    }
    // The adapter is created once and reused for every later highlighter.
    if (!m_lexer)
        m_lexer = new TSynLexerAdapter(this);
    m_lexer->SetBaseFont(m_font);
    m_lexer->SetHighlighter(h);
    setLexer(m_lexer);
    ApplyGutter();
    // HighlightChanged restyles the text. AttributesChanged only re-pushes colours and fonts and
    // repaints.
    connect(h, &TSynCustomHighlighter::HighlightChanged, this, &TSynEdit::Rehighlight);
    connect(h, &TSynCustomHighlighter::AttributesChanged, this, [this] {
        if (m_lexer && m_highlighter) {
            m_lexer->RefreshStyles();
            viewport()->update();
        }
    });
    connect(h, &QObject::destroyed, this, [this] { SetHighlighter(nullptr); });
}

void TSynEdit::Rehighlight()
{
    if (!m_highlighter)
        return;
    // Moves Scintilla's styled end back to position 0, so the lexer restyles the text as it is
    // shown.
    SendScintilla(SCI_STARTSTYLING, 0UL, 0L);
    viewport()->update();
}

QString TSynEdit::LineText(int line1) const
{
    // text() of a line includes its line break, which is cut off here.
    QString t = text(line1 - 1);
    while (t.endsWith(u'\n') || t.endsWith(u'\r'))
        t.chop(1);
    return t;
}

// Decodes the bytes from the line start up to bytePos and counts the UTF-16 units. For example, on
// the line "é=1", byte offset 3 gives "é=", which is 2 units. A position at or before the line
// start gives 0.
int TSynEdit::ByteToChar(int line0, int bytePos) const
{
    const long start = SendScintilla(SCI_POSITIONFROMLINE, (unsigned long)line0);
    if (bytePos <= start)
        return 0;
    const char* raw = reinterpret_cast<const char*>(
        SendScintilla(SCI_GETRANGEPOINTER, (unsigned long)start, (long)(bytePos - start)));
    return raw ? QString::fromUtf8(raw, int(bytePos - start)).size() : 0;
}

int TSynEdit::CharToByte(int line0, int charPos) const
{
    const long start = SendScintilla(SCI_POSITIONFROMLINE, (unsigned long)line0);
    const QString t = text(line0);
    // The column is clamped to the line, so a column past its end maps to the end of the text.
    charPos = qBound(0, charPos, int(t.size()));
    return int(start) + Utf8Length(t.constData(), charPos);
}

TBufferCoord TSynEdit::CaretXY() const
{
    const long pos = SendScintilla(SCI_GETCURRENTPOS);
    const int line0 = int(SendScintilla(SCI_LINEFROMPOSITION, (unsigned long)pos));
    // Scintilla's 0-based byte position becomes a 1-based character and line.
    return {ByteToChar(line0, int(pos)) + 1, line0 + 1};
}

void TSynEdit::SetCaretXY(const TBufferCoord& c)
{
    // The line is clamped to the existing lines and the column to the line's length. For example,
    // Char 100 on "abc" puts the caret after "c".
    const int line0 = qBound(0, c.Line - 1, qMax(0, lines() - 1));
    const int pos = CharToByte(line0, qMin(c.Char - 1, int(LineText(line0 + 1).size())));
    SendScintilla(SCI_GOTOPOS, (unsigned long)pos);
}

void TSynEdit::SetCaretY(int line1)
{
    // Keeps the current column and changes only the line.
    SetCaretXY({CaretX(), line1});
}

void TSynEdit::AppendText(const QString& t)
{
    if (t.isEmpty())
        return;
    // QScintilla tells its accessibility bridge of every change, and that counts the characters up to
    // the change first: appending at the end of a long text costs the whole text each time. Unless an
    // assistive technology listens, the change notice is held back and the signals are sent here.
    if (QAccessible::isActive()) {
        append(t);
        return;
    }
    // The mod event mask, read-only flag and undo collection are saved, switched off around
    // SCI_APPENDTEXT, and restored. This lets a read-only editor take text without a change
    // notice. The undo buffer is then emptied, so neither the append nor earlier edits can be
    // undone.
    const QByteArray bytes = t.toUtf8();
    const long lineCount = SendScintilla(SCI_GETLINECOUNT);
    const long mask = SendScintilla(SCI_GETMODEVENTMASK);
    const bool ro = isReadOnly();
    const bool undo = SendScintilla(SCI_GETUNDOCOLLECTION);
    SendScintilla(SCI_SETMODEVENTMASK, 0UL);
    SendScintilla(SCI_SETREADONLY, 0UL);
    SendScintilla(SCI_SETUNDOCOLLECTION, 0UL);
    SendScintilla(SCI_APPENDTEXT, (unsigned long)bytes.size(), bytes.constData());
    SendScintilla(SCI_SETUNDOCOLLECTION, (unsigned long)undo);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETREADONLY, (unsigned long)ro);
    SendScintilla(SCI_SETMODEVENTMASK, (unsigned long)mask);
    // Modification events were masked, so textChanged is sent here. linesChanged is sent only when
    // the line count changed.
    emit textChanged();
    if (SendScintilla(SCI_GETLINECOUNT) != lineCount)
        emit linesChanged();
}

void TSynEdit::ScrollToEnd()
{
    // The display line after the last: Scintilla clamps it to the last scroll position (wrapped lines
    // included).
    SendScintilla(SCI_SETFIRSTVISIBLELINE, (unsigned long)SendScintilla(SCI_VISIBLEFROMDOCLINE, (unsigned long)lines()));
}

TBufferCoord TSynEdit::PixelsToRowColumn(const QPoint& p) const
{
    // Gives the nearest position even when the point lies outside the text.
    const long pos = SendScintilla(SCI_POSITIONFROMPOINT, (unsigned long)p.x(), (long)p.y());
    const int line0 = int(SendScintilla(SCI_LINEFROMPOSITION, (unsigned long)pos));
    return {ByteToChar(line0, int(pos)) + 1, line0 + 1};
}

TBufferCoord TSynEdit::CharUnderPoint(const QPoint& p) const
{
    const long pos = SendScintilla(SCI_CHARPOSITIONFROMPOINTCLOSE, (unsigned long)p.x(), (long)p.y());
    // No character close to the point, or a point at or past the line end, gives {0, 0}.
    if (pos < 0)
        return {0, 0};
    const int line0 = int(SendScintilla(SCI_LINEFROMPOSITION, (unsigned long)pos));
    if (pos >= SendScintilla(SCI_GETLINEENDPOSITION, (unsigned long)line0))
        return {0, 0};
    return {ByteToChar(line0, int(pos)) + 1, line0 + 1};
}

QString TSynEdit::GetWordAtRowCol(const TBufferCoord& c, std::function<bool(QChar)> isWordChar, int* wordStart) const
{
    if (wordStart)
        *wordStart = 0;
    if (c.Line < 1 || c.Line > lines())
        return {};
    // When no test is passed, the highlighter's identifier characters are used, or letters, digits
    // and '_' when there is no highlighter.
    if (!isWordChar) {
        if (m_highlighter) {
            TSynCustomHighlighter* h = m_highlighter;
            isWordChar = [h](QChar ch) { return h->IsIdentChar(ch); };
        } else
            isWordChar = [](QChar ch) { return ch.isLetterOrNumber() || ch == u'_'; };
    }
    const QString t = LineText(c.Line);
    const int len = t.size();
    // Char may be len+1, just after the last character, so a word that ends at the caret is still
    // found.
    if (len == 0 || c.Char < 1 || c.Char > len + 1)
        return {};
    // Extends left from the character before Char and right from Char itself. For example, "foo
    // bar" with Char 6 gives start 5 and stop 8, returning "bar" with wordStart 5.
    int start = c.Char;
    while (start > 1 && isWordChar(t[start - 2]))
        --start;
    int stop = c.Char;
    while (stop <= len && isWordChar(t[stop - 1]))
        ++stop;
    if (stop <= start)
        return {};
    if (wordStart)
        *wordStart = start;
    return t.mid(start - 1, stop - start);
}

bool TSynEdit::FindFrom(const QByteArray& needle, int flags, int from, int to, int* start, int* end)
{
    SendScintilla(SCI_SETSEARCHFLAGS, (unsigned long)flags);
    SendScintilla(SCI_SETTARGETSTART, (unsigned long)from);
    // A target whose start is after its end makes Scintilla search backwards. SearchReplace relies
    // on this when it passes scopeStart as the end.
    SendScintilla(SCI_SETTARGETEND, (unsigned long)to);
    const long r = SendScintilla(SCI_SEARCHINTARGET, (unsigned long)needle.size(), needle.constData());
    if (r < 0)
        return false;
    *start = int(SendScintilla(SCI_GETTARGETSTART));
    *end = int(SendScintilla(SCI_GETTARGETEND));
    return true;
}

int TSynEdit::SearchReplace(const QString& search, const QString& replacement, TSynSearchOptions options)
{
    if (search.isEmpty())
        return 0;
    const QByteArray needle = search.toUtf8();
    const QByteArray rep = replacement.toUtf8();
    const int flags = ((options & ssoMatchCase) ? SCFIND_MATCHCASE : 0) | ((options & ssoWholeWord) ? SCFIND_WHOLEWORD : 0);
    const bool back = options & ssoBackwards;
    const bool replacing = (options & ssoReplace) || (options & ssoReplaceAll);
    bool all = options & ssoReplaceAll;
    bool prompt = options & ssoPrompt;

    const int selStart = int(SendScintilla(SCI_GETSELECTIONSTART));
    const int selEnd = int(SendScintilla(SCI_GETSELECTIONEND));
    int scopeStart = 0;
    int scopeEnd = int(SendScintilla(SCI_GETLENGTH));
    // An empty selection leaves the whole text as the scope.
    if ((options & ssoSelectedOnly) && selStart != selEnd) {
        scopeStart = selStart;
        scopeEnd = selEnd;
    }
    int pos;
    // With ssoEntireScope the search starts at the scope edge in the search direction. Otherwise
    // it starts at the selection edge in that direction, clamped into the scope.
    if (options & ssoEntireScope)
        pos = back ? scopeEnd : scopeStart;
    else
        pos = qBound(scopeStart, back ? selStart : selEnd, scopeEnd);

    int count = 0;
    // All replacements of one call form a single undo step.
    if (replacing && !isReadOnly())
        beginUndoAction();
    while (true) {
        int s = 0, e = 0;
        if (!FindFrom(needle, flags, pos, back ? scopeStart : scopeEnd, &s, &e))
            break;
        ++count;
        // When searching backwards, the anchor is put at the match end so the caret sits at its
        // start.
        if (back)
            SendScintilla(SCI_SETSEL, (unsigned long)e, (long)s);
        else
            SendScintilla(SCI_SETSEL, (unsigned long)s, (long)e);
        SendScintilla(SCI_SCROLLCARET);
        // A plain search, or any search in a read-only editor, stops at the first match with the
        // match selected.
        if (!replacing || isReadOnly())
            break;
        TSynReplaceAction action = raReplace;
        if (prompt && OnReplaceText) {
            const int line0 = int(SendScintilla(SCI_LINEFROMPOSITION, (unsigned long)s));
            action = OnReplaceText(search, replacement, line0 + 1, ByteToChar(line0, s) + 1);
            // A cancelled match is not counted, and nothing more is replaced.
            if (action == raCancel) {
                --count;
                break;
            }
        }
        if (action == raSkip) {
            --count;
            // A skipped match is not counted. Without replace-all the loop ends right after it.
            pos = back ? s : e;
        } else {
            if (action == raReplaceAll) {
                all = true;
                prompt = false;
            }
            SendScintilla(SCI_SETTARGETSTART, (unsigned long)s);
            SendScintilla(SCI_SETTARGETEND, (unsigned long)e);
            // SCI_REPLACETARGET returns the length of the inserted text in bytes.
            const int newLen = int(SendScintilla(SCI_REPLACETARGET, (unsigned long)rep.size(), rep.constData()));
            // The scope moves with the length change. For example, "ab" replaced by "xyz" grows
            // scopeEnd by 1.
            scopeEnd += newLen - (e - s);
            // Going forwards, the search resumes after the inserted text, so replacements are
            // never matched again. Going backwards, it resumes before s.
            pos = back ? s : s + newLen;
            if (back)
                SendScintilla(SCI_SETSEL, (unsigned long)(s + newLen), (long)s);
            else
                SendScintilla(SCI_SETSEL, (unsigned long)s, (long)(s + newLen));
        }
        if (!all)
            break;
    }
    if (replacing && !isReadOnly())
        endUndoAction();
    return count;
}

void TSynEdit::SetOptions(TSynEditorOptions o)
{
    m_options = o;
    setAutoIndent(o & eoAutoIndent);
    // Tab in the leading white space indents to the next level, the nearest QScintilla has to tabbing
    // to the columns of the line above.
    setTabIndents(o & eoSmartTabs);
    setIndentationsUseTabs(!(o & eoTabsToSpaces));
    // QScintilla always merges consecutive typing into one undo step; eoGroupUndo is kept for callers.
}

void TSynEdit::SetEditorFont(const QFont& f)
{
    m_font = f;
    if (m_lexer && m_highlighter)
        m_lexer->SetBaseFont(f);
    else
        setFont(f);
    RecalcCharExtent();
    ApplyGutter();
}

void TSynEdit::RecalcCharExtent()
{
    // The width of 'M' in the editor font is taken as the character width.
    m_charWidth = QFontMetrics(m_font).horizontalAdvance(QLatin1Char('M'));
    SynLog(QStringLiteral("SynEditCharWidth=%1").arg(m_charWidth));
}

void TSynEdit::SetRightEdge(int column)
{
    m_rightEdge = column;
    ApplyEdge();
}

namespace {
// Scintilla leaves indicators from this number on to the container.
constexpr int kLineMarkIndicatorBase = 8;

double RelativeLuminance(const QColor& c)
{
    // The sRGB channel linearisation used in the WCAG relative luminance formula.
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
} // namespace

double TSynEdit::ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    // The ratio runs from 1 for equal colours to 21 for black against white: (1 + 0.05) / (0 +
    // 0.05).
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor TSynEdit::ReadableTextColor(const QColor& background)
{
    const QColor white(Qt::white), black(Qt::black);
    // When both ratios are equal, white is chosen.
    return ContrastRatio(white, background) >= ContrastRatio(black, background) ? white : black;
}

void TSynEdit::DefineLineMark(int marker, const QColor& background)
{
    // Each marker number gets an indicator slot in the order of its first definition. Defining the
    // marker again reuses its slot.
    int n = int(m_lineMarks.indexOf(marker));
    if (n < 0) {
        n = int(m_lineMarks.size());
        m_lineMarks << marker;
    }
    // The marker colours the line background, and the indicator colours the text so it stays
    // readable on it.
    markerDefine(QsciScintilla::Background, marker);
    setMarkerBackgroundColor(background, marker);
    const int indicator = kLineMarkIndicatorBase + n;
    indicatorDefine(QsciScintilla::TextColorIndicator, indicator);
    setIndicatorForegroundColor(ReadableTextColor(background), indicator);
}

void TSynEdit::AddLineMark(int line, int marker)
{
    const int n = int(m_lineMarks.indexOf(marker));
    markerAdd(line, marker);
    // The marker is always added, but the text is coloured only for a defined mark on an existing
    // line.
    if (n < 0 || line < 0 || line >= lines())
        return;
    const long start = SendScintilla(SCI_POSITIONFROMLINE, line);
    const long length = SendScintilla(SCI_GETLINEENDPOSITION, line) - start;
    // The other marks' text colours are cleared from the line, so the last mark added decides the
    // text colour.
    for (int k = 0; k < m_lineMarks.size(); ++k) {
        SendScintilla(SCI_SETINDICATORCURRENT, kLineMarkIndicatorBase + k);
        SendScintilla(k == n ? SCI_INDICATORFILLRANGE : SCI_INDICATORCLEARRANGE, start, length);
    }
}

void TSynEdit::DeleteAllMarks()
{
    markerDeleteAll();
    const long length = SendScintilla(SCI_GETLENGTH);
    for (int k = 0; k < m_lineMarks.size(); ++k) {
        SendScintilla(SCI_SETINDICATORCURRENT, kLineMarkIndicatorBase + k);
        // Clears every mark indicator over the whole text, together with the markers removed
        // above.
        SendScintilla(SCI_INDICATORCLEARRANGE, 0L, length);
    }
}

void TSynEdit::SetRightEdgeColor(const QColor& c)
{
    m_rightEdgeColor = c;
    ApplyEdge();
}

void TSynEdit::ApplyEdge()
{
    setEdgeColumn(m_rightEdge);
    setEdgeColor(m_rightEdgeColor);
}

void TSynEdit::SetGutterVisible(bool v)
{
    m_gutterVisible = v;
    ApplyGutter();
}

void TSynEdit::SetGutterWidth(int w)
{
    m_gutterWidth = w;
    ApplyGutter();
}

void TSynEdit::ApplyGutter()
{
    setMarginsFont(m_font);
    // A hidden gutter is margin 0 with width 0. The font is applied either way.
    setMarginWidth(0, m_gutterVisible ? m_gutterWidth : 0);
}

void TSynEdit::AddPlugin(TSynEditPlugin* p)
{
    // A plugin is added only once.
    if (std::find(m_plugins.begin(), m_plugins.end(), p) == m_plugins.end())
        m_plugins.push_back(p);
}

void TSynEdit::RemovePlugin(TSynEditPlugin* p)
{
    m_plugins.erase(std::remove(m_plugins.begin(), m_plugins.end(), p), m_plugins.end());
}

void TSynEdit::paintEvent(QPaintEvent* e)
{
    QsciScintilla::paintEvent(e);
    if (m_plugins.empty())
        return;
    QPainter painter(viewport());
    // Plugins paint on top of QScintilla's drawing. Their 1-based first line comes from
    // Scintilla's first visible line, and their last line from the lines on screen, capped at
    // lines().
    const int first = int(SendScintilla(SCI_GETFIRSTVISIBLELINE)) + 1;
    const int last = qMin(lines(), first + int(SendScintilla(SCI_LINESONSCREEN)));
    for (auto* p : m_plugins)
        p->AfterPaint(painter, e->rect(), first, last);
}

TSynEditPlugin::TSynEditPlugin(TSynEdit* owner) : m_owner(owner)
{
    // A plugin registers with its editor when it is built and unregisters in its destructor.
    if (owner)
        owner->AddPlugin(this);
}

TSynEditPlugin::~TSynEditPlugin()
{
    if (m_owner)
        m_owner->RemovePlugin(this);
}

TSynAutoComplete::TSynAutoComplete(QObject* owner) : QObject(owner) {}

void TSynAutoComplete::AddEditor(TSynEdit* e)
{
    if (!e)
        return;
    m_editors.emplace_back(e);
    // The filter sends every key press of the editor to eventFilter, which expands a template when
    // the shortcut is pressed.
    e->installEventFilter(this);
}

void TSynAutoComplete::RemoveEditor(TSynEdit* e)
{
    if (!e)
        return;
    e->removeEventFilter(this);
    m_editors.erase(std::remove(m_editors.begin(), m_editors.end(), QPointer<TSynEdit>(e)), m_editors.end());
}

QString TSynAutoComplete::Body(const QString& name, bool* found) const
{
    if (found)
        *found = false;
    for (int i = 0; i < m_list.size(); ++i) {
        // Template lines: a name line, matched without regard to letter case, followed by its body
        // lines that start with '='. The first matching name wins. For example, "if", "=if |
        // then", "=end" gives "if | then\nend".
        if (m_list[i].startsWith(u'=') || m_list[i].compare(name, Qt::CaseInsensitive) != 0)
            continue;
        QStringList body;
        for (int j = i + 1; j < m_list.size() && m_list[j].startsWith(u'='); ++j)
            body << m_list[j].mid(1);
        if (found)
            *found = true;
        return body.join(u'\n');
    }
    return {};
}

bool TSynAutoComplete::Execute(TSynEdit* editor)
{
    if (!editor || editor->isReadOnly())
        return false;
    const TBufferCoord caret = editor->CaretXY();
    const QString line = editor->LineText(caret.Line);
    int start = qMin(caret.Char - 1, int(line.size()));
    const int end = start;
    // The token runs back from the caret to the nearest end-of-token character. A tab is tested as
    // a space.
    auto endsToken = [this](QChar c) { return m_endOfTokenChr.contains(c == u'\t' ? QChar(u' ') : c); };
    while (start > 0 && !endsToken(line[start - 1]))
        --start;
    // An empty token under the caret expands nothing.
    if (start == end)
        return false;
    bool found = false;
    QString body = Body(line.mid(start, end - start), &found);
    if (!found)
        return false;

    // Later body lines start at the template name's column.
    QString indent;
    for (int i = 0; i < start; ++i)
        indent += line[i] == u'\t' ? u'\t' : u' ';
    body.replace(u'\n', QStringLiteral("\r\n") + indent);
    if (body.contains(u'@'))
        body.replace(u'@', QApplication::clipboard()->text());
    // The first '|' marks where the caret goes. It is removed, and the caret goes to the end of
    // the body when there is none.
    const int caretMark = body.indexOf(u'|');
    if (caretMark >= 0)
        body.remove(caretMark, 1);

    // The token removal and the insertion form one undo step.
    editor->beginUndoAction();
    editor->setSelection(caret.Line - 1, start, caret.Line - 1, end);
    editor->removeSelectedText();
    const long insertAt = editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    const QByteArray bytes = body.toUtf8();
    editor->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, (unsigned long)insertAt, bytes.constData());
    // The caret offset is the UTF-8 length of the body before the mark, since Scintilla positions
    // are bytes.
    const int caretBytes = caretMark >= 0 ? body.left(caretMark).toUtf8().size() : bytes.size();
    editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, (unsigned long)(insertAt + caretBytes));
    editor->endUndoAction();
    return true;
}

bool TSynAutoComplete::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && !m_shortcut.isEmpty()) {
        auto* ke = static_cast<QKeyEvent*>(e);
        // The key press is consumed only when it matches the shortcut and Execute expanded a
        // template. Every other key goes on to the editor.
        if (QKeySequence(ke->keyCombination()) == m_shortcut)
            if (auto* ed = qobject_cast<TSynEdit*>(o); ed && Execute(ed))
                return true;
    }
    return QObject::eventFilter(o, e);
}
