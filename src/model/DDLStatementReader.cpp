/*
 * Splits script lines into statements at a settable terminator and reads a statement's leading
 * words. Next searches m_lower, a lower-case copy of m_buffer, and tracks the carry-over after the
 * last terminator with m_carry. That carry-over is searched before another line is taken.
 * ReadStatementHead rewrites RECREATE and CREATE OR ALTER as CREATE, and RewriteLikeHead repeats
 * that cut on another text.
 */
#include "model/DDLStatementReader.h"

#include "model/ScriptModel.h"
#include "model/ScriptText.h"

using namespace scripttext;

namespace {

// Whether `text` from `from` on holds nothing but blanks and control characters.
bool BlankFrom(const QString& text, int from)
{
    for (int i = from; i < text.size(); ++i)
        if (text[i].unicode() > ' ')
            return false;
    return true;
}

}  // namespace

bool TDDLStatementReader::Next(QString& statement, int& lastLine)
{
    const QString sought = LowerKeepingPositions(m_terminator);
    int end = 0;  // 1-based position of the terminator in m_buffer
    // A carry-over holding only blanks is dropped rather than joined to the next line.
    const bool carried = !BlankFrom(m_buffer, m_carry);
    if (carried) {
        int none = 0;
        // No lines are pulled here, so a statement ending on an already-read line keeps that
        // line's number.
        end = FindStatementEndFrom(m_buffer, m_lower, m_carry, sought, sought, nullptr, none);
    }
    if (end == 0) {
        if (m_index >= m_lines.size())
            return false;
        // A new buffer: the carry-over, if any, and the next line, with further lines pulled as needed.
        const QString& line = m_lines[m_index++];
        m_buffer = carried ? m_buffer.mid(m_carry) + m_lineBreak + line : line;
        m_lower = carried ? m_lower.mid(m_carry) + m_lineBreak + LowerKeepingPositions(line) : LowerKeepingPositions(line);
        m_carry = 0;
        // This search may pull further lines, advancing m_index.
        end = FindStatementEndFrom(m_buffer, m_lower, 0, sought, sought, &m_lines, m_index, m_lineBreak);
        if (end == 0) {
            m_buffer.clear();
            m_lower.clear();
            return false;
        }
        m_carryLine = m_index;
    }
    // For buffer "a;b;" with m_carry 0, end is 2, giving "a" and m_carry 2; the next call finds
    // end 4 and returns "b".
    statement = m_buffer.mid(m_carry, end - 1 - m_carry);
    m_carry = end - 1 + int(m_terminator.size());
    lastLine = m_carryLine;
    return true;
}

QString TStatementHead::Word(int n) const
{
    return scripttext::Word(n, Text, kBlankParen).toLower();
}

namespace {

// Where the kept part starts after the rewritten "create": -1 for a plain statement.
int RewriteCut(const QString& text, TStatementHead::TForm& form)
{
    const QString w1 = Word(1, text, kBlankParen).toLower();
    if (w1 == u"recreate") {
        form = TStatementHead::Recreate;
        return WordStart(2, text, kBlankParen);
    }
    if (w1 == u"create" && Word(2, text, kBlankParen).toLower() == u"or" &&
        Word(3, text, kBlankParen).toLower() == u"alter") {
        form = TStatementHead::CreateOrAlter;
        return WordStart(4, text, kBlankParen);
    }
    form = TStatementHead::Plain;
    return -1;
}

}  // namespace

TStatementHead ReadStatementHead(const QString& statement)
{
    TStatementHead head;
    const int cut = RewriteCut(statement, head.Form);
    head.Cut = cut;
    // For "recreate table t" the cut falls at "table", so Text is "create table t".
    head.Text = cut < 0 ? statement : QLatin1String("create ") + statement.mid(cut);
    head.Word1 = head.Word(1);
    head.Word2 = head.Word(2);
    return head;
}

QString RewriteLikeHead(const TStatementHead& head, const QString& text)
{
    return head.Cut < 0 ? text : QLatin1String("create ") + text.mid(head.Cut);
}
