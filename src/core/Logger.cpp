/*
 * Keeps one recording slot per registered database, in a list indexed like the registry, plus a
 * file-level pointer to the most recently constructed logger. The accessors go through At, which
 * throws std::out_of_range for a bad index, while IsRecording and LogStatement ignore such an
 * index. LogStatement appends to the slot's script and posts a notice to the notify target.
 */
#include "Logger.h"

#include <QObject>
#include <stdexcept>

#include "CustomEvents.h"

namespace {
TActionLogger* g_logger = nullptr;
}

TActionLogger::TActionLogger(int databaseCount)
{
    // A negative count gives no slots.
    m_slots.resize(qMax(0, databaseCount));
    g_logger = this;
}

TActionLogger::~TActionLogger()
{
    if (g_logger == this)
        g_logger = nullptr;
}

TActionLogger* TActionLogger::Instance()
{
    return g_logger;
}

TActionLogger* ActionLogger()
{
    return g_logger;
}

TActionLogger::Slot& TActionLogger::At(int dbIndex)
{
    if (dbIndex < 0 || dbIndex >= m_slots.size())
        throw std::out_of_range("No macro recorder slot for database index " + std::to_string(dbIndex));
    return m_slots[dbIndex];
}

const TActionLogger::Slot& TActionLogger::At(int dbIndex) const
{
    // The non-const At only checks the index and returns a reference, so the const_cast changes
    // nothing.
    return const_cast<TActionLogger*>(this)->At(dbIndex);
}

void TActionLogger::InsertDatabase(int position)
{
    // The position is clamped: -1 inserts at the front, and a position past the end appends.
    m_slots.insert(qBound(0, position, int(m_slots.size())), Slot());
}

void TActionLogger::RemoveDatabase(int position)
{
    // An out-of-range position removes nothing.
    if (position >= 0 && position < m_slots.size())
        m_slots.removeAt(position);
}

void TActionLogger::StartRecording(int dbIndex)
{
    At(dbIndex).recording = true;
}

void TActionLogger::StopRecording(int dbIndex)
{
    At(dbIndex).recording = false;
}

bool TActionLogger::IsRecording(int dbIndex) const
{
    return dbIndex >= 0 && dbIndex < m_slots.size() && m_slots[dbIndex].recording;
}

QStringList& TActionLogger::GetScript(int dbIndex)
{
    return At(dbIndex).script;
}

QString TActionLogger::CurrentTerminator(int dbIndex) const
{
    return At(dbIndex).terminator;
}

void TActionLogger::LogStatement(int dbIndex, const QString& statement, const QString& terminator)
{
    if (!IsRecording(dbIndex))
        return;
    Slot& s = m_slots[dbIndex];
    // The SET TERM line ends in the old terminator, the one still in effect. Switching from ";" to
    // "^" appends "SET TERM ^ ;", and switching back appends "SET TERM ; ^".
    if (terminator != s.terminator) {
        s.script.append(QStringLiteral("SET TERM ") + terminator + QLatin1Char(' ') + s.terminator);
        s.terminator = terminator;
    }
    qsizetype end = statement.size();
    // Strips trailing spaces, tabs, CR and LF so the terminator sits right after the last word:
    // "select 1 \r\n" with ";" becomes "select 1;".
    while (end > 0) {
        const QChar c = statement[end - 1];
        if (c != QLatin1Char(' ') && c != QLatin1Char('\r') && c != QLatin1Char('\n') && c != QLatin1Char('\t'))
            break;
        --end;
    }
    QString text = statement.left(end) + terminator;
    // CR LF and lone CR become LF before the split, so no script line keeps a stray CR.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    s.script.append(text.split(QLatin1Char('\n')));
    // An empty line separates recorded statements.
    s.script.append(QString());
    PostCustomEvent(m_notifyTarget, MacroRecordedEvent);
}
