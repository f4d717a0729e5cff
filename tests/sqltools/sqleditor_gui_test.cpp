// The SQL editor window over a real embedded database: the select and execute paths, parameters,
// procedure mode, the transaction on close, statistics and history.
#include <QCheckBox>
#include <QDateEdit>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QThread>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <atomic>
#include <gtest/gtest.h>

#include "SqlToolsFixture.h"
#include "core/Logger.h"
#include "core/Options.h"
#include "sqltools/GridDisplayFormats.h"
#include "platform/ibx/IBDataSet.h"
#include "platform/ibx/IBDatabase.h"
#include "platform/ibx/IBSQL.h"
#include "platform/memdata/MemData.h"
#include "platform/synedit/SynEdit.h"
#include "sqltools/QClxChart.h"
#include "sqltools/SQL_Editor.h"
#include "sqltools/SynEditKestrin.h"
#include "windowbase/MDIHost.h"
#include <QMenu>
#include "support/CaseName.h"
#include "support/DialogAnswers.h"

using sqltoolstest::RegisteredDatabase;

namespace {

const QStringList kEditorSchema = {
    "create table EMPLOYEE (ID integer not null primary key, NAME varchar(40), SALARY integer)",
    "create table DEPT (ID integer not null primary key)",
    "execute block as declare i integer = 1; begin while (i <= 120) do begin "
    "insert into EMPLOYEE values (:i, 'Name ' || :i, 1000 + :i); i = i + 1; end end",
    "create exception NO_999 'no 999 at commit'",
    "create procedure UPTO (N integer) returns (I integer) as begin I = 1; "
    "while (I <= N) do begin suspend; I = I + 1; end end",
    "create procedure P (A varchar(10), B varchar(20)) returns (R varchar(40)) as begin "
    "R = A || '/' || B; suspend; end",
    "create procedure \"MyProc\" (D date, F boolean) returns (R varchar(40)) as begin "
    "R = cast(D as varchar(10)) || '/' || iif(F, 'yes', 'no'); end",
    "create procedure ALLTYPES returns (I integer, S smallint, G bigint, F float, DP double precision, "
    "N numeric(10,2), DT date, TM time, TS timestamp, B boolean, C char(3), V varchar(5), BL blob sub_type text) as begin "
    "I = 1; S = 2; G = 3000000000; F = 1.5; DP = 2.25; N = 12.34; DT = date '2024-12-31'; TM = time '10:11:12'; "
    "TS = timestamp '2024-12-31 10:11:12'; B = true; C = 'abc'; V = 'xy'; BL = 'long text'; end",
};

class SQLEditorTest : public testing::Test {
protected:
    SQLEditorTest() : reg(kEditorSchema) { reg.Select(); }

    TSQLEditor* Open(const QString& text = QString())
    {
        auto* w = new TSQLEditor;
        w->DBIndex = reg.index;
        w->InitForDatabase();
        w->SQLText->SetText(text);
        w->resize(900, 600);
        w->show();
        windows << w;
        return w;
    }
    TSQLEditor* OpenProcedure(const QString& name)
    {
        auto* w = new TSQLEditor;
        w->DBIndex = reg.index;
        w->ProcedureMode = true;
        w->ProcedureName = name;
        w->InitForDatabase();
        w->show();
        windows << w;
        return w;
    }
    // Runs the editor's text and waits for the worker.
    void Run(TSQLEditor* w, const QString& text = QString())
    {
        if (!text.isNull())
            w->SQLText->SetText(text);
        w->ExecQueryActionExecute();
        QTRY_VERIFY_WITH_TIMEOUT(!w->IsRunning(), 30000);
    }
    QString Scalar(const QString& sql) { return ksntest::ScalarIn(reg.db.Path(), sql); }
    static QStringList Bars(const TClxChart* chart)
    {
        QStringList out;
        for (const TBar& b : chart->Bars())
            out << QStringLiteral("%1=%2").arg(b.Name).arg(b.Value);
        return out;
    }
    void TearDown() override
    {
        for (const QPointer<TSQLEditor>& w : windows)
            if (w) {
                if (w->Tran->Active())
                    w->Tran->Rollback();
                delete w.data();
            }
    }

