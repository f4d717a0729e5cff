// The debugger window over real embedded databases, set up as a Trace Into sets a window up: stepping,
// breakpoints and their dialogs, Trace Into windows, the grids and the initial-values page.
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimeZone>
#include <QTimer>
#include <QTreeWidget>
#include <QSpinBox>
#include <gtest/gtest.h>

#include "DebugFixture.h"
#include "SqlToolsFixture.h"
#include "platform/ibx/IBSQL.h"
#include "sqltools/DebugBreakpoints.h"
#include "sqltools/Debugs.h"
#include "sqltools/InputQuery.h"
#include "sqltools/SynEditKestrin.h"
#include "sqltools/SynKestrinSyn.h"
#include "core/DataM.h"
#include "support/LineContrast.h"

namespace {

// Each procedure serves a test: P has an IF/ELSE and two SUSPENDs, L a loop, M calls Q through
// EXECUTE PROCEDURE for Trace Into, N assigns a CR/LF string and dates, TYPES has one input per
// editor kind, TI stores its time inputs in TIMES, and F assigns times with fractions.
const QStringList kDdl = {
    "create table LOG (N integer)",
    "create procedure P (X integer) returns (R integer) as\n"
    "begin\n"
    "  r = 1;\n"
    "  if (x > 5) then\n"
    "    r = 2;\n"
    "  else\n"
    "    r = 3;\n"
    "  suspend;\n"
    "  r = r + 10;\n"
    "  suspend;\n"
    "end",
    "create procedure L returns (R integer) as\n"
    "declare variable I integer = 0;\n"
    "begin\n"
    "  r = 0;\n"
    "  while (i < 10) do\n"
    "  begin\n"
    "    i = i + 1;\n"
    "    r = r + i;\n"
    "  end\n"
    "end",
    "create procedure Q (A integer) returns (B integer) as\n"
    "begin\n"
    "  b = a * 10;\n"
    "end",
    "create procedure M returns (R integer) as\n"
    "declare variable V integer = 3;\n"
    "begin\n"
    "  insert into LOG values (1);\n"
    "  execute procedure Q(:v) returning_values :r;\n"
    "  r = r + 1;\n"
    "end",
    "create procedure N returns (S varchar(20), TS timestamp, D date) as\n"
    "begin\n"
    "  s = 'a' || ascii_char(13) || ascii_char(10) || 'b';\n"
    "  ts = '2004-01-02 10:30:00';\n"
    "  d = '2004-01-02';\n"
    "end",
    "create procedure TYPES (I integer, S varchar(10), D date, TS timestamp, T time) as begin end",
    "create table TIMES (PT time, PTS timestamp)",
    "create procedure TI (PT time, PTS timestamp) as\n"
    "begin\n"
    "  insert into TIMES values (:pt, :pts);\n"
    "end",
    "create procedure F returns (TM time, TS timestamp) as\n"
    "begin\n"
    "  tm = time '13:14:15.1234';\n"
    "  ts = timestamp '1999-12-31 23:59:59.9999';\n"
    "end",
};

class DebugWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test starts on a fresh database built from kDdl.
        r = std::make_unique<sqltoolstest::RegisteredDatabase>(kDdl);
        r->Select();
    }
    void TearDown() override
    {
        // The dialog hooks and the input handler are cleared so a lambda that captures a test's
        // locals is never called after that test ends.
        TBRChange::Answer = nullptr;
        TBProp::Answer = nullptr;
        SetInputQueryHandler({});
    }
    // A window on the procedure, as InitTraceTarget sets one up.
    std::unique_ptr<Ts_debug> Open(const QString& name, int mode = emFast)
    {
        auto w = std::make_unique<Ts_debug>();
        w->SetDatabase(r->index, r->list->GetDatabase(r->index), 3);
        Ts_debug::InitTraceTarget(r->index, name, w.get());
        w->SetExecMode(mode);
        w->show();
        return w;
    }
    // Editor lines count from 1; the result counts from 0, as node lines, breakpoints and CaretY()
    // - 1 do. It returns -1 with a failure when no trimmed line matches.
    static int LineOf(Ts_debug& w, const QString& text)
    {
        for (int l = 1; l <= w.SIB->LineCount(); ++l)
            if (w.SIB->LineText(l).trimmed() == text)
                return l - 1;
        ADD_FAILURE() << "no line " << text.toStdString();
        return -1;
    }
    static QString Value(Ts_debug& w, const QString& name)
    {
        for (int row = 0; row < w.VarGrid->rowCount(); ++row)
            if (w.VarGrid->item(row, 0)->text() == name)
                return w.VarGrid->item(row, 1)->text();
        return "<none>";
    }
    // The current node's 0-based line; it needs CurrentIndex to point into Nodes.
    static int CurrentLine(Ts_debug& w) { return w.Engine.Nodes[w.Engine.Nodes.CurrentIndex].Line; }
    // Runs a query whose first column is an integer, in a transaction of its own that is committed
    // before the count is returned.
    int Count(const QString& sql)
    {
        TIBDatabase* db = r->list->GetDatabase(r->index);
        TIBTransaction tr(db);
        tr.StartTransaction();
        TIBSQL q(db);
        q.SetTransaction(&tr);
        q.SetSQL(sql);
        q.ExecQuery();
        const int n = q.Field(0).AsInteger();
        q.Close();
        tr.Commit();
        return n;
    }
    void Exec(const QString& sql)
    {
        TIBDatabase* db = r->list->GetDatabase(r->index);
        TIBTransaction tr(db);
        tr.StartTransaction();
        TIBSQL::ExecuteImmediate(db, &tr, sql.toUtf8());
        tr.Commit();
    }
    // Real keystrokes go through the editor's input checks and uncheck its Null box the way a
    // user's typing does; setText would skip both.
    void SetInput(Ts_debug& w, int row, const QString& text)
    {
        auto* e = qobject_cast<QLineEdit*>(w.InitRowWidgets[row].Editor);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
    }

    std::unique_ptr<sqltoolstest::RegisteredDatabase> r;
    debugtest::Answers answers;
};

