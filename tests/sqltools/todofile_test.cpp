// The to-do file: record layout, string encoding, merging between lists that share one file, the lock
// across processes, IDs and damaged files. No display, a temporary folder per test.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include "sqltools/ToDoFile.h"
#include "support/CaseName.h"

namespace {

// An unreadable or missing file comes back as an empty array, so the callers below read it as a
// file of zero records.
QByteArray ReadTodoFile(const QString& fileName)
{
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Fills only the text, the object kind and the object name, and leaves every other field of the
// item at its default. The kind is narrowed to quint8 because that is how it is stored.
ToDoItem Item(const QString& text, int kind = ToDoNoObject, const QString& name = {})
{
    ToDoItem i;
    i.Text = text;
    i.ObjectType = quint8(kind);
    i.ObjectName = name;
    return i;
}

// Reads the list's texts by index, so the result follows the list's in-memory order and not the
// file order that FileTexts gives.
QStringList Texts(const TTDObject& list)
{
    QStringList result;
    for (int i = 0; i < list.Count(); ++i)
        result << list.ItemAt(i).Text;
    return result;
}

// Texts of the file's records, in file order.
QStringList FileTexts(const QString& fileName)
{
    const QByteArray data = ReadTodoFile(fileName);
    QStringList result;
    // Only whole 1040-byte records are decoded. A trailing fragment is skipped, so a 1041-byte
    // file yields one text.
    for (qsizetype at = 0; at + ToDoRecord::Size <= data.size(); at += ToDoRecord::Size)
        result << ToDoRecord::Decode(data.constData() + at).Text;
    return result;
}

// Each test gets its own temporary folder. TearDown clears the random ID source, because
// SetRandomSource is set on the class and a source one test installs would otherwise drive the IDs
// of the next.
class ToDoFileTest : public ::testing::Test {
protected:
    void TearDown() override { TTDObject::SetRandomSource({}); }
    QString File(const QString& name = QStringLiteral("db.todo")) const { return dir.path() + "/" + name; }
    QTemporaryDir dir;
};

// The list's folder does not exist yet, so the constructor has to create both the folder and an
// empty file before any item is added.
TEST_F(ToDoFileTest, NewListCreatesEmptyFileAndFolder)
{
    const QString name = dir.path() + "/extradata/db.todo";
    TTDObject list(name, 0);
    EXPECT_TRUE(QFile::exists(name));
    EXPECT_EQ(QFileInfo(name).size(), 0);
    EXPECT_EQ(list.Count(), 0);
}

// Checks the fixed record layout byte by byte. It has a type byte at 0, a length-prefixed name at
// 1, a little-endian qint32 at 260, the priority at 264, a length-prefixed owner at 265 and the
// category at 521. The text length is at 777 and the text at 778. Zero padding fills 1033 to 1035
// and the ID sits at 1036, which makes 1040 bytes.
TEST_F(ToDoFileTest, OneItemRecordLayout)
{
    TTDObject list(File(), 0);
    ToDoItem item;
    item.ObjectType = 0;
    item.ObjectName = "CHILD";
    item.Priority = 7;
    item.Owner = "me";
    item.Category = "later";
    item.Text = QString(300, QLatin1Char('x'));
    const qint32 id = list.AppendItem(item);

    const QByteArray data = ReadTodoFile(File());
    ASSERT_EQ(data.size(), 1040);
    EXPECT_EQ(quint8(data[0]), 0);
    EXPECT_EQ(data.mid(1, 6), QByteArray("\x05" "CHILD"));
    EXPECT_EQ(data.mid(7, 260 - 7), QByteArray(260 - 7, '\0')) << "name tail and padding are zero";
    EXPECT_EQ(qFromLittleEndian<qint32>(data.constData() + 260), 0);
    EXPECT_EQ(quint8(data[264]), 7);
    EXPECT_EQ(data.mid(265, 3), QByteArray("\x02" "me"));
    EXPECT_EQ(data.mid(521, 6), QByteArray("\x05" "later"));
    // The 300 characters are cut to 255: one length byte and 255 text bytes fill 777 to 1032,
    // leaving three pad bytes before the ID.
    EXPECT_EQ(quint8(data[777]), 255);
    EXPECT_EQ(data.mid(778, 255), QByteArray(255, 'x'));
    EXPECT_EQ(data.mid(1033, 3), QByteArray(3, '\0'));
    const qint32 stored = qFromLittleEndian<qint32>(data.constData() + 1036);
    EXPECT_EQ(stored, id);
    EXPECT_GE(stored, 0);
    EXPECT_LT(stored, 0x7FFFFFFF);

    // A second list on the same file reads the record back whole. Only the text differs from what
    // was written, because it was cut to 255 characters.
    TTDObject again(File(), 0);
    ASSERT_EQ(again.Count(), 1);
    ToDoItem expected = item;
    expected.Text = QString(255, QLatin1Char('x'));
    EXPECT_EQ(again.GetItem(id), expected);
}

// The name field names the row through CaseName, and stored is the text expected after an encode
// and decode.
struct StringCase {
    const char* name;
    QString text;
    QString stored;   // as read back
};

class ToDoStringTest : public ::testing::TestWithParam<StringCase> {};

// Strings are cut to whole UTF-8 characters within 255 bytes. For example, a two-byte é keeps 127
// characters (254 bytes), because a 128th would end on byte 256.
TEST_P(ToDoStringTest, StoredAsWholeCharacters)
{
    const StringCase& c = GetParam();
    const QByteArray bytes = ToDoRecord::EncodeString(c.text);
    EXPECT_LE(bytes.size(), 255);
    ToDoItem item;
    item.Owner = c.text;
    const QByteArray record = ToDoRecord::Encode(item, 1);
    EXPECT_EQ(ToDoRecord::Decode(record.constData()).Owner, c.stored);
}

// Worked limits: a three-byte € fits exactly 85 times (255 bytes), and a four-byte surrogate pair
// fits 63 times (252 bytes), because a 64th would need 256. Neither pair half is ever split.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToDoStringTest,
    ::testing::Values(StringCase{"ascii", "plain", "plain"},
                      StringCase{"two_byte_characters_cut_to_whole_ones", QString(300, QChar(0x00E9)),
                                 QString(127, QChar(0x00E9))},
                      StringCase{"three_byte_characters", QString(100, QChar(0x20AC)), QString(85, QChar(0x20AC))},
                      StringCase{"surrogate_pairs_kept_whole", QString::fromUtf8("\xF0\x9F\x98\x80").repeated(70),
                                 QString::fromUtf8("\xF0\x9F\x98\x80").repeated(63)},
                      StringCase{"exactly_255_bytes", QString(255, QLatin1Char('a')), QString(255, QLatin1Char('a'))}),
    ksntest::CaseName());

// Byte 777 is the text length and the text starts at 778. A lone 0xE9 byte is not valid UTF-8, so
// the decoder is expected to read those four bytes as Latin-1.
TEST_F(ToDoFileTest, NonUtf8TextReadAsLatin1)
{
    QByteArray record = ToDoRecord::Encode(ToDoItem(), 5);
    record[777] = 4;
    record.replace(778, 4, QByteArray("caf\xE9"));
    EXPECT_EQ(ToDoRecord::Decode(record.constData()).Text, QString::fromLatin1("caf\xE9"));
}

// Two lists share one file, and every save merges with what is on disk. An append picks up the
// other list's items, and a deletion made elsewhere is honoured rather than written back.
TEST_F(ToDoFileTest, TwoListsOnOneFileMerge)
{
    TTDObject a(File(), 0);
    TTDObject b(File(), 0);
    const qint32 fromA = a.AppendItem(Item("from A"));
    const qint32 fromB = b.AppendItem(Item("from B"));
    EXPECT_TRUE(b.Contains(fromA)) << "B's save took over A's item";

    a.Load();
    EXPECT_TRUE(a.Contains(fromB)) << "A sees B's item after a refresh";
    a.AppendItem(Item("another from A"));
    EXPECT_TRUE(FileTexts(File()).contains("from B")) << "A's next save keeps B's item";

    b.DeleteItem(fromB);
    EXPECT_FALSE(FileTexts(File()).contains("from B"));
    a.UpdateItem(fromA, Item("from A, changed"));
    EXPECT_FALSE(a.Contains(fromB)) << "A dropped the item B deleted";
    EXPECT_FALSE(FileTexts(File()).contains("from B")) << "A's save did not bring it back";
    EXPECT_TRUE(FileTexts(File()).contains("from A, changed"));

    // B's later change of an item A changed earlier reaches A: A's item is in step with the file
    // after A wrote it.
    b.Load();
    // B changes an item A last wrote. Because A's copy still matches the file, A's save takes B's
    // version instead of overwriting it, and exactly one record carries it.
    b.UpdateItem(fromA, Item("from A, changed by B"));
    a.Save();
    EXPECT_EQ(a.GetItem(fromA).Text, "from A, changed by B");
    EXPECT_EQ(FileTexts(File()).count("from A, changed by B"), 1);
}

// A save with no changes writes the records in reverse of the order it read them, so two saves in
// a row restore the first order.
TEST_F(ToDoFileTest, SavingTwiceRestoresTheFirstOrder)
{
    {
        TTDObject list(File(), 0);
        for (const char* t : {"one", "two", "three"})
            list.AppendItem(Item(t));
    }
    const QStringList first = FileTexts(File());
    ASSERT_EQ(first.size(), 3);
    {
        TTDObject list(File(), 0);
        list.Save();
    }
    QStringList reversed = first;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(FileTexts(File()), reversed);
    {
        TTDObject list(File(), 0);
        list.Save();
    }
    EXPECT_EQ(FileTexts(File()), first);
}

TEST_F(ToDoFileTest, AliasCannotLeaveTheFolder)
{
    const QString inner = dir.path() + "/lists";
    const QString name = TTDObject::FileNameFor(inner, "../x");
    EXPECT_EQ(QFileInfo(name).absolutePath(), QDir(inner).absolutePath());
    TTDObject list(name, 0);
    list.AppendItem(Item("t"));
    EXPECT_FALSE(QFile::exists(dir.path() + "/x.todo"));
    // Hidden files are listed too, so the folder must hold nothing but the one list file.
    EXPECT_EQ(QDir(inner).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(name).fileName()});
}

