// The keyboard templates store: its file, the names it refuses, and what it gives the editors'
// auto-completion component.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "core/Options.h"
#include "platform/clx/IniFiles.h"
#include "platform/synedit/SynEdit.h"
#include "sqltools/CodeTemplatesStorage.h"
#include "support/CaseName.h"
#include "support/TempHome.h"

namespace {

// A file that cannot be opened reads as empty, so a check on a missing file fails instead of
// stopping the test.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    // The folder is made first, because a fresh temporary HOME may not have the config folder yet.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class CodeTemplatesFile : public ::testing::Test {
protected:
    QString UserFile() const { return home.UserConfig() + "keyboardtemplates"; }
    ksntest::TempHome home;
};

// Each line break in an expansion, whether CR LF or a lone LF, is stored as one \x05 byte, so the
// expansion fits on one ini line. On loading, every break comes back as CR LF: "select *\r\nfrom
// t\nwhere |" returns with three CR LF-separated lines. A name containing a blank is quoted in
// TemplatesList.
TEST_F(CodeTemplatesFile, MultiLineExpansionIsOneLineInTheFileAndComesBackWithItsLines)
{
    TCodeTemplatesStorage s;
    s.Add("sel", "select *\r\nfrom t\nwhere |");
    s.Add("my tpl", "x");
    s.SetActive(1, false);
    s.SaveToFile();

    const QByteArray bytes = ReadAll(UserFile());
    EXPECT_TRUE(bytes.contains("Expansion=select *\x05" "from t\x05where |\n")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("TemplatesList=sel,\"my tpl\"")) << bytes.constData();

    TCodeTemplatesStorage back;
    back.LoadFromFile();
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Names(0), "sel");
    EXPECT_EQ(back.Expansion(0), "select *\r\nfrom t\r\nwhere |");
    EXPECT_EQ(back.Expansion(0).split("\r\n").size(), 3);
    EXPECT_TRUE(back.Active(0));
    EXPECT_EQ(back.Names(1), "my tpl");
    EXPECT_EQ(back.Expansion(1), "x");
    EXPECT_FALSE(back.Active(1));
}

TEST_F(CodeTemplatesFile, MissingActiveKeysMeanActiveAndMissingFileMeansNoTemplates)
{
    // LoadFromFile replaces what the store held. With no file, the "old" entry added before is
    // gone and the count is 0.
    TCodeTemplatesStorage none;
    none.Add("old", "gone");
    none.LoadFromFile();
    EXPECT_EQ(none.Count(), 0);

    // The sections have no Active key, and both templates still load as active.
    WriteAll(UserFile(), "[General]\nTemplatesList=a,b\n[a]\nExpansion=1\n[b]\nExpansion=2\x05" "3\n");
    TCodeTemplatesStorage s;
    s.LoadFromFile();
    ASSERT_EQ(s.Count(), 2);
    EXPECT_TRUE(s.Active(0));
    EXPECT_TRUE(s.Active(1));
    EXPECT_EQ(s.Expansion(1), "2\r\n3");
}

// Renaming keeps the row's place, expansion and flag. On save, the old section disappears and the
// new one takes its position in both TemplatesList and the section order.
TEST_F(CodeTemplatesFile, RenamedSecondOfThreeStaysSecondInListAndFile)
{
    TCodeTemplatesStorage s;
    s.Add("one", "1");
    s.Add("two", "2");
    s.Add("three", "3");
    s.SetActive(1, false);
    ASSERT_TRUE(s.NameError("deux", 1).isEmpty());
    s.SetName(1, "deux");
    s.SaveToFile();

    TMemIniFile ini(UserFile());
    EXPECT_EQ(ini.ReadString("General", "TemplatesList", ""), "one,deux,three");
    EXPECT_FALSE(ini.SectionExists("two"));
    EXPECT_EQ(ini.ReadSections(), (QStringList{"General", "one", "deux", "three"}));

    TCodeTemplatesStorage back;
    back.LoadFromFile();
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back.Names(1), "deux");
    EXPECT_EQ(back.Expansion(1), "2");
    EXPECT_FALSE(back.Active(1));
}

TEST(CodeTemplatesFolders, ReadsTheSystemFolderAndWritesTheUsersOwn)
{
    // The home is not started until Start(). The options file in the system folder makes the
    // program use the system config; templates are read from there, but saving goes only to the
    // user's own file.
    ksntest::TempHome home(false);
    const QString userFile = home.UserConfig() + "keyboardtemplates";
    WriteAll(home.SystemDir() + "/.kestrin_options", "");
    WriteAll(home.SystemDir() + "/keyboardtemplates", "[General]\nTemplatesList=sys\n[sys]\nExpansion=from system\n");
    home.Start();
    ASSERT_TRUE(UsingSystemConfig());

    CreateCodeTemplates();
    ASSERT_NE(CodeTemplates(), nullptr);
    ASSERT_EQ(CodeTemplates()->Count(), 1);
    CodeTemplates()->Add("mine", "y");
    // With no argument, destroying the store saves it, so "mine" reaches the user file after
    // "sys".
    DestroyCodeTemplates();
    EXPECT_EQ(CodeTemplates(), nullptr);

    EXPECT_FALSE(ReadAll(home.SystemDir() + "/keyboardtemplates").contains("mine"));
    EXPECT_TRUE(ReadAll(userFile).contains("TemplatesList=sys,mine"));
}

