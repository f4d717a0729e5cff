#pragma once
// TActionLogger: the SQL macro recorder. Per registered database (by registered index) it keeps a
// script of the statements the workbench executed there while recording was on for that database.
// Editors, the compilation wizard, the duplicate command and the SQL editor hand every executed
// statement to LogStatement with the terminator it needs in a script; the main window starts and stops
// recording and takes the script. Scripts live in memory only: nothing is ever written to a file.
//
// One instance per process (ActionLogger()); the object lists create it with one slot per registered
// database and keep the slots in step with the registry (InsertDatabase / RemoveDatabase).
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class QObject;

class TActionLogger {
public:
    explicit TActionLogger(int databaseCount);
    ~TActionLogger();
    TActionLogger(const TActionLogger&) = delete;
    TActionLogger& operator=(const TActionLogger&) = delete;

    static TActionLogger* Instance();

    int Count() const { return int(m_slots.size()); }
    // A new slot (not recording, empty script, terminator ";") at the position, after the registry grew
    // by one database there.
    void InsertDatabase(int position);
    // Removes the slot at the position, after the registry removed that database; later databases keep
    // their recordings.
    void RemoveDatabase(int position);

    void StartRecording(int dbIndex);
    // Recording off; the script stays.
    void StopRecording(int dbIndex);
    bool IsRecording(int dbIndex) const;
    // The slot's script; the caller may read or clear it. Raises std::out_of_range for a bad index.
    QStringList& GetScript(int dbIndex);
    // The terminator the recorded script is in at its end.
    QString CurrentTerminator(int dbIndex) const;

    // Appends the statement while the slot is recording: a SET TERM line when the terminator changes,
    // the statement without trailing blanks and line breaks with the terminator right after it, split
    // into lines, then an empty line; then posts MacroRecordedEvent to the notify target.
    void LogStatement(int dbIndex, const QString& statement, const QString& terminator);

    // The window told about every recorded statement (the database explorer).
    void SetNotifyTarget(QObject* target) { m_notifyTarget = target; }

private:
    struct Slot {
        bool recording = false;
        QStringList script;
        QString terminator = QStringLiteral(";");
    };
    Slot& At(int dbIndex);
    const Slot& At(int dbIndex) const;

    QList<Slot> m_slots;
    QPointer<QObject> m_notifyTarget;
};

// The recorder of the process, nullptr before the object lists created it.
TActionLogger* ActionLogger();
