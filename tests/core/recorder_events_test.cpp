/*
 * Tests the macro recorder, the custom event helper, the frame class registry and form positions.
 * `TActionLogger` keeps one script per database slot. While a slot records, each logged statement
 * adds lines to its script and posts MacroRecordedEvent to the notify target. `EventSink` counts
 * the events that `QCoreApplication::sendPostedEvents` delivers, so tests can tell posted events
 * from sent ones. Form positions are saved under per-class keys in an ini file and read back.
 */
#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QObject>
#include <gtest/gtest.h>

#include "core/CustomEvents.h"
#include "core/FormPositions.h"
#include "core/FrameRegistry.h"
#include "core/Logger.h"
#include "platform/clx/IniFiles.h"
#include "support/TempHome.h"

namespace {

// Counts the custom events it receives.
class EventSink : public QObject {
public:
    QList<int> received;
    bool event(QEvent* e) override
    {
        // Only user-range types are counted and accepted; Qt's own events still reach the base
        // class.
        if (e->type() >= QEvent::User) {
            received.append(int(e->type()));
            return true;
        }
        return QObject::event(e);
    }
};

} // namespace

// ---------------------------------------------------------------- macro recorder

TEST(Recorder, OffRecordsNothingAndPostsNothing)
{
    // One slot, not recording: logging leaves the script empty and posts nothing, and the logger
    // registers itself as ActionLogger().
    TActionLogger logger(1);
    EventSink sink;
    logger.SetNotifyTarget(&sink);
    logger.LogStatement(0, "CREATE TABLE T (A INTEGER)", ";");
    QCoreApplication::sendPostedEvents(&sink);
    EXPECT_TRUE(logger.GetScript(0).isEmpty());
    EXPECT_TRUE(sink.received.isEmpty());
    EXPECT_EQ(ActionLogger(), &logger);
}

TEST(Recorder, StatementsTerminatorsAndSetTerm)
{
    TActionLogger logger(2);
    EventSink sink;
    logger.SetNotifyTarget(&sink);
    logger.StartRecording(1);
    EXPECT_TRUE(logger.IsRecording(1));
    EXPECT_FALSE(logger.IsRecording(0));
    // Trailing blank lines and spaces are dropped before the terminator. Each statement is split
    // into lines and followed by an empty line. Moving from ";" to "^" adds one "SET TERM ^ ;",
    // which the two "^" statements share. Moving back adds "SET TERM ; ^" before COMMIT.
    logger.LogStatement(1, "CREATE TABLE T (A INTEGER)\r\n\r\n  ", ";");
    logger.LogStatement(1, "DROP TABLE X", ";");
    logger.LogStatement(1, "CREATE PROCEDURE P AS\r\nBEGIN\r\nEND", "^");
    logger.LogStatement(1, "CREATE TRIGGER TR FOR T AS\nBEGIN END\n", "^");
    logger.LogStatement(1, "COMMIT", ";");
    EXPECT_EQ(logger.GetScript(1), QStringList({
        "CREATE TABLE T (A INTEGER);", "",
        "DROP TABLE X;", "",
        "SET TERM ^ ;",
        "CREATE PROCEDURE P AS", "BEGIN", "END^", "",
        "CREATE TRIGGER TR FOR T AS", "BEGIN END^", "",
        "SET TERM ; ^",
        "COMMIT;", ""}));
    EXPECT_EQ(logger.CurrentTerminator(1), ";");
    EXPECT_TRUE(logger.GetScript(0).isEmpty());
    QCoreApplication::sendPostedEvents(&sink);
    // Five statements while recording give five events.
    EXPECT_EQ(sink.received, QList<int>(5, MacroRecordedEvent));

    logger.StopRecording(1);
    logger.LogStatement(1, "DROP TABLE T", ";");
    // After StopRecording the script keeps its 15 lines and grows no more.
    EXPECT_EQ(logger.GetScript(1).size(), 15);
    // GetScript returns the stored list itself, so clearing it empties the slot's script.
    logger.GetScript(1).clear();
    EXPECT_TRUE(logger.GetScript(1).isEmpty());
}