    RegisteredDatabase reg;
    ksntest::DialogAnswers answers;
    QList<QPointer<TSQLEditor>> windows;
};

TEST_F(SQLEditorTest, SelectFillsTheGridPlanAndStatistics)
{
    TSQLEditor* w = Open();
    Run(w, "select * from employee where id=5");
    EXPECT_EQ(w->MainGrid->model(), w->DS);
    EXPECT_EQ(w->DS->RecordCount(), 1);
    EXPECT_TRUE(w->Plan->toPlainText().startsWith("PLAN")) << w->Plan->toPlainText().toStdString();
    EXPECT_EQ(Bars(w->ChartSelect), QStringList{"EMPLOYEE=1"});
    ASSERT_EQ(w->ChartSelect->Bars().size(), 1);
    EXPECT_EQ(w->ChartSelect->Bars()[0].Color, QColor(Qt::blue));
    EXPECT_TRUE(Bars(w->ChartInsert).isEmpty());
    EXPECT_TRUE(w->ExecutionTime->text().endsWith(" ms."));
    // The time stays readable in a narrow window.
    w->resize(540, 500);
    w->Pages->setCurrentWidget(w->TabPage3);
    QTRY_VERIFY(w->ExecutionTime->isVisible());
    EXPECT_GE(w->ExecutionTime->width(), w->ExecutionTime->fontMetrics().horizontalAdvance(w->ExecutionTime->text()) + 8);
    w->Pages->setCurrentWidget(w->TabPage2);
    EXPECT_EQ(w->Pages->currentWidget(), w->TabPage2);
    EXPECT_EQ(w->windowTitle(), "SQL Editor - (select * from employee where id=5)");
    EXPECT_EQ(w->History().Entries(), QStringList{"select * from employee where id=5"});
    EXPECT_TRUE(w->PrevQueryAction->isEnabled());
    EXPECT_TRUE(answers.Messages().isEmpty());
}

// Every button of the window's tool bars is in sight at 1000 pixels: none waits behind a tool
// bar's extension button, and every command of the SQL menu and the history has its button.
TEST_F(SQLEditorTest, ToolBarsFitAWindowOneThousandPixelsWide)
{
    TSQLEditor* w = Open();
    w->resize(1000, 600);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QList<QToolBar*> bars = w->findChildren<QToolBar*>();
    bars.removeIf([w](QToolBar* b) { return !b->isVisibleTo(w); });
    ASSERT_FALSE(bars.isEmpty());
    QStringList onBars;
    for (QToolBar* bar : bars) {
        QTRY_VERIFY(bar->width() <= 1000);
        for (QAction* a : bar->actions()) {
            if (a->isSeparator())
                continue;
            QWidget* button = bar->widgetForAction(a);
            ASSERT_TRUE(button) << a->text().toStdString();
            EXPECT_TRUE(button->isVisible()) << bar->objectName().toStdString() << ": " << a->text().toStdString();
            EXPECT_LE(button->geometry().right(), bar->contentsRect().right()) << a->text().toStdString();
            onBars << (button->objectName().isEmpty() ? a->objectName() : button->objectName());
        }
        for (QToolButton* ext : bar->findChildren<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
            EXPECT_FALSE(ext->isVisible()) << bar->objectName().toStdString();
    }
    for (const char* name : {"BaseExitAction", "BasePropertiesAction", "ExecQueryAction", "PrepareAction",
                             "ShowResultsAsBtn", "GetOnlyPlanAction", "CommitAction", "RollbackAction",
                             "PrevQueryAction", "NextQueryAction", "LoadQueryHistoryAction", "SaveQueryHistoryAction"})
        EXPECT_TRUE(onBars.contains(QLatin1String(name))) << name;
}

// The form view's edits the user sees, in field order.
QStringList FormTexts(TSQLEditor* w)
{
    QStringList out;
    for (QLineEdit* e : w->SB2->widget()->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly))
        if (!e->isHidden())
            out << e->text();
    return out;
}

TEST_F(SQLEditorTest, ResultViewsShowTheDisplayFormats)
{
    const QString sql = "select cast('1988-12-28' as timestamp) as HIRED, cast(45000 as numeric(10,2)) as SALARY, "
                        "cast(1234 as integer) as N, 'x' as T from rdb$database";
    MutableOptions().DateFormat = "dd.mm.yyyy";
    MutableOptions().FloatFormat = "#,##0.00";
    MutableOptions().IntegerFormat = "0000";
    TSQLEditor* w = Open();
    Run(w, sql);
    ASSERT_EQ(w->DS->RecordCount(), 1);
    EXPECT_EQ(w->MainGrid->itemDelegate(), w->FormatDelegate);
    QStringList grid;
    for (int c = 0; c < 4; ++c)
        grid << w->FormatDelegate->DisplayText(w->DS->index(0, c));
    EXPECT_EQ(grid, QStringList({"28.12.1988", "45,000.00", "1234", "x"}));
    w->ViewResultAs(1);
    EXPECT_EQ(FormTexts(w), grid);
    w->ViewResultAs(2);
    const QStringList lines = w->ResultsText->Text().split("\r\n");
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[2].startsWith("28.12.1988 ")) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].contains(" 45,000.00 ")) << lines[2].toStdString();

    // Empty formats: exact numerics with their scale, dates in the locale's form, never raw ISO text.
    MutableOptions().DateFormat.clear();
    MutableOptions().FloatFormat.clear();
    MutableOptions().IntegerFormat.clear();
    w->ApplyDisplayFormats();
    w->ViewResultAs(1);
    const QStringList plain = FormTexts(w);
    ASSERT_EQ(plain.size(), 4);
    EXPECT_EQ(plain[1], "45000.00");
    EXPECT_EQ(plain[2], "1234");
    EXPECT_NE(plain[0], "1988-12-28 00:00:00");
    EXPECT_TRUE(plain[0].contains("1988")) << plain[0].toStdString();
}

// Grid and form share one current row: the form shows the row the grid is on, its navigator moves
// from there and the grid follows it.
TEST_F(SQLEditorTest, FormViewShowsAndMovesTheGridsCurrentRow)
{
    TSQLEditor* w = Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    Run(w, "select ID, NAME from EMPLOYEE order by ID");
    ASSERT_EQ(w->ResultsPages->currentIndex(), 0);
    const auto clickRow = [w](int row) {
        const QRect cell = w->MainGrid->visualRect(w->DS->index(row, 1));
        ASSERT_TRUE(w->MainGrid->viewport()->rect().contains(cell.center())) << "row " << row;
        QTest::mouseClick(w->MainGrid->viewport(), Qt::LeftButton, {}, cell.center());
    };
    // The form page's navigator: "|<", "<", ">", ">|".
    auto* formBar = w->SB2->parentWidget()->findChild<QToolBar*>();
    ASSERT_NE(formBar, nullptr);
    const auto clickForm = [formBar](const QString& text) {
        for (QAction* a : formBar->actions())
            if (a->text() == text)
                return QTest::mouseClick(formBar->widgetForAction(a), Qt::LeftButton);
        FAIL() << text.toStdString();
    };
    const auto shownId = [w] {
        const QStringList texts = FormTexts(w);
        return texts.isEmpty() ? QString() : texts[0];
    };

    clickRow(2);
    w->ViewResultAsForm->trigger();
    EXPECT_EQ(shownId(), "3");
    clickForm(">");
    EXPECT_EQ(shownId(), "4");
    clickForm("<");
    clickForm("<");
    EXPECT_EQ(shownId(), "2");
    w->ViewResultAsGrid->trigger();
    EXPECT_EQ(w->MainGrid->currentIndex().row(), 1) << "the grid keeps the row the form moved to";

    // The form is built already: shown again, it follows the grid.
    clickRow(6);
    w->ViewResultAsForm->trigger();
    EXPECT_EQ(shownId(), "7");
    clickForm(">");
    EXPECT_EQ(shownId(), "8");
    clickForm(">|");
    EXPECT_EQ(shownId(), "120");
    clickForm("|<");
    EXPECT_EQ(shownId(), "1");
    w->ViewResultAsGrid->trigger();
    EXPECT_EQ(w->MainGrid->currentIndex().row(), 0);
}

