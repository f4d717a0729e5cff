// Registry files and the stored-password form (no database needed).
#include <gtest/gtest.h>

#include <QFileInfo>

#include "CoreDbFixture.h"
#include "core/DBList.h"
#include "core/StoredPassword.h"
#include "platform/cipher/Cipher.h"
#include "platform/clx/IniFiles.h"

namespace {

using coredbtest::TempHome;

TEST(StoredPassword, IndependentVectors)
{
    // These fixed stored forms are five '=' signs followed by uppercase hex digits. An empty
    // password is the prefix alone and deciphers back to an empty string.
    EXPECT_EQ(EncipherPassword("masterkey"), QLatin1String("=====AC31E1B4FFC27B1033"));
    EXPECT_EQ(EncipherPassword("secret"), QLatin1String("=====DE618214A823"));
    EXPECT_EQ(EncipherPassword(""), QLatin1String("====="));
    EXPECT_EQ(DecipherPassword("=====AC31E1B4FFC27B1033"), QLatin1String("masterkey"));
    EXPECT_EQ(DecipherPassword("=====de618214a823"), QLatin1String("secret"));  // either case
    EXPECT_EQ(DecipherPassword("====="), QString());
}

TEST(StoredPassword, LengthsAndRoundTrip)
{
    struct Case { const char* plain; int hexDigits; };
    // Each UTF-8 byte gives two hex digits, with no padding. 'a' is 1 byte, so 2 digits; 9 bytes
    // give 18 digits; 'pässwörd' is 8 characters but 10 bytes, because each umlaut takes two, so
    // 20 digits.
    for (const Case& c : {Case{"a", 2}, Case{"12345678", 16}, Case{"123456789", 18}, Case{"pässwörd", 20}}) {
        const QString stored = EncipherPassword(QString::fromUtf8(c.plain));
        EXPECT_EQ(stored.size() - 5, c.hexDigits) << c.plain;
        // In each case the hex part after the prefix is uppercase.
        EXPECT_EQ(stored.mid(5), stored.mid(5).toUpper());
        EXPECT_EQ(DecipherPassword(stored), QString::fromUtf8(c.plain));
    }
}

TEST(StoredPassword, BrokenOrPlainValues)
{
    // Bytes that are not UTF-8 (a single-byte character set) read as Latin-1.
    const TCipher_Blowfish bf(THash_SHA1::Digest(QByteArray()));
    const QString latin = "=====" + QString::fromLatin1(bf.EncodeBuffer("p\xe4ss").toHex().toUpper());
    // The deciphered bytes are not valid UTF-8, so they come back as Latin-1 text instead of being
    // lost.
    EXPECT_EQ(DecipherPassword(latin), QString::fromLatin1("p\xe4ss"));
    EXPECT_EQ(DecipherPassword("=====XYZ1"), QString());      // not hexadecimal
    EXPECT_EQ(DecipherPassword("=====ABC"), QString());       // odd number of digits
    // Values without the full five-'=' prefix, including one with only four, count as plain
    // passwords and are returned unchanged.
    EXPECT_EQ(DecipherPassword("plain text"), QLatin1String("plain text"));
    EXPECT_EQ(DecipherPassword("====short"), QLatin1String("====short"));
}

TEST(StoredPassword, KeyTextIsASetting)
{
    // The key text is shared state. Another text gives another stored form, which still deciphers
    // while that setting holds. Clearing it brings back the fixed vector, and later tests depend
    // on that.
    SetPasswordKeyText("other key");
    const QString stored = EncipherPassword("masterkey");
    EXPECT_NE(stored, QLatin1String("=====AC31E1B4FFC27B1033"));
    EXPECT_EQ(DecipherPassword(stored), QLatin1String("masterkey"));
    SetPasswordKeyText(QString());
    EXPECT_EQ(EncipherPassword("masterkey"), QLatin1String("=====AC31E1B4FFC27B1033"));
}

TEST(DBListFile, WrittenAndReadBack)
{
    TempHome home;
    const QString file = home.File(".kestrin_dblist");
    {
        // The list is scoped so that its destruction writes the file before the file is read back
        // below.
        TDBList list;
        EXPECT_EQ(list.FileName(), file);
        EXPECT_EQ(list.Count(), 0);
        // In the section name a backslash is written as '$$$', as the check on the file text
        // shows.
        const int i = list.Add("back\\slash");
        list.SetDBPath(i, "/data/a.fdb");
        list.SetUserName(i, "SYSDBA");
        list.SetUserPassword(i, "masterkey");
        list.SetRole(i, "ADMIN");
        list.SetCharset(i, "WIN1252");
        list.SetSQLDialect(i, 1);
        list.SetObjectGroupsAlias(i, "shared");
        const int j = list.Add("nopass");
        EXPECT_EQ(j, 1);
        EXPECT_EQ(list.IndexOf("NOPASS"), -1);  // case-sensitive
    }
    const QString text = QString::fromUtf8(TempHome::Read(file));
    EXPECT_TRUE(text.contains("[back$$$slash]"));
    // The password is written in its stored form, not as it was typed.
    EXPECT_TRUE(text.contains("UserPassword======AC31E1B4FFC27B1033")) << text.toStdString();
    EXPECT_TRUE(text.contains("[nopass]"));
    // Group and others must not be able to read the file, and group must not be able to write it,
    // since it holds passwords.
    EXPECT_EQ(QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup),
              QFileDevice::Permissions());