TEST_F(DebugWindowTest, SteppingThroughIfElseToTheEnd)
{
    auto w = Open("P");
    EXPECT_EQ(w->PageControl1->currentWidget(), w->TabSheet3);   // inputs: the initial values first
    // With X = 1 the IF (x > 5) is false, so the ELSE branch runs.
    SetInput(*w, 0, "1");
    EXPECT_FALSE(w->InitRowWidgets[0].NullBox->isChecked());   // typing unchecks Null

    w->StepOver1Click();   // marks node 0, runs nothing
    EXPECT_EQ(w->Engine.Nodes.CurrentIndex, 0);
    EXPECT_EQ(Value(*w, "R"), "Null");
    EXPECT_EQ(Value(*w, "X"), "1");
    EXPECT_EQ(w->windowTitle(), "SQL Debugger - P(Stopped)");
    EXPECT_EQ(w->PageControl1->currentWidget(), w->TabSheet1);
    EXPECT_EQ(w->SIB->CaretY() - 1, LineOf(*w, "r = 1;"));

    w->StepOver1Click();   // r = 1
    w->StepOver1Click();   // the IF is false: the ELSE branch
    EXPECT_EQ(CurrentLine(*w), LineOf(*w, "r = 3;"));
    EXPECT_EQ(Value(*w, "R"), "1");

    // Run goes to the end: the first SUSPEND returns R = 3, the second R = 3 + 10 = 13, and a last
    // row marked * repeats 13.
    w->Run2Click();
    EXPECT_FALSE(w->Engine.SessionActive);
    EXPECT_EQ(w->windowTitle(), "SQL Debugger - P");
    ASSERT_EQ(w->RView->rowCount(), 3);
    EXPECT_EQ(w->RView->horizontalHeaderItem(0)->text(), QString(QChar(0xB9)));
    EXPECT_EQ(w->RView->horizontalHeaderItem(1)->text(), "R");
    const QStringList expected[] = {{"1", "3"}, {"2", "13"}, {"*", "13"}};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(w->RView->item(row, 0)->text(), expected[row][0]);
        EXPECT_EQ(w->RView->item(row, 1)->text(), expected[row][1]);
    }
    // Statistic rows: one per statement node.
    ASSERT_GT(w->StGrid->rowCount(), 0);
    EXPECT_EQ(w->StGrid->horizontalHeaderItem(0)->text(), "Operator");
    EXPECT_EQ(w->StGrid->item(0, 0)->text(), "r = 1");
    // The statistics show the statement r = 1 run once.
    EXPECT_EQ(w->StGrid->item(0, 1)->text(), "1");
    EXPECT_TRUE(answers.Errors().isEmpty()) << answers.Errors().join("\n").toStdString();
}

