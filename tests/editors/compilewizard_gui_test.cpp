// The table compilation wizard driven as a user drives it, on real databases: the page it starts on,
// a Keep-data change prepared, reviewed and run, a failing statement, a script run with errors.
#include <QAbstractScrollArea>
#include <QLabel>
#include <QScrollBar>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "CompileFixture.h"
#include "WizardDriver.h"
#include "editors/EditTable_Compile.h"
#include "editors/ScriptErrorForm.h"
#include "editors/TableCompile.h"
#include "model/SQLTable.h"
#include "support/DialogAnswers.h"
#include "support/ScreenSizes.h"

using compiletest::EditorData;
using compiletest::RegisteredDatabase;

namespace {

struct WizardRun {
    RegisteredDatabase& rdb;
    EditorData data;
    TSQLTable table;
    TTableCompilationWizard wizard;
    QStringList previews;

    WizardRun(RegisteredDatabase& r, const QString& name) : rdb(r), table(name)
    {
        r.dm->SelectDatabase(r.index);
        table.LoadFromDB();
        for (int i = 0; i < table.Fields.Count(); ++i) {
            EditorData::Column c;
            c.name = table.Fields[i]->FieldName;
            c.type = table.Fields[i]->DataType;
            c.isNull = table.Fields[i]->IsNull;
            c.pos = i;
            data.AddColumn(c);
        }
        TTableCompileSteps& s = wizard.Steps;
        s.DBIndex = r.index;
        s.MT = &data.MT;
        s.FKTable = &data.FKTable;
        s.ITable = &data.ITable;
        s.UTable = &data.UTable;
        s.CTable = &data.CTable;
        s.Table = &table;
        s.TableName = name;
        s.BaseLevel = [] { return 6; };
        TTableCompilationWizard::SetPreviewHook([this](const QString& caption, const QString& text) {
            previews.append(caption + "\n" + text);
        });
    }
    ~WizardRun()
    {
        TTableCompilationWizard::SetPreviewHook(nullptr);
        TScriptError::SetAnswerHook(nullptr);
    }
    void KeepData(const QString& field, const QString& type)
    {
        ASSERT_TRUE(data.MT.Locate("FieldName", field));
        data.MT.SetValue("State", 4);
        data.MT.SetValue("DataType", type);
        data.MT.Post();
    }
    int Page() const { return wizard.Pages->currentIndex(); }
    // Shows the wizard, which opens on the Keep-data page, prepares the script with a click and runs it
    // with Next, up to the result page.
    void PrepareAndRun()
    {
        wizard.show();
        QTRY_COMPARE(Page(), 4);
        QTest::mouseClick(wizard.PrepareScriptBtn, Qt::LeftButton);
        QTRY_VERIFY(wizard.NextBtn->isEnabled());
        QTest::mouseClick(wizard.NextBtn, Qt::LeftButton);
        QTRY_VERIFY(wizard.ResultStrL->isVisible());
    }
    // A picture of the window for a person to look at, when KSN_WIZARD_SCREENSHOTS names a folder.
    void Shot(const QString& name)
    {
        const QString folder = qEnvironmentVariable("KSN_WIZARD_SCREENSHOTS");
        QCoreApplication::sendPostedEvents();   // pending layouts, as the event loop would run them
        if (!folder.isEmpty())
            wizard.grab().save(folder + "/" + name + ".png");
    }
};

} // namespace

