// Object groups in files (no database needed).
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include "CoreDbFixture.h"
#include "core/ObjectGroups.h"

namespace {

using coredbtest::TempHome;

// Four bytes with the least significant first, the way the file stores its integers.
QByteArray Int32(qint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// One record built byte by byte, independently of the code under test.
QByteArray Record(qint32 id, qint32 owner, qint32 level, quint8 folder, quint8 type, const QByteArray& name,
                  double modified, int lengthByte = -1)
{
    // The record takes 128 bytes. Bytes 0–11 hold id, owner and level as 4-byte integers, 12 the
    // folder flag, 13 the type and 14 the name length. Up to 64 name bytes start at 15, zero
    // padding runs to 79, one more zero byte sits at 79, an 8-byte double at 80, and 40 zero bytes
    // follow to 128.
    QByteArray r = Int32(id) + Int32(owner) + Int32(level);
    r.append(char(folder));
    r.append(char(type));
    // lengthByte lets a test write a length that disagrees with the name, as the clamping case
    // does.
    r.append(char(lengthByte < 0 ? name.size() : lengthByte));
    r.append(name.left(64));
    r.append(QByteArray(79 - r.size(), '\0'));
    r.append('\0');
    quint64 bits;
    // The double's bits are copied as they are and written least significant byte first.
    std::memcpy(&bits, &modified, 8);
    QByteArray d(8, '\0');
    qToLittleEndian(bits, d.data());
    r.append(d);
    r.append(QByteArray(40, '\0'));
    return r;
}

TEST(ObjectGroupsRecord, KnownBytesReadAndWrittenBack)
{
    // The file holds an item count of 2, a LastID of 7 and two records: 8 + 2 × 128 = 264 bytes.
    const QByteArray file = Int32(2) + Int32(7) + Record(5, 0, 0, 1, 0, "Folder", 45000.5) +
                            Record(6, 5, 1, 0, 2, "PROC_A", 45001.25);
    ASSERT_EQ(file.size(), 8 + 256);
    QBuffer in;
    in.setData(file);
    in.open(QIODevice::ReadOnly);
    TObjectGroupsStorage s;
    EXPECT_TRUE(s.ReadFromStream(in));
    ASSERT_EQ(s.Count(), 2);
    EXPECT_EQ(s.LastID, 7);
    const TObjectGroupItem* f = s.GetItem(0);
    EXPECT_EQ(f->ID, 5);
    EXPECT_EQ(f->IsFolder, 1);
    EXPECT_EQ(f->ObjectName, "Folder");
    EXPECT_DOUBLE_EQ(f->LastModified, 45000.5);
    const TObjectGroupItem* p = s.FindByID(6);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->OwnerID, 5);
    EXPECT_EQ(p->Level, 1);
    EXPECT_EQ(p->ObjectType, 2);
    EXPECT_EQ(s.FindByID(99), nullptr);

    QBuffer out;
    out.open(QIODevice::WriteOnly);
    s.WriteToStream(out);
    // Writing back must give the same bytes, padding included.
    EXPECT_EQ(out.data(), file);
}

TEST(ObjectGroupsRecord, TruncatedLyingAndClampedFiles)
{
    struct Case {
        const char* name;
        QByteArray data;
        bool complete;
        int items;
        qint32 lastId;
    };
    const QByteArray r1 = Record(1, 0, 0, 0, 0, "A", 1);
    const QByteArray r2 = Record(2, 0, 0, 0, 0, "B", 1);
    // When the count runs past the data, a record is cut short, or the count is huge or negative,
    // reading returns false but keeps the whole records read and the LastID. An empty stream is
    // complete with nothing in it. A LastID below an ID in use is raised to the highest ID, here
    // 2.
    const Case cases[] = {
        {"empty stream", QByteArray(), true, 0, 0},
        {"count only", Int32(0), true, 0, 0},
        {"count says 3, two records", Int32(3) + Int32(9) + r1 + r2, false, 2, 9},
        {"half a record", Int32(2) + Int32(9) + r1 + r2.left(60), false, 1, 9},
        {"huge count", Int32(0x7FFFFFFF) + Int32(9) + r1, false, 1, 9},
        {"negative count", Int32(-5) + Int32(9) + r1, false, 0, 9},
        {"LastID below an ID in use", Int32(2) + Int32(0) + r1 + r2, true, 2, 2},
    };
    for (const Case& c : cases) {
        QBuffer in;
        in.setData(c.data);
        in.open(QIODevice::ReadOnly);
        TObjectGroupsStorage s;
        EXPECT_EQ(s.ReadFromStream(in), c.complete) << c.name;
        EXPECT_EQ(s.Count(), c.items) << c.name;
        EXPECT_EQ(s.LastID, c.lastId) << c.name;
    }

    // A name length above 64 is taken as 64.
    QBuffer in;
    in.setData(Int32(1) + Int32(1) + Record(1, 0, 0, 0, 0, QByteArray(64, 'x'), 0, 200));
    in.open(QIODevice::ReadOnly);
    TObjectGroupsStorage s;
    ASSERT_TRUE(s.ReadFromStream(in));
    EXPECT_EQ(s.GetItem(0)->ObjectName, QString(64, 'x'));
}

TEST(ObjectGroupsRecord, NamesCutAtSixtyFourBytesOnACharacterBoundary)
{
    EXPECT_EQ(CutObjectName(QString(70, 'n')), QString(64, 'n'));
    const QString umlauts = QString(40, QChar(0x00E4));  // two bytes each in UTF-8
    EXPECT_EQ(CutObjectName(umlauts), QString(32, QChar(0x00E4)));
    const QString odd = "x" + umlauts;                   // 64 bytes would split a character
    // 40 'ä' are 80 UTF-8 bytes and are cut to 32 characters, which is 64 bytes. With a leading
    // 'x', 64 bytes would end inside the 32nd 'ä', so the cut stops at 63 bytes: x plus 31 'ä'.
    EXPECT_EQ(CutObjectName(odd).toUtf8().size(), 63);

    TempHome home;
    TObjectGroupsStorage s;
    // AddItem cuts the name as well. Its record is 128 bytes long and holds 64 in the length byte
    // at offset 14.
    const int i = s.AddItem(0, false, QString(70, 'n'), 0);
    EXPECT_EQ(s.GetItem(i)->ObjectName, QString(64, 'n'));
    const QByteArray rec = s.GetItem(i)->ToRecord();
    EXPECT_EQ(rec.size(), 128);
    EXPECT_EQ(quint8(rec[14]), 64);
}

TEST(ObjectGroupsTree, LevelsIdsAndSort)
{
    TempHome home;
    TObjectGroupsStorage s;
    // IDs are LastID + 1, so the first item gets 1 and four adds leave LastID at 4.
    const int f = s.AddItem(0, true, "a", 0);
    const qint32 folder = s.GetItem(f)->ID;
    EXPECT_EQ(folder, 1);
    s.AddItem(folder, false, "x", 0);
    s.AddItem(0, true, "B", 0);
    // An owner ID that names no item gives level 0, while the item under folder 1 gets level 1.
    const int orphan = s.AddItem(12345, false, "orphan", 0);
    EXPECT_EQ(s.GetItem(orphan)->Level, 0);
    EXPECT_EQ(s.GetItem(1)->Level, 1);
    EXPECT_EQ(s.LastID, 4);
    // In this set the folders come first, and 'B' before 'a' shows that names compare by character
    // code, not ignoring case.
    s.Sort();
    QStringList order;
    for (int i = 0; i < s.Count(); ++i)
        order << s.GetItem(i)->ObjectName;
    EXPECT_EQ(order, (QStringList{"B", "a", "orphan", "x"}));
    EXPECT_GT(s.GetItem(0)->LastModified, 40000.0);  // days since 30 December 1899
    // 1 January 1900 is two days after 30 December 1899, and noon adds half a day, giving 2.5.
    EXPECT_NEAR(DateTimeToDays(QDateTime(QDate(1900, 1, 1), QTime(12, 0))), 2.5, 1e-9);
    EXPECT_EQ(DaysToDateTime(2.5), QDateTime(QDate(1900, 1, 1), QTime(12, 0)));
}

TEST(ObjectGroupsFile, SaveAndLoad)
{
    TempHome home;
    const QString data = home.Opts().Storage.DataFolder;
    QDir(data).removeRecursively();
    TObjectGroupsStorage s;
    // The data folder was removed, so Load finds nothing and leaves StorageName unset.
    s.Load("emp");  // no folder: nothing loaded, name unchanged
    EXPECT_EQ(s.StorageName, QString());

    s.LastID = 17;
    // A storage with no items writes only the count 0 and LastID 17.
    s.Save("emp");  // creates the folder (one level)
    const QString file = TObjectGroupsStorage::GroupsFileName(data, "emp");
    EXPECT_EQ(TempHome::Read(file), Int32(0) + Int32(17));

    TObjectGroupsStorage t;
    t.LastID = 3;
    // With the folder present but no file, Load still sets StorageName and keeps LastID and the
    // empty item list.
    t.Load("nothing here");
    EXPECT_EQ(t.StorageName, "nothing here");
    EXPECT_EQ(t.LastID, 3);
    EXPECT_EQ(t.Count(), 0);

    s.AddItem(0, true, "Z folder", 0);
    s.AddItem(0, true, "A folder", 0);
    // Owner 18 is the first folder's ID (LastID 17 + 1), so T1 sits under it, and the third add
    // brings LastID to 20.
    s.AddItem(18, false, "T1", 0);
    s.Save("emp");
    TObjectGroupsStorage u;
    u.Load("emp");
    ASSERT_EQ(u.Count(), 3);
    EXPECT_EQ(u.LastID, 20);
    EXPECT_EQ(u.GetItem(0)->ObjectName, "A folder");  // sorted on loading
    EXPECT_EQ(u.GetItem(2)->ObjectName, "T1");
    EXPECT_EQ(u.StorageName, "emp");
}

TEST(ObjectGroupsFile, NothingWrittenInSettingsModeAndFolderProblemsShown)
{
    TempHome home;
    coredbtest::Answers answers;
    const QString data = home.Opts().Storage.DataFolder;
    TObjectGroupsStorage s;
    // In settings-database mode Save writes no file.
    home.Opts().Storage.UseSettingsDB = true;
    s.Save("emp");
    EXPECT_FALSE(QFileInfo::exists(TObjectGroupsStorage::GroupsFileName(data, "emp")));

    home.Opts().Storage.UseSettingsDB = false;
    // Save creates only one missing folder level, so a path two levels deep fails. The failure is
    // reported once through the message answers, and no folder is created.
    home.Opts().Storage.DataFolder = home.Home() + "/two/levels";
    s.Save("emp");
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(answers.messages[0],
              "Unable to create directory \"" + home.Home() + "/two/levels\" to store local database information. "
              "Please check Options->\"Extra Database Data Storage\" settings.");
    EXPECT_FALSE(QFileInfo::exists(home.Home() + "/two"));
}

} // namespace