// A picture of a stopped session (a breakpoint line, the current line, the variables, a Result row)
// when KSN_DEBUG_SCREENSHOT names a file.
TEST_F(DebugWindowTest, StoppedSessionPicture)
{
    const QString file = qEnvironmentVariable("KSN_DEBUG_SCREENSHOT");
    // The pictures are taken only when the variable names a file; otherwise the test is skipped.
    if (file.isEmpty())
        GTEST_SKIP() << "KSN_DEBUG_SCREENSHOT not set";
    auto w = Open("P");
    w->resize(900, 650);
    w->ToggleBreakpoint(LineOf(*w, "r = 1;"));
    w->ToggleBreakpoint(LineOf(*w, "r = r + 10;"));
    // The first Run stops at the breakpoint on r = 1, the second at the one on r = r + 10.
    w->Run2Click();
    w->Run2Click();
    EXPECT_EQ(CurrentLine(*w), LineOf(*w, "r = r + 10;"));
    w->StepOver1Click();
    // A short wait lets the window repaint before it is grabbed.
    QTest::qWait(50);
    w->grab().save(file);
    w->PageControl1->setCurrentWidget(w->TabSheet4);
    w->grab().save(QString(file).replace(".png", "-result.png"));
}

// The current line and a breakpoint line read whatever colour the highlighter gives their tokens: a
// string is red like the breakpoint line, a keyword dark like the current line's blue.
TEST_F(DebugWindowTest, MarkedLinesAreReadable)
{
    auto w = Open("N");
    w->resize(800, 500);
    const int breakLine = LineOf(*w, "ts = '2004-01-02 10:30:00';");
    w->ToggleBreakpoint(breakLine);
    w->StepOver1Click();
    const int current = CurrentLine(*w);
    ASSERT_EQ(current, LineOf(*w, "s = 'a' || ascii_char(13) || ascii_char(10) || 'b';"));
    EXPECT_EQ(ksntest::LineBackground(w->SIB, current), QColor(Qt::blue));
    EXPECT_EQ(ksntest::LineBackground(w->SIB, breakLine), QColor(Qt::red));
    // 4.5 is the contrast ratio the marked lines must reach against their background.
    EXPECT_GE(ksntest::LineContrast(w->SIB, current), 4.5);
    EXPECT_GE(ksntest::LineContrast(w->SIB, breakLine), 4.5);

    // Stepping on: the old current line loses its mark and shows the highlighter's colours again.
    w->ToggleBreakpoint(breakLine);
    w->StepOver1Click();
    EXPECT_EQ(ksntest::LineBackground(w->SIB, current), QColor(Qt::white));
    // Offset 6 on "  s = 'a' ..." is the opening quote of 'a', so the character must take the
    // string colour again once the blue mark is gone.
    EXPECT_EQ(ksntest::CharacterColor(w->SIB, w->SIB->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, current) + 6),
              w->SynKSN->StringAttri()->Foreground());   // the "'a'"
    EXPECT_EQ(CurrentLine(*w), breakLine);
    EXPECT_GE(ksntest::LineContrast(w->SIB, breakLine), 4.5);
}

// The window's own highlighter knows the words of the debugged database's server.
TEST_F(DebugWindowTest, TheEditorHighlighterHasTheServersKeywords)
{
    auto w = Open("P");
    // The keyword list is exactly the server's list split on CR/LF; the variable name r is not a
    // keyword.
    QStringList expected = GetServerKeywords(skFirebird15).split("\r\n", Qt::SkipEmptyParts);
    EXPECT_EQ(w->SynKSN->InternalKeywords(), expected);
    for (const char* word : {"suspend", "recreate", "iif", "returning_values"})
        EXPECT_TRUE(w->SynKSN->IsKeyword(word)) << word;
    EXPECT_FALSE(w->SynKSN->IsKeyword("r"));
}