TEST_F(SQLEditorTest, TemplateNamesEndAtTheEndOfTokenCharacters)
{
    TSQLEditor* w = Open();
    EXPECT_EQ(w->AutoComplete->EndOfTokenChr(), "()[]. ");
    w->AutoComplete->SetAutoCompleteList({"sf", "=select * from "});
    const struct {
        const char* before;
        const char* after;   // nullptr: no template expands
    } cases[] = {
        {"sf", "select * from "},
        {"x(sf", "x(select * from "},
        {"a.sf", "a.select * from "},
        {"[sf", "[select * from "},
        {"a sf", "a select * from "},
        {"a,sf", nullptr},   // "a,sf" is one name: there is no such template
        {"a;sf", nullptr},
    };
    for (const auto& c : cases) {
        w->SQLText->SetText(c.before);
        w->SQLText->SetCaretXY({int(strlen(c.before)) + 1, 1});
        EXPECT_EQ(w->AutoComplete->Execute(w->SQLText), c.after != nullptr) << c.before;
        EXPECT_EQ(w->SQLText->Text().toStdString(), c.after ? c.after : c.before);
    }
}

TEST_F(SQLEditorTest, FourCharactersDoNothingFiveRun)
{
    TSQLEditor* w = Open();
    Run(w, "xxxx");
    EXPECT_EQ(w->StatusText(), "");
    EXPECT_TRUE(answers.Messages().isEmpty());
    Run(w, "xxxxx");
    EXPECT_EQ(w->StatusText(), "Error in query !");
    ASSERT_EQ(answers.Messages().size(), 1);
    EXPECT_TRUE(answers.Messages()[0].Text.contains("Token unknown"));
    // The window stays usable.
    Run(w, "select id from employee where id = 7");
    EXPECT_EQ(w->DS->RecordCount(), 1);
}

TEST_F(SQLEditorTest, InsertIsRecordedAndCloseAsksToCommit)
{
    TActionLogger logger(1);
    logger.StartRecording(reg.index);
    TSQLEditor* w = Open();
    Run(w, "insert into employee (id, name) values (500, 'New')");
    EXPECT_EQ(w->StatusText(), "Query executed successfully !");
    EXPECT_TRUE(w->CommitAction->isEnabled());
    EXPECT_TRUE(w->RollbackAction->isEnabled());
    EXPECT_EQ(Bars(w->ChartInsert), QStringList{"EMPLOYEE=1"});
    EXPECT_TRUE(logger.GetScript(reg.index).join("\n").contains("insert into employee (id, name) values (500, 'New')^"))
        << logger.GetScript(reg.index).join("\n").toStdString();

    QPointer<TSQLEditor> guard(w);
    answers.AnswerMessages({mrCancel});
    w->CloseWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(guard);
    EXPECT_FALSE(w->IsClosed());
    EXPECT_EQ(answers.Messages().last().Text, "Commit Work ?");
    EXPECT_TRUE(w->Tran->Active());

    answers.AnswerMessages({mrNo});
    w->CloseWindow();
    QTRY_VERIFY(!guard);
    EXPECT_EQ(Scalar("select count(*) from employee where id = 500"), "0");
}

TEST_F(SQLEditorTest, CountsPerTableAndKind)
{
    TSQLEditor* w = Open();
    Run(w, "execute block as begin "
           "insert into employee (id) values (201); insert into employee (id) values (202); "
           "insert into employee (id) values (203); "
           "update employee set salary = 1 where id in (1, 2); end");
    EXPECT_EQ(w->StatusText(), "Query executed successfully !");
    EXPECT_EQ(Bars(w->ChartInsert), QStringList{"EMPLOYEE=3"});
    EXPECT_EQ(Bars(w->ChartUpdate), QStringList{"EMPLOYEE=2"});
    EXPECT_TRUE(Bars(w->ChartDelete).isEmpty());
    for (const QString& bar : Bars(w->ChartSelect))
        EXPECT_FALSE(bar.startsWith("DEPT")) << bar.toStdString();
    // Run commits the earlier work first.
    Run(w, "select count(*) from employee");
    EXPECT_EQ(Scalar("select count(*) from employee"), "123");
}

TEST_F(SQLEditorTest, RefusedCommitIsShownAndKeepsTheWork)
{
    reg.list->GetDatabase(reg.index)->Close();
    reg.db.Attach();
    reg.db.Exec("create trigger NO999 on transaction commit as begin "
                "if (exists(select * from employee where id = 999)) then exception NO_999; end");
    reg.db.Detach();
    reg.Select();
    TSQLEditor* w = Open();
    Run(w, "insert into employee (id) values (999)");
    ASSERT_EQ(w->StatusText(), "Query executed successfully !");
    w->CommitActionExecute();
    ASSERT_EQ(answers.Messages().size(), 1);
    EXPECT_TRUE(answers.Messages()[0].Text.contains("no 999 at commit")) << answers.Messages()[0].Text.toStdString();
    EXPECT_TRUE(w->Tran->Active());
    EXPECT_TRUE(w->CommitAction->isEnabled());
    // Run's commit of the earlier work is refused the same way: nothing runs, the row stays pending.
    Run(w, "select * from employee where id = 999");
    EXPECT_EQ(answers.Messages().size(), 2);
    EXPECT_TRUE(w->Tran->Active());
    // So is the close question's commit: the window stays.
    QPointer<TSQLEditor> guard(w);
    answers.AnswerMessages({mrYes});
    w->CloseWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(guard);
    EXPECT_TRUE(w->Tran->Active());
    w->RollbackActionExecute();
    EXPECT_FALSE(w->Tran->Active());
}

// With AutoCommit on, the commit after a statement is the editor's own: one the server refuses is rolled
// back, as no one decides it, and another attachment goes on using the generator the refused drop named.
TEST_F(SQLEditorTest, RefusedAutoCommitIsRolledBack)
{
    reg.list->GetDatabase(reg.index)->Close();
    reg.db.Attach();
    reg.db.ExecAll({"create generator G_EMP",
                    "create trigger EMP_BI for EMPLOYEE before insert as begin new.SALARY = gen_id(G_EMP, 1); end"});
    reg.db.Detach();
    reg.Select();
    MutableOptions().AutoCommit = true;
    TSQLEditor* w = Open();
    Run(w, "drop generator G_EMP");
    ASSERT_EQ(answers.Messages().size(), 1);
    EXPECT_TRUE(answers.Messages()[0].Text.contains("there are 1 dependencies")) << answers.Messages()[0].Text.toStdString();
    EXPECT_FALSE(w->Tran->Active());
    EXPECT_FALSE(w->CommitAction->isEnabled());
    EXPECT_FALSE(w->RollbackAction->isEnabled());
    EXPECT_EQ(Scalar("select gen_id(G_EMP, 1) from rdb$database"), "1");
    // The editor goes on in a new transaction.
    Run(w, "insert into employee (id) values (998)");
    EXPECT_EQ(Scalar("select salary from employee where id = 998"), "2");
}