TEST(CompilationWizard, KeepDataChangeIsPreparedReviewedAndRun)
{
    RegisteredDatabase rdb({"CREATE TABLE T (ID INTEGER NOT NULL, B SMALLINT)", "INSERT INTO T VALUES (1, 7)"});
    WizardRun run(rdb, "T");
    run.KeepData("B", "BIGINT");
    run.data.AddColumn(EditorData::NewColumn("N", "INTEGER", false));
    run.wizard.DDL1->setPlainText("ALTER TABLE T\r\nadd N INTEGER");
    run.wizard.show();
    QTRY_COMPARE(run.Page(), 1);
    run.Shot("1-change-table");
    QTest::mouseClick(run.wizard.NextBtn, Qt::LeftButton);
    // The new column is there; the Keep-data column waits for its script.
    QTRY_COMPARE(run.Page(), 4);
    run.Shot("2-prepare");
    EXPECT_EQ(rdb.Scalar("select count(*) from rdb$relation_fields where rdb$relation_name = 'T' and rdb$field_name = 'N'"), "1");
    EXPECT_FALSE(run.wizard.NextBtn->isEnabled());
    QTest::mouseClick(run.wizard.PrepareScriptBtn, Qt::LeftButton);
    QTRY_VERIFY(run.wizard.ReviewScriptBtn->isEnabled());
    run.Shot("3-prepared");
    EXPECT_TRUE(run.wizard.ScriptAttL->isHidden());
    QTest::mouseClick(run.wizard.ReviewScriptBtn, Qt::LeftButton);
    ASSERT_EQ(run.previews.size(), 1);
    EXPECT_TRUE(run.previews[0].startsWith("Field Update Script\n"));
    EXPECT_TRUE(run.previews[0].contains("ADD TEMP$B BIGINT"));
    QTest::mouseClick(run.wizard.NextBtn, Qt::LeftButton);
    QTRY_COMPARE(run.wizard.NextBtn->text(), QString("Finish"));
    run.Shot("4-run");
    EXPECT_EQ(run.wizard.ErrCountL->text(), "0");
    EXPECT_FALSE(run.wizard.CancelBtn->isEnabled());
    QTest::mouseClick(run.wizard.NextBtn, Qt::LeftButton);
    QTRY_COMPARE(run.wizard.result(), int(QDialog::Accepted));
    EXPECT_EQ(rdb.Scalar("select B from T"), "7");
    EXPECT_EQ(rdb.Scalar("select f.rdb$field_type from rdb$relation_fields r join rdb$fields f on f.rdb$field_name = "
                         "r.rdb$field_source where r.rdb$relation_name = 'T' and r.rdb$field_name = 'B'"),
              "16");
    run.data.MT.Locate("FieldName", "B");
    EXPECT_EQ(run.data.MT.AsInteger("State"), 0);
}

TEST(CompilationWizard, OnlyDescriptionsStartOnTheSavingPageAndCloseByThemselves)
{
    RegisteredDatabase rdb({"CREATE TABLE T (ID INTEGER)"});
    WizardRun run(rdb, "T");
    run.wizard.TableDescription = "described";
    run.wizard.show();
    QTRY_COMPARE(run.wizard.result(), int(QDialog::Accepted));
    EXPECT_FALSE(run.wizard.isVisible());
    EXPECT_EQ(rdb.Scalar("select rdb$description from rdb$relations where rdb$relation_name = 'T'"), "described");
}

TEST(CompilationWizard, AFailingDropShowsTheStatementAndCancels)
{
    RegisteredDatabase rdb({"CREATE TABLE T (ID INTEGER)"});
    WizardRun run(rdb, "T");
    ksntest::DialogAnswers answers;
    EditorData::AddWork(run.wizard.MT1, "CHECK", "NO_SUCH_CHECK");
    run.wizard.show();
    QTRY_VERIFY(run.wizard.Started());
    ASSERT_EQ(run.Page(), 0);
    QTest::mouseClick(run.wizard.NextBtn, Qt::LeftButton);
    QTRY_COMPARE(run.wizard.result(), int(QDialog::Rejected));
    ASSERT_EQ(answers.Messages().size(), 1);
    EXPECT_EQ(answers.Messages()[0].Caption, "Can't drop constraint NO_SUCH_CHECK");
    EXPECT_TRUE(answers.Messages()[0].Text.contains("DDL Statement:\r\nALTER TABLE T DROP CONSTRAINT NO_SUCH_CHECK"));
}

TEST(CompilationWizard, AScriptRunWithErrorsIsNoSuccessAndKeepsTheData)
{
    RegisteredDatabase rdb({"CREATE TABLE T (ID INTEGER, V VARCHAR(10))", "INSERT INTO T VALUES (1, 'abc')"});
    WizardRun run(rdb, "T");
    run.KeepData("V", "INTEGER");
    QStringList asked;
    TScriptError::SetAnswerHook([&](const QString& text, bool& ignoreAll) {
        asked.append(text);
        ignoreAll = true;   // "Do not stop on the next error", then Continue
        return true;
    });
    run.PrepareAndRun();
    run.Shot("5-run-with-errors");
    EXPECT_EQ(asked.size(), 1);
    EXPECT_NE(run.wizard.ErrCountL->text(), "0");
    EXPECT_TRUE(run.wizard.ResultStrL->text().startsWith("Script executed with errors !"));
    EXPECT_FALSE(run.wizard.ResultStrL->text().contains("Dropping the old fields"));
    EXPECT_FALSE(run.wizard.NextBtn->isEnabled());
    // Only Cancel leads on: no Back button that does nothing.
    EXPECT_FALSE(run.wizard.BackBtn->isVisible() && run.wizard.BackBtn->isEnabled());
    EXPECT_TRUE(run.wizard.CancelBtn->isEnabled());
    EXPECT_TRUE(run.wizard.ShowResultsBtn->isEnabled());
    EXPECT_EQ(rdb.Scalar("select V from T"), "abc");
    run.data.MT.Locate("FieldName", "V");
    EXPECT_EQ(run.data.MT.AsInteger("State"), 4);
}