TEST_F(DebugWindowTest, BreakpointsFromTheGutterAndTheDialogs)
{
    auto w = Open("L");
    EXPECT_EQ(w->PageControl1->currentWidget(), w->TabSheet1);   // no inputs: the Debugger page
    const int line = LineOf(*w, "r = r + i;");
    // A click in margin 1 toggles a breakpoint on that 0-based line.
    emit w->SIB->marginClicked(1, line, Qt::NoModifier);
    ASSERT_EQ(w->Engine.Breakpoints.size(), 1);
    EXPECT_EQ(w->Engine.Breakpoints[0].Line, line);

    w->Run2Click();   // stops before the node
    EXPECT_TRUE(w->Engine.SessionActive);
    EXPECT_EQ(CurrentLine(*w), line);
    EXPECT_EQ(Value(*w, "I"), "1");
    EXPECT_EQ(Value(*w, "R"), "0");
    w->Run2Click();   // goes on to the next hold
    EXPECT_EQ(Value(*w, "I"), "2");
    EXPECT_EQ(w->windowTitle(), "SQL Debugger - L(Stopped)");

    // Condition and pass count through the list's Edit; the list counts lines from 0.
    QString listed;
    TBRChange::Answer = [](TBRChange& d) {
        // When an existing breakpoint is edited its line is fixed; Edit2 holds the condition and
        // Edit3 the pass count.
        EXPECT_TRUE(d.Edit1->isReadOnly());
        d.Edit2->setText("I > 0");
        d.Edit3->setValue(2);
        return true;
    };
    TBProp::Answer = [&listed](TBProp& p) {
        listed = p.BList->topLevelItem(0)->text(0);
        p.BList->setCurrentItem(p.BList->topLevelItem(0));
        p.EditClick();
        return 1;
    };
    w->BPListClick();
    EXPECT_EQ(listed, QString::number(line));
    EXPECT_EQ(w->Engine.Breakpoints[0].Condition, "I > 0");
    EXPECT_EQ(w->Engine.Breakpoints[0].PassCount, 2);
    w->Run2Click();   // holds at I = 3, 4, 5: stops on the third
    EXPECT_EQ(Value(*w, "I"), "5");

    // Run to Cursor: the caret's node, the breakpoint removed through the list.
    TBProp::Answer = [](TBProp& p) {
        p.BList->setCurrentItem(p.BList->topLevelItem(0));
        p.DelClick();
        return 1;
    };
    w->BPListClick();
    EXPECT_TRUE(w->Engine.Breakpoints.isEmpty());
    w->GoToLine(LineOf(*w, "i = i + 1;") + 1);
    w->Runtocursor1Click();
    EXPECT_EQ(CurrentLine(*w), LineOf(*w, "i = i + 1;"));
    EXPECT_EQ(Value(*w, "I"), "5");
    EXPECT_EQ(Value(*w, "R"), "15");
    EXPECT_TRUE(answers.Errors().isEmpty()) << answers.Errors().join("\n").toStdString();
}

