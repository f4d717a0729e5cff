#pragma once
// TCompareThread: the database comparer's worker. It extracts the metadata of each side that is a
// registered database (or reads the side's script file) and runs the difference generator of the
// chosen mode on the two scripts; the result turns the source into the target.
//
// It never touches a widget. Status texts, progress, connecting a registered database (which may ask
// for a password) and the stop question go to the graphical thread through the hooks below, each run
// there by a blocking call. Nothing escapes the thread: every exception becomes ErrorText.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <functional>

#include "core/Keywords.h"

class QIODevice;

class TCompareThread : public QThread {
    Q_OBJECT
public:
    // `gui`: an object of the graphical thread the hooks run on.
    explicit TCompareThread(QObject* gui, QObject* parent = nullptr);

    int SourceIndex = -1;
    int TargetIndex = -1;
    bool SourceIsDatabase = false;
    bool TargetIsDatabase = false;
    QString SourceFileName;
    QString TargetFileName;
    std::atomic<bool> StopRequested{false};
    QString ErrorText;
    QByteArray ResultLines;     // the difference script, as the generators wrote it
    QStringList DataLoss;       // statements of the result that lose data
    QString StatusText;
    int ProgressPosition = 0;
    int ProgressMax = 100;
    bool NormalMode = true;
    bool Normalized = false;
    quint16 ObjectMask = 1023;
    // The keyword case the extractions write with (a copy: the shared list is not thread-safe).
    TKeywords KeywordCase;
    // True when it ended without a result and without an error: a prompt cancelled or a stop confirmed.
    bool Cancelled = false;

    // Run on the graphical thread. OnConnect connects a registered database: true when connected,
    // false when the prompt was cancelled; connection errors are raised.
    std::function<void(const QString& text)> OnStatus;
    std::function<void(int position, int maximum)> OnProgress;
    std::function<bool(int dbIndex)> OnConnect;
    // "Do you want to stop comparing ?": true to stop.
    std::function<bool()> OnAskStop;

    // The extractor's progress handler; asks whether to stop when a stop was requested.
    void ExtractProgress(int max, int position, bool& abort);
    // The generators' progress hook.
    void CompareProgress(int position, int max);
    // Asks whether to stop; a No clears both stop flags. True to stop.
    bool AskStopComparing();
    // The program ends: the work stops at its next check, without the question, and leaves neither a
    // result nor an error to show (Cancelled). Any thread may call it.
    void BreakOff();

protected:
    void run() override;

private:
    void Execute();
    bool LoadSide(bool source, QIODevice& script);
    bool ConnectSide(bool source, int dbIndex);
    bool ExtractDatabase(bool source, int dbIndex, QIODevice& script);
    bool LoadFile(const QString& fileName, QIODevice& script);
    bool StopCheck();
    void SetStatus(const QString& text);
    void SetProgress(int position, int max);
    void OnGui(const std::function<void()>& fn);

    QObject* m_gui;
    bool m_stopConfirmed = false;
    std::atomic<bool> m_brokenOff{false};
};
