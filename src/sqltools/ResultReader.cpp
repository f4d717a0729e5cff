#include "sqltools/ResultReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>

#include "platform/ibx/IBDataSet.h"

TResultReader::TOutcome TResultReader::ReadToEnd(TIBDataSet& ds, const std::function<void(int rows)>& progress)
{
    QPointer<TResultReader> self(this);
    QPointer<TIBDataSet> data(&ds);
    m_reading = true;
    m_stop = false;
    const auto ended = [&](TOutcome outcome) {
        if (!self || !data)
            return TOutcome::Gone;
        m_reading = false;
        m_stop = false;
        return outcome;
    };
    // Events are handled after the first chunk and then every EventsEveryMs: after every chunk, the
    // grid's layout of its growing rows doubled the time of a read of a million rows.
    QElapsedTimer sinceEvents;
    bool first = true;
    try {
        while (!m_stop && ds.Active() && !ds.AllFetched()) {
            ds.FetchNextChunk();
            if (!first && sinceEvents.isValid() && sinceEvents.elapsed() < EventsEveryMs)
                continue;
            first = false;
            if (progress)
                progress(ds.RecordCount());
            QCoreApplication::processEvents();
            if (!self || !data)
                return TOutcome::Gone;
            sinceEvents.start();
        }
    } catch (...) {
        ended(TOutcome::Stopped);
        throw;
    }
    return ended(ds.Active() && ds.AllFetched() ? TOutcome::AllRead : TOutcome::Stopped);
}

QString TResultReader::CountText(int rows, bool complete)
{
    return QString::number(rows) + (complete ? QString() : QStringLiteral("+"));
}