// A run that fails after it began is undone, and the result page says so at length: the text wraps,
// and the window stays within the screen.
TEST(CompilationWizard, TheResultOfAnUndoneRunWrapsWithinTheScreen)
{
    RegisteredDatabase rdb({"CREATE TABLE A_TABLE_WITH_A_LONG_NAME (ID INTEGER, A_FIELD_WITH_A_LONG_NAME INTEGER)",
                            "CREATE VIEW A_VIEW_WITH_A_RATHER_LONG_NAME AS SELECT A_FIELD_WITH_A_LONG_NAME "
                            "FROM A_TABLE_WITH_A_LONG_NAME",
                            "INSERT INTO A_TABLE_WITH_A_LONG_NAME VALUES (1, 2)"});
    WizardRun run(rdb, "A_TABLE_WITH_A_LONG_NAME");
    run.KeepData("A_FIELD_WITH_A_LONG_NAME", "BIGINT");
    run.wizard.Steps.BeforeScriptPart = [](const QString&, const QString& object) {
        return object.startsWith("A_VIEW") ? QStringLiteral("refused by the test") : QString();
    };
    TScriptError::SetAnswerHook([&](const QString&, bool&) { return false; });
    run.PrepareAndRun();
    QCoreApplication::sendPostedEvents();   // pending layouts, as the event loop would run them
    run.Shot("5-run-undone");
    EXPECT_TRUE(run.wizard.ResultStrL->text().contains("are back as they were")) << run.wizard.ResultStrL->text().toStdString();
    const QRect screen = run.wizard.screen()->availableGeometry();
    // The width the window's layout demands, and the window once the layout has done its work.
    EXPECT_LE(run.wizard.minimumSizeHint().width(), screen.width());
    if (QLayout* layout = run.wizard.layout())
        layout->activate();
    EXPECT_LE(run.wizard.frameGeometry().width(), screen.width());
    EXPECT_TRUE(screen.contains(run.wizard.CancelBtn->mapToGlobal(run.wizard.CancelBtn->rect().bottomRight())));
    EXPECT_EQ(rdb.Scalar("select A_FIELD_WITH_A_LONG_NAME from A_VIEW_WITH_A_RATHER_LONG_NAME"), "2");
}

