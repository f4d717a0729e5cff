/*
 * Keeps the editor's list of queries with a cursor on one entry. Each entry is stored with its
 * line breaks encoded, so a file holds one entry per line. Add appends after a run or overwrites a
 * blank last entry. Previous and Next first write the editor's text into the entry under the
 * cursor, so edits made while browsing survive. Files are written through QSaveFile and read back
 * with one blank entry added for a new query.
 */
#include "SQLHistory.h"

#include <QFile>
#include <QSaveFile>

#include "core/SQLUtils.h"
#include "platform/clx/MessageError.h"

bool TQueryHistory::IsBlank(const QString& entry)
{
    // Only characters above code 32 count, so blanks, line breaks and the encoded break bytes 4
    // and 3 leave an entry blank.
    for (QChar c : entry)
        if (c.unicode() > 32)
            return false;
    return true;
}

void TQueryHistory::Add(const QString& editorText)
{
    const QString e = EncodeLineBreaks(editorText);
    // Running the entry already under the cursor again adds nothing.
    if (!m_list.isEmpty() && m_list.value(m_index) == e)
        return;
    // A blank last entry, the new-query slot that Next or a load adds, is overwritten rather than
    // kept before the new one.
    if (!m_list.isEmpty() && !IsBlank(m_list.last()))
        m_list.append(e);
    else if (m_list.isEmpty())
        m_list.append(e);
    else
        m_list.last() = e;
    m_index = int(m_list.size()) - 1;
}

bool TQueryHistory::Previous(QString& editorText)
{
    if (!m_list.isEmpty())
        m_list[m_index] = EncodeLineBreaks(editorText);
    // With an empty list m_index is 0, so Previous returns false without touching the list.
    if (m_index == 0)
        return false;
    --m_index;
    editorText = DecodeLineBreaks(m_list.at(m_index));
    return true;
}

bool TQueryHistory::Next(QString& editorText)
{
    if (!m_list.isEmpty())
        m_list[m_index] = EncodeLineBreaks(editorText);
    if (m_index < m_list.size() - 1) {
        ++m_index;
        editorText = DecodeLineBreaks(m_list.at(m_index));
        return true;
    }
    // At the end of the list a blank editor already is the new query; a non-blank one is kept and
    // a fresh blank entry follows it.
    if (IsBlank(editorText))
        return false;
    m_list.append(EncodeLineBreaks(QStringLiteral("\r\n")));
    m_index = int(m_list.size()) - 1;
    editorText.clear();
    return true;
}

void TQueryHistory::SaveToFile(const QString& fileName) const
{
    QSaveFile f(fileName);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any old file as it was.
    if (!f.open(QIODevice::WriteOnly))
        throw EMessageError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, f.errorString()));
    for (const QString& entry : m_list) {
        f.write(entry.toUtf8());
        f.write("\n");
    }
    if (!f.commit())
        throw EMessageError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, f.errorString()));
}

void TQueryHistory::LoadFromFile(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EMessageError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()));
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    // The newline written after the last entry would otherwise read back as one more, empty,
    // entry.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    // The list is replaced only after the file has been read, so a failed open leaves the history
    // untouched.
    m_list = lines;
    m_list.append(EncodeLineBreaks(QStringLiteral("\r\n")));
    m_index = int(m_list.size()) - 1;
}