    // A new list reads the same file, so every field must survive the round trip, and the '$$$'
    // section name must map back to the backslash.
    TDBList list;
    ASSERT_EQ(list.Count(), 2);
    const int i = list.IndexOf("back\\slash");
    ASSERT_GE(i, 0);
    EXPECT_EQ(list.GetDBPath(i), "/data/a.fdb");
    EXPECT_EQ(list.GetUserName(i), "SYSDBA");
    EXPECT_EQ(list.GetUserPassword(i), "masterkey");
    EXPECT_EQ(list.GetRole(i), "ADMIN");
    EXPECT_EQ(list.GetCharset(i), "WIN1252");
    EXPECT_EQ(list.GetSQLDialect(i), 1);
    EXPECT_EQ(list.GetObjectGroupsAlias(i), "shared");
    // An entry saved without a password reads back as empty.
    EXPECT_EQ(list.GetUserPassword(list.IndexOf("nopass")), QString());
}

TEST(DBListFile, PlainPasswordWrittenBackInStoredFormAndBadValues)
{
    TempHome home;
    const QString file = home.File(".kestrin_dblist");
    // The hand-written file holds a plain password, a value with the prefix but no valid hex, a
    // dialect that is not a number, and a section with no keys at all.
    TempHome::Write(file,
                    "[zeta]\nDBPath=/z.fdb\nUserPassword=masterkey\n"
                    "[alpha]\nDBPath=/a.fdb\nUserPassword======NOTHEX\nSQLDialect=abc\n"
                    "[Orphan Section Kept Out]\n");
    {
        TDBList list;
        // The section with no keys still counts as an entry.
        ASSERT_EQ(list.Count(), 3);
        // Sections are sorted without regard to case: alpha, then Orphan…, then zeta. Going by
        // character codes would put 'O' before 'a'.
        EXPECT_EQ(list.GetAlias(0), "alpha");  // sections sorted
        // The unreadable stored value gives an empty password, and the dialect that is not a
        // number falls back to 3.
        EXPECT_EQ(list.GetUserPassword(0), QString());
        EXPECT_EQ(list.GetSQLDialect(0), 3);
        EXPECT_EQ(list.GetUserPassword(2), "masterkey");
        // Index 1 is the section with no keys. It is deleted before the destructor writes the file
        // back.
        list.Delete(1);
    }
    TMemIniFile ini(file);
    // On saving, the plain password is rewritten in stored form and the unreadable one as the bare
    // prefix.
    EXPECT_EQ(ini.ReadString("zeta", "UserPassword", ""), "=====AC31E1B4FFC27B1033");
    EXPECT_EQ(ini.ReadString("alpha", "UserPassword", ""), "=====");
    EXPECT_FALSE(ini.SectionExists("Orphan Section Kept Out"));
    EXPECT_EQ(ini.ReadSections().size(), 2);
}

