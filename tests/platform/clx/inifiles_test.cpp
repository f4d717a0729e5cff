#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/clx/IniFiles.h"
#include "support/CaseName.h"

namespace {

QString WriteFile(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString path = dir.filePath("test.ini");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

TEST(MemIniFile, NamesIgnoreCaseAndValuesAreTakenWhole)
{
    QTemporaryDir dir;
    const QString path = WriteFile(dir,
        "[General]\r\n"
        "NoQuotes=0\r\n"
        "Password======41FF\r\n"
        "List=a;b,c \"d\"\r\n"
        "  Spaced Key = v \r\n"
        "[dblist\\sub]\n"
        "Key=x\n");
    TMemIniFile ini(path);
    EXPECT_EQ(ini.ReadString("general", "noquotes", "?"), "0");
    EXPECT_EQ(ini.ReadString("GENERAL", "password", "?"), "=====41FF");
    EXPECT_EQ(ini.ReadString("General", "List", "?"), "a;b,c \"d\"");
    EXPECT_EQ(ini.ReadString("General", "spaced key", "?"), " v ");
    EXPECT_EQ(ini.ReadString("DBLIST\\SUB", "key", "?"), "x");
    EXPECT_EQ(ini.ReadString("General", "missing", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadSections(), QStringList({"General", "dblist\\sub"}));
    EXPECT_EQ(ini.ReadSection("general"), QStringList({"NoQuotes", "Password", "List", "Spaced Key"}));
}

TEST(MemIniFile, TypedValuesFallBackToTheirDefault)
{
    QTemporaryDir dir;
    TMemIniFile ini(WriteFile(dir, "[S]\nI=12\nH=$1F\nX=0x10\nBad=12a\nB=5\nZ=0\nT=true\nF=2.5\nBin=00ff10zz\n"));
    EXPECT_EQ(ini.ReadInteger("S", "I", 0), 12);
    EXPECT_EQ(ini.ReadInteger("S", "H", 0), 31);
    EXPECT_EQ(ini.ReadInteger("S", "X", 0), 16);
    EXPECT_EQ(ini.ReadInteger("S", "Bad", 7), 7);
    EXPECT_TRUE(ini.ReadBool("S", "B", false));
    EXPECT_FALSE(ini.ReadBool("S", "Z", true));
    EXPECT_TRUE(ini.ReadBool("S", "T", true));   // not a number: the default
    EXPECT_FALSE(ini.ReadBool("S", "T", false));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "F", 0), 2.5);
    EXPECT_EQ(ini.ReadBinary("S", "Bin"), QByteArray("\x00\xff\x10", 3));
    EXPECT_TRUE(ini.ReadBinary("S", "None").isEmpty());
}

TEST(MemIniFile, WriteAndReadBackKeepsOtherLines)
{
    QTemporaryDir dir;
    const QString path = WriteFile(dir, "; leading comment\n[A]\n; note\nk=1\n\n[B]\nx=y\n");
    {
        TMemIniFile ini(path);
        ini.WriteInteger("a", "K", 2);       // replaces, keeps the original spelling of the key
        ini.WriteString("A", "new", "v=w");
        ini.WriteBool("C", "On", true);
        ini.WriteBinary("C", "Bin", QByteArray("\x01\xab", 2));
        ini.WriteString("C", "Multi", "line1\r\nline2");
        ini.UpdateFile();
    }
    EXPECT_EQ(ReadFile(path),
              "; leading comment\n[A]\n; note\nk=2\nnew=v=w\n\n[B]\nx=y\n\n[C]\nOn=1\nBin=01AB\nMulti=line1  line2\n\n");
    TMemIniFile again(path);
    EXPECT_EQ(again.ReadString("a", "new", ""), "v=w");
    EXPECT_EQ(again.ReadBinary("c", "bin"), QByteArray("\x01\xab", 2));
}

TEST(MemIniFile, EraseDeleteAndMissingFile)
{
    QTemporaryDir dir;
    TMemIniFile ini(dir.filePath("none.ini"));
    EXPECT_TRUE(ini.ReadSections().isEmpty());
    ini.WriteString("One", "a", "1");
    ini.WriteString("Two", "b", "2");
    ini.WriteString("Two", "c", "3");
    ini.DeleteKey("two", "B");
    EXPECT_FALSE(ini.ValueExists("Two", "b"));
    EXPECT_TRUE(ini.ValueExists("Two", "c"));
    ini.EraseSection("ONE");
    EXPECT_FALSE(ini.SectionExists("One"));
    EXPECT_EQ(ini.ReadSectionValues("two"), QStringList({"c=3"}));
}

TEST(MemIniFile, UpdateFileIsPrivateAndAtomic)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("secret.ini");
    TMemIniFile ini(path);
    ini.WriteString("S", "Password", "x");
    ini.UpdateFile();
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_TRUE(QFile::permissions(path).testFlag(QFileDevice::ReadOwner));
    EXPECT_EQ(QFile::permissions(path) & others, 0);

