#pragma once
// The way back of a "Keep data" run, kept on disk while the run goes on. Firebird takes the swap of a
// column only step by step, each committed on its own, so a run that is broken off where the program
// cannot undo it (the program killed or crashing, the connection lost) would leave the table without
// its dependants. Before its first change the run writes the statements that undo what it has done so
// far to a file of the user's settings folder named after the database, and keeps that file up to date
// step by step (each time written whole and renamed into place, synced); the file goes when the run
// ends or has been undone.
//
// When the database is opened again (and when a table editor opens on it) the file is found: the user
// learns what was cut off and where, sees the statements and is offered to put the table back, or to
// finish the change when only the drop of the old fields was left. TMigrationJournal is the file and
// its recovery, without a window; OfferUnfinishedChange asks through the message-box layer.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TIBDatabase;

class TMigrationJournal {
public:
    // What the statements of the file do.
    enum class TMode {
        Undo,     // put the table back as it was
        Finish,   // only the drop of the old fields was left: finish the change
    };
    // One step of the way back (or of the finish), in the order the steps run.
    struct TStep {
        QString Object;     // what it works on, as the run names its parts
        QString Text;       // its statements, in the script's form (terminator "^")
        // The step of the run under way when the file was written: whether the run's step went through
        // is unknown, so an error of this step (the object already there, or not there) is expected.
        bool UnderWay = false;
        bool operator==(const TStep&) const = default;
    };

    QString Database;       // the database as registered (its path or connection string)
    QStringList Fields;     // "table.column" of the changed columns
    // "table.column" of the changed columns under the names they end with, in the order of Fields;
    // empty in files written before it was kept (then only the temporary names are looked for).
    QStringList NewFields;
    QString Header;         // SET SQL DIALECT and SET TERM, run before every step
    QString Started;        // when the run began (local time, "yyyy-MM-dd hh:mm:ss")
    qint64 Process = 0;     // the process of the run (this one's when saved)
    QString CutOffAt;       // "section: object" of the step the run was at
    TMode Mode = TMode::Undo;
    QList<TStep> Steps;
    // Makes the update triggers the run made inactive active again; runs after the steps.
    QString TriggersBack;
    // What the steps that went through in an earlier recovery work on: looked for all the same when
    // the tables were not found as they should be then.
    QStringList StepsRun;

    // The file of a database in the user's settings folder; empty without a settings folder.
    static QString FileFor(const QString& Database);
    static bool Exists(const QString& Database);
    // Reads the file of the database; false when there is none. A file that cannot be read, or that
    // lacks what the program writes (the database, the changed fields, the mode, the steps and what
    // they run with), raises EMessageError: it is nobody's way back, and stays where it is.
    bool Load(const QString& Database);
    // Writes the whole file (readable by its owner only, as the registry beside it: it names the
    // database) and renames it into place; raises EMessageError when it cannot.
    void Save() const;
    // Removes the file; raises EMessageError when it stays.
    void Remove() const;

    // The run that writes the file still goes on in another process of this program: its file is not
    // the way back of a run that was broken off.
    bool RunsElsewhere() const;
    // The tables of Fields, in order.
    QStringList Tables() const;
    // The statements as one script, as the user reviews them.
    QString Script() const;
    // What was cut off and where, and what the statements do, in words.
    QString Description() const;

    struct TRecovery {
        bool Done = false;      // every step went through; the file is gone
        bool Lost = false;      // the connection was lost meanwhile
        QString Log;            // the statements run, with the errors
        QStringList Failed;     // the steps that failed (they stay in the file)
        // Every step went through, but the tables are not as the file says they end: what was found
        // (the file stays).
        QStringList Found;
    };
    // Runs the steps on the database current in the data module, each committed on its own. A step
    // that went through leaves the file at once; one that fails is logged and stays, and the next runs
    // (as the run's own undo does), unless the connection is lost. Keeps the file up to date; removes it
    // when everything went through.
    TRecovery Run();
    // Looks at the tables as the steps leave them: the changed fields under their names, no temporary
    // or kept-aside field of theirs, every object the steps name (and those of StepsRun) there, the
    // update triggers of TriggersBack active. One sentence per thing found otherwise; empty when the
    // tables are as they should be.
    QStringList Verify() const;
    // The triggers that a text of "ALTER TRIGGER name ACTIVE" statements makes active (stored names).
    static QStringList ActivatedTriggers(const QString& Text);

    // Tests only: called before each step runs (its object), a point where a test holds the recovery.
    static std::function<void(const QString& object)> BeforeStep;
};

// True when the connection of db is gone (the server ended the attachment, the network is down):
// probed with a statement of its own.
bool ConnectionLost(TIBDatabase* db);

// For the registered database DBIndex (connected): when an unfinished change was left, says what was cut
// off and where, shows the statements and offers to put the table back (or to finish the change); runs
// them on Yes and says how that went. Table: only a change of that table is offered (a table editor
// opens on it); empty for any. True when nothing is left unfinished afterwards.
bool OfferUnfinishedChange(int DBIndex, const QString& Table = QString());