TEST_F(DebugWindowTest, BreakpointAddPropertyAndVariableList)
{
    auto w = Open("L");
    const int line = LineOf(*w, "i = i + 1;");
    TBRChange::Answer = [line](TBRChange& d) {
        EXPECT_FALSE(d.Edit1->isReadOnly());   // the line is entered when adding
        d.Edit1->setText(QString::number(line));
        d.Edit2->setText("I = 2");
        return true;
    };
    TBProp::Answer = [](TBProp& p) {
        p.AddClick();
        EXPECT_EQ(p.BList->topLevelItemCount(), 1);
        return 1;
    };
    w->BPListClick();
    ASSERT_EQ(w->Engine.Breakpoints.size(), 1);
    EXPECT_EQ(w->Engine.Breakpoints[0].Condition, "I = 2");
    w->Run2Click();
    // The stop is at the first hold where the condition I = 2 is true.
    EXPECT_EQ(Value(*w, "I"), "2");

    // Breakpoint property at the caret's line.
    w->GoToLine(line + 1);
    TBRChange::Answer = [](TBRChange& d) {
        // Breakpoint Property opens the dialog for the caret's line, filled with the current
        // condition.
        EXPECT_EQ(d.Edit2->text(), "I = 2");
        d.Edit2->setText("I = 7");
        return true;
    };
    w->BPPropertyClick();
    EXPECT_EQ(w->Engine.Breakpoints[0].Condition, "I = 7");
    w->Run2Click();
    EXPECT_EQ(Value(*w, "I"), "7");

    // The variable list: an unchecked variable leaves the grid.
    TBProp::Answer = [](TBProp& p) {
        for (int r = 0; r < p.VarList->topLevelItemCount(); ++r)
            if (p.VarList->topLevelItem(r)->text(0) == "R")
                p.VarList->topLevelItem(r)->setCheckState(0, Qt::Unchecked);
        return int(QDialog::Accepted);
    };
    w->VarListClick();
    EXPECT_EQ(Value(*w, "R"), "<none>");
    EXPECT_EQ(Value(*w, "I"), "7");
    EXPECT_TRUE(answers.Errors().isEmpty()) << answers.Errors().join("\n").toStdString();
}

TEST_F(DebugWindowTest, TraceIntoOpensAChildAndReturns)
{
    auto w = Open("M");
    w->StepOver1Click();
    // The first step only marked the insert; this one runs it, leaving the EXECUTE PROCEDURE
    // current for Trace Into.
    w->StepOver1Click();   // the insert
    w->TraceIntoExecute();
    QPointer<Ts_debug> child = w->ChildDebugger;
    ASSERT_TRUE(child);
    EXPECT_TRUE(child->isWindow());
    EXPECT_EQ(w->windowTitle(), "SQL Debugger - M(Trace mode)");
    // The child's input A gets V's value 3.
    EXPECT_EQ(child->Engine.Vars.Lookup("A")->Value, "3");
    w->StepOver1Click();
    // While a child is tracing, stepping the parent is refused with this message.
    EXPECT_EQ(answers.Count("Operation canceled! (debugger in trace mode) "), 1);

    child->Run2Click();
    QTRY_VERIFY(child.isNull());   // closed through its return event
    EXPECT_EQ(w->ChildDebugger, nullptr);
    // Q returns B = A * 10 = 30, and the parent stops on the next statement; r = r + 1 then makes
    // 31.
    EXPECT_EQ(Value(*w, "R"), "30");
    EXPECT_EQ(CurrentLine(*w), LineOf(*w, "r = r + 1;"));
    EXPECT_EQ(w->windowTitle(), "SQL Debugger - M(Stopped)");
    w->Run2Click();
    EXPECT_EQ(Value(*w, "R"), "31");
    // The insert done before the Trace Into stays in LOG after the run.
    EXPECT_EQ(Count("select count(*) from LOG"), 1);
}

TEST_F(DebugWindowTest, ClosingTheTracedWindowResetsBoth)
{
    // The slow mode is used for this test of closing the child before its statement ran.
    auto w = Open("M", emSlow);
    w->StepOver1Click();
    w->StepOver1Click();
    w->TraceIntoExecute();
    QPointer<Ts_debug> child = w->ChildDebugger;
    ASSERT_TRUE(child) << answers.Errors().join("\n").toStdString();
    child->close();   // before its statement ran
    QTRY_VERIFY(child.isNull());
    EXPECT_FALSE(w->Engine.SessionActive);
    EXPECT_EQ(w->ChildDebugger, nullptr);
    EXPECT_EQ(w->windowTitle(), "SQL Debugger - M");
    // Closing the child ends both sessions: the parent's insert is gone and no procedure whose
    // name starts with MMM$ is left in the database.
    EXPECT_EQ(Count("select count(*) from LOG"), 0);
    EXPECT_EQ(Count("select count(*) from rdb$procedures where rdb$procedure_name starting with 'MMM$'"), 0);
}

