#pragma once
// TResultReader: reads the rest of an on-demand result (the SQL editor's result, the data view's table)
// to its end for the commands that need every row: the last-record buttons and the record count.
//
// A result of a million rows takes seconds to read. A connection serves one thread at a time and the
// grid shows the rows as they arrive, so the rows are read on the graphical thread, one chunk at a
// time, with the pending events handled between chunks: the window repaints, its menus open, the
// count of rows read grows and Stop ends the read between two chunks, keeping every row read so far.
// The cursor stays open after a Stop, so a later read goes on where this one ended.
//
// The window that owns the reader may be closed while the events are handled; ReadToEnd says so
// (Gone), and its caller then touches nothing of the window.
#include <QObject>
#include <functional>

class TIBDataSet;

class TResultReader : public QObject {
    Q_OBJECT
public:
    enum class TOutcome { AllRead, Stopped, Gone };

    static constexpr int EventsEveryMs = 50;

    explicit TResultReader(QObject* parent) : QObject(parent) {}

    // Reads chunk after chunk until every row is read, Stop is asked for or the data set is closed
    // (Stopped). The events are handled after the first chunk and then about every EventsEveryMs;
    // `progress` gets the number of rows read so far each time, before them. An error of the server
    // propagates (EIBError); the rows read before it stay.
    TOutcome ReadToEnd(TIBDataSet& ds, const std::function<void(int rows)>& progress);
    // Ends the read after the chunk that is being read.
    void Stop() { m_stop = true; }
    bool Reading() const { return m_reading; }

    // The text of a count of rows read: the number, with "+" when more rows are left unread.
    static QString CountText(int rows, bool complete);

private:
    bool m_reading = false;
    bool m_stop = false;
};
