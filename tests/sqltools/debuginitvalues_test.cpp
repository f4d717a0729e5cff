// The debugger's initial values: editor kinds, the ".kestrin_debugs" file and taking the values into
// the variable store.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include "QtPrint.h"

#include "platform/clx/IniFiles.h"
#include "sqltools/DebugInitValues.h"
#include "sqltools/DebugVars.h"
#include "support/DialogAnswers.h"
#include "support/TempHome.h"

namespace {

// Builds a variable store in the given dialect with five inputs (X, S, D, TS, T, in that order)
// and one output R. The initial-value rows follow the inputs only, so row 0 is X, row 2 is D, row
// 3 is TS and row 4 is T.
TInOutVar Inputs(int dialect)
{
    TInOutVar s;
    s.SQLDialect = dialect;
    s.AddDebugVariable("X", "integer", vkInput);
    s.AddDebugVariable("S", "varchar(50)", vkInput);
    s.AddDebugVariable("D", "date", vkInput);
    s.AddDebugVariable("TS", "timestamp", vkInput);
    s.AddDebugVariable("T", "time", vkInput);
    s.AddDebugVariable("R", "integer", vkOutput);
    return s;
}

TEST(DebugInitValues, EditorsByTypeInBothDialects)
{
    ksntest::TempHome home;
    struct Case {
        int dialect;
        QList<TInitEditor> editors;
    } cases[] = {
        {3, {TInitEditor::Number, TInitEditor::Text, TInitEditor::Date, TInitEditor::DateTime, TInitEditor::Time}},
        // Dialect 1: a date carries a time; "timestamp" and "time" are no date types there.
        {1, {TInitEditor::Number, TInitEditor::Text, TInitEditor::DateTime, TInitEditor::Number, TInitEditor::Number}},
    };
    // Each case lists the expected editor for each input row in order. In dialect 1, "date" gets a
    // date-and-time editor, while "timestamp" and "time" fall back to the number editor.
    for (const Case& c : cases) {
        TDebugInitValues iv;
        iv.Build(Inputs(c.dialect), c.dialect, "A", "P");
        ASSERT_EQ(iv.Rows.size(), 5) << c.dialect;   // inputs only
        for (int r = 0; r < 5; ++r) {
            EXPECT_EQ(iv.Rows[r].Editor, c.editors[r]) << c.dialect << " row " << r;
            EXPECT_TRUE(iv.Rows[r].IsNull);   // nothing saved: "null"
        }
    }
}

TEST(DebugInitValues, SavedPerAliasAndLowerCaseProcedureName)
{
    ksntest::TempHome home;
    const TInOutVar vars = Inputs(3);
    TDebugInitValues iv;
    iv.Build(vars, 3, "A", "MyProc");
    // Rows are filled by hand as the page's edits would fill them. The TS row keeps its date and
    // time in separate texts, and rows 2 and 4 are left NULL.
    iv.Rows[0].IsNull = false;
    iv.Rows[0].Text = "42";
    iv.Rows[1].IsNull = false;
    iv.Rows[1].Text = "line one\r\nline two";
    iv.Rows[3].IsNull = false;
    iv.Rows[3].DateText = "01.02.2004";
    iv.Rows[3].TimeText = "10:30";
    // Saves under a mixed-case procedure name; TempHome keeps the file inside a throwaway home
    // folder.
    iv.Save("A", "MyProc");
    EXPECT_TRUE(QFile::exists(home.UserConfig() + ".kestrin_debugs"));

    // The section is alias + "\" + the lower-cased name; the text stays on one line.
    TMemIniFile file(home.UserConfig() + ".kestrin_debugs");
    EXPECT_EQ(file.ReadSections(), QStringList{"A\\myproc"});
    EXPECT_EQ(file.ReadString("A\\myproc", "X", ""), "42");
    // The D row was never set, so its entry is stored as the text "null" rather than being left
    // out.
    EXPECT_EQ(file.ReadString("A\\myproc", "D", ""), "null");
    // S holds a CR LF pair; the stored text has no line break, yet Build below reads back the
    // original two lines.
    EXPECT_FALSE(file.ReadString("A\\myproc", "S", "").contains('\n'));

    TDebugInitValues other;
    other.Build(vars, 3, "A", "MYPROC");   // another letter case: shared
    EXPECT_FALSE(other.Rows[0].IsNull);
    EXPECT_EQ(other.Rows[0].Text, "42");
    EXPECT_EQ(other.Rows[1].Text, "line one\r\nline two");
    EXPECT_TRUE(other.Rows[2].IsNull);
    EXPECT_EQ(other.Rows[3].DateText, "01.02.2004");
    EXPECT_EQ(other.Rows[3].TimeText, "10:30:00");   // saved at 10:30, back as 10:30:00

    TDebugInitValues b;
    b.Build(vars, 3, "B", "MyProc");   // another alias: nothing offered
    for (const TInitRow& r : b.Rows)
        EXPECT_TRUE(r.IsNull);
}

TEST(DebugInitValues, ReadsTheProgramsFileOnlyWhenTheUserHasNone)
{
    ksntest::TempHome home;
    // When a shipped file sits beside the program, the file read may be that one, so the check
    // below only holds when there is none.
    const QString shipped = QCoreApplication::applicationDirPath() + "/conf/.kestrin_debugs";
    if (QFile::exists(shipped))
        GTEST_SKIP() << "a conf folder beside the test program";
    // With no shipped file, the file read is the user's file, even though nothing has been saved
    // to it yet.
    EXPECT_EQ(TDebugInitValues::ReadFileName(), TDebugInitValues::UserFileName());
    EXPECT_TRUE(TDebugInitValues::UserFileName().startsWith(home.UserConfig()));
}

TEST(DebugInitValues, TakeSetsVariablesAndReportsUnreadableDates)
{
    ksntest::TempHome home;
    ksntest::DialogAnswers answers;
    TInOutVar vars = Inputs(3);
    // R is given 7 first, so that Take's clearing of every variable can be seen on it.
    vars.SetDebugVariable("R", "7", false);
    TDebugInitValues iv;
    iv.Build(vars, 3, "A", "P");
    iv.Rows[0].IsNull = false;
    iv.Rows[0].Text = "5";
    iv.Rows[2].IsNull = false;
    iv.Rows[2].DateText = "abc";
    iv.Rows[4].IsNull = false;
    iv.Rows[4].TimeText = "10:30:15";
    // The unreadable date refuses the values: the session that asked for them does not start.
    EXPECT_FALSE(iv.Take(vars));
    // The refused Take leaves D NULL.
    EXPECT_TRUE(vars.Lookup("D")->IsNull);
    ASSERT_EQ(answers.Messages().size(), 1);
    // Exactly one message is raised, and it names the variable whose text failed.
    EXPECT_EQ(answers.Messages()[0].Text, "Error input data for variable D");

    // Checked NULL, the same text is no value at all: nothing to refuse.
    iv.Rows[2].IsNull = true;
    EXPECT_TRUE(iv.Take(vars));
    EXPECT_TRUE(vars.Lookup("D")->IsNull);
    iv.Rows[2].IsNull = false;
    // 29 February 2004 falls in a leap year, so it is read; compare 31.02.2004 in EditorChecks.
    iv.Rows[2].DateText = "29.02.2004";
    EXPECT_TRUE(iv.Take(vars));
    EXPECT_FALSE(vars.Lookup("X")->IsNull);
    EXPECT_EQ(vars.Lookup("X")->Value, "5");
    // S's row was left NULL, so Take sets no value for it.
    EXPECT_TRUE(vars.Lookup("S")->IsNull);
    EXPECT_EQ(FormatDateLiteral(vars.Lookup("D")->Value, false), "29-FEB-2004");
    EXPECT_TRUE(vars.Lookup("R")->IsNull);   // every variable starts NULL
    // A time is stored as a fraction of a day: 10:30:15 is 37815 s, and 37815 / 86400 ≈ 0.43767.
    EXPECT_NEAR(vars.Lookup("T")->Value.toDouble(), (10 * 3600 + 30 * 60 + 15) / 86400.0, 1e-9);
    // Still one message: the two later Takes reported nothing.
    EXPECT_EQ(answers.Messages().size(), 1);
}

// The server keeps times to 1/10,000 s: the page reads, saves and shows them to that unit.
TEST(DebugInitValues, TimesToTheServersFractionOfASecond)
{
    ksntest::TempHome home;
    ksntest::DialogAnswers answers;
    TInOutVar vars = Inputs(3);
    TDebugInitValues iv;
    iv.Build(vars, 3, "A", "P");
    iv.Rows[3].IsNull = false;
    iv.Rows[3].DateText = "31.12.1999";
    iv.Rows[3].TimeText = "23:59:59.9999";
    iv.Rows[4].IsNull = false;
    iv.Rows[4].TimeText = "01:02:03.0004";
    // Both a four-digit and a one-digit fraction of a second pass the time check.
    EXPECT_EQ(CheckTimeText("01:02:03.0004"), "");
    EXPECT_EQ(CheckTimeText("01:02:03.5"), "");
    // Take's result is not checked here; an empty message list shows that it succeeded.
    iv.Take(vars);
    EXPECT_TRUE(answers.Messages().isEmpty());
    EXPECT_EQ(FormatDateLiteral(vars.Lookup("TS")->Value, false), "31-DEC-1999 23:59:59.9999");
    // With true as the second argument, FormatDateLiteral gives the time alone, keeping all four
    // fraction digits.
    EXPECT_EQ(FormatDateLiteral(vars.Lookup("T")->Value, true), "01:02:03.0004");

    iv.Save("A", "P");
    TDebugInitValues again;
    again.Build(vars, 3, "A", "P");
    EXPECT_EQ(again.Rows[3].DateText, "31.12.1999");
    EXPECT_EQ(again.Rows[3].TimeText, "23:59:59.9999");
    EXPECT_EQ(again.Rows[4].TimeText, "01:02:03.0004");
    // The saved fractions are read back with no load errors.
    EXPECT_TRUE(again.LoadErrors.isEmpty());
}

TEST(DebugInitValues, EditorChecks)
{
    EXPECT_EQ(CheckDateText("abc"), "abc not a valid date");
    EXPECT_EQ(CheckDateText("31.12.2004"), "");
    // A well-formed text is still refused when the day does not exist in that month.
    EXPECT_EQ(CheckDateText("31.02.2004"), "31.02.2004 not a valid date");
    EXPECT_EQ(CheckTimeText("25:00:00"), "25:00:00 not a valid time");
    EXPECT_EQ(CheckTimeText("10:30:00"), "");
    // Four-digit years: a date keeps its century.
    EXPECT_EQ(ReadDateText(DateEditText(QDate(1950, 3, 1))), QDate(1950, 3, 1));
    // The number editor accepts texts that are part-way through being typed: empty, a lone minus,
    // a trailing point, or a comma as the separator. It refuses letters, a second separator, a
    // doubled minus and a trailing minus.
    for (const char* ok : {"", "-", "12", "-1.5", "3,25", "0."})
        EXPECT_TRUE(NumberEditAccepts(ok)) << ok;
    for (const char* bad : {"1a", "1.2.3", "--1", "1-"})
        EXPECT_FALSE(NumberEditAccepts(bad)) << bad;
}

} // namespace