// The variables page shows times to the server's 1/10,000 s, and Modify value proposes a text that
// reads back as the same value.
TEST_F(DebugWindowTest, VariablesShowFractionsOfASecond)
{
    auto w = Open("F");
    w->Run2Click();
    const QString point = QLocale().decimalPoint();
    EXPECT_TRUE(Value(*w, "TM").contains("13:14:15" + point + "1234")) << Value(*w, "TM").toStdString();
    EXPECT_TRUE(Value(*w, "TS").contains("59" + point + "9999")) << Value(*w, "TS").toStdString();
    EXPECT_TRUE(Value(*w, "TS").contains("1999")) << Value(*w, "TS").toStdString();
    for (const char* name : {"TM", "TS"}) {
        const bool timeOnly = QString(name) == "TM";
        // The literal taken before Modify value must equal the one after it when the proposed text
        // is accepted unchanged.
        const QString before = FormatDateLiteral(w->Engine.Vars.Lookup(name)->Value, timeOnly);
        for (int row = 0; row < w->VarGrid->rowCount(); ++row)
            if (w->VarGrid->item(row, 0)->text() == name)
                w->VarGrid->setCurrentCell(row, 1);
        QString proposed;
        SetInputQueryHandler([&proposed](const QString&, const QString&, QString& value) {
            proposed = value;
            return true;   // OK on the text as proposed
        });
        w->ModifyvalueClick();
        EXPECT_TRUE(proposed.contains(point + (timeOnly ? "1234" : "9999"))) << proposed.toStdString();
        EXPECT_EQ(FormatDateLiteral(w->Engine.Vars.Lookup(name)->Value, timeOnly), before) << name;
    }
    EXPECT_EQ(FormatDateLiteral(w->Engine.Vars.Lookup("TS")->Value, false), "31-DEC-1999 23:59:59.9999");
    EXPECT_EQ(FormatDateLiteral(w->Engine.Vars.Lookup("TM")->Value, true), "13:14:15.1234");
    // A time is a wall-clock time of day: no time zone after it.
    for (const char* zone : {"UTC", "GMT", "+00"})
        EXPECT_FALSE(Value(*w, "TM").contains(zone)) << Value(*w, "TM").toStdString();
    EXPECT_TRUE(answers.Errors().isEmpty()) << answers.Errors().join("\n").toStdString();
}

TEST_F(DebugWindowTest, VariableTextsAndModifyValue)
{
    auto w = Open("N");
    w->Run2Click();
    // The grid shows strings and timestamps in quotes, and S's CR/LF pair shows as "||".
    EXPECT_EQ(Value(*w, "S"), "'a||b'");
    EXPECT_EQ(Value(*w, "TS"), "'" + QLocale().toString(QDateTime(QDate(2004, 1, 2), QTime(10, 30)), QLocale::ShortFormat) + "'");
    // The finished run left no session, so this step starts a new one; two more steps run s = ...
    // and ts = ..., leaving TS assigned.
    w->StepOver1Click();   // a new session: TS is NULL again until assigned
    w->StepOver1Click();
    w->StepOver1Click();
    EXPECT_NE(Value(*w, "TS"), "Null");
    for (int row = 0; row < w->VarGrid->rowCount(); ++row)
        if (w->VarGrid->item(row, 0)->text() == "TS")
            w->VarGrid->setCurrentCell(row, 1);
    QString prompt;
    SetInputQueryHandler([&prompt](const QString& caption, const QString& p, QString& value) {
        prompt = caption + "|" + p;
        // Answering with the text null makes the variable NULL rather than a string.
        value = "null";
        return true;
    });
    w->ModifyvalueClick();
    // The prompt has two spaces before the name.
    EXPECT_EQ(prompt, "Modify value|Enter new value for  TS");
    EXPECT_TRUE(w->Engine.Vars.Lookup("TS")->IsNull);
    EXPECT_EQ(Value(*w, "TS"), "Null");
    EXPECT_TRUE(answers.Errors().isEmpty()) << answers.Errors().join("\n").toStdString();
}