// The other list writes ID 11 with a forced source. The first list has not loaded it, so its
// append must check the file's IDs before accepting a draw.
TEST_F(ToDoFileTest, IdClashDrawsAgain)
{
    TTDObject list(File(), 0);
    // Another workbench's item holds ID 11, which the list has not read yet.
    {
        TTDObject other(File(), 0);
        TTDObject::SetRandomSource([] { return 11; });
        other.AppendItem(Item("other"));
    }
    // The list draws 11, clashes, draws 11 again, clashes again, and takes 12. An empty queue
    // afterwards proves exactly three draws were made.
    QList<qint32> draws{11, 11, 12};
    TTDObject::SetRandomSource([&draws] { return draws.takeFirst(); });
    EXPECT_EQ(list.AppendItem(Item("mine")), 12);
    EXPECT_TRUE(draws.isEmpty());
    EXPECT_EQ(list.GetItem(11).Text, "other");
    EXPECT_EQ(list.Count(), 2);
}

// A file of one record plus one stray byte is 1041 bytes long, which is not a multiple of 1040.
// Loading it throws and leaves every byte as it was.
TEST_F(ToDoFileTest, DamagedFileRefusedAndLeftAsItWas)
{
    QByteArray damaged = ToDoRecord::Encode(Item("kept"), 3) + QByteArray(1, 'z');
    {
        QFile f(File());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(damaged);
    }
    EXPECT_THROW(TTDObject(File(), 0), EToDoFileError);
    EXPECT_EQ(ReadTodoFile(File()), damaged);

    // A list that was loaded before the damage refuses to write over it.
    QFile::remove(File());
    // The list is loaded while the file is still valid and the damage is written afterwards. The
    // next save must detect it on disk, name the 1041-byte size in its message, and leave the file
    // untouched.
    TTDObject list(File(), 0);
    {
        QFile f(File());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(damaged);
    }
    try {
        list.AppendItem(Item("new"));
        FAIL() << "no error";
    } catch (const EToDoFileError& e) {
        EXPECT_TRUE(e.Message().contains("1041")) << e.Message().toStdString();
    }
    EXPECT_EQ(ReadTodoFile(File()), damaged);
}