    // A file that cannot be written raises and leaves no half-written file behind.
    TMemIniFile bad(dir.filePath("no/such/folder/x.ini"));
    bad.WriteString("S", "k", "v");
    EXPECT_THROW(bad.UpdateFile(), EIniFileError);
}

TEST(MemIniFile, Latin1FileIsReadWithoutLoss)
{
    QTemporaryDir dir;
    TMemIniFile ini(WriteFile(dir, "[S]\nName=M\xfcller\n"));
    EXPECT_EQ(ini.ReadString("S", "Name", ""), QString::fromUtf8("M\xc3\xbcller"));
}

namespace {

// A file that older versions or other editors left with bytes that are not UTF-8 on some lines.
struct DamagedFile {
    const char* name;
    QByteArray bytes;
    const char* section;   // a value that must read as this UTF-8 text
    const char* key;
    const char* expected;
};

const DamagedFile kDamagedFiles[] = {
    {"invalid byte on one line",
     "[employee]\nDBPath=/data/\xc3\xa9mployee.fdb\nUserName=SYSDBA\n\n"
     "[broken]\nDBPath=/data/\xe9t\xe9.fdb\n\n"
     "[last]\nDBPath=/data/\xc3\xbc.fdb\n\n",
     "employee", "DBPath", "/data/\xc3\xa9mployee.fdb"},
    {"Latin-1 file",
     "[M\xfcller]\nDBPath=/home/m\xfcller/base.fdb\nUserRole=\xc0LL\n\n",
     "M\xc3\xbcller", "DBPath", "/home/m\xc3\xbcller/base.fdb"},
    {"mixed, with CR LF and a byte-order mark",
     "\xef\xbb\xbf; written elsewhere\r\n[caf\xe9]\r\nDBPath=/d/caf\xe9.fdb\r\n\r\n"
     "[\xc3\xa9t\xc3\xa9]\r\nDBPath=/d/\xc3\xa9t\xc3\xa9.fdb\r\nNote=\xff\xfe half\r\n\r\n",
     "\xc3\xa9t\xc3\xa9", "DBPath", "/d/\xc3\xa9t\xc3\xa9.fdb"},
    {"truncated UTF-8 sequence at a line end",
     "[S]\nA=ok \xc3\xa4\nB=cut \xc3\nC=\xe2\x82\xac\n\n",
     "S", "C", "\xe2\x82\xac"},
};

class DamagedIniFile : public ::testing::TestWithParam<DamagedFile> {};

// Every value read and written back as the registries do at the end: the file keeps every byte, and a
// line that was not UTF-8 never spreads to the others.
TEST_P(DamagedIniFile, ValuesWrittenBackUnchangedKeepEveryByte)
{
    const DamagedFile& c = GetParam();
    QTemporaryDir dir;
    const QString path = WriteFile(dir, c.bytes);
    {
        TMemIniFile ini(path);
        EXPECT_EQ(ini.ReadString(QString::fromUtf8(c.section), c.key, "?"), QString::fromUtf8(c.expected));
        for (const QString& section : ini.ReadSections())
            for (const QString& key : ini.ReadSection(section))
                ini.WriteString(section, key, ini.ReadString(section, key, QString()));
        ini.UpdateFile();
    }
    EXPECT_EQ(ReadFile(path), c.bytes);

    // The same after the content is cleared and written again, as the alias lists save.
    {
        TMemIniFile ini(path);
        QList<QStringList> entries;   // section, key, value
        for (const QString& section : ini.ReadSections())
            for (const QString& key : ini.ReadSection(section))
                entries.append({section, key, ini.ReadString(section, key, QString())});
        ini.Clear();
        for (const QStringList& e : entries)
            ini.WriteString(e[0], e[1], e[2]);
        ini.UpdateFile();
    }
    const QByteArray again = ReadFile(path);
    // Comment lines are content that Clear drops; everything else is back byte for byte.
    QByteArray expected = c.bytes;
    if (expected.startsWith("\xef\xbb\xbf; written elsewhere\r\n"))
        expected.remove(3, int(qstrlen("; written elsewhere\r\n")));
    EXPECT_EQ(again, expected);
}

INSTANTIATE_TEST_SUITE_P(MemIniFile, DamagedIniFile, ::testing::ValuesIn(kDamagedFiles), ksntest::CaseName());

} // namespace