TEST_F(SQLEditorTest, PreparedParametersAndSavedValues)
{
    TSQLEditor* w = Open("select * from employee where id = :ID");
    w->PrepareActionExecute();
    EXPECT_EQ(w->StatusText(), "Prepared");
    EXPECT_EQ(w->ParamNames(), QStringList{"ID"});
    ASSERT_TRUE(w->PanelParameters->isVisible());
    auto* edit = w->ParamsSB->widget()->findChild<QLineEdit*>();
    ASSERT_TRUE(edit);
    edit->setText("null");
    Run(w);
    EXPECT_EQ(w->DS->RecordCount(), 0);
    EXPECT_EQ(w->StatusText(), "Query executed successfully !");   // "Prepared" does not stay
    EXPECT_FALSE(w->PanelParameters->isVisible());

    w->PrepareActionExecute();
    edit = w->ParamsSB->widget()->findChild<QLineEdit*>();
    edit->setText("7");
    w->ParamsSB->widget()->findChild<QCheckBox*>()->setChecked(true);
    Run(w);
    ASSERT_EQ(w->DS->RecordCount(), 1) << answers.Messages().value(0).Text.toStdString();
    EXPECT_EQ(w->DS->Value(0, "ID").toInt(), 7);
    // The saved value comes back after the next Prepare, with its box checked.
    w->PrepareActionExecute();
    edit = w->ParamsSB->widget()->findChild<QLineEdit*>();
    EXPECT_EQ(edit->text(), "7");
    EXPECT_TRUE(w->ParamsSB->widget()->findChild<QCheckBox*>()->isChecked());
    // Parameters of a statement that is not a SELECT go to the worker's statement.
    w->SQLText->SetText("update employee set salary = 5 where id = :ID");
    w->PrepareActionExecute();
    w->ParamsSB->widget()->findChild<QLineEdit*>()->setText("9");
    Run(w);
    EXPECT_EQ(w->StatusText(), "Query executed successfully !");
    EXPECT_EQ(Bars(w->ChartUpdate), QStringList{"EMPLOYEE=1"});
}

TEST_F(SQLEditorTest, FailedPrepareMovesTheCaretToTheError)
{
    TSQLEditor* w = Open("select id,\n  name,\n  \"deadline\" from employee");
    w->PrepareActionExecute();
    EXPECT_EQ(w->StatusText(), "Error in query !");
    ASSERT_EQ(answers.Messages().size(), 1);
    EXPECT_EQ(w->SQLText->CaretY(), 3);
    EXPECT_EQ(w->SQLText->CaretX(), 3);
}

// "&File"'s Exit is the main window's command, which asks its questions before the program ends.
TEST_F(SQLEditorTest, ExitIsTheMainWindowsCommand)
{
    struct ExitHost : TMDIHost {
        ExitHost() { SetMDIHost(this); }
        ~ExitHost() override { SetMDIHost(nullptr); }
        void ShowChildWindow(QWidget* window) override { window->show(); }
        void AddWindowTab(TBaseMDIForm*, const QString&, int) override {}
        void RemoveWindowTab(TBaseMDIForm*) override {}
        QAction* MainExitAction() const override { return exit; }
        QAction* exit = new QAction(QStringLiteral("E&xit"));
    } host;
    TSQLEditor* w = Open();
    QStringList exits;
    bool mainExit = false;
    for (const QMenu* menu : w->MergedMenus())
        for (QAction* a : menu->actions()) {
            if (a->text().remove(QLatin1Char('&')) == QLatin1String("Exit"))
                exits << menu->title();
            mainExit = mainExit || a == host.exit;
        }
    EXPECT_TRUE(mainExit);
    EXPECT_EQ(exits, QStringList({"&File"}));
    delete w;
    delete host.exit;
}

TEST_F(SQLEditorTest, ProcedureModeBuildsTheCall)
{
    TSQLEditor* w = OpenProcedure("P");
    ASSERT_EQ(w->ProcedureInputs().size(), 2);
    EXPECT_EQ(w->Pages->currentWidget(), w->TabPage0);
    int right = 0;
    for (QWidget* input : w->ProcedureInputs()) {
        EXPECT_TRUE(input->isVisible()) << input->objectName().toStdString();
        right = qMax(right, input->geometry().right());
    }
    // The page is as wide as its widest input, so two short inputs do not scroll sideways.
    EXPECT_LT(w->ProcedureInputs()[0]->parentWidget()->minimumWidth(), right + 20);
    qobject_cast<QLineEdit*>(w->ProcedureInputs()[0])->setText("1");
    qobject_cast<QLineEdit*>(w->ProcedureInputs()[1])->setText("O'Neil");
    Run(w);
    // P returns its row with SUSPEND: it is selected from; the values go as parameters.
    EXPECT_EQ(w->SQLText->Text(), "select * from P(:A, :B)");
    EXPECT_EQ(w->StatusText(), "Query executed successfully !");
    ASSERT_EQ(w->MainGrid->model(), w->DS);
    ASSERT_EQ(w->DS->RecordCount(), 1);
    EXPECT_EQ(w->DS->Value(0, "R").toString(), "1/O'Neil");
}

TEST_F(SQLEditorTest, SelectableProcedureShowsEveryRow)
{
    TSQLEditor* w = OpenProcedure("UPTO");
    ASSERT_EQ(w->ProcedureInputs().size(), 1);
    auto* n = qobject_cast<QLineEdit*>(w->ProcedureInputs()[0]);
    n->setText("5");
    Run(w);
    EXPECT_EQ(w->SQLText->Text(), "select * from UPTO(:N)");
    ASSERT_EQ(w->DS->RecordCount(), 5) << answers.Messages().value(0).Text.toStdString();
    EXPECT_EQ(w->DS->Value(4, "I").toInt(), 5);
    // A value that is not a number is refused by the server, never read as SQL.
    n->setText("5) union select 99 from rdb$database --");
    Run(w);
    EXPECT_EQ(w->StatusText(), "Error in query !");
    // An empty number is NULL: no rows.
    n->clear();
    Run(w);
    EXPECT_EQ(w->StatusText(), "Query executed successfully !");
    EXPECT_EQ(w->DS->RecordCount(), 0);
}

