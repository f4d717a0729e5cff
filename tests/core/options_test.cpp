/*
 * Tests the options store. On start it picks a config folder: the user folder, a system-wide
 * folder when only that holds an options file, or the program folder when home is empty. It also
 * creates "extradata" and an empty options file, then loads TOptions from the ini file. Missing,
 * malformed or out-of-range values fall back to defaults. `ksntest::TempHome` starts the store at
 * construction, or with `false` waits for `Start()` so `WriteText` can plant a file first.
 * `Store().SaveOptions` and `LoadOptions` then round-trip the file, carrying the Storage section
 * over from what was read.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "support/TempHome.h"
#include "core/Options.h"
#include "core/StoredPassword.h"
#include "platform/clx/IniFiles.h"

namespace {

// Creates missing parent folders first, so a file can be planted inside a config folder that does
// not exist yet. A failing ASSERT_TRUE here only returns from this helper, not from the calling
// test.
void WriteText(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

QByteArray ReadText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(Options, FirstStartCreatesFoldersAndAnEmptyOptionsFile)
{
    ksntest::TempHome home;
    const QString dir = home.UserConfig();
    // With no system-wide options file, both folders are the user's, ending in a slash so names
    // like "extradata/" append directly.
    EXPECT_EQ(ConfigDir(), dir);
    EXPECT_EQ(UserConfigDir(), dir);
    EXPECT_EQ(ExtraDataDir(), dir + "extradata/");
    EXPECT_FALSE(UsingSystemConfig());
    EXPECT_TRUE(QFileInfo(dir + "extradata").isDir());
    ASSERT_TRUE(QFileInfo::exists(dir + ".kestrin_options"));
    // Trimmed so a file holding only line breaks still counts as empty; every value checked below
    // therefore comes from the defaults.
    EXPECT_TRUE(ReadText(dir + ".kestrin_options").trimmed().isEmpty());

    // every default of the table
    const TOptions& o = Options();
    EXPECT_EQ(o.Style, 1);
    EXPECT_EQ(o.DescriptionType, 0);
    EXPECT_FALSE(o.ShowSystemTables);
    EXPECT_FALSE(o.ShowTriggerTypes);
    EXPECT_TRUE(o.General.NoQuotes);
    EXPECT_FALSE(o.General.OpenEditorOnHyperclick);
    EXPECT_TRUE(o.General.ConfirmExit);
    EXPECT_FALSE(o.TableFieldsDefaultNull);
    EXPECT_EQ(o.ProcedureEditorMode, 0);
    EXPECT_FALSE(o.AutoCommit);
    EXPECT_FALSE(o.AutoSaveQueryHistory);
    EXPECT_FALSE(o.AskToSaveHistory);
    for (const TFontData* f : {&o.EditorFont, &o.GridFont, &o.MemoFont}) {
        EXPECT_EQ(f->Name, "Courier");
        EXPECT_EQ(f->Size, 10);
        EXPECT_EQ(f->Color, 0u);
        EXPECT_EQ(f->Charset, 1);
        EXPECT_EQ(f->Style, 0);
    }
    EXPECT_TRUE(o.IntegerFormat.isEmpty() && o.FloatFormat.isEmpty() && o.DateFormat.isEmpty());
    EXPECT_TRUE(o.AutoIndentMode && o.InsertMode && o.SmartTabs && o.GroupUndo && o.TabsToSpaces);
    EXPECT_EQ(o.BlockIndent, 2);
    EXPECT_TRUE(o.MarginVisible && o.GutterVisible);
    EXPECT_EQ(o.MarginWidth, 80);
    EXPECT_EQ(o.GutterWidth, 30);
    EXPECT_TRUE(o.ShowTooltipsWithParameters && o.CodeInsightEnabled);
    EXPECT_EQ(o.CodeCompletionDelay, 500);
    EXPECT_EQ(o.TemplateShortcut, 32);
    EXPECT_TRUE(o.CodeTemplatesEnabled);
    EXPECT_FALSE(o.Storage.UseSettingsDB);
    EXPECT_TRUE(o.Storage.SettingsDBPath.isEmpty() && o.Storage.SDBUserName.isEmpty() && o.Storage.SDBPassword.isEmpty());
    EXPECT_EQ(o.Storage.DataFolder, dir + "extradata");
    EXPECT_EQ(o.ToDoListPath, dir + "extradata");
    EXPECT_EQ(o.Colors, DefaultColors());
    EXPECT_EQ(ColorsToBytes(o.Colors).size(), 132);
}

TEST(Options, DefaultColoursAreTheTable)
{
    const TColorTable c = DefaultColors();
    EXPECT_EQ(c[ceReservedWord], (TColorElement{0, 0xFFFFFF, fsBold, {}}));
    EXPECT_EQ(c[ceComment], (TColorElement{0x008000, 0xFFFFFF, fsItalic, {}}));
    EXPECT_EQ(c[ceHyperlink].Style, fsBold | fsUnderline);
    EXPECT_EQ(c[ceExecutionPoint].Background, 0xFF0000u);
    EXPECT_EQ(c[ceBreakPoint].Background, 0x0000FFu);
    EXPECT_EQ(ColorRefToRgb(0x0000FF), 0xFF0000u);   // 0x00BBGGRR: pure red
}

TEST(Options, HandWrittenFileWithLowerCaseNames)
{
    // `false` delays the first read until the hand-written file below is in place.
    ksntest::TempHome home(false);
    // Sections and keys are all lower case with CRLF line ends, yet each is found, so name
    // matching ignores case.
    WriteText(home.UserConfig() + ".kestrin_options",
              "[general]\r\nnoquotes=0\r\nconfirmexit=0\r\n"
              "[dbtree]\r\nstyle=3\r\nshowsystemtables=1\r\n"
              "[gridformatsettings]\r\nintegerformat=" + QByteArray(70, 'x') + "\r\n"
              "[editorfont]\r\nname=Mono\r\nsize=12\r\nstyle=5\r\n"
              "[codeeditor]\r\nmarginwidth=abc\r\ntemplateshortcut=70000\r\n"
              "[storage]\r\nusesettingsdb=1\r\nsdbusername=admin\r\nsdbpassword=plain\r\ndatafolder=/data\r\n");
    home.Start();
    const TOptions& o = Options();
    EXPECT_FALSE(o.General.NoQuotes);
    EXPECT_FALSE(o.General.ConfirmExit);
    EXPECT_EQ(o.Style, 3);
    EXPECT_TRUE(o.ShowSystemTables);
    // The 70-character value is cut to 64 characters on load.
    EXPECT_EQ(o.IntegerFormat, QString(64, 'x'));    // cut to 64
    EXPECT_EQ(o.EditorFont.Name, "Mono");
    EXPECT_EQ(o.EditorFont.Size, 12);
    // The style is stored as a plain integer bit set: 5 reads back as fsBold | fsUnderline.
    EXPECT_EQ(o.EditorFont.Style, fsBold | fsUnderline);
    // Each font has its own section, so GridFont keeps its defaults when only [editorfont] is
    // given.
    EXPECT_EQ(o.GridFont.Name, "Courier");
    EXPECT_EQ(o.MarginWidth, 80);                    // not a number: default
    EXPECT_EQ(o.TemplateShortcut, 32);               // out of its 16-bit range: default
    // the CodeEditor section exists but has no Colors: the defaults stay
    EXPECT_EQ(o.Colors, DefaultColors());
    EXPECT_TRUE(o.Storage.UseSettingsDB);
    EXPECT_EQ(o.Storage.SDBUserName, "admin");
    // A value with no enciphered form is used as typed.
    EXPECT_EQ(o.Storage.SDBPassword, "plain");
    EXPECT_EQ(o.Storage.DataFolder, "/data");
}

TEST(Options, ShortColoursValueOverlaysTheDefaults)
{
    ksntest::TempHome home(false);
    // first element only: foreground 0x112233, background 0x445566, italic
    WriteText(home.UserConfig() + ".kestrin_options", "[CodeEditor]\nColors=33221100665544000200\n");
    home.Start();
    const TColorTable& c = Options().Colors;
    // The short value fills only the first element, ceWhitespace; every later element keeps its
    // default.
    EXPECT_EQ(c[ceWhitespace].Foreground, 0x112233u);
    EXPECT_EQ(c[ceWhitespace].Background, 0x445566u);
    EXPECT_EQ(c[ceWhitespace].Style, fsItalic);
    EXPECT_EQ(c[ceComment], DefaultColors()[ceComment]);
    EXPECT_EQ(c[ceReservedWord], DefaultColors()[ceReservedWord]);
}

TEST(Options, SaveThenLoadGivesEveryValueBack)
{
    ksntest::TempHome home;
    // MutableOptions gives the same object Options() returns, so these edits are what SaveOptions
    // writes.
    TOptions& o = MutableOptions();
    o.Style = 2;
    o.DescriptionType = 1;
    o.ShowSystemTables = o.ShowTriggerTypes = true;
    o.General = TGeneralOptions{false, true, false};
    o.TableFieldsDefaultNull = true;
    o.ProcedureEditorMode = 1;
    o.AutoCommit = o.AutoSaveQueryHistory = o.AskToSaveHistory = true;
    o.IntegerFormat = "#,##0";
    o.FloatFormat = "0.00";
    o.DateFormat = "dd.mm.yyyy";
    o.AutoIndentMode = o.InsertMode = o.SmartTabs = o.GroupUndo = o.TabsToSpaces = false;
    o.MarginVisible = o.GutterVisible = false;
    o.MarginWidth = 100;
    o.GutterWidth = 40;
    o.BlockIndent = 4;
    // The fourth member of the element must survive the round trip as well.
    o.Colors[ceString] = TColorElement{0x123456, 0x654321, fsStrikeOut, {1, 2, 3}};
    o.ShowTooltipsWithParameters = o.CodeInsightEnabled = false;
    o.CodeCompletionDelay = 750;
    o.TemplateShortcut = 0x2020;
    o.CodeTemplatesEnabled = false;
    o.ToDoListPath = "/todo";
    o.EditorFont = TFontData{"DejaVu Sans Mono", 11, 0xFF, 0, fsBold | fsItalic};
    o.GridFont.Size = 9;
    o.MemoFont.Charset = 204;
    const TOptions saved = o;
    home.Store().SaveOptions();
    // Resetting to TOptions() before loading proves the compared values come from the file, not
    // from leftover memory.
    o = TOptions();
    home.Store().LoadOptions();
    EXPECT_EQ(Options(), saved);
    // a second store reads the same file
    home.Start();
    EXPECT_EQ(Options(), saved);
}

TEST(Options, StorageIsOnlyReadAndSurvivesSave)
{
    ksntest::TempHome home(false);
    WriteText(home.UserConfig() + ".kestrin_options", "[Storage]\nSettingsDBPath=/db/settings.fdb\n");
    home.Start();
    // Changed only in memory: saving must not write this value back.
    MutableOptions().Storage.SettingsDBPath = "/changed";
    home.Store().SaveOptions();
    TMemIniFile ini(home.UserConfig() + ".kestrin_options");
    EXPECT_EQ(ini.ReadString("Storage", "SettingsDBPath", ""), "/db/settings.fdb");
    // DataFolder stays absent: only Storage values read from the file are written again, not
    // defaults.
    EXPECT_FALSE(ini.ValueExists("Storage", "DataFolder"));
    EXPECT_TRUE(ini.ValueExists("General", "NoQuotes"));
}

TEST(Options, SystemWideFolderIsReadAndNeverWritten)
{
    ksntest::TempHome home(false);
    const QString system = home.SystemDir();
    WriteText(system + "/.kestrin_options", "[General]\nNoQuotes=0\n[Storage]\nSDBUserName=shared\n");
    // The system folder is made read-only and non-writable, so any attempt to write there would
    // fail.
    QFile::setPermissions(system, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QByteArray before = ReadText(system + "/.kestrin_options");

    home.Start();
    EXPECT_TRUE(UsingSystemConfig());
    // ConfigDir follows the system folder, while UserConfigDir still names the user's own.
    EXPECT_EQ(ConfigDir(), system + "/");
    EXPECT_EQ(UserConfigDir(), home.UserConfig());
    EXPECT_FALSE(Options().General.NoQuotes);
    EXPECT_EQ(Options().Storage.SDBUserName, "shared");
    // data still goes to the user's own folder
    EXPECT_EQ(Options().Storage.DataFolder, home.UserConfig() + "extradata");
    EXPECT_EQ(Options().ToDoListPath, home.UserConfig() + "extradata");
    // Loading from the system folder creates no user options file.
    EXPECT_FALSE(QFileInfo::exists(home.UserConfig() + ".kestrin_options"));

    // saving before the main window switched back writes to the user's folder and carries Storage over
    MutableOptions().AutoCommit = true;
    home.Store().SaveOptions();
    EXPECT_EQ(ReadText(system + "/.kestrin_options"), before);
    // The Hidden filter is needed to see the dot-file; the folder still holds only its one
    // original file.
    EXPECT_EQ(QDir(system).entryList(QDir::Files | QDir::Hidden), QStringList{".kestrin_options"});
    TMemIniFile user(home.UserConfig() + ".kestrin_options");
    EXPECT_EQ(user.ReadString("Storage", "SDBUserName", ""), "shared");
    // Booleans are written as "1".
    EXPECT_EQ(user.ReadString("SQLEditor", "AutoCommit", ""), "1");

    home.Store().SwitchToUserConfig();
    // After the switch, ConfigDir is the user folder again.
    EXPECT_EQ(ConfigDir(), home.UserConfig());
    EXPECT_FALSE(UsingSystemConfig());
    QFile::setPermissions(system, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(Options, UserFileWinsOverTheSystemWideFolder)
{
    ksntest::TempHome home(false);
    WriteText(home.SystemDir() + "/.kestrin_options", "[General]\nNoQuotes=0\n");
    WriteText(home.UserConfig() + ".kestrin_options", "[General]\nConfirmExit=0\n");
    home.Start();
    // Any user file wins outright: the system file is ignored, not merged, so NoQuotes keeps its
    // default of true.
    EXPECT_FALSE(UsingSystemConfig());
    EXPECT_TRUE(Options().General.NoQuotes);
    EXPECT_FALSE(Options().General.ConfirmExit);
}

TEST(Options, ConfigFolderThatCannotBeCreatedIsReported)
{
    ksntest::TempHome home(false);
    // HOME is a file, so ".Kestrin" cannot be created below it
    const QString file = home.Home() + "/plainfile";
    WriteText(file, "x");
    // Locations built by hand bypass TempHome, so the bad home can be given.
    TOptionsStore::Locations where;
    where.Home = file;
    where.SystemDir = home.SystemDir();
    try {
        TOptionsStore store(where);
        FAIL() << "no error";
    } catch (const EConfigError& e) {
        EXPECT_EQ(e.Message(), "Cannot create the configuration folder \"" + file + "/.Kestrin/\".");
    }
    // A constructor that throws leaves no registered instance behind.
    EXPECT_EQ(TOptionsStore::Instance(), nullptr);
}

TEST(Options, EmptyHomeUsesTheProgramFolder)
{
    ksntest::TempHome home(false);
    // Home is left empty, so the folder is built from ExecutableDir.
    TOptionsStore::Locations where;
    where.ExecutableDir = home.Home() + "/bin";
    where.SystemDir = home.SystemDir();
    TOptionsStore store(where);
    EXPECT_EQ(store.ConfigDir(), home.Home() + "/bin/.Kestrin/");
}

TEST(Options, SettingsDatabasePasswordIsDeciphered)
{
    ksntest::TempHome home(false);
    WriteText(home.UserConfig() + ".kestrin_options",
              "[Storage]\nSDBPassword=" + EncipherPassword("s3cret").toLatin1() + "\n");
    home.Start();
    EXPECT_EQ(Options().Storage.SDBPassword, "s3cret");
    // Storage is only read: saving never writes the password back
    home.Store().SaveOptions();
    EXPECT_EQ(TMemIniFile(home.UserConfig() + ".kestrin_options").ReadString("Storage", "SDBPassword", ""),
              EncipherPassword("s3cret"));

    // a value typed in plain is used as it is
    WriteText(home.UserConfig() + ".kestrin_options", "[Storage]\nSDBPassword=plain=text\n");
    // LoadOptions re-reads the file on the running store.
    home.Store().LoadOptions();
    // The value contains '=' but is still taken literally.
    EXPECT_EQ(Options().Storage.SDBPassword, "plain=text");
}

TEST(Options, OptionsFileThatCannotBeWrittenStillLoadsAndSavingReportsIt)
{
    ksntest::TempHome home(false);
    // a folder where the file should be: unwritable whoever runs the test
    QDir().mkpath(home.UserConfig() + ".kestrin_options");
    home.Start();
    // The folder blocks only writing; loading still yields the defaults.
    EXPECT_TRUE(Options().General.NoQuotes);
    EXPECT_THROW(home.Store().SaveOptions(), EConfigError);
}
