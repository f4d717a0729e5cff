// The SQL editor's texts and its query history, without a window.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/SQLUtils.h"
#include "platform/clx/MessageError.h"
#include "sqltools/QClxChart.h"
#include "sqltools/SQLEditorText.h"
#include "sqltools/SQLHistory.h"
#include "support/CaseName.h"

namespace {

struct PositionCase {
    const char* name;
    const char* message;
    bool found;
    int line;
    int column;
};

// The rows cover "column" and "char" wording and a message with two places where the later one
// must win. They also cover messages with no place at all, including one that uses the word "line"
// without numbers. The "deadline" row checks that a word merely containing "line" ahead of the
// real place is not taken for it.
const PositionCase positionCases[] = {
    {"token unknown", "Dynamic SQL Error\nSQL error code = -104\nToken unknown - line 1, column 8\nfrom", true, 1, 8},
    {"a column named deadline before the place",
     "Dynamic SQL Error\nSQL error code = -206\nColumn unknown\ndeadline\nAt line 1, column 8", true, 1, 8},
    {"char instead of column", "Invalid token\nline 3, char 12", true, 3, 12},
    {"the last place counts", "line 1, column 2\nline 4, column 9", true, 4, 9},
    {"no place", "violation of PRIMARY or UNIQUE KEY constraint \"PK\" on table \"T\"", false, 0, 0},
    {"the word line alone", "multiple lines in line item", false, 0, 0},
};

class ErrorPositionTest : public testing::TestWithParam<PositionCase> {};

TEST_P(ErrorPositionTest, FindsTheLastPlace)
{
    const PositionCase& c = GetParam();
    int line = 0, column = 0;
    // Line and column start at zero, so a value left unset cannot pass by chance; they are
    // compared only when a place is expected.
    EXPECT_EQ(ErrorPosition(QString::fromUtf8(c.message), &line, &column), c.found);
    if (c.found) {
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(column, c.column);
    }
}

INSTANTIATE_TEST_SUITE_P(Messages, ErrorPositionTest, testing::ValuesIn(positionCases), ksntest::CaseName());

TEST(SQLEditorCaption, OneLineCutAt40WithoutPasswords)
{
    // The caption folds the text to one line and keeps at most 40 characters, adding "..." when
    // there are more. A password value is masked whatever its case; the doubled quote shows the
    // whole literal is masked, not just up to the inner quote.
    EXPECT_EQ(SQLEditorCaption("select *\r\nfrom t"), "SQL Editor - (select * from t)");
    const QString forty = QString(40, QLatin1Char('x'));
    EXPECT_EQ(SQLEditorCaption(forty + "yz"), "SQL Editor - (" + forty + "...)");
    EXPECT_EQ(SQLEditorCaption("create user BOB password 'se''cret'"), "SQL Editor - (create user BOB password ****)");
    EXPECT_EQ(SQLEditorCaption("alter user BOB PASSWORD secret"), "SQL Editor - (alter user BOB PASSWORD ****)");
}

TEST(ProcedureCallText, MarkersAndStoredNames)
{
    // A selectable procedure becomes a select, otherwise "execute procedure". Each parameter
    // becomes a colon marker, a mixed-case name is quoted, and with no parameters no parentheses
    // are written.
    EXPECT_EQ(ProcedureCallText("P", {"A", "B"}, false, 3), "execute procedure P(:A, :B)");
    EXPECT_EQ(ProcedureCallText("ORG_CHART", {}, true, 3), "select * from ORG_CHART");
    EXPECT_EQ(ProcedureCallText("GET_EMP_PROJ", {"EMP_NO"}, true, 3), "select * from GET_EMP_PROJ(:EMP_NO)");
    EXPECT_EQ(ProcedureCallText("MyProc", {"D"}, false, 3), "execute procedure \"MyProc\"(:D)");
    EXPECT_EQ(ProcedureCallText("P", {}, false, 3), "execute procedure P");
}

TEST(ProcedureCallText, MarkersOfUnusualNamesAreDistinct)
{
    EXPECT_EQ(ProcedureParamMarkers({"A", "B_2"}), QStringList({"A", "B_2"}));
    // A name the marker syntax cannot hold gets its position; a clash with a real name is avoided.
    EXPECT_EQ(ProcedureParamMarkers({"my param", "PARAM_1"}), QStringList({"PARAM_1_", "PARAM_1"}));
    // A lowercase name also falls back to its position marker, while an uppercase one is kept.
    EXPECT_EQ(ProcedureParamMarkers({"x", "Y"}), QStringList({"PARAM_1", "Y"}));
}

TEST(ResultTextLines, ColumnsLineUp)
{
    // The flag on ID right-aligns its values ("  5"), while NAME is left-aligned and padded
    // ("Smith  "); each column's dashes match its width.
    const QList<TTextColumn> columns{{"ID", 3, true}, {"NAME", 6, false}};
    const QStringList lines = ResultTextLines(columns, {{"5", "Smith"}, {"120", "O'Neil"}});
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "ID  NAME   ");
    EXPECT_EQ(lines[1], "--- ------");
    EXPECT_EQ(lines[2], "  5 Smith  ");
    EXPECT_EQ(lines[3], "120 O'Neil ");
}

// One row of the chart table: the highest bar value, the room and label width passed to
// ChartScaleFor, and the step and grid-line count expected back.
struct StepCase {
    const char* name;
    int maxValue;
    int room;
    int labelWidth;
    int step;
    int lines;
};