TEST_F(SQLEditorTest, ProcedureModeQuotedNameDateAndBoolean)
{
    TSQLEditor* w = OpenProcedure("MyProc");
    ASSERT_EQ(w->ProcedureInputs().size(), 2);
    auto* date = qobject_cast<QDateEdit*>(w->ProcedureInputs()[0]);
    auto* flag = qobject_cast<QCheckBox*>(w->ProcedureInputs()[1]);
    ASSERT_TRUE(date && flag);
    date->setDate(QDate(2024, 12, 5));
    flag->setChecked(true);
    Run(w);
    EXPECT_EQ(w->SQLText->Text(), "execute procedure \"MyProc\"(:D, :F)");
    ASSERT_EQ(w->StatusText(), "Query executed successfully !") << answers.Messages().value(0).Text.toStdString();
    EXPECT_EQ(w->MT->AsString("R"), "2024-12-05/yes");
}

TEST_F(SQLEditorTest, ProcedureOutputsOfEveryType)
{
    TSQLEditor* w = OpenProcedure("ALLTYPES");
    EXPECT_TRUE(w->ProcedureInputs().isEmpty());
    Run(w);
    EXPECT_EQ(w->SQLText->Text(), "execute procedure ALLTYPES");
    ASSERT_EQ(w->StatusText(), "Query executed successfully !") << answers.Messages().value(0).Text.toStdString();
    TdxMemData* mt = w->MT;
    ASSERT_EQ(mt->FieldCount(), 13);
    EXPECT_EQ(mt->AsInteger("I"), 1);
    EXPECT_EQ(mt->AsInteger("S"), 2);
    EXPECT_EQ(mt->AsString("G"), "3000000000");
    EXPECT_DOUBLE_EQ(mt->Value("DP").toDouble(), 2.25);
    EXPECT_EQ(mt->AsString("N"), "12.34");
    EXPECT_EQ(mt->AsString("DT"), "2024-12-31");
    EXPECT_EQ(mt->AsString("TM").left(8), "10:11:12");
    EXPECT_EQ(mt->Value("TS").toDateTime(), QDateTime(QDate(2024, 12, 31), QTime(10, 11, 12)));
    EXPECT_EQ(mt->AsString("C"), "abc");
    EXPECT_EQ(mt->AsString("BL"), "long text");
    EXPECT_FALSE(mt->AsString("B").isEmpty());
}

TEST_F(SQLEditorTest, ExecuteBlockWithReturnsFillsTheGrid)
{
    TSQLEditor* w = Open();
    Run(w, "execute block returns (N integer) as begin N = 1; suspend; N = 2; suspend; end");
    EXPECT_EQ(w->MainGrid->model(), w->DS);
    EXPECT_EQ(w->DS->RecordCount(), 2);
}

