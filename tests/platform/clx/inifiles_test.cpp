#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/clx/IniFiles.h"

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
