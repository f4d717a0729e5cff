/*
 * Cuts a line into alternating runs of plain text and comment, always one token ahead. SetLine and
 * Next move m_tokenPos to the end of the previous run, and Scan works out the new run's end and
 * kind. A block comment left open at the end of a line keeps m_inBlock set. GetRange hands that
 * state to the editor, and SetRange restores it before the next line is cut.
 */
#include "platform/synedit/SynGeneralSyn.h"

TSynGeneralSyn::TSynGeneralSyn(QObject* owner)
    : TSynCustomHighlighter(owner),
      m_comment(AddAttribute(new TSynHighlighterAttributes(QStringLiteral("Comment")))),
      m_text(AddAttribute(new TSynHighlighterAttributes(QStringLiteral("Text"))))
{
    m_comment->SetForeground(Qt::red);
}

TSynHighlighterAttributes* TSynGeneralSyn::GetDefaultAttribute(int role) const
{
    return role == SYN_ATTR_COMMENT ? m_comment : m_text;
}

void TSynGeneralSyn::SetLine(const QString& line, int)
{
    m_line = line;
    m_tokenPos = 0;
    m_runEnd = 0;
    Scan();
}

void TSynGeneralSyn::Next()
{
    m_tokenPos = m_runEnd;
    Scan();
}

// Cuts the token that starts at m_tokenPos: a comment (or the rest of a block comment) or the plain
// text up to the next comment.
void TSynGeneralSyn::Scan()
{
    const int n = int(m_line.size());
    int i = m_tokenPos;
    if (i >= n)
        return;
    auto startsAt = [this](int at, const char* two) {
        return at + 1 < m_line.size() && m_line[at] == QLatin1Char(two[0]) && m_line[at + 1] == QLatin1Char(two[1]);
    };
    if (m_inBlock || startsAt(i, "/*")) {
        const int close = int(m_line.indexOf(QStringLiteral("*/"), m_inBlock ? i : i + 2));
        m_inBlock = close < 0;
        m_runEnd = m_inBlock ? n : close + 2;
        m_kind = tkComment;
        return;
    }
    if (startsAt(i, "//") || startsAt(i, "--")) {
        m_runEnd = n;
        m_kind = tkComment;
        return;
    }
    // Plain text runs until the next comment opener or the end of the line, so a line without
    // comments is a single text token.
    while (i < n && !startsAt(i, "/*") && !startsAt(i, "//") && !startsAt(i, "--"))
        ++i;
    m_runEnd = i;
    m_kind = tkText;
}
