/*
 * Splits a procedure body into a flat list of statement nodes for the debugger to step through,
 * and supplies the case-insensitive word search the debugger code shares. ParseProcedureBody
 * clears the list and hands the lines to BodyParser, which keeps the text not yet parsed and its
 * line number, blanks comments, and lets ProcessOne take one header, keyword or statement at a
 * time. Open IF, loop, WHEN and BEGIN blocks wait on a stack; as each one closes, the nodes it
 * left open get their NextIndex (the node that runs next) or JumpIndex (where a false IF, a
 * finished loop or a WHEN goes) set.
 */
#include "DebugText.h"

#include <QRegularExpression>

#include "core/Dialogs.h"
#include "script/StrWork.h"

TSQLString& TSQLText::Add()
{
    // Items are held by pointer, so the reference returned stays valid when later Adds grow the
    // vector.
    m_items.push_back(std::make_unique<TSQLString>());
    return *m_items.back();
}

void TSQLText::Clear() { m_items.clear(); }

bool IsWordDelimiter(QChar c)
{
    // Tab, "." and quotes are not delimiters, so "a.b" counts as one word.
    switch (c.unicode()) {
    case '\r': case '\n': case ' ': case '!': case '(': case ')': case '*': case '+': case ',': case '-':
    case '/': case ':': case ';': case '<': case '=': case '>': case '[': case ']': case '|':
        return true;
    default:
        return false;
    }
}

int FindWord(const QString& text, const QString& word, int start)
{
    // Returns the 1-based position of the first match and 0 when there is none; case is ignored.
    if (word.isEmpty() || text.size() < word.size())
        return 0;
    const QString t = text.toLower();
    const QString w = word.toLower();
    const QStringView wv(w);
    const qsizetype n = t.size();
    const qsizetype wl = w.size();
    const bool delimiterWord = IsWordDelimiter(w[0]);
    const bool closingComment = w == QLatin1String("*/");
    bool inComment = false;
    QChar quote;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = t[i];
        if (i + 1 >= start && quote.isNull() && (!inComment || closingComment) && c == w[0] && i + wl <= n
            && QStringView(t).mid(i, wl) == wv) {
            // A word starting with a delimiter, such as "=" or ";", needs no boundaries; any other
            // needs a delimiter or the text's edge on both sides, so in "ending end" the word
            // "end" is found at 8.
            if (delimiterWord)
                return int(i + 1);
            const bool before = i == 0 || IsWordDelimiter(t[i - 1]);
            const bool after = i + wl >= n || IsWordDelimiter(t[i + wl]);
            if (before && after)
                return int(i + 1);
        }
        const QChar next = i + 1 < n ? t[i + 1] : QChar();
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (inComment) {
            if (c == QLatin1Char('*') && next == QLatin1Char('/')) {
                inComment = false;
                ++i;
            }
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            inComment = true;
            ++i;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        }
    }
    return 0;
}

TFoundWord FindFirstWord(const QString& text, const QString& words)
{
    TFoundWord best;
    // Alternatives are split at "_", so an underscore itself cannot be searched for; on a tie the
    // earlier alternative stays. On "x = 1; end" with ";_begin_end" the result is ";" at 6.
    for (const QString& alternative : words.split(QLatin1Char('_'))) {
        const int p = FindWord(text, alternative, 1);
        if (p > 0 && (best.Position == 0 || p < best.Position)) {
            best.Position = p;
            best.Word = alternative;
        }
    }
    return best;
}

int CountLineBreaks(const QString& text) { return CountFrom(text, QStringLiteral("\r\n"), 1); }