// With no bars the step is still 2 and no grid lines are drawn.
const StepCase stepCases[] = {
    {"nine with room for one label", 9, 10, 5, 10, 0},
    {"150 with room for ten labels", 150, 200, 10, 20, 7},
    {"raw step 37", 36 * 1, 20, 10, 40, 0},
    {"raw step 101", 100, 20, 10, 200, 0},
    {"no bars", 0, 100, 6, 2, 0},
};

class ChartScaleTest : public testing::TestWithParam<StepCase> {};

TEST_P(ChartScaleTest, RoundsTheGridStep)
{
    const StepCase& c = GetParam();
    const TChartScale s = ChartScaleFor(c.maxValue, c.room, c.labelWidth);
    EXPECT_EQ(s.Step, c.step);
    EXPECT_EQ(s.Lines, c.lines);
}

INSTANTIATE_TEST_SUITE_P(Scales, ChartScaleTest, testing::ValuesIn(stepCases), ksntest::CaseName());

TEST(ChartGridStep, RawSteps)
{
    // Each pair is a raw step and the grid step it must round up to. 1 becomes 2 and 11 becomes
    // 20, while an exact 5 or 10 stays as it is.
    const std::pair<int, int> cases[] = {{1, 2}, {2, 5}, {5, 5}, {6, 10}, {10, 10}, {11, 20}, {16, 20},
                                         {19, 20}, {37, 40}, {101, 200}, {999, 1000}};
    for (auto [s, step] : cases)
        EXPECT_EQ(ChartGridStep(s), step) << s;
}

TEST(QueryHistory, SameTextTwiceIsOneEntry)
{
    TQueryHistory h;
    h.Add("select 1 from rdb$database");
    h.Add("select 1 from rdb$database");
    EXPECT_EQ(h.Entries().size(), 1);
    // Adding the same text again keeps one entry, and the index stays on it.
    EXPECT_EQ(h.Index(), 0);
}

TEST(QueryHistory, EditsAfterSteppingBackAreKept)
{
    TQueryHistory h;
    h.Add("one");
    h.Add("two");
    QString editor = "two";
    // Stepping away stores the editor's text into the entry it leaves. So after Next and Previous
    // the edit comes back, and Previous at the first entry returns false and leaves the editor as
    // it was.
    ASSERT_TRUE(h.Previous(editor));
    EXPECT_EQ(editor, "one");
    editor = "one edited";
    ASSERT_TRUE(h.Next(editor));
    EXPECT_EQ(editor, "two");
    ASSERT_TRUE(h.Previous(editor));
    EXPECT_EQ(editor, "one edited");
    EXPECT_FALSE(h.Previous(editor));
    EXPECT_EQ(editor, "one edited");
}

TEST(QueryHistory, NextAtTheEndStartsANewQueryOnlyAfterText)
{
    TQueryHistory h;
    h.Add("one");
    QString editor = "one";
    ASSERT_TRUE(h.Next(editor));   // a new empty query
    EXPECT_EQ(editor, "");
    EXPECT_EQ(h.Entries().size(), 2);
    EXPECT_FALSE(h.Next(editor));  // empty editor at the end: nothing
    EXPECT_EQ(h.Entries().size(), 2);
    // The new query replaces the blank entry when it runs.
    h.Add("two");
    EXPECT_EQ(h.Entries(), QStringList({"one", "two"}));
}

TEST(QueryHistory, FileKeepsOneLinePerQuery)
{
    // The temporary folder and the file in it are removed when dir goes out of scope.
    QTemporaryDir dir;
    const QString file = dir.filePath("q.hist");
    TQueryHistory h;
    h.Add("select *\r\nfrom employee\r\nwhere id = 5");
    h.Add("select 1 from rdb$database");
    h.SaveToFile(file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // Splitting at the final newline leaves an empty last piece, hence three pieces for two
    // queries.
    ASSERT_EQ(lines.size(), 3);   // two lines and the end
    // Each inner line break is written as the bytes shown, so a three-line query takes one file
    // line.
    EXPECT_EQ(lines[0], QByteArray("select *\x04\x03" "from employee\x04\x03" "where id = 5"));

    TQueryHistory loaded;
    // This entry is gone after the load, which replaces the list with the file's queries and a
    // blank new query at the end.
    loaded.Add("kept until the load");
    loaded.LoadFromFile(file);
    ASSERT_EQ(loaded.Entries().size(), 3);   // the file's two and a new empty query
    QString editor;
    ASSERT_TRUE(loaded.Previous(editor));
    EXPECT_EQ(editor, "select 1 from rdb$database");
    ASSERT_TRUE(loaded.Previous(editor));
    // Stepping back from the blank end reaches the last saved query first, then the multi-line one
    // with its two breaks restored.
    EXPECT_EQ(editor.split("\r\n").size(), 3);
}

TEST(QueryHistory, UnreadableFileLeavesTheList)
{
    TQueryHistory h;
    h.Add("one");
    // A failed load throws EMessageError and leaves the existing entries untouched; a failed save
    // throws the same error.
    EXPECT_THROW(h.LoadFromFile("/nonexistent/folder/q.hist"), EMessageError);
    EXPECT_EQ(h.Entries(), QStringList({"one"}));
    EXPECT_THROW(h.SaveToFile("/nonexistent/folder/q.hist"), EMessageError);
}

} // namespace