// Run only as a child process of TwoProcessesAddConcurrently.
TEST(ToDoFileChild, DISABLED_AddItems)
{
    // The file path and the text prefix arrive through the environment set by the parent test.
    // Each child appends 200 items, one save at a time.
    const QString name = qEnvironmentVariable("KSN_TODO_FILE");
    ASSERT_FALSE(name.isEmpty());
    TTDObject list(name, 0);
    const QString tag = qEnvironmentVariable("KSN_TODO_TAG");
    for (int i = 0; i < 200; ++i)
        list.AppendItem(Item(tag + QString::number(i)));
}

// Two processes append to one file at once. The final size of 400 records × 1040 bytes = 416000
// bytes, with every text present, shows that no append overwrote another's.
TEST_F(ToDoFileTest, TwoProcessesAddConcurrently)
{
    { TTDObject create(File(), 0); }
    QList<QProcess*> children;
    for (const char* tag : {"a", "b"}) {
        auto* p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KSN_TODO_FILE", File());
        env.insert("KSN_TODO_TAG", tag);
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        // The child reruns this same test binary. The disabled test only runs because of the flag
        // passed here, so a normal run never executes it on its own.
        p->start(QCoreApplication::applicationFilePath(),
                 {"--gtest_also_run_disabled_tests", "--gtest_filter=ToDoFileChild.DISABLED_AddItems"});
        children << p;
    }
    for (QProcess* p : children) {
        // Each child gets up to two minutes. A timeout stops the test here, without deleting the
        // remaining children.
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0);
        delete p;
    }
    EXPECT_EQ(QFileInfo(File()).size(), 400 * 1040);
    TTDObject list(File(), 0);
    EXPECT_EQ(list.Count(), 400);
    const QStringList texts = Texts(list);
    for (int i = 0; i < 200; ++i) {
        EXPECT_TRUE(texts.contains("a" + QString::number(i)));
        EXPECT_TRUE(texts.contains("b" + QString::number(i)));
    }
}

} // namespace