TEST_F(DebugWindowTest, InitialValuesPageEditorsAndFile)
{
    auto w = Open("TYPES");
    ASSERT_EQ(w->InitRowWidgets.size(), 5);
    // An integer gets a line editor, a varchar a multi-line editor, and a date a single editor,
    // while a timestamp has a second editor for its time.
    EXPECT_TRUE(qobject_cast<QLineEdit*>(w->InitRowWidgets[0].Editor));
    EXPECT_TRUE(qobject_cast<QPlainTextEdit*>(w->InitRowWidgets[1].Editor));
    EXPECT_EQ(w->InitRowWidgets[2].Editor2, nullptr);    // date: date only
    EXPECT_NE(w->InitRowWidgets[3].Editor2, nullptr);    // timestamp: date and time
    for (const auto& row : w->InitRowWidgets)
        EXPECT_TRUE(row.NullBox->isChecked());
    // Checking the box disables the editor, unchecking enables it.
    w->InitRowWidgets[4].NullBox->click();
    w->InitRowWidgets[4].NullBox->click();
    EXPECT_TRUE(w->InitRowWidgets[4].NullBox->isChecked());
    EXPECT_FALSE(w->InitRowWidgets[4].Editor->isEnabled());
    // The number editor refuses a letter.
    SetInput(*w, 0, "12x");
    // The letter is refused and the digits are kept; typing them also unchecked the Null box.
    EXPECT_EQ(qobject_cast<QLineEdit*>(w->InitRowWidgets[0].Editor)->text(), "12");
    // A bad date is reported when the editor is left.
    EXPECT_FALSE(w->InitRowWidgets[0].NullBox->isChecked());   // typing unchecked it
    w->InitRowWidgets[2].NullBox->click();
    EXPECT_TRUE(w->InitRowWidgets[2].Editor->isEnabled());
    qobject_cast<QLineEdit*>(w->InitRowWidgets[2].Editor)->setText("abc");
    // DateChange checks the date editor's text when it is left: "abc" is refused with one message.
    EXPECT_FALSE(w->DateChange(2));
    EXPECT_EQ(answers.Count("abc not a valid date"), 1);
    // The date is typed day first: 03.01.2004 becomes 3 January 2004 (see the check at the end).
    qobject_cast<QLineEdit*>(w->InitRowWidgets[2].Editor)->setText("02.01.2004");
    w->InitRowWidgets[3].NullBox->setChecked(false);
    qobject_cast<QLineEdit*>(w->InitRowWidgets[3].Editor)->setText("03.01.2004");
    qobject_cast<QLineEdit*>(w->InitRowWidgets[3].Editor2)->setText("10:30");
    qobject_cast<QPlainTextEdit*>(w->InitRowWidgets[1].Editor)->setPlainText("x\ny");
    EXPECT_FALSE(w->InitRowWidgets[1].NullBox->isChecked());
    w->SaveinitialValue1Click();

    // The saved values are found again under the name in another letter case; the time 10:30 comes
    // back as 10:30:00, and T, never unchecked, is still NULL.
    auto again = Open("types");   // another letter case: the same values
    EXPECT_FALSE(again->InitRowWidgets[0].NullBox->isChecked());
    EXPECT_EQ(qobject_cast<QLineEdit*>(again->InitRowWidgets[0].Editor)->text(), "12");
    EXPECT_EQ(qobject_cast<QPlainTextEdit*>(again->InitRowWidgets[1].Editor)->toPlainText(), "x\ny");
    EXPECT_EQ(qobject_cast<QLineEdit*>(again->InitRowWidgets[3].Editor2)->text(), "10:30:00");
    EXPECT_TRUE(again->InitRowWidgets[4].NullBox->isChecked());
    again->StepOver1Click();
    EXPECT_EQ(again->Engine.Vars.Lookup("I")->Value, "12");
    // The multi-line text's newline is stored as CR/LF.
    EXPECT_EQ(again->Engine.Vars.Lookup("S")->Value, "x\r\ny");
    EXPECT_EQ(DaysToWallClock(again->Engine.Vars.Lookup("TS")->Value.toDouble()),
              QDateTime(QDate(2004, 1, 3), QTime(10, 30), QTimeZone::utc()));
}