// Assign replaces b's own entries with copies of a's. A later change to b does not reach a, and
// a's "1\n2" was already stored with CR LF.
TEST_F(CodeTemplatesFile, AssignCopiesEntriesAndFlags)
{
    TCodeTemplatesStorage a;
    a.Add("x", "1\n2");
    a.SetActive(0, false);
    TCodeTemplatesStorage b;
    b.Add("y", "");
    b.Assign(a);
    ASSERT_EQ(b.Count(), 1);
    EXPECT_EQ(b.Names(0), "x");
    EXPECT_FALSE(b.Active(0));
    EXPECT_EQ(b.Expansion(0), "1\r\n2");
    b.SetExpansion(0, "changed");
    EXPECT_EQ(a.Expansion(0), "1\r\n2");
}

TEST(CodeTemplatesStorage, AddKeepsAnAlreadyEncodedExpansionAndDeleteByNameIgnoresCase)
{
    TCodeTemplatesStorage s;
    // An expansion that already holds the \x05 separator is kept as it is: its "\n" is not
    // converted either.
    s.Add("enc", QString("a") + QChar(5) + "b\nc");   // already encoded: taken as it is
    EXPECT_EQ(s.EncodedExpansion(0), QString("a") + QChar(5) + "b\nc");
    s.Add("Other", "z");
    // Name lookup and delete by name ignore case; deleting a name that does not exist changes
    // nothing.
    EXPECT_EQ(s.IndexOfName("OTHER"), 1);
    s.DeleteByName("other");
    EXPECT_EQ(s.Count(), 1);
    s.DeleteByName("missing");
    EXPECT_EQ(s.Count(), 1);
}

// exceptIndex is the row being renamed, whose own name does not count as a clash; -1 checks a new
// name against every row.
struct NameCase {
    const char* name;
    QString candidate;
    int exceptIndex;
    bool accepted;
};

// Refused names are empty or blank ones, and names holding "=", "[", "]" or a line break, any of
// which would break the key=value or [section] lines. A name that equals an existing one in any
// letter case is refused too, unless it is the renamed row's own name.
const NameCase NameCases[] = {
    {"new name", "ins", -1, true},
    {"blank inside", "my tpl", -1, true},
    {"empty", "", -1, false},
    {"only blanks", "   ", -1, false},
    {"equals sign", "a=b", -1, false},
    {"opening bracket", "a[b", -1, false},
    {"closing bracket", "a]", -1, false},
    {"line break", "a\nb", -1, false},
    {"carriage return", "a\rb", -1, false},
    {"same name", "sf", -1, false},
    {"same name other case", "SF", -1, false},
    {"own name other case on rename", "SF", 0, true},
    {"other template name on rename", "Upd", 0, false},
};

class CodeTemplateNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(CodeTemplateNames, RefusesNamesThatWouldBreakTheFile)
{
    TCodeTemplatesStorage s;
    s.Add("sf", "select | from");
    s.Add("upd", "update");
    const NameCase& c = GetParam();
    EXPECT_EQ(s.NameError(c.candidate, c.exceptIndex).isEmpty(), c.accepted) << s.NameError(c.candidate, c.exceptIndex).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, CodeTemplateNames, ::testing::ValuesIn(NameCases), ksntest::CaseName());

TEST_F(CodeTemplatesFile, FillAutoCompleteGivesActiveNamedTemplatesAndTheOptionsShortcut)
{
    // The stored shortcut value must come back from the auto-completion component as the
    // Ctrl+Space key sequence.
    MutableOptions().TemplateShortcut = 0x4000 | 32;   // Ctrl+Space
    CreateCodeTemplates();
    CodeTemplates()->Add("sf", "select |\r\nfrom");
    CodeTemplates()->Add("off", "hidden");
    CodeTemplates()->SetActive(1, false);
    CodeTemplates()->Add("  ", "no name");
    CodeTemplates()->Add("empty", "");

    TSynAutoComplete ac;
    ac.SetAutoCompleteList({"stale"});
    // The stale list is replaced. Each active template with a non-blank name gives its name, then
    // one "=" line per expansion line; an empty expansion still gives a lone "=". The inactive
    // "off" and the blank-named "  " are left out.
    FillAutoComplete(ac);
    EXPECT_EQ(ac.AutoCompleteList(), (QStringList{"sf", "=select |", "=from", "empty", "="}));
    EXPECT_EQ(ac.ShortCut(), QKeySequence(Qt::ControlModifier | Qt::Key_Space));

    DestroyCodeTemplates(false);
    // With no store, filling empties the list, and the store dropped with false has written no
    // file.
    FillAutoComplete(ac);
    EXPECT_TRUE(ac.AutoCompleteList().isEmpty());
    EXPECT_FALSE(QFile::exists(UserFile()));
}

} // namespace