// The part of a widget that is drawn: its rectangle within each of its ancestors up to `top`, in the
// coordinates of `top`.
QRect DrawnRect(const QWidget* w, const QWidget* top)
{
    QRect r(w->mapTo(top, QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget())
        r &= QRect(p->mapTo(top, QPoint(0, 0)), p->size());
    return r;
}

// The same undone run in a window of the size a user had: the result's text stays within its page,
// clear of the button above it, and scrolls where it is longer than the room it has.
TEST(CompilationWizard, TheResultOfAnUndoneRunStaysWithinItsPageAndScrolls)
{
    QStringList ddl{"CREATE TABLE A_TABLE_WITH_A_LONG_NAME (ID INTEGER, A_FIELD_WITH_A_LONG_NAME INTEGER)",
                    "INSERT INTO A_TABLE_WITH_A_LONG_NAME VALUES (1, 2)"};
    for (int i = 1; i <= 8; ++i)
        ddl << QStringLiteral("CREATE VIEW A_VIEW_WITH_A_LONG_NAME_%1 AS SELECT A_FIELD_WITH_A_LONG_NAME "
                              "FROM A_TABLE_WITH_A_LONG_NAME").arg(i);
    RegisteredDatabase rdb(ddl);
    WizardRun run(rdb, "A_TABLE_WITH_A_LONG_NAME");
    run.KeepData("A_FIELD_WITH_A_LONG_NAME", "BIGINT");
    // Every view is refused where the script recreates it, and the user goes on: the result names them all.
    run.wizard.Steps.BeforeScriptPart = [](const QString& section, const QString& object) {
        return section == "Restoring depended objects" && object.startsWith("A_VIEW") ? QStringLiteral("refused by the test")
                                                                                       : QString();
    };
    TScriptError::SetAnswerHook([&](const QString&, bool&) { return true; });
    run.wizard.resize(560, 496);
    run.PrepareAndRun();
    QCoreApplication::sendPostedEvents();   // pending layouts, as the event loop would run them
    run.Shot("5-run-undone-560x496");

    QLabel* text = run.wizard.ResultStrL;
    QWidget* page = run.wizard.Pages->currentWidget();
    ASSERT_TRUE(text->text().startsWith("Script executed with errors !")) << text->text().toStdString();
    const QRect drawn = DrawnRect(text, page);
    EXPECT_TRUE(page->rect().contains(drawn)) << drawn.y() << "+" << drawn.height() << " in " << page->height();
    const QRect button(run.wizard.ShowResultsBtn->mapTo(page, QPoint(0, 0)), run.wizard.ShowResultsBtn->size());
    EXPECT_FALSE(drawn.intersects(button));
    // Every line laid out (none squeezed off at the top or the bottom), wrapped to the width it is
    // drawn in (none cut at the side).
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));
    EXPECT_LE(text->width(), drawn.width());
    // Longer than the room: a scroll bar reaches the rest.
    ASSERT_GT(text->heightForWidth(text->width()), drawn.height());
    QAbstractScrollArea* area = nullptr;
    for (QWidget* p = text->parentWidget(); p && p != page && !area; p = p->parentWidget())
        area = qobject_cast<QAbstractScrollArea*>(p);
    ASSERT_NE(area, nullptr);
    QWidget* bar = area->verticalScrollBar();
    EXPECT_TRUE(bar->isVisible());
}

// The wrapped lines of the wizard's pages, the Keep-data page as it is after Prepare Script, at the
// wizard's smallest size, at the size it opens with and as large as the screen, on screens of 1280 x 720
// and 800 x 600: each line is laid out whole (as tall as its text wrapped to its width needs) and inside
// its page. The page of the descriptions is left out: it saves them as soon as it is shown.
TEST(CompilationWizard, ThePagesShowTheirWrappedLinesWholeAtEverySize)
{
    if (!ksntest::OnScreens({{1280, 720}, {800, 600}}))
        return;
    RegisteredDatabase rdb({"CREATE TABLE T (ID INTEGER NOT NULL, B SMALLINT)", "INSERT INTO T VALUES (1, 7)"});
    WizardRun run(rdb, "T");
    run.KeepData("B", "BIGINT");
    run.wizard.show();
    QTRY_COMPARE(run.Page(), 4);
    QTest::mouseClick(run.wizard.PrepareScriptBtn, Qt::LeftButton);
    QTRY_VERIFY(run.wizard.ReviewHintL->isVisible());
    const QSize usual = run.wizard.size();
    run.wizard.resize(1, 1);
    QCoreApplication::sendPostedEvents();
    const QSize least = run.wizard.size();
    const QSize screen = run.wizard.screen()->availableGeometry().size();
    EXPECT_TRUE(QRect(QPoint(0, 0), screen).contains(QRect(QPoint(0, 0), least)))
        << least.width() << " x " << least.height();
    for (int page : {4, 0, 1, 2, 5})
    for (const QSize& size : {least, usual, screen}) {
        run.wizard.Pages->setCurrentIndex(page);
        run.wizard.resize(size);
        QCoreApplication::sendPostedEvents();   // pending layouts, as the event loop would run them
        run.Shot(QStringLiteral("page%1-%2x%3").arg(page).arg(size.width()).arg(size.height()));
        QWidget* shown = run.wizard.Pages->currentWidget();
        for (QLabel* label : shown->findChildren<QLabel*>()) {
            if (!label->isVisible() || !label->wordWrap() || label->text().isEmpty())
                continue;
            const QRect drawn = DrawnRect(label, shown);
            EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                << "page " << page << " at " << run.wizard.width() << " x " << run.wizard.height() << ": "
                << label->text().toStdString() << " " << label->width() << " x " << label->height();
            EXPECT_TRUE(shown->rect().contains(drawn))
                << "page " << page << " at " << run.wizard.width() << " x " << run.wizard.height() << ": "
                << label->text().toStdString() << " at " << drawn.y() << "+" << drawn.height() << " in "
                << shown->height();
        }
    }
}