// A value the user changes is written as UTF-8; the Latin-1 line beside it keeps its bytes.
TEST(MemIniFile, ChangedValueIsUtf8AndItsNeighboursKeepTheirBytes)
{
    QTemporaryDir dir;
    const QString path = WriteFile(dir, "[a]\nDBPath=/x/\xe9.fdb\nUserName=old\n\n");
    {
        TMemIniFile ini(path);
        ini.WriteString("a", "UserName", QString::fromUtf8("J\xc3\xb6rg"));
        ini.WriteString("b", "DBPath", QString::fromUtf8("/\xc3\xa9"));
        ini.UpdateFile();
    }
    EXPECT_EQ(ReadFile(path), "[a]\nDBPath=/x/\xe9.fdb\nUserName=J\xc3\xb6rg\n\n[b]\nDBPath=/\xc3\xa9\n\n");
}

// Names that differ in letter case are one section and one key, the first of duplicates counts, and
// erasing a name erases every section of it; in short sections and in long ones, whose keys are
// found by hash.
TEST(MemIniFile, DuplicateSectionsAndKeys)
{
    for (const int filler : {0, 40}) {
        SCOPED_TRACE(filler);
        QByteArray more;
        for (int i = 0; i < filler; ++i)
            more += "f" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\n";
        QTemporaryDir dir;
        const QString path = WriteFile(dir, "[A]\nk=1\nK=2\n" + more + "\n[b]\nx=1\n\n[a]\nk=3\nz=4\n\n");
        TMemIniFile ini(path);
        EXPECT_EQ(ini.ReadSections(), QStringList({"A", "b"}));
        EXPECT_EQ(ini.ReadString("a", "k", "?"), "1");
        EXPECT_EQ(ini.ReadString("a", "z", "?"), "?");   // only the first [a] counts
        if (filler > 0)
            EXPECT_EQ(ini.ReadString("a", "F39", "?"), "39");
        ini.DeleteKey("A", "k");
        EXPECT_FALSE(ini.ValueExists("A", "K"));
        ini.WriteString("A", "k", "5");
        ini.WriteString("A", "new", "6");
        EXPECT_EQ(ini.ReadString("A", "K", "?"), "5");
        EXPECT_EQ(ini.ReadString("A", "NEW", "?"), "6");
        ini.EraseSection("a");
        EXPECT_EQ(ini.ReadSections(), QStringList({"b"}));
        ini.WriteString("A", "n", "6");
        ini.UpdateFile();
        EXPECT_EQ(ReadFile(path), "[b]\nx=1\n\n[A]\nn=6\n\n");
    }
}