// One entry written on a system with a single-byte character set among UTF-8 ones: every entry reads
// as written, and saving at the end gives the file back byte for byte.
TEST(DBListFile, LineThatIsNotUtf8SpoilsNoOtherEntry)
{
    TempHome home;
    const QString file = home.File(".kestrin_dblist");
    // The same keys follow both sections, so only the section names and paths differ in encoding.
    const QByteArray keys = "UserName=SYSDBA\nUserPassword======AC31E1B4FFC27B1033\nUserRole=\nDBCharset=\n"
                            "SQLDialect=3\nObjectGroupsAlias=\n\n";
    // The first section name and its path are Latin-1 bytes; the second entry's are UTF-8.
    const QByteArray bytes = "[caf\xe9]\nDBPath=/data/caf\xe9.fdb\n" + keys
                             + "[\xc3\xa9mployee]\nDBPath=/data/\xc3\xa9mployee.fdb\n" + keys;
    TempHome::Write(file, bytes);
    {
        TDBList list;
        ASSERT_EQ(list.Count(), 2);
        // Each line is decoded on its own. The Latin-1 bytes read as Latin-1 while the UTF-8 lines
        // still read as UTF-8.
        EXPECT_EQ(list.GetAlias(0), QString::fromUtf8("caf\xc3\xa9"));
        EXPECT_EQ(list.GetDBPath(0), QString::fromUtf8("/data/caf\xc3\xa9.fdb"));
        EXPECT_EQ(list.GetAlias(1), QString::fromUtf8("\xc3\xa9mployee"));
        EXPECT_EQ(list.GetDBPath(1), QString::fromUtf8("/data/\xc3\xa9mployee.fdb"));
        EXPECT_EQ(list.GetUserPassword(1), "masterkey");
    }
    // No entry was changed, so the file written on destruction must equal the original bytes, the
    // Latin-1 line included.
    EXPECT_EQ(TempHome::Read(file), bytes);
}

TEST(DBListAliases, RefusedWhenTheFileCouldNotKeepThemApart)
{
    TempHome home;
    TDBList list;
    list.Add("Employee");
    list.Add("a\\b");
    // Aliases that differ only in case are refused, because their ini sections could not be told
    // apart.
    EXPECT_THROW(list.Add("employee"), std::invalid_argument);
    EXPECT_THROW(list.Add("Employee"), std::invalid_argument);
    EXPECT_THROW(list.Add("A$$$B"), std::invalid_argument);  // same section as "a\b"
    // A '[' or a line break would spoil the section header line.
    EXPECT_THROW(list.Add("with [bracket"), std::invalid_argument);
    EXPECT_THROW(list.Add("line\nbreak"), std::invalid_argument);
    // CheckAlias returns an error text, empty when the alias is allowed. The second argument names
    // the entry to leave out of the comparison.
    EXPECT_FALSE(list.CheckAlias("EMPLOYEE").isEmpty());
    EXPECT_TRUE(list.CheckAlias("EMPLOYEE", 0).isEmpty());  // the entry itself may change its case

    // An unknown alias gives runtime_error, not invalid_argument, with the fixed message checked
    // below.
    EXPECT_THROW(list.Rename("nobody", "x"), std::runtime_error);
    try {
        list.Rename("nobody", "x");
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Database not registered");
    }
    const int other = list.Add("Other");
    // A rename that clashes with another entry is refused and leaves the alias as it was. Changing
    // only the case of an entry's own alias is allowed.
    EXPECT_THROW(list.Rename("Other", "EMPLOYEE"), std::invalid_argument);
    EXPECT_EQ(list.GetAlias(other), "Other");
    list.Rename("Employee", "EMPLOYEE");
    EXPECT_EQ(list.IndexOf("EMPLOYEE"), 0);
}

TEST(DBListFiles, RenameCarriesGroupAndToDoFilesAndDeleteRemovesGroups)
{
    TempHome home;
    // Groups files (.grp) sit in the data folder and to-do files in the to-do folder, both named
    // from the alias.
    const QString data = home.Opts().Storage.DataFolder;
    const QString todo = home.Opts().ToDoListPath;
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_TRUE(QDir().mkpath(todo));
    TDBList list;
    // ':' and '/' are dropped when file names are formed: 'old:name' gives oldname and 'new/name'
    // gives newname.
    list.Add("old:name");
    const int sharer = list.Add("sharer");
    list.SetObjectGroupsAlias(sharer, "common");
    // Eight zero bytes make a groups file with a count of 0 and a LastID of 0.
    TempHome::Write(data + "/oldname.grp", QByteArray(8, '\0'));
    TempHome::Write(todo + "/oldname.todo", "x");
    TempHome::Write(data + "/common.grp", QByteArray(8, '\0'));
    TempHome::Write(data + "/sharer.grp", QByteArray(8, '\0'));

    list.Rename("old:name", "new/name");
    EXPECT_TRUE(QFileInfo::exists(data + "/newname.grp"));
    EXPECT_FALSE(QFileInfo::exists(data + "/oldname.grp"));
    EXPECT_TRUE(QFileInfo::exists(todo + "/newname.todo"));

    // Deleting 'sharer' removes its own groups file and also the one named by its
    // ObjectGroupsAlias, since no other entry uses 'common'.
    list.Delete(list.IndexOf("sharer"));
    EXPECT_FALSE(QFileInfo::exists(data + "/sharer.grp"));
    EXPECT_FALSE(QFileInfo::exists(data + "/common.grp"));
    // After 'sharer' goes, the renamed entry is at index 0, and its renamed groups file goes with
    // it.
    list.Delete(0);
    EXPECT_FALSE(QFileInfo::exists(data + "/newname.grp"));
    EXPECT_EQ(list.Count(), 0);
}