QString LabelName(const QString& written)
{
    const QString t = written.trimmed();
    // A quoted label keeps its case with doubled quotes undone, so "My""L" in quotes gives My"L;
    // an unquoted one is upper-cased.
    if (t.size() >= 2 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"')))
        return t.mid(1, t.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return t.toUpper();
}

QString FirstWordOf(const QString& text)
{
    // Stops at the first "=", space, "(", ";" or CR LF outside quotes and comments: "if (a = 1)
    // then" gives "if"; a text with none of these is returned whole.
    const TFoundWord d = FindFirstWord(text, QStringLiteral("=_ _(_;_\r\n"));
    return d.Position > 0 ? text.left(d.Position - 1) : text;
}

namespace {

const QString kTextCRLF = QStringLiteral("\r\n");

// Space, control characters and anything past 127, such as a no-break space, do not count as
// printable, so SkipLeading drops them too.
bool Printable(QChar c) { return c.unicode() >= 33 && c.unicode() <= 127; }

// Drops leading characters outside 33..127, counting the CR LF pairs among them as lines.
void SkipLeading(QString& p, int& line)
{
    qsizetype i = 0;
    while (i < p.size() && !Printable(p[i])) {
        if (p[i] == QLatin1Char('\r') && i + 1 < p.size() && p[i + 1] == QLatin1Char('\n')) {
            ++line;
            i += 2;
        } else {
            ++i;
        }
    }
    p.remove(0, i);
}

// One parse: the pending text, its line, the block stack and the list being built.
class BodyParser {
public:
    BodyParser(TSQLText& list) : m_list(list) {}

    TParseResult Run(const QStringList& lines, const TParseCallbacks& cb);

private:
    enum class Step { More, Wait, Failed };
    bool AppendLine(const QString& line, int index);
    bool BlankComments();
    Step ProcessOne();
    Step Fail(const QString& message);
    int AddNode(const QString& text, int line);
    int LastNode() const { return m_list.Count() - 1; }
    void CloseBlocks();
    TParseBlock& Top() { return m_stack.last(); }

    bool TakeLabel();

    TSQLText& m_list;
    // The text read but not parsed yet, its lines joined by CR LF; m_line is the list line of its
    // first character.
    QString m_p;
    int m_line = 0;
    // Each entry holds a keyword, a state and the node to set when the block closes. An IF goes
    // from ";" (then-branch still to come) to "else" (branch done, an ELSE may follow) to "end"
    // (the next complete statement closes it); loops, WHEN and BEGIN wait in "end".
    QList<TParseBlock> m_stack;
    QString m_label;   // the label read before the loop header still to come
};

int BodyParser::AddNode(const QString& text, int line)
{
    TSQLString& n = m_list.Add();
    n.Text = text;
    n.Line = line;
    const int index = LastNode();
    // A node without text (a loop's end, an ELSE marker) gets -1 until CloseBlocks sets it; any
    // other falls through to the node added next.
    n.NextIndex = text.isEmpty() ? -1 : index + 1;
    return index;
}

// Replaces /* */ comments by their line breaks and drops "--" comments up to the line's end, so that a
// ";" or END inside either splits nothing and later lines keep their numbers. False while a /* comment
// is still open (nothing is parsed until it closes).
bool BodyParser::BlankComments()
{
    for (;;) {
        const int block = FindWord(m_p, QStringLiteral("/*"), 1);
        const int line = FindWord(m_p, QStringLiteral("--"), 1);
        if (block == 0 && line == 0)
            return true;
        if (line > 0 && (block == 0 || line < block)) {
            // The cut stops before the CR LF, so the line break and the following line numbers
            // stay.
            qsizetype end = m_p.indexOf(kTextCRLF, line - 1);
            if (end < 0)
                end = m_p.size();
            m_p.remove(line - 1, end - (line - 1));
            continue;
        }
        const int close = FindWord(m_p, QStringLiteral("*/"), block + 2);
        if (close == 0)
            return false;
        const QString comment = m_p.mid(block - 1, close + 1 - (block - 1));
        m_p.replace(block - 1, comment.size(), kTextCRLF.repeated(CountLineBreaks(comment)));
    }
}

bool BodyParser::AppendLine(const QString& line, int index)
{
    // Line breaks at the front of the pending text are dropped and counted, so m_line stays on its
    // first character.
    while (m_p.startsWith(kTextCRLF)) {
        m_p.remove(0, 2);
        ++m_line;
    }
    if (m_p.isEmpty())
        m_line = index;
    const QString s = TrimLeftNonPrintable(line);
    // Blank lines are not added to the pending text.
    if (s.isEmpty())
        return false;
    if (!m_p.isEmpty())
        m_p += kTextCRLF;
    m_p += s;
    if (!BlankComments())
        return false;
    SkipLeading(m_p, m_line);
    return !m_p.isEmpty();
}

// A loop's label ("L1:" before FOR or WHILE, on the same line or one of its own) goes to the header
// that follows; the header's text starts at its keyword, as every loop header's does. False when the
// pending text starts with no label, or with one whose loop is still to be read.
bool BodyParser::TakeLabel()
{
    static const QRegularExpression label(
        QStringLiteral("^([A-Za-z][A-Za-z0-9_$]*|\"(?:[^\"]|\"\")+\")\\s*:(?!=)\\s*"));
    const QRegularExpressionMatch m = label.match(m_p);
    if (!m.hasMatch())
        return false;
    const QString rest = m_p.mid(m.capturedLength());
    // Eight characters hold "while" and what follows it; CR LF becomes two spaces, so FirstWordOf
    // stops there.
    const QString keyword = TrimNonPrintable(FirstWordOf(rest.left(8).replace(kTextCRLF, QStringLiteral("  ")))).toLower();
    if (keyword != QLatin1String("for") && keyword != QLatin1String("while"))
        return false;
    m_label = LabelName(m.captured(1));
    // Line breaks between the label and its keyword still count toward the header's line.
    m_line += CountLineBreaks(m_p.left(m.capturedLength()));
    m_p = rest;
    return true;
}

BodyParser::Step BodyParser::Fail(const QString& message)
{
    MessageDlg(message, TMsgDlgType::Error, mbOK);
    return Step::Failed;
}

void BodyParser::CloseBlocks()
{
    // BEGIN blocks wait for their END; any other block in state "end" closes now, innermost first.
    while (!m_stack.isEmpty() && Top().State == QLatin1String("end") && Top().Keyword != QLatin1String("begin")) {
        const TParseBlock b = m_stack.takeLast();
        if (b.Keyword == QLatin1String("if")) {
            // For an IF this node is its ELSE marker: the then-branch, reaching it, goes past the
            // else-branch.
            m_list[b.Node].NextIndex = LastNode() + 1;
        } else if (b.Keyword == QLatin1String("when")) {
            m_list[b.Node].JumpIndex = LastNode() + 1;
        } else {
            // A loop gets an empty end node that returns to the header, and the header's exit goes
            // past that node.
            const int loopEnd = AddNode(QString(), m_line);
            m_list[b.Node].JumpIndex = loopEnd + 1;
            m_list[loopEnd].NextIndex = b.Node;
        }
    }
}

BodyParser::Step BodyParser::ProcessOne()
{
    m_p.replace(QLatin1Char('\t'), QLatin1Char(' '));
    SkipLeading(m_p, m_line);
    if (m_p.isEmpty())
        return Step::Wait;
    m_p.replace(QChar(160), QLatin1Char(' '));
    const QString o = m_p;
    QString w = o;
    // Each CR LF becomes two spaces, keeping the length, so a position found in w also indexes o,
    // while o keeps the line breaks that are counted.
    w.replace(kTextCRLF, QStringLiteral("  "));

    if (TakeLabel())
        return Step::More;

    TFoundWord term = FindFirstWord(w, QStringLiteral(";_begin_end"));
    if (term.Position == 0)
        return Step::Wait;
    const QString f = TrimNonPrintable(FirstWordOf(w)).toLower();
    if (term.Word == QLatin1String("end") && f != QLatin1String("end")) {
        // An END inside a statement closes a CASE expression, not a block: the statement runs to its ";".
        const int semicolon = FindWord(w, QStringLiteral(";"), term.Position);
        if (semicolon == 0)
            return Step::Wait;
        term = TFoundWord{semicolon, QStringLiteral(";")};
    }

    if (f == QLatin1String("begin") || (f.isEmpty() && term.Word == QLatin1String("begin"))) {
        const int at = FindWord(w, QStringLiteral("begin"), 1);
        // BEGIN adds no node; at + 4 is the index just past "begin".
        m_stack.append({QStringLiteral("begin"), QStringLiteral("end"), -1});
        m_line += CountLineBreaks(o.left(at + 4));
        m_p = o.mid(at + 4);
        return Step::More;
    }
    if (f == QLatin1String("else")) {
        m_p = o.mid(4);
        const int node = AddNode(QString(), m_line);
        if (m_stack.isEmpty() || Top().Keyword != QLatin1String("if") || Top().State != QLatin1String("else"))
            return Fail(QStringLiteral("ELSE found, but IF not found"));
        // The IF's false condition goes to the node after this marker; the marker takes the IF's
        // place, so CloseBlocks later sends it past the else-branch.
        m_list[Top().Node].JumpIndex = node + 1;
        Top().Node = node;
        Top().State = QStringLiteral("end");
        return Step::More;
    }

    bool closed = false;
    // IFs whose then-branch is done and which met no ELSE end here, their false condition going to
    // the next node; the same text is then read again, after the blocks around them have had a
    // chance to close.
    while (!m_stack.isEmpty() && Top().State == QLatin1String("else")) {
        m_list[m_stack.takeLast().Node].JumpIndex = LastNode() + 1;
        closed = true;
    }
    if (closed) {
        m_p = o;
        CloseBlocks();
        return Step::More;
    }
    // The statement about to be read is the IF's then-branch, so once it is read an ELSE may
    // follow; a BEGIN branch makes this change at its END instead.
    if (!m_stack.isEmpty() && Top().State == QLatin1String(";"))
        Top().State = QStringLiteral("else");

    if (f == QLatin1String("if")) {
        const int then = FindWord(w, QStringLiteral("then"), 1);
        // A header without its THEN yet waits for more lines.
        if (then == 0)
            return Step::Wait;
        const int node = AddNode(TrimLeftNonPrintable(w.left(then + 3)), m_line);
        m_line += CountLineBreaks(o.left(then + 3));
        m_p = o.mid(then + 3);
        m_stack.append({f, QStringLiteral(";"), node});
        return Step::More;
    }
    if (f == QLatin1String("for") || f == QLatin1String("while") || f == QLatin1String("when")) {
        // Searched in o, where CR LF splits words just as the spaces of w do.
        const int doAt = FindWord(o, QStringLiteral("do"), 1);
        if (doAt == 0)
            return Step::Wait;
        const int node = AddNode(TrimLeftNonPrintable(o.left(doAt - 1)), m_line);
        // A label read earlier goes only to a FOR or WHILE header; a WHEN clears it unused.
        if (f != QLatin1String("when"))
            m_list[node].Label = m_label;
        m_label.clear();
        m_line += CountLineBreaks(o.left(doAt + 1));
        m_p = o.mid(doAt + 1);
        m_stack.append({f, QStringLiteral("end"), node});
        return Step::More;
    }
    if (f == QLatin1String("end")) {
        // The rest comes from the unchanged text so that its line breaks still count.
        m_p = o.mid(3);
        SkipLeading(m_p, m_line);
        // An END with no BEGIN on top, such as one right after "FOR ... DO", fails the parse.
        if (m_stack.isEmpty() || Top().Keyword != QLatin1String("begin"))
            return Fail(QStringLiteral("END found, but BEGIN not found"));
        m_stack.removeLast();
        // An END that closes an IF's then-branch lets an ELSE follow.
        if (!m_stack.isEmpty() && Top().State == QLatin1String(";"))
            Top().State = QStringLiteral("else");
        CloseBlocks();
        return Step::More;
    }

    // A plain statement, ended by ";" or run into a BEGIN.
    const int end = term.Position - 1 + int(term.Word.size());
    const QString statement = TrimNonPrintable(w.left(term.Position - 1));
    // An empty statement, such as a second ";", adds no node and closes no block.
    if (!statement.isEmpty())
        AddNode(w.left(term.Position - 1), m_line);
    m_line += CountLineBreaks(o.left(end));
    m_p = o.mid(end);
    SkipLeading(m_p, m_line);
    if (!statement.isEmpty())
        CloseBlocks();
    return Step::More;
}

TParseResult BodyParser::Run(const QStringList& lines, const TParseCallbacks& cb)
{
    for (int i = 0; i < lines.size(); ++i) {
        // Every hundredth line lets the caller process events during a long parse.
        if (i % 100 == 99 && cb.ProcessEvents)
            cb.ProcessEvents();
        if (!AppendLine(lines[i], i))
            continue;
        for (;;) {
            const Step s = ProcessOne();
            if (s == Step::Failed)
                return TParseResult::Error;
            if (s == Step::Wait || m_p.isEmpty())
                break;
        }
    }
    // An IF whose then-branch ends the body with no ELSE sends its false condition past the last
    // node.
    while (!m_stack.isEmpty() && Top().State == QLatin1String("else"))
        m_list[m_stack.takeLast().Node].JumpIndex = LastNode() + 1;
    m_list.LastIndex = LastNode();
    // Nothing is current until stepping starts.
    m_list.CurrentIndex = -1;
    if (!m_stack.isEmpty()) {
        MessageDlg(QStringLiteral("Not found END for ") + Top().Keyword.toUpper(), TMsgDlgType::Error, mbOK);
        return TParseResult::MissingEnd;
    }
    return TParseResult::Ok;
}

} // namespace

TParseResult ParseProcedureBody(TSQLText& list, const QStringList& lines, const TParseCallbacks& callbacks)
{
    list.Clear();
    if (callbacks.Busy)
        callbacks.Busy(true);
    BodyParser parser(list);
    const TParseResult result = parser.Run(lines, callbacks);
    if (callbacks.Busy)
        callbacks.Busy(false);
    return result;
}