// Times typed on the initial values page reach the run to the server's 1/10,000 s; a time the page
// cannot read stops the run before anything runs.
TEST_F(DebugWindowTest, InitialTimesWithFractionsAndRefusedTimes)
{
    struct Case {
        const char* name;
        const char* time;
        const char* timestampTime;
        const char* stored;   // the row a second attachment reads; empty: no row, nothing ran
    } cases[] = {
        {"fractions of a second", "01:02:03.0004", "23:59:59.9999", "01:02:03.0004|2004-01-03 23:59:59.9999"},
        {"whole seconds", "01:02:03", "10:30", "01:02:03.0000|2004-01-03 10:30:00.0000"},
        {"an hour past the day", "25:02:03", "10:30", ""},
        {"no time at all", "noon", "10:30", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exec("delete from TIMES");
        // Messages are cleared per case so the error count below counts only this case's run.
        answers.Messages.clear();
        auto w = Open("TI", emSlow);
        w->activateWindow();
        // The window must be active for the keystrokes and F9 to reach its editors.
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        // Row 1 is PTS, with a date editor and a time editor; row 0 is PT, the time input.
        auto* date = qobject_cast<QLineEdit*>(w->InitRowWidgets[1].Editor);
        date->setFocus();
        date->selectAll();
        QTest::keyClicks(date, "03.01.2004");
        auto* timestampTime = qobject_cast<QLineEdit*>(w->InitRowWidgets[1].Editor2);
        timestampTime->setFocus();
        timestampTime->selectAll();
        QTest::keyClicks(timestampTime, c.timestampTime);
        auto* time = qobject_cast<QLineEdit*>(w->InitRowWidgets[0].Editor);
        time->setFocus();
        time->selectAll();
        QTest::keyClicks(time, c.time);
        ASSERT_TRUE(time->hasFocus());
        // F9 pressed while the time editor still has the focus: the run must take the text that
        // editor has not yet handed on.
        QTest::keyClick(time, Qt::Key_F9);   // Run, the focus still in the time editor

        // A second attachment reads what the run left in TIMES; the casts to varchar give the
        // server's text with four fraction digits.
        TIBDatabase other;
        other.SetDatabaseName(r->db.Path());
        other.SetParams(ksntest::EmbeddedParams());
        other.Open();
        TIBTransaction tr(&other);
        tr.StartTransaction();
        TIBSQL q(&other);
        q.SetTransaction(&tr);
        q.SetSQL("select cast(PT as varchar(30)), cast(PTS as varchar(30)) from TIMES");
        QStringList rows;
        for (q.ExecQuery(); !q.Eof(); q.Next())
            rows << q.Field(0).AsString() + "|" + q.Field(1).AsString();
        q.Close();
        tr.Commit();
        other.Close();
        // The session has ended in every case, whether the run finished or was refused.
        EXPECT_FALSE(w->Engine.SessionActive);
        if (*c.stored) {
            EXPECT_EQ(rows, QStringList{c.stored});
            EXPECT_TRUE(answers.Errors().isEmpty()) << answers.Errors().join("\n").toStdString();
        } else {
            EXPECT_EQ(rows, QStringList());
            EXPECT_EQ(answers.Count("Error input data for variable "), 1) << answers.Errors().join("\n").toStdString();
            // A CurrentIndex of -1 shows that no node was reached: 25:02:03 and "noon" stop the
            // run before anything runs.
            EXPECT_EQ(w->Engine.Nodes.CurrentIndex, -1);
        }
    }
}

TEST_F(DebugWindowTest, ResetAndCloseDuringARun)
{
    auto w = Open("M");
    w->StepOver1Click();
    // A zero-delay timer fires at the first point where Run2Click lets the event loop run, so the
    // Reset arrives during the run.
    QTimer::singleShot(0, w.get(), [&w] { w->Reset1Click(); });
    w->Run2Click();   // the Reset comes in the first pause: nothing more runs
    EXPECT_FALSE(w->Engine.SessionActive);
    // The insert is undone by the Reset.
    EXPECT_EQ(Count("select count(*) from LOG"), 0);

    // Closing deletes the window (the QPointer turns null), so ownership leaves the unique_ptr to
    // avoid a second delete.
    QPointer<Ts_debug> p(w.release());
    p->StepOver1Click();
    QTimer::singleShot(0, p, [p] { p->close(); });
    p->Run2Click();
    QTRY_VERIFY(p.isNull());
    // Closing the window during a run also leaves LOG empty.
    EXPECT_EQ(Count("select count(*) from LOG"), 0);
}

} // namespace