// Closing the window while a statement runs breaks it off as Stop does and goes on with the close's
// question at once: the window closes as answered, and what the broken-off statement did is never
// committed, whatever the answer. Cancel keeps the window, ready for the next statement.
TEST_F(SQLEditorTest, CloseBreaksTheRunningStatementOff)
{
    const char* longSelect = "select count(*) from rdb$types a, rdb$types b, rdb$types c, rdb$types d";
    const struct Case {
        const char* name;
        const char* sql;
        int answer;   // to "Commit Work ?"
    } cases[] = {
        {"a long select, then No", longSelect, mrNo},
        {"a long execute block that inserts, then Yes",
         "execute block as declare i bigint = 0; begin insert into DEPT values (77); "
         "while (i < 5000000000) do i = i + 1; end",
         mrYes},
        {"a long select, then Cancel", longSelect, mrCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers.Clear();
        TSQLEditor* w = Open(QString::fromLatin1(c.sql));
        QPointer<TSQLEditor> guard(w);
        w->ExecQueryActionExecute();
        ASSERT_TRUE(w->IsRunning());
        answers.AnswerMessages({c.answer});
        w->CloseWindow();
        EXPECT_FALSE(w->IsRunning());
        ASSERT_EQ(answers.Messages().size(), 1);
        EXPECT_EQ(answers.Messages()[0].Text, "Commit Work ?");
        if (c.answer != mrCancel) {
            EXPECT_TRUE(w->IsClosed());
            QTRY_VERIFY(!guard);
            continue;
        }
        EXPECT_FALSE(w->IsClosed());
        EXPECT_EQ(w->StatusText(), "Error in query !");
        EXPECT_FALSE(w->StopAction->isEnabled());
        EXPECT_TRUE(w->ExecQueryAction->isEnabled());
        Run(w, "select count(*) from employee");
        EXPECT_EQ(w->DS->Text(0, 0), "120");
    }
    EXPECT_EQ(Scalar("select count(*) from DEPT where ID = 77"), "0");
}

// A SELECT that runs for minutes runs on the worker: the window keeps answering, Stop breaks it off
// through the server, and the window is ready for the next query. The worker is held just before it
// sends the statement until Stop has been pressed: a Stop that comes before the statement reaches the
// server (or between its execution and its fetch) still breaks it off.
TEST_F(SQLEditorTest, ALongSelectLeavesTheWindowAnsweringAndStopEndsIt)
{
    TSQLEditor* w = Open();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->SQLText->SetText("select count(*) from rdb$types a, rdb$types b, rdb$types c, rdb$types d");
    std::atomic<bool> held{false}, stopPressed{false};
    TIBSQL::BeforeExecuteHook = [&](TIBSQL&) {
        if (QThread::currentThread() == qApp->thread())
            return;
        held = true;
        while (!stopPressed)
            QThread::msleep(1);
    };
    const auto unhook = qScopeGuard([] { TIBSQL::BeforeExecuteHook = nullptr; });
    w->ExecQueryActionExecute();
    ASSERT_TRUE(w->IsRunning());
    EXPECT_TRUE(w->StopAction->isEnabled());
    EXPECT_FALSE(w->ExecQueryAction->isEnabled());
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    QTRY_VERIFY(held && ticks >= 5);
    w->Pages->setCurrentIndex(3);
    EXPECT_EQ(w->Pages->currentIndex(), 3);
    EXPECT_TRUE(w->IsRunning());
    QTest::mouseClick(w->ToolBar()->widgetForAction(w->StopAction), Qt::LeftButton);
    stopPressed = true;
    QTRY_VERIFY_WITH_TIMEOUT(!w->IsRunning(), 20000);
    EXPECT_EQ(w->StatusText(), "Error in query !");
    ASSERT_EQ(answers.Messages().size(), 1);
    EXPECT_TRUE(answers.Messages()[0].Text.contains("cancelled")) << answers.Messages()[0].Text.toStdString();
    EXPECT_FALSE(w->StopAction->isEnabled());
    EXPECT_TRUE(w->ExecQueryAction->isEnabled());
    Run(w, "select count(*) from employee");
    EXPECT_EQ(w->StatusText(), "Query executed successfully !");
    EXPECT_EQ(w->DS->Text(0, 0), "120");
}

TEST_F(SQLEditorTest, TextViewAndRecordCount)
{
    reg.db.Attach();
    reg.db.Exec("execute block as declare i integer = 1000; begin while (i < 3500) do begin "
                "insert into EMPLOYEE (id) values (:i); i = i + 1; end end");
    reg.db.Detach();
    TSQLEditor* w = Open();
    w->ViewResultAs(2);
    Run(w, "select id from employee order by id");
    const QStringList lines = w->ResultsText->Text().split("\r\n");
    EXPECT_EQ(lines.size(), 2 + 1000);
    EXPECT_EQ(lines[2].trimmed(), "1");
    EXPECT_EQ(w->DS->RecordCount(), 1000);
    w->CalcRecordCountClick();
    EXPECT_EQ(w->RecordCount->text(), "2620");
    // The count belongs to that result: the next statement clears it.
    Run(w, "insert into employee (id) values (9999)");
    EXPECT_EQ(w->StatusText(), "Query executed successfully !");
    EXPECT_TRUE(w->RecordCount->text().isEmpty());
}

// A result read in many chunks. The grid's ">|", as the first move, reads every row with the window
// answering (a timer keeps ticking, Stop is enabled, the count of rows read grows) and shows the last
// row, selected and in view. Stop during the read keeps the rows read so far and leaves the window
// ready; a later ">|" goes on from there, and F4 can be stopped too.
TEST_F(SQLEditorTest, LastRecordShowsTheLastRowAndStopKeepsTheRowsRead)
{
    constexpr int Rows = 20000;
    constexpr int Chunk = TIBDataSet::FetchChunk;
    reg.db.Attach();
    reg.db.ExecAll(sqltoolstest::ManyRowsTable("MANY", Rows));
    reg.db.Detach();
    TSQLEditor* w = Open();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    Run(w, "select ID, NAME from MANY order by ID");
    ASSERT_EQ(w->DS->RecordCount(), Chunk);
    auto* gridBar = w->MainGrid->parentWidget()->findChild<QToolBar*>();
    ASSERT_NE(gridBar, nullptr);
    const auto clickLast = [&] {
        for (QAction* a : gridBar->actions())
            if (a->text() == ">|")
                return QTest::mouseClick(gridBar->widgetForAction(a), Qt::LeftButton);
        FAIL() << "no >| button";
    };
    const auto expectLastRowShown = [&] {
        QTableView* grid = w->MainGrid;
        EXPECT_EQ(grid->currentIndex().row(), Rows - 1);
        EXPECT_TRUE(grid->selectionModel()->isSelected(grid->currentIndex()));
        EXPECT_EQ(w->DS->Text(grid->currentIndex().row(), 0), QString::number(Rows));
        // In view when the command returns, not only after the grid has laid itself out again.
        EXPECT_TRUE(grid->viewport()->rect().contains(grid->visualRect(w->DS->index(Rows - 1, 0)).center()))
            << "top row " << grid->rowAt(0);
    };

    int ticksWhileReading = 0;
    bool stopEnabled = false, runEnabled = false;
    QStringList counts;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (w->DS->RecordCount() > Chunk && w->DS->RecordCount() < Rows) {
            ++ticksWhileReading;
            stopEnabled = stopEnabled || w->StopAction->isEnabled();
            runEnabled = runEnabled || w->ExecQueryAction->isEnabled();
            counts << w->RecordCount->text();
        }
    });
    watch.start(0);
    clickLast();
    watch.stop();
    EXPECT_GT(ticksWhileReading, 0);
    EXPECT_TRUE(stopEnabled);
    EXPECT_FALSE(runEnabled);
    EXPECT_GT(counts.value(counts.size() - 1).toInt(), Chunk) << counts.join(' ').toStdString();
    ASSERT_EQ(w->DS->RecordCount(), Rows);
    expectLastRowShown();
    EXPECT_EQ(w->RecordCount->text(), QString::number(Rows));
    EXPECT_FALSE(w->StopAction->isEnabled());
    EXPECT_TRUE(w->ExecQueryAction->isEnabled());

    // Stop, clicked as soon as it is enabled, ends the read: of ">|" and of F4 alike.
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        if (w->StopAction->isEnabled()) {
            stopper.stop();
            QTest::mouseClick(w->ToolBar()->widgetForAction(w->StopAction), Qt::LeftButton);
        }
    });
    for (const bool count : {false, true}) {
        SCOPED_TRACE(count ? "F4" : ">|");
        Run(w);
        ASSERT_EQ(w->DS->RecordCount(), Chunk);
        w->MainGrid->setCurrentIndex(w->DS->index(0, 0));
        stopper.start(0);
        if (count) {
            w->MainGrid->setFocus();
            QTest::keyClick(w->MainGrid, Qt::Key_F4);
        }
        else
            clickLast();
        stopper.stop();
        const int read = w->DS->RecordCount();
        EXPECT_GT(read, Chunk);
        EXPECT_LT(read, Rows);
        EXPECT_EQ(w->RecordCount->text(), QString::number(read) + "+");
        EXPECT_EQ(w->MainGrid->currentIndex().row(), 0) << "a stopped read moves nowhere";
        EXPECT_EQ(w->DS->Text(read - 1, 0), QString::number(read));
        EXPECT_FALSE(w->StopAction->isEnabled());
        EXPECT_TRUE(w->ExecQueryAction->isEnabled());
    }
    clickLast();
    ASSERT_EQ(w->DS->RecordCount(), Rows);
    expectLastRowShown();
    EXPECT_TRUE(answers.Messages().isEmpty()) << answers.Messages().value(0).Text.toStdString();
}