TEST(Recorder, SlotsFollowTheRegistry)
{
    TActionLogger logger(3);
    for (int i = 0; i < 3; ++i) {
        logger.StartRecording(i);
        logger.LogStatement(i, QString("S%1").arg(i), ";");
    }
    // Inserting at 0 shifts every slot up one. The new slot starts empty, not recording, with ";"
    // as terminator.
    logger.InsertDatabase(0);
    ASSERT_EQ(logger.Count(), 4);
    EXPECT_FALSE(logger.IsRecording(0));
    EXPECT_TRUE(logger.GetScript(0).isEmpty());
    EXPECT_EQ(logger.CurrentTerminator(0), ";");
    EXPECT_EQ(logger.GetScript(1).first(), "S0;");
    EXPECT_EQ(logger.GetScript(3).first(), "S2;");
    EXPECT_TRUE(logger.IsRecording(3));

    // unregistering database 2 (old index 1) keeps the later one's recording in place
    logger.RemoveDatabase(2);
    ASSERT_EQ(logger.Count(), 3);
    EXPECT_EQ(logger.GetScript(1).first(), "S0;");
    EXPECT_EQ(logger.GetScript(2).first(), "S2;");
    EXPECT_TRUE(logger.IsRecording(2));

    logger.InsertDatabase(3);   // at the end
    EXPECT_EQ(logger.Count(), 4);
    EXPECT_FALSE(logger.IsRecording(3));
    // An out-of-range slot reads as not recording, while GetScript throws for it.
    EXPECT_FALSE(logger.IsRecording(99));
    EXPECT_THROW(logger.GetScript(99), std::out_of_range);
}

// ---------------------------------------------------------------- custom events

TEST(CustomEvents, PostedEventsArriveLaterWithTheirNumbers)
{
    EventSink sink;
    for (int type : {DeferredStartEvent, MacroRecordedEvent, ObjectCompiledEvent, OptionsChangedEvent, DebuggerReturnEvent})
        PostCustomEvent(&sink, type);
    // A null target is accepted and delivers nothing.
    PostCustomEvent(nullptr, OptionsChangedEvent);
    EXPECT_TRUE(sink.received.isEmpty());   // posted, not sent
    QCoreApplication::sendPostedEvents(&sink);
    EXPECT_EQ(sink.received, (QList<int>{1000, 1010, 1011, 2100, 2105}));
}

// ---------------------------------------------------------------- frame registry

TEST(FrameRegistry, RegisterOnceAndFindByExactName)
{
    ksntest::TempHome home;
    // A second registration of the same meta-object adds no entry; lookup matches the class name
    // exactly, case included.
    RegisterFrameClass(&QObject::staticMetaObject);
    RegisterFrameClass(&QObject::staticMetaObject);
    RegisterFrameClass(&QCoreApplication::staticMetaObject);
    EXPECT_EQ(TFrameRegistry::Instance()->Classes().size(), 2);
    EXPECT_EQ(FindFrameClass("QObject"), &QObject::staticMetaObject);
    EXPECT_EQ(FindFrameClass("qobject"), nullptr);
    EXPECT_EQ(FindFrameClass("TNoSuchFrame"), nullptr);
}

// ---------------------------------------------------------------- window positions

TEST(FormPositions, SeparateKeysPerClassAndMissingKeysKeepTheWindow)
{
    ksntest::TempHome home;
    const QString file = UserConfigDir() + FormPositionsFileName;
    const QRect current(10, 20, 300, 200);
    // With no file yet, the window's own rectangle comes back unchanged.
    EXPECT_EQ(LoadFormPosition(file, FormPositionsSection, "TMainForm", current), current);

    SaveFormPosition(file, FormPositionsSection, "TMainForm", QRect(1, 2, 640, 480));
    SaveFormPosition(file, FormPositionsSection, "TDBExplorer", QRect(5, 6, 200, 600));
    EXPECT_EQ(LoadFormPosition(file, FormPositionsSection, "TMainForm", current), QRect(1, 2, 640, 480));
    EXPECT_EQ(LoadFormPosition(file, FormPositionsSection, "TDBExplorer", current), QRect(5, 6, 200, 600));

    TMemIniFile ini(file);
    // Keys are the class name plus X, Y, H, W in that order. The lower-case section name still
    // finds "FormPositions".
    EXPECT_EQ(ini.ReadSection("formpositions"),
              QStringList({"TMainForm.X", "TMainForm.Y", "TMainForm.H", "TMainForm.W",
                           "TDBExplorer.X", "TDBExplorer.Y", "TDBExplorer.H", "TDBExplorer.W"}));
    EXPECT_EQ(ini.ReadInteger("FormPositions", "TMainForm.H", 0), 480);

    // a file with only some keys: the others keep the window's values
    ini.DeleteKey("FormPositions", "TMainForm.W");
    ini.DeleteKey("FormPositions", "TMainForm.X");
    ini.UpdateFile();
    // X and W are missing, so they come from `current` (10 and 300); Y=2 and H=480 come from the
    // file.
    EXPECT_EQ(LoadFormPosition(file, FormPositionsSection, "TMainForm", current), QRect(10, 2, 300, 480));

    // no file name: nothing read, nothing written
    EXPECT_EQ(LoadFormPosition("", FormPositionsSection, "TMainForm", current), current);
    SaveFormPosition("", FormPositionsSection, "TMainForm", current);
}