TEST(DBListFiles, SharedGroupsFileIsKeptWhileAnotherEntryUsesIt)
{
    TempHome home;
    const QString data = home.Opts().Storage.DataFolder;
    ASSERT_TRUE(QDir().mkpath(data));
    TDBList list;
    list.Add("main");
    const int user = list.Add("user");
    // This makes main.grp shared by two entries.
    list.SetObjectGroupsAlias(user, "main");
    TempHome::Write(data + "/main.grp", QByteArray(8, '\0'));
    list.Delete(0);  // "user" still reads the groups of "main"
    EXPECT_TRUE(QFileInfo::exists(data + "/main.grp"));
    list.Delete(0);  // the last user goes: the file goes
    EXPECT_FALSE(QFileInfo::exists(data + "/main.grp"));
}

} // namespace

namespace {

TEST(DBListFile, ReadFromTheSystemFolderWrittenToTheUsersOwn)
{
    coredbtest::TempHome home;
    // The registry is placed only in the system folder and the user's options file is removed, so
    // after Start the program works from the system configuration.
    ASSERT_TRUE(QDir().mkpath(home.SystemDir()));
    const QString system = home.SystemDir() + "/.kestrin_dblist";
    coredbtest::TempHome::Write(system, "[shared]\nDBPath=/srv/shared.fdb\nUserName=APP\n");
    QFile::remove(home.UserConfig() + ".kestrin_options");
    home.Start();
    ASSERT_TRUE(UsingSystemConfig());
    const QByteArray before = coredbtest::TempHome::Read(system);
    {
        TDBList list;
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list.GetDBPath(0), "/srv/shared.fdb");
        list.SetUserPassword(0, "secret");
    }
    // The system file stays byte for byte as it was. The change goes to the registry in the user's
    // own folder, with the password in stored form.
    EXPECT_EQ(coredbtest::TempHome::Read(system), before);
    TMemIniFile user(home.UserConfig() + ".kestrin_dblist");
    EXPECT_EQ(user.ReadString("shared", "UserPassword", ""), "=====DE618214A823");
}

} // namespace

namespace {

// A window's hold on a database follows the entry, not the place: removing another entry moves it,
// removing its own leaves it on none; the entry counts who holds it.
TEST(DBRef, FollowsItsEntryAndCountsItsHolders)
{
    coredbtest::TempHome home;
    TDBList list;
    for (const char* alias : {"A", "B", "C"})
        list.Add(alias);
    // A TDBRef is built from a plain index and counts as a holder of that entry.
    TDBRef onC = 2;
    TDBRef onB = 1;
    {
        // The copy adds a holder, and the count drops back once the copy leaves scope.
        TDBRef copy = onC;
        EXPECT_EQ(list.UserCount(2), 2);
    }
    EXPECT_EQ(list.UserCount(2), 1);
    // Deleting an earlier entry shifts both holders down by one, so they still name C and B.
    list.Delete(0);
    EXPECT_EQ(int(onC), 1);
    EXPECT_EQ(list.GetAlias(onC), "C");
    EXPECT_EQ(int(onB), 0);
    list.Delete(0);
    EXPECT_EQ(int(onB), -1) << "its own entry is gone";
    EXPECT_EQ(int(onC), 0);
    // Assigning releases the hold on C and takes over onB's -1, so C's count drops to 0.
    onC = onB;
    EXPECT_EQ(list.UserCount(0), 0) << "reassigned: C is no longer held";
    TDBRef none;
    EXPECT_EQ(int(none), -1);
    TDBRef unknown = 7;
    EXPECT_EQ(int(unknown), 7) << "an index that names no entry stays as given";
    // Add appends at the end, so the new 'A' takes index 1 after C. onB stays at -1 and does not
    // move to it.
    const int again = list.Add("A");
    EXPECT_EQ(int(onB), -1) << "a new entry is not the one that went";
    EXPECT_EQ(again, 1);
}

} // namespace