// Closing the editor while ">|" reads a long result ends the read and closes the window, as a close
// during a running statement does: it is neither refused nor put off until every row is read.
TEST_F(SQLEditorTest, CloseDuringAReadOfTheWholeResultEndsTheReadAndCloses)
{
    constexpr int Rows = 20000;
    reg.db.Attach();
    reg.db.ExecAll(sqltoolstest::ManyRowsTable("MANY", Rows));
    reg.db.Detach();
    TSQLEditor* w = Open();
    Run(w, "select ID, NAME from MANY order by ID");
    ASSERT_EQ(w->DS->RecordCount(), TIBDataSet::FetchChunk);
    auto* gridBar = w->MainGrid->parentWidget()->findChild<QToolBar*>();
    ASSERT_NE(gridBar, nullptr);
    QWidget* lastButton = nullptr;
    for (QAction* a : gridBar->actions())
        if (a->text() == ">|")
            lastButton = gridBar->widgetForAction(a);
    ASSERT_NE(lastButton, nullptr);
    QPointer<TSQLEditor> guard(w);
    bool closedWhileReading = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (guard && guard->IsCounting()) {
            closer.stop();
            closedWhileReading = true;
            answers.AnswerMessages({mrNo});   // Commit Work ?
            guard->CloseWindow();
        }
    });
    closer.start(0);
    QTest::mouseClick(lastButton, Qt::LeftButton);
    closer.stop();
    ASSERT_TRUE(closedWhileReading) << "the read ended before the close could come";
    EXPECT_TRUE(!guard || guard->IsClosed()) << "the close was refused";
    QTRY_VERIFY(!guard);
}

TEST_F(SQLEditorTest, HistorySavedOnCloseWhenAsked)
{
    reg.home.Store().Options().AskToSaveHistory = true;
    TSQLEditor* w = Open();
    Run(w, "select id from employee where id = 1");
    Run(w, "select id\r\nfrom employee\r\nwhere id = 2");
    const QString file = reg.home.Home() + "/q.hist";
    QPointer<TSQLEditor> guard(w);
    answers.AnswerMessages({mrYes, mrCancel});   // Commit Work ?  then: save the history? Cancel
    w->CloseWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(guard);
    EXPECT_EQ(answers.Messages().last().Text, "Do you want to save your Query History ?");
    answers.AnswerMessages({mrYes});
    answers.AnswerFileNames({file});
    w->CloseWindow();
    QTRY_VERIFY(!guard);
    ASSERT_EQ(answers.FileRequests().size(), 1);
    EXPECT_EQ(answers.FileRequests()[0].Title, "Save Query History ");

    TSQLEditor* other = Open();
    answers.AnswerFileNames({file});
    other->LoadQueryHistoryActionExecute();
    other->PrevQueryActionExecute();
    EXPECT_EQ(other->SQLText->Text(), "select id\r\nfrom employee\r\nwhere id = 2");
}

// A UTF8 database registered WIN1252: the server cannot give a row holding a character WIN1252 lacks.
class SQLEditorUngivenRow : public testing::Test {
protected:
    // Selects the rows of ksntest::UngivenRowTable in a shown editor and waits for the worker.
    void Select(int rows, int bad)
    {
        reg = std::make_unique<RegisteredDatabase>(ksntest::UngivenRowTable(rows, bad), ksntest::DbOptions{},
                                                   QStringLiteral("WIN1252"));
        reg->Select();
        w = std::make_unique<TSQLEditor>();
        w->DBIndex = reg->index;
        w->InitForDatabase();
        w->SQLText->SetText(QStringLiteral("select ID, VC from T order by ID"));
        w->resize(900, 600);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        w->ExecQueryActionExecute();
        QTRY_VERIFY_WITH_TIMEOUT(!w->IsRunning(), 30000);
    }
    void TearDown() override
    {
        if (w && w->Tran->Active())
            w->Tran->Rollback();
    }

    std::unique_ptr<RegisteredDatabase> reg;
    ksntest::DialogAnswers answers;
    std::unique_ptr<TSQLEditor> w;
};

// The rows before it are shown, and the server's error is reported.
TEST_F(SQLEditorUngivenRow, RowsBeforeItAreShownAndTheErrorReported)
{
    Select(4, 3);
    EXPECT_EQ(w->MainGrid->model(), w->DS);
    ASSERT_EQ(w->MainGrid->model()->rowCount(), 2);
    EXPECT_EQ(w->DS->Text(1, 1), QString::fromUtf8("caf\u00e9"));
    ASSERT_EQ(answers.Messages().size(), 1);
    EXPECT_EQ(answers.Messages()[0].Type, TMsgDlgType::Error);
    EXPECT_TRUE(answers.Messages()[0].Text.contains(QStringLiteral("transliterate"))) << answers.Messages()[0].Text.toStdString();
}

// The same row past the first chunk of rows: scrolling to it shows the rows before it and the error.
TEST_F(SQLEditorUngivenRow, PastTheFirstChunkScrollingShowsTheRowsBeforeIt)
{
    const int bad = TIBDataSet::FetchChunk + 200;
    Select(bad + 10, bad);
    EXPECT_EQ(w->DS->RecordCount(), TIBDataSet::FetchChunk);
    EXPECT_TRUE(answers.Messages().isEmpty());
    w->MainGrid->scrollToBottom();
    QTRY_COMPARE(w->DS->RecordCount(), bad - 1);
    QTRY_COMPARE(answers.Messages().size(), 1);
    EXPECT_TRUE(answers.Messages()[0].Text.contains(QStringLiteral("transliterate"))) << answers.Messages()[0].Text.toStdString();
}

// The report's table: rows past the first chunk, then a row the server cannot give. Over the server
// the client library's read-ahead meets that row while the first rows are shown, and the statistics
// read after them came back with a made-up error that cost every row.
struct UngivenLaterRowCase {
    const char* name;
    bool overServer;
    int rows;
    QList<int> bad;
    int rowsBefore;   // of "ID > 1"
};