namespace {

// The editor's side of a compile request over a loaded (or new) table.
struct CompileRequest {
    EditorData data;
    TSQLTable table;
    bool isNew = false;
    bool hadNoKey = false;
    TTableCompileRequest request;
    int wizardsShown = 0;

    CompileRequest(RegisteredDatabase& r, const QString& name, bool load) : table(name)
    {
        r.dm->SelectDatabase(r.index);
        if (load) {
            table.LoadFromDB();
            for (int i = 0; i < table.Fields.Count(); ++i) {
                EditorData::Column c;
                c.name = table.Fields[i]->FieldName;
                c.type = table.Fields[i]->DataType;
                c.isNull = table.Fields[i]->IsNull;
                c.pos = i;
                data.AddColumn(c);
            }
        }
        isNew = !load;
        request.DBIndex = r.index;
        request.MT = &data.MT;
        request.FKTable = &data.FKTable;
        request.ITable = &data.ITable;
        request.UTable = &data.UTable;
        request.CTable = &data.CTable;
        request.Table = &table;
        request.TableName = name;
        request.IsNew = &isNew;
        request.HadNoPrimaryKey = &hadNoKey;
        // The wizard is driven as a user clicks Next until it closes.
        SetCompileWizardExecHook([this](TTableCompilationWizard& w) {
            ++wizardsShown;
            return compiletest::DriveWizard(w);
        });
    }
    ~CompileRequest() { SetCompileWizardExecHook(nullptr); }
};

} // namespace

TEST(TableCompile, ANewTableIsCheckedThenCreatedWithItsKey)
{
    RegisteredDatabase rdb;
    ksntest::DialogAnswers answers;
    {
        CompileRequest c(rdb, "", false);
        EXPECT_FALSE(CompileTableChanges(c.request));
        ASSERT_EQ(answers.Messages().size(), 1);
        EXPECT_EQ(answers.Messages()[0].Text, "Table Name required !");
    }
    {
        CompileRequest c(rdb, "NEWT", false);
        EXPECT_FALSE(CompileTableChanges(c.request));
        ASSERT_EQ(answers.Messages().size(), 2);
        EXPECT_EQ(answers.Messages()[1].Text, "You should add at least one field !");
    }
    CompileRequest c(rdb, "NEWT", false);
    c.data.AddColumn(EditorData::NewColumn("ID", "INTEGER", true));
    c.table.PrimaryKeyFields = QStringList{"ID"};
    c.table.PrimaryKeyChanged = true;
    EXPECT_TRUE(CompileTableChanges(c.request));
    EXPECT_EQ(c.wizardsShown, 1);
    EXPECT_FALSE(c.isNew);
    EXPECT_EQ(rdb.Scalar("select rdb$constraint_type from rdb$relation_constraints where rdb$constraint_name = 'NEWT_PK'"),
              "PRIMARY KEY");
}

TEST(TableCompile, AnUncarriableChangeAnsweredNoShowsNoWizardAndRunsNothing)
{
    RegisteredDatabase rdb({"CREATE TABLE T (ID INTEGER, V VARCHAR(10), W SMALLINT)", "INSERT INTO T VALUES (1, 'abc', 2)"});
    CompileRequest c(rdb, "T", true);
    c.data.MT.Locate("FieldName", "V");
    c.data.MT.SetValue("State", 2);
    c.data.MT.SetValue("DataType", "INTEGER");
    c.data.MT.Post();
    c.data.MT.Locate("FieldName", "W");
    c.data.MT.SetValue("State", 2);
    c.data.MT.SetValue("DataType", "INTEGER");
    c.data.MT.Post();
    ksntest::DialogAnswers answers;
    answers.AnswerMessages({mrNo});   // no Keep data; the data-loss question keeps its default No
    EXPECT_FALSE(CompileTableChanges(c.request));
    EXPECT_EQ(c.wizardsShown, 0);
    EXPECT_EQ(rdb.Scalar("select V || W from T"), "abc2");
    EXPECT_EQ(rdb.Scalar("select f.rdb$field_type from rdb$relation_fields r join rdb$fields f on f.rdb$field_name = "
                         "r.rdb$field_source where r.rdb$relation_name = 'T' and r.rdb$field_name = 'W'"),
              "7");
}

TEST(TableCompile, TheServerBaseLevelOfFirebird3)
{
    RegisteredDatabase rdb;
    EXPECT_EQ(GetServerBaseLevel(rdb.index), 6);
    EXPECT_EQ(GetServerBaseLevel(rdb.index + 1), 0);
}
