#include "model/DDLStatementReader.h"

#include "model/ScriptModel.h"
#include "model/ScriptText.h"

using namespace scripttext;

bool TDDLStatementReader::Next(QString& statement, int& lastLine)
{
    {
        int pos = 0;
        QString buffer;
        int line = 0;
        if (!TrimBlanks(m_carry).isEmpty()) {
            buffer = m_carry;
            int none = 0;
            pos = FindStatementEnd(buffer, m_terminator, m_terminator, nullptr, none);
            line = m_carryLine;
        }
        if (pos == 0) {
            if (m_index >= m_lines.size())
                return false;
            buffer = TrimBlanks(m_carry).isEmpty() ? m_lines[m_index] : m_carry + m_lineBreak + m_lines[m_index];
            ++m_index;
            pos = FindStatementEnd(buffer, m_terminator, m_terminator, &m_lines, m_index, m_lineBreak);
            if (pos == 0) {
                m_carry.clear();
                return false;
            }
            line = m_index;
        }
        statement = buffer.left(pos - 1);
        m_carry = buffer.mid(pos - 1 + m_terminator.size());
        m_carryLine = line;
        lastLine = line;
        return true;
    }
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
    head.Text = cut < 0 ? statement : QLatin1String("create ") + statement.mid(cut);
    head.Word1 = head.Word(1);
    head.Word2 = head.Word(2);
    return head;
}

QString RewriteLikeHead(const TStatementHead& head, const QString& text)
{
    return head.Cut < 0 ? text : QLatin1String("create ") + text.mid(head.Cut);
}