const UngivenLaterRowCase kUngivenLaterRowCases[] = {
    {"over the server, 1498 rows before", true, 3000, {1, 1500, 2999}, 1498},
    {"over the server, 10598 rows before", true, 12000, {1, 10600, 11999}, 10598},
    {"embedded, 1498 rows before", false, 3000, {1, 1500, 2999}, 1498},
};

class SQLEditorUngivenLaterRow : public testing::TestWithParam<UngivenLaterRowCase> {
protected:
    void TearDown() override
    {
        if (w && w->Tran->Active())
            w->Tran->Rollback();
        w.reset();
    }
    void Run()
    {
        w->ExecQueryActionExecute();
        QTRY_VERIFY_WITH_TIMEOUT(!w->IsRunning(), 30000);
    }

    ksntest::DialogAnswers answers;
    std::unique_ptr<RegisteredDatabase> reg;
    std::unique_ptr<TSQLEditor> w;
};

TEST_P(SQLEditorUngivenLaterRow, ShowsTheRowsBeforeItThenTheServersMessageAndRunsAgain)
{
    const UngivenLaterRowCase& c = GetParam();
    reg = std::make_unique<RegisteredDatabase>(ksntest::UngivenRowsBig(c.rows, c.bad), ksntest::DbOptions{},
                                               QStringLiteral("WIN1252"));
    if (c.overServer && !reg->OverServer())
        return;
    reg->Select();
    w = std::make_unique<TSQLEditor>();
    w->DBIndex = reg->index;
    w->InitForDatabase();
    w->SQLText->SetText(QStringLiteral("select * from BIG where ID > 1 order by ID"));
    w->resize(900, 600);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first run" : "run again");
        answers.Clear();
        Run();
        EXPECT_TRUE(answers.Messages().isEmpty()) << answers.Messages().value(0).Text.toStdString();
        ASSERT_EQ(w->MainGrid->model(), w->DS);
        EXPECT_EQ(w->MainGrid->model()->rowCount(), TIBDataSet::FetchChunk);
        EXPECT_EQ(w->StatusText(), "Query executed successfully !");
        EXPECT_FALSE(w->ExecutionTime->text().isEmpty()) << "the statistics were read";

        w->CalcRecordCountClick();   // F4 reads the rest
        EXPECT_EQ(w->DS->RecordCount(), c.rowsBefore);
        EXPECT_EQ(w->DS->Value(c.rowsBefore - 1, 0).toInt(), c.rowsBefore + 1);
        ASSERT_EQ(answers.Messages().size(), 1);
        EXPECT_EQ(answers.Messages()[0].Type, TMsgDlgType::Error);
        EXPECT_TRUE(answers.Messages()[0].Text.contains(QStringLiteral("Cannot transliterate")))
            << answers.Messages()[0].Text.toStdString();
        EXPECT_TRUE(w->ExecQueryAction->isEnabled());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SQLEditorUngivenLaterRow, ::testing::ValuesIn(kUngivenLaterRowCases),
                         ksntest::CaseName());

TEST(ClxChart, PaintsBarsAndTheEmptyGrid)
{
    TClxChart chart;
    chart.resize(300, 160);
    chart.SetCaption("Select Statistics");
    auto paint = [&] {
        QImage image(chart.size(), QImage::Format_RGB32);
        image.fill(Qt::lightGray);
        QPainter p(&image);
        chart.PaintChart(p);
        return image;
    };
    auto has = [](const QImage& image, QRgb color) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == color)
                    return true;
        return false;
    };
    const QImage empty = paint();
    EXPECT_TRUE(has(empty, qRgb(255, 255, 0)));    // the left wall
    EXPECT_FALSE(has(empty, qRgb(255, 0, 0)));
    chart.AddBar("EMPLOYEE", 120, Qt::red);
    chart.AddBar("DEPT", 3, Qt::blue);
    const QImage bars = paint();
    EXPECT_TRUE(has(bars, qRgb(255, 0, 0)));
    EXPECT_TRUE(has(bars, qRgb(0, 0, 255)));
    chart.Clear();
    EXPECT_TRUE(chart.Bars().isEmpty());

    // A single bar is the longest: its yellow value box and the box's border stay inside the panel.
    for (int value : {1, 7, 120, 99999}) {
        chart.Clear();
        chart.AddBar("COUNTRY", value, Qt::green);
        const QImage one = paint();
        if (qEnvironmentVariableIsSet("KSN_CHART_DUMP"))
            one.save(QStringLiteral("/tmp/sqled_chart_%1.png").arg(value));
        int right = -1, barEnd = -1;
        for (int y = 0; y < one.height(); ++y)
            for (int x = one.width() / 2; x < one.width(); ++x) {
                if (one.pixel(x, y) == qRgb(255, 255, 0))
                    right = qMax(right, x);
                if (one.pixel(x, y) == qRgb(0, 255, 0))
                    barEnd = qMax(barEnd, x);
            }
        ASSERT_GT(right, 0) << value;
        EXPECT_LT(right, one.width() - 3) << value;
        // The largest bar spans most of the axis, however large its count.
        EXPECT_GT(barEnd, one.width() / 2) << value;
    }
}

} // namespace

// Page keys and command keys act on the window only: none of them types into the SQL text.
TEST_F(SQLEditorTest, PageAndCommandKeysDoNotReachTheText)
{
    TSQLEditor* w = Open("select c");
    QApplication::setActiveWindow(w);
    w->SQLText->setFocus();
    w->SQLText->setCursorPosition(0, 8);
    struct Case { const char* name; Qt::Key key; QWidget* page; };
    const Case cases[] = {
        {"Ctrl+1 on the editor page", Qt::Key_1, w->TabPage1},
        {"Ctrl+2 shows the second page", Qt::Key_2, w->TabPage2},
        {"Ctrl+1 shows the editor page", Qt::Key_1, w->TabPage1},
        {"Ctrl+1 back on the editor page", Qt::Key_1, w->TabPage1},
    };
    for (const Case& c : cases) {
        // As a user types: to whatever has the focus now.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : w, c.key, Qt::ControlModifier);
        EXPECT_EQ(w->Pages->currentWidget(), c.page) << c.name;
        EXPECT_EQ(w->SQLText->Text(), "select c") << c.name;
    }
    // Other keys still type.
    w->SQLText->setFocus();
    QTest::keyClicks(w->SQLText, "1");
    EXPECT_EQ(w->SQLText->Text(), "select c1");
}

