// The data view and its sort dialog over a real database of 120 rows: counting, the sort text both
// ways, sorted rows, names that need quotes, a posted edit seen by another attachment, a refused edit,
// and Escape that cancels an edit before it closes the window.
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDataWidgetMapper>
#include <QImage>
#include <QTabBar>
#include <QTabWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMessageBox>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <map>
#include <memory>

#include "sqltools/DBImage.h"
#include "sqltools/Data_View.h"
#include "sqltools/GridDisplayFormats.h"
#include "core/Options.h"
#include "sqltools/SortForm.h"
#include "platform/ibx/IBTable.h"
#include "support/CaseName.h"
#include "support/DialogAnswers.h"
#include "GuiHelpers.h"
#include "QtPrint.h"
#include "SqlToolsFixture.h"

namespace {

QStringList Fill120()
{
    return {"create table PEOPLE (ID integer not null primary key, NAME varchar(20), AGE integer check (AGE >= 0))",
            "execute block as declare i integer = 1; begin while (i <= 120) do begin "
            "insert into PEOPLE values (:i, 'n' || mod(:i * 7, 13), :i); i = i + 1; end end",
            "create table \"My Table\" (\"Descending_At\" integer, \"ORDER\" integer)",
            "insert into \"My Table\" values (1, 2)", "insert into \"My Table\" values (2, 1)",
            "create table \"ORDER\" (X integer)", "insert into \"ORDER\" values (7)",
            "create table KIDS (ID integer, PARENT integer references PEOPLE (ID))",
            "insert into KIDS values (1, 1)",
            "create table PICS (ID integer not null primary key, PIC blob sub_type 0, NOTE blob sub_type text)",
            "create table PAY (ID integer not null primary key, HIRED date, SALARY numeric(10,2), RATE numeric(15,4))",
            "insert into PAY values (1, '1990-12-31', 20000, 1.2345)",
            "create table NOTES (ID integer, LONG_TEXT varchar(400))",
            "insert into NOTES values (1, lpad('', 400, 'x'))"};
}

struct SortCase {
    const char* name;
    const char* text;
    TSortFields fields;
};

const SortCase SortCases[] = {
    {"descending first then ascending", "NAME DESCENDING; ID", {{"NAME", true}, {"ID", false}}},
    {"comma separator and lower case", "name, id descending", {{"NAME", false}, {"ID", true}}},
    {"quoted name keeps blanks and case", "\"My Col\" DESCENDING", {{"My Col", true}}},
    {"descending only as last word", "\"Descending_At\"", {{"Descending_At", false}}},
    {"quoted separator inside a name", "\"a;b\"; X", {{"a;b", false}, {"X", false}}},
    {"empty", "", {}},
};

class SortTextTest : public ::testing::TestWithParam<SortCase> {};

TEST_P(SortTextTest, Parses)
{
    EXPECT_EQ(ParseSortText(QString::fromUtf8(GetParam().text)), GetParam().fields);
}

INSTANTIATE_TEST_SUITE_P(Cases, SortTextTest, ::testing::ValuesIn(SortCases), ksntest::CaseName());

TEST(SortText, WritesQuotedNamesThatReadBack)
{
    ksntest::TempHome home;
    const TSortFields f{{"ID", false}, {"NAME", true}};
    EXPECT_EQ(SortText(f), " ID; NAME DESCENDING");
    const TSortFields odd{{"Descending_At", false}, {"ORDER", true}};
    EXPECT_EQ(SortText(odd), " \"Descending_At\"; \"ORDER\" DESCENDING");
    EXPECT_EQ(ParseSortText(SortText(odd)), odd);
}

TEST(FormSort, ShowsTheSortWithImagesAndBuildsTheNewOne)
{
    ksntest::TempHome home;
    ksntest::DialogAnswers answers;
    TFormSort d({"ID", "NAME", "AGE"}, ParseSortText("NAME DESCENDING; ID"));
    ASSERT_EQ(d.SortList()->count(), 2);
    EXPECT_EQ(d.SortList()->item(0)->text(), "NAME");
    EXPECT_EQ(d.SortList()->item(0)->data(TFormSort::ImageRole).toInt(), 35);
    EXPECT_EQ(d.SortList()->item(1)->data(TFormSort::ImageRole).toInt(), 34);
    // The direction is drawn: the entries and the two add buttons carry the pictures of 34 and 35.
    EXPECT_FALSE(d.SortList()->item(0)->icon().isNull());
    EXPECT_FALSE(d.SortList()->item(1)->icon().isNull());
    EXPECT_NE(d.SortList()->item(0)->icon().cacheKey(), d.SortList()->item(1)->icon().cacheKey());
    EXPECT_FALSE(d.findChild<QToolButton*>("AddAsc")->icon().isNull());
    EXPECT_FALSE(d.findChild<QToolButton*>("AddDesc")->icon().isNull());
    EXPECT_EQ(d.Sort(), (TSortFields{{"NAME", true}, {"ID", false}}));
    ASSERT_EQ(d.FromList()->count(), 1);
    EXPECT_EQ(d.FromList()->item(0)->text(), "AGE");

    // Remove all asks first; No keeps them.
    answers.AnswerMessages({mrNo, mrYes});
    d.RemoveAllClick();
    EXPECT_EQ(answers.Messages().last().Text, "Remove ALL Fields from sort list ?");
    EXPECT_EQ(d.SortList()->count(), 2);
    d.RemoveAllClick();
    EXPECT_EQ(d.SortList()->count(), 0);
    EXPECT_EQ(d.FromList()->item(0)->text(), "ID");   // back in the table's order
    EXPECT_FALSE(d.findChild<QToolButton*>("Remove")->isEnabled());

    // ID ascending (Ctrl+Right), then NAME descending (Alt+Right).
    d.FromList()->setCurrentRow(0);
    QTest::keyClick(d.FromList(), Qt::Key_Right, Qt::ControlModifier);
    d.FromList()->setCurrentRow(0);
    QTest::keyClick(d.FromList(), Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(SortText(d.Sort()), " ID; NAME DESCENDING");
    // The last available field: the add buttons go off.
    d.AddAscClick();
    EXPECT_EQ(d.FromList()->count(), 0);
    EXPECT_FALSE(d.findChild<QToolButton*>("AddAsc")->isEnabled());
    EXPECT_FALSE(d.findChild<QToolButton*>("AddDesc")->isEnabled());
}

TEST(FormSort, DragAndDropMovesBetweenTheTwoListsOnly)
{
    ksntest::TempHome home;
    TFormSort d({"ID", "NAME", "AGE"}, {});
    QListWidget* from = d.FromList();
    QListWidget* sort = d.SortList();
    EXPECT_TRUE(from->dragEnabled());
    EXPECT_TRUE(sort->dragEnabled());
    EXPECT_TRUE(d.AcceptsDrop(sort, from));
    EXPECT_TRUE(d.AcceptsDrop(from, sort));
    EXPECT_FALSE(d.AcceptsDrop(sort, sort));
    EXPECT_FALSE(d.AcceptsDrop(from, from));
    EXPECT_FALSE(d.AcceptsDrop(sort, nullptr));   // from another program

    from->setCurrentRow(1);
    d.DropOn(sort, from);   // NAME dropped on the sort list: ascending
    EXPECT_EQ(d.Sort(), (TSortFields{{"NAME", false}}));
    d.DropOn(sort, sort);   // a list does not take its own entries
    d.DropOn(from, from);
    EXPECT_EQ(d.Sort(), (TSortFields{{"NAME", false}}));
    EXPECT_EQ(from->count(), 2);
    sort->setCurrentRow(0);
    d.DropOn(from, sort);   // back to its place among the available fields
    EXPECT_TRUE(d.Sort().isEmpty());
    ASSERT_EQ(from->count(), 3);
    EXPECT_EQ(from->item(1)->text(), "NAME");
    EXPECT_TRUE(from->item(1)->icon().isNull());
}

class DataViewTest : public ::testing::Test {
protected:
    DataViewTest() : reg(Fill120()) {}
    explicit DataViewTest(const QStringList& ddl) : reg(Fill120() + ddl) {}
    // A database as `options` make it (or a copy of a fixture file), registered with that connection
    // character set.
    DataViewTest(const ksntest::DbOptions& options, const QString& charset) : reg({}, options, charset) {}
    void SetUp() override { reg.Select(); }
    void TearDown() override { delete view.data(); }
    void Open(const QString& table)
    {
        view = new TDataView;
        view->DBIndex = reg.index;
        view->TableName = table;
        view->OpenTable();
        view->show();
    }
    int Col(const QString& name) { return view->Table()->FieldIndex(name); }
    // Shows the window active, so that clicks and keys go where a user's would.
    void OpenActive(const QString& table)
    {
        Open(table);
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view));
    }
    // Shows the window as the main window shows its child windows: in a sub-window of an MDI area,
    // whose frame takes the focus from a press that no control inside the window takes (the tool
    // bars, the navigator, the title bar). Active, with the sub-window's title bar and close button.
    void OpenInArea(const QString& table)
    {
        area = std::make_unique<QMdiArea>();
        area->resize(900, 620);
        view = new TDataView;
        view->DBIndex = reg.index;
        view->TableName = table;
        view->OpenTable();
        sub = area->addSubWindow(view);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->resize(860, 580);
        area->show();
        sub->show();
        area->setActiveSubWindow(sub);
        area->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(area.get()));
        ASSERT_EQ(area->activeSubWindow(), sub.data());
    }
    // The sub-window's close button on its title bar, as a user clicks it: the pointer comes over the
    // button (the sub-window presses the control it hovers), then presses and releases there.
    void ClickCloseButton()
    {
        ASSERT_FALSE(sub.isNull());
        QStyleOptionTitleBar opt;
        opt.initFrom(sub);
        opt.subControls = QStyle::SC_All;
        opt.titleBarFlags = sub->windowFlags();
        opt.titleBarState = sub->windowState() | QStyle::State_Active;
        opt.state |= QStyle::State_Active;
        opt.rect = QRect(0, 0, sub->width(), sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, sub));
        const QPoint at = sub->style()->subControlRect(QStyle::CC_TitleBar, &opt, QStyle::SC_TitleBarCloseButton, sub).center();
        QMouseEvent move(QEvent::MouseMove, at, sub->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(sub, &move);
        QTest::mouseClick(sub, Qt::LeftButton, {}, at);
    }
    void ClickNavigator(const char* name)
    {
        auto* nav = view->findChild<QToolBar*>("Navigator");
        ASSERT_NE(nav, nullptr);
        ASSERT_NE(view->Action(name), nullptr) << name;
        QTest::mouseClick(nav->widgetForAction(view->Action(name)), Qt::LeftButton);
    }
    void ClickCell(int row, int column)
    {
        QTableView* grid = view->Grid();
        grid->scrollTo(view->Table()->index(row, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(view->Table()->index(row, column)).center());
    }
    void ShowPage(int page)
    {
        QTabBar* tabs = view->findChild<QTabWidget*>("Pages")->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
    }

    // The form page's control of a column, given the focus with a click and its text replaced by typing.
    QLineEdit* TypeIntoFormControl(const QString& column, const QString& text)
    {
        auto* mapper = view->findChild<QDataWidgetMapper*>();
        auto* edit = mapper ? qobject_cast<QLineEdit*>(mapper->mappedWidgetAt(Col(column))) : nullptr;
        if (!edit)
            return nullptr;
        QTest::mouseClick(edit, Qt::LeftButton);
        if (QApplication::focusWidget() != edit)
            return nullptr;
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
        return edit;
    }

    // Each message shows as the program shows it: a modal window that takes the focus from the window
    // under it, which is active again once the message is answered.
    void ShowMessagesAsWindows()
    {
        answers.WhileMessageShown([](const TMessageRequest& m) {
            QWidget* under = QApplication::activeWindow();
            QMessageBox box(QMessageBox::Critical, QString(), m.Text);
            box.setWindowModality(Qt::ApplicationModal);
            box.show();
            box.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
            box.hide();
            if (under) {
                under->activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(under));
            }
        });
    }

    // Each message shows as the program's own message box: modal, run until its OK is clicked. The
    // window under it is not active again on its own, and the focus is nowhere in it, as it can be
    // on a desktop once the box is gone.
    void ShowMessagesInBoxes()
    {
        answers.WhileMessageShown([](const TMessageRequest& m) {
            QMessageBox box(QMessageBox::Critical, QString(), m.Text, QMessageBox::Ok, QApplication::activeWindow());
            sqltoolstest::OnNextModal([&box](QWidget* shown) {
                EXPECT_EQ(shown, &box);
                QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
            });
            box.exec();
        });
    }

    sqltoolstest::RegisteredDatabase reg;
    ksntest::DialogAnswers answers;
    QPointer<TDataView> view;
    std::unique_ptr<QMdiArea> area;
    QPointer<QMdiSubWindow> sub;
};

TEST_F(DataViewTest, CountsAndSortsOnTheServer)
{
    Open("PEOPLE");
    EXPECT_EQ(view->windowTitle(), "Data View on PEOPLE");
    EXPECT_EQ(view->OrderByText(), "ORDER BY:");
    view->Action("CalcRecordCount")->trigger();
    EXPECT_EQ(view->RecordCountText(), "120");

    view->ApplySort({{"NAME", true}, {"ID", false}});
    EXPECT_EQ(view->OrderByText(), "ORDER BY:  NAME DESCENDING; ID");
    TIBTable* t = view->Table();
    // n9 sorts after n12 as text; within a name the ids rise.
    EXPECT_EQ(t->Text(0, Col("NAME")), "n9");
    for (int r = 1; r < 40; ++r) {
        const QString a = t->Text(r - 1, Col("NAME")), b = t->Text(r, Col("NAME"));
        EXPECT_GE(a, b);
        if (a == b)
            EXPECT_LT(t->Value(r - 1, Col("ID")).toInt(), t->Value(r, Col("ID")).toInt());
    }
    view->Action("CancelSortingAction")->trigger();
    EXPECT_EQ(view->OrderByText(), "ORDER BY: ");
}

// Columns take the width of their title and values, a long text at most 320 pixels.
TEST_F(DataViewTest, ColumnsFitTheirContentsUpToALimit)
{
    Open("NOTES");
    const QTableView* grid = view->Grid();
    const QFontMetrics fm = grid->fontMetrics();
    EXPECT_EQ(grid->columnWidth(Col("LONG_TEXT")), 320);
    EXPECT_LT(grid->columnWidth(Col("ID")), 120);
    EXPECT_GE(grid->columnWidth(Col("ID")), fm.horizontalAdvance("ID"));
}

TEST_F(DataViewTest, NamesThatNeedQuotesOpenCountAndSort)
{
    Open("My Table");
    view->Action("CalcRecordCount")->trigger();
    EXPECT_EQ(view->RecordCountText(), "2");
    view->ApplySort(ParseSortText(" \"Descending_At\" DESCENDING"));
    EXPECT_EQ(view->Table()->Value(0, Col("Descending_At")).toInt(), 2);
    EXPECT_TRUE(answers.Messages().isEmpty());
    delete view.data();

    Open("ORDER");
    view->Action("CalcRecordCount")->trigger();
    EXPECT_EQ(view->RecordCountText(), "1");
}

TEST_F(DataViewTest, PostedEditIsSeenByAnotherAttachmentAndRefusedEditKeepsTheRow)
{
    Open("PEOPLE");
    ASSERT_TRUE(view->PostValue(0, Col("NAME"), "edited"));
    TIBDatabase other;
    other.SetDatabaseName(reg.db.Path());
    other.SetParams(ksntest::EmbeddedParams());
    other.Open();
    {
        TIBTransaction tr(&other);
        tr.StartTransaction();
        TIBSQL q(&other);
        q.SetTransaction(&tr);
        q.SetSQL("select NAME from PEOPLE where ID = 1");
        q.ExecQuery();
        EXPECT_EQ(q.Fields()[0].AsString(), "edited");
        q.Close();
        tr.Commit();
    }
    other.Close();

    EXPECT_FALSE(view->PostValue(1, Col("AGE"), -5));
    ASSERT_EQ(answers.Messages().size(), 1);
    EXPECT_TRUE(answers.Messages()[0].Text.contains("CHECK constraint")) << answers.Messages()[0].Text.toStdString();
    EXPECT_EQ(view->Table()->Value(1, Col("AGE")).toInt(), 2);
    // The transaction still works after the refusal.
    EXPECT_TRUE(view->PostValue(1, Col("AGE"), 50));
}

TEST_F(DataViewTest, EscapeCancelsAnEditThenCloses)
{
    Open("PEOPLE");
    QTableView* grid = view->Grid();
    const QModelIndex cell = view->Table()->index(2, Col("NAME"));
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QTRY_VERIFY((editor = qobject_cast<QLineEdit*>(QApplication::focusWidget())) != nullptr);
    editor->setText("not saved");

    view->BaseExitAction()->trigger();
    ASSERT_FALSE(view.isNull());
    EXPECT_FALSE(view->IsClosed());
    EXPECT_EQ(view->Table()->Text(2, Col("NAME")), "n8");   // 3 * 7 mod 13

    view->BaseExitAction()->trigger();
    QTRY_VERIFY(view.isNull());
}

// What is typed into a cell of the grid or a control of the form page, then thrown away by the
// navigator's Cancel button, by Escape or by the window's close button, each used as a user does in
// the main window: nothing reaches the database, neither then nor when the focus moves on or the
// window closes; the window stays open, and the next close closes it.
struct CancelCase {
    enum How { Escape, CancelButton, CloseButton };
    const char* name;
    int page;   // 0 grid, 1 form
    How how;
};

const CancelCase CancelCases[] = {
    {"grid cell, Cancel button", 0, CancelCase::CancelButton},
    {"grid cell, Escape", 0, CancelCase::Escape},
    {"grid cell, close button", 0, CancelCase::CloseButton},
    {"form control, Cancel button", 1, CancelCase::CancelButton},
    {"form control, Escape", 1, CancelCase::Escape},
    {"form control, close button", 1, CancelCase::CloseButton},
};

class DataViewCancelTest : public DataViewTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(DataViewCancelTest, DiscardsTheEditAndTheNextCloseCloses)
{
    const CancelCase& c = GetParam();
    const QString typed = c.page == 0 ? "zz2" : "cancelme";
    const auto nameInDatabase = [&] { return ksntest::ScalarIn(reg.db.Path(), "select NAME from PEOPLE where ID = 3"); };
    OpenInArea("PEOPLE");
    ClickCell(2, Col("NAME"));
    QLineEdit* edit = nullptr;
    if (c.page == 0) {
        QTest::keyClick(view->Grid(), Qt::Key_F2);
        QTRY_VERIFY((edit = qobject_cast<QLineEdit*>(QApplication::focusWidget())) != nullptr);
        ASSERT_TRUE(view->Grid()->viewport()->isAncestorOf(edit));
    } else {
        ShowPage(1);
        for (QLineEdit* e : view->findChild<QWidget*>("SB1")->findChildren<QLineEdit*>())
            if (e->text() == "n8")   // 3 * 7 mod 13
                edit = e;
        ASSERT_NE(edit, nullptr);
        QTest::mouseClick(edit, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), edit);
    }
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, typed);
    ASSERT_EQ(edit->text(), typed);
    EXPECT_TRUE(view->Editing());

    const auto close = [&] {
        switch (c.how) {
        case CancelCase::Escape:
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            break;
        case CancelCase::CancelButton:
            ClickNavigator("nbCancel");
            break;
        case CancelCase::CloseButton:
            ClickCloseButton();
            break;
        }
    };
    close();
    ASSERT_FALSE(view.isNull());
    EXPECT_FALSE(view->IsClosed());
    EXPECT_FALSE(view->Editing());
    EXPECT_EQ(view->Table()->Text(2, Col("NAME")), "n8");
    EXPECT_EQ(nameInDatabase(), "n8");
    if (c.page == 1)
        EXPECT_EQ(edit->text(), "n8");

    // The focus moves on (a control that loses it writes what it holds): still nothing written.
    if (c.page == 0)
        ClickCell(5, Col("AGE"));
    else
        QTest::mouseClick(view->findChild<QWidget*>("SB1")->findChildren<QLineEdit*>().value(0), Qt::LeftButton);
    EXPECT_EQ(nameInDatabase(), "n8");

    // Nothing is edited now: Escape and the close button close the window (Cancel has nothing to do).
    if (c.how == CancelCase::CancelButton) {
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    } else {
        close();
    }
    QTRY_VERIFY(view.isNull());
    EXPECT_EQ(nameInDatabase(), "n8");
    EXPECT_EQ(ksntest::ScalarIn(reg.db.Path(), "select count(*) from PEOPLE where NAME in ('zz2', 'cancelme')"), "0");
    EXPECT_TRUE(answers.Messages().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, DataViewCancelTest, ::testing::ValuesIn(CancelCases), ksntest::CaseName());

// In the main window the navigator's check mark still writes what the open cell or the form's
// control holds, although its press would take the focus from them.
TEST_F(DataViewTest, PostButtonWritesTheOpenEditOfGridAndForm)
{
    OpenInArea("PEOPLE");
    ClickCell(3, Col("NAME"));
    QTest::keyClick(view->Grid(), Qt::Key_F2);
    QLineEdit* edit = nullptr;
    QTRY_VERIFY((edit = qobject_cast<QLineEdit*>(QApplication::focusWidget())) != nullptr);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, "posted");
    ClickNavigator("nbPost");
    EXPECT_FALSE(view->Editing());
    EXPECT_EQ(ksntest::ScalarIn(reg.db.Path(), "select NAME from PEOPLE where ID = 4"), "posted");

    ShowPage(1);
    edit = nullptr;
    for (QLineEdit* e : view->findChild<QWidget*>("SB1")->findChildren<QLineEdit*>())
        if (e->text() == "posted")
            edit = e;
    ASSERT_NE(edit, nullptr);
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, "on the form");
    ClickNavigator("nbPost");
    EXPECT_FALSE(view->Editing());
    EXPECT_EQ(ksntest::ScalarIn(reg.db.Path(), "select NAME from PEOPLE where ID = 4"), "on the form");
    EXPECT_TRUE(answers.Messages().isEmpty());
}

// What is typed into a control of the form page is written when the navigator moves to another row,
// as a move does on the grid page: the value reaches the database and the form shows the row moved to.
// Cancel on that row still throws away what is typed there, then and on the next move.
struct FormMoveCase {
    const char* name;
    const char* button;
    int targetRow;   // the row the view shows after the move, from row 2
};

const FormMoveCase FormMoveCases[] = {
    {"Next", "nbNext", 3},
    {"Prior", "nbPrior", 1},
    {"First", "nbFirst", 0},
    {"Last", "nbLast", 119},
};

class DataViewFormMoveTest : public DataViewTest, public ::testing::WithParamInterface<FormMoveCase> {};

TEST_P(DataViewFormMoveTest, WritesTheTypedValueAndCancelStillDiscards)
{
    const FormMoveCase& c = GetParam();
    const auto nameOf = [&](int id) {
        return ksntest::ScalarIn(reg.db.Path(), QStringLiteral("select NAME from PEOPLE where ID = %1").arg(id));
    };
    OpenInArea("PEOPLE");
    ClickCell(2, Col("NAME"));
    ShowPage(1);
    QLineEdit* edit = TypeIntoFormControl("NAME", "moved on");
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(view->Editing());

    ClickNavigator(c.button);
    EXPECT_EQ(nameOf(3), "moved on");
    EXPECT_EQ(view->Table()->Text(2, Col("NAME")), "moved on");
    ASSERT_EQ(view->Grid()->currentIndex().row(), c.targetRow);
    const QString targetName = view->Table()->Text(c.targetRow, Col("NAME"));
    EXPECT_EQ(edit->text(), targetName) << "the form shows the row moved to";
    EXPECT_FALSE(view->Editing());

    // Typed on the row moved to, then thrown away by Cancel: nothing is written, neither then nor on
    // the next move.
    edit = TypeIntoFormControl("NAME", "dropped");
    ASSERT_NE(edit, nullptr);
    ClickNavigator("nbCancel");
    EXPECT_EQ(edit->text(), targetName);
    ClickNavigator(c.targetRow == 0 ? "nbNext" : "nbFirst");
    EXPECT_EQ(nameOf(c.targetRow + 1), targetName);
    EXPECT_EQ(ksntest::ScalarIn(reg.db.Path(), "select count(*) from PEOPLE where NAME = 'dropped'"), "0");
    EXPECT_TRUE(answers.Messages().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, DataViewFormMoveTest, ::testing::ValuesIn(FormMoveCases), ksntest::CaseName());

// The first move after the window opens, or after Refresh reads the table again, moves on from the
// first row, which both pages show; what is typed into the form page's control is written on the way.
struct FirstMoveCase {
    const char* name;
    int page;            // 0 grid, 1 form
    const char* typed;   // into the form page's NAME control of the first row; none when null
    bool refreshFirst;
};

const FirstMoveCase FirstMoveCases[] = {
    {"grid page", 0, nullptr, false},
    {"form page, typed value", 1, "first move", false},
    {"form page, nothing typed", 1, nullptr, false},
    {"grid page after Refresh", 0, nullptr, true},
    {"form page after Refresh, typed value", 1, "after refresh", true},
};

class DataViewFirstMoveTest : public DataViewTest, public ::testing::WithParamInterface<FirstMoveCase> {};

TEST_P(DataViewFirstMoveTest, NextMovesToTheSecondRow)
{
    const FirstMoveCase& c = GetParam();
    OpenInArea("PEOPLE");
    if (c.refreshFirst)
        ClickNavigator("nbRefresh");
    if (c.page == 1)
        ShowPage(1);
    auto* mapper = view->findChild<QDataWidgetMapper*>();
    ASSERT_NE(mapper, nullptr);
    auto* nameControl = qobject_cast<QLineEdit*>(mapper->mappedWidgetAt(Col("NAME")));
    ASSERT_NE(nameControl, nullptr);
    EXPECT_EQ(nameControl->text(), "n7") << "the form page shows the first row";
    if (c.typed)
        ASSERT_NE(TypeIntoFormControl("NAME", c.typed), nullptr);

    ClickNavigator("nbNext");
    EXPECT_EQ(view->Grid()->currentIndex().row(), 1);
    EXPECT_EQ(nameControl->text(), "n1") << "the form page shows the second row";   // 2 * 7 mod 13
    EXPECT_EQ(ksntest::ScalarIn(reg.db.Path(), "select NAME from PEOPLE where ID = 1"), c.typed ? c.typed : "n7");
    ClickNavigator("nbNext");
    EXPECT_EQ(view->Grid()->currentIndex().row(), 2);
    EXPECT_TRUE(answers.Messages().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, DataViewFirstMoveTest, ::testing::ValuesIn(FirstMoveCases), ksntest::CaseName());

// A value the server refuses, typed into the age of the first row and written by the navigator's
// Next or check mark: its message shows once on either page. The view stays on the row with the
// typed value and the focus in its control (the grid's cell opens again on it), so that the user
// corrects it; the corrected value is written by the same button.
struct RefusalCase {
    const char* name;
    int page;   // 0 grid, 1 form
    const char* button;
};

const RefusalCase RefusalCases[] = {
    {"form page, Next", 1, "nbNext"},
    {"form page, Post", 1, "nbPost"},
    {"grid page, Next", 0, "nbNext"},
    {"grid page, Post", 0, "nbPost"},
};

class DataViewRefusalTest : public DataViewTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(DataViewRefusalTest, ShowsTheMessageOnceAndTheFormKeepsTheTypedValue)
{
    const RefusalCase& c = GetParam();
    const auto ageInDatabase = [&] { return ksntest::ScalarIn(reg.db.Path(), "select AGE from PEOPLE where ID = 1"); };
    OpenInArea("PEOPLE");
    ShowMessagesAsWindows();
    QLineEdit* edit = nullptr;
    if (c.page == 1) {
        ShowPage(1);
        edit = TypeIntoFormControl("AGE", "-5");
        ASSERT_NE(edit, nullptr);
    } else {
        ClickCell(0, Col("AGE"));
        QTest::keyClick(view->Grid(), Qt::Key_F2);
        QTRY_VERIFY((edit = qobject_cast<QLineEdit*>(QApplication::focusWidget())) != nullptr);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, "-5");
    }

    ClickNavigator(c.button);
    ASSERT_EQ(answers.Messages().size(), 1);
    EXPECT_TRUE(answers.Messages()[0].Text.contains("CHECK")) << answers.Messages()[0].Text.toStdString();
    EXPECT_EQ(ageInDatabase(), "1");

    EXPECT_EQ(view->Grid()->currentIndex().row(), 0);
    if (c.page == 0)   // the cell opens again on the value typed
        QTRY_VERIFY((edit = qobject_cast<QLineEdit*>(QApplication::focusWidget())) != nullptr);
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(edit->text(), "-5");
    EXPECT_TRUE(view->Editing());
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, "44");
    ClickNavigator(c.button);
    EXPECT_EQ(ageInDatabase(), "44");
    EXPECT_EQ(view->Grid()->currentIndex().row(), c.button == std::string("nbNext") ? 1 : 0);
    EXPECT_FALSE(view->Editing());
    EXPECT_EQ(answers.Messages().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, DataViewRefusalTest, ::testing::ValuesIn(RefusalCases), ksntest::CaseName());

TEST_F(DataViewTest, InsertKeyStartsANewRowThatPostsWhenLeftAndRefusalKeepsItsValues)
{
    Open("PEOPLE");
    QTableView* grid = view->Grid();
    grid->setFocus();
    grid->setCurrentIndex(view->Table()->index(5, 0));
    QTest::keyClick(grid, Qt::Key_Insert);
    TIBTable* t = view->Table();
    ASSERT_TRUE(t->Inserting());
    EXPECT_EQ(t->InsertingRow(), 5);
    EXPECT_TRUE(view->Editing());
    ASSERT_TRUE(view->PostValue(5, Col("ID"), 500));
    ASSERT_TRUE(view->PostValue(5, Col("NAME"), "fresh"));
    ASSERT_TRUE(view->PostValue(5, Col("AGE"), -1));   // the server will refuse this one
    EXPECT_EQ(ksntest::ScalarIn(reg.db.Path(), "select count(*) from PEOPLE where ID = 500"), "0");

    // Moving to another row posts; the refusal shows the server's message and brings the user back.
    grid->setCurrentIndex(t->index(0, 0));
    ASSERT_EQ(answers.Messages().size(), 1);
    EXPECT_TRUE(answers.Messages()[0].Text.contains("CHECK")) << answers.Messages()[0].Text.toStdString();
    QTRY_COMPARE(grid->currentIndex().row(), 5);
    EXPECT_TRUE(t->Inserting());
    EXPECT_EQ(t->Value(5, Col("NAME")).toString(), "fresh");

    ASSERT_TRUE(view->PostValue(5, Col("AGE"), 33));
    view->Action("nbPost")->trigger();
    EXPECT_FALSE(t->Inserting());
    EXPECT_EQ(ksntest::ScalarIn(reg.db.Path(), "select NAME || AGE from PEOPLE where ID = 500"), "fresh33");
    EXPECT_EQ(answers.Messages().size(), 1);
}

// "+" puts the cursor in the new row's first cell: what is typed goes there and the check mark posts
// it. A new row nobody typed into is dropped, whether posted or left: no row of NULLs is written.
TEST_F(DataViewTest, InsertButtonTakesTheTypingAndAnUntouchedRowIsNotPosted)
{
    Open("NOTES");   // no column needs a value: a row of NULLs would be accepted
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view));
    QTableView* grid = view->Grid();
    TIBTable* t = view->Table();
    auto* nav = view->findChild<QToolBar*>("Navigator");
    const auto click = [&](const char* name) { QTest::mouseClick(nav->widgetForAction(view->Action(name)), Qt::LeftButton); };
    const auto typeIn = [](const QString& text) {
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClicks(QApplication::focusWidget(), text);
    };
    const auto count = [&] { return ksntest::ScalarIn(reg.db.Path(), "select count(*) from NOTES"); };

    click("nbInsert");   // the focus is elsewhere (the record count box) until then
    ASSERT_TRUE(t->Inserting());
    EXPECT_EQ(grid->currentIndex(), t->index(t->InsertingRow(), 0));
    EXPECT_TRUE(QApplication::focusWidget() == grid || grid->isAncestorOf(QApplication::focusWidget()));
    typeIn("2");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    typeIn("typed");
    click("nbPost");
    EXPECT_FALSE(t->Inserting());
    EXPECT_EQ(ksntest::ScalarIn(reg.db.Path(), "select LONG_TEXT from NOTES where ID = 2"), "typed");
    EXPECT_EQ(count(), "2");

    // Nothing typed: the check mark drops the row.
    click("nbInsert");
    ASSERT_TRUE(t->Inserting());
    click("nbPost");
    EXPECT_FALSE(t->Inserting());
    EXPECT_EQ(t->rowCount(), 2);
    // Nothing typed, then another row chosen: dropped as well, and the chosen row is current.
    click("nbInsert");
    ASSERT_TRUE(t->Inserting());
    const int below = t->InsertingRow() + 1;
    const QString belowId = t->Text(below, Col("ID"));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(t->index(below, Col("ID"))).center());
    EXPECT_FALSE(t->Inserting());
    EXPECT_EQ(t->rowCount(), 2);
    EXPECT_EQ(t->Text(grid->currentIndex().row(), Col("ID")), belowId);
    EXPECT_EQ(count(), "2");
    EXPECT_EQ(ksntest::ScalarIn(reg.db.Path(), "select count(*) from NOTES where ID is null"), "0");

    // On the form page the cursor goes into the new row's first control, and the check mark writes
    // what it holds.
    QTabBar* tabs = view->findChild<QTabWidget*>("Pages")->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    click("nbInsert");
    ASSERT_TRUE(t->Inserting());
    auto* firstControl = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(firstControl, nullptr);
    EXPECT_TRUE(view->findChild<QWidget*>("SB1")->isAncestorOf(firstControl));
    typeIn("3");
    click("nbPost");
    EXPECT_FALSE(t->Inserting());
    EXPECT_EQ(ksntest::ScalarIn(reg.db.Path(), "select count(*) from NOTES where ID = 3 and LONG_TEXT is null"), "1");
    EXPECT_EQ(count(), "3");
    EXPECT_TRUE(answers.Messages().isEmpty());
}

TEST_F(DataViewTest, EscapeAndCancelDropAnUnpostedRowBeforeClosing)
{
    Open("PEOPLE");
    view->Grid()->setCurrentIndex(view->Table()->index(0, 0));
    ASSERT_TRUE(view->InsertRecord());
    ASSERT_TRUE(view->PostValue(0, Col("ID"), 700));
    view->BaseExitAction()->trigger();
    ASSERT_FALSE(view.isNull());
    EXPECT_FALSE(view->Table()->Inserting());
    EXPECT_EQ(view->Table()->Value(0, Col("ID")).toInt(), 1);
    EXPECT_EQ(ksntest::ScalarIn(reg.db.Path(), "select count(*) from PEOPLE where ID = 700"), "0");

    ASSERT_TRUE(view->InsertRecord());
    view->Action("nbCancel")->trigger();
    EXPECT_FALSE(view->Table()->Inserting());
    view->BaseExitAction()->trigger();
    QTRY_VERIFY(view.isNull());
}

TEST_F(DataViewTest, DeleteAsksFirstAndARefusedDeleteKeepsTheRow)
{
    Open("PEOPLE");
    QTableView* grid = view->Grid();
    TIBTable* t = view->Table();
    grid->setFocus();
    grid->setCurrentIndex(t->index(1, 0));
    answers.AnswerMessages({mrCancel, mrOk, mrOk});
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(answers.Messages().size(), 1);
    EXPECT_EQ(answers.Messages()[0].Text, "Delete record?");
    EXPECT_EQ(t->Value(1, Col("ID")).toInt(), 2) << "Cancel keeps the row";

    view->Action("nbDelete")->trigger();
    EXPECT_EQ(t->Value(1, Col("ID")).toInt(), 3);
    EXPECT_EQ(ksntest::ScalarIn(reg.db.Path(), "select count(*) from PEOPLE where ID = 2"), "0");

    // ID 1 has a child row: the server refuses, its message shows, the row stays.
    grid->setCurrentIndex(t->index(0, 0));
    EXPECT_FALSE(view->DeleteRecord());
    ASSERT_EQ(answers.Messages().size(), 4);
    EXPECT_TRUE(answers.Messages()[3].Text.contains("FOREIGN KEY")) << answers.Messages()[3].Text.toStdString();
    EXPECT_EQ(t->Value(0, Col("ID")).toInt(), 1);
    EXPECT_EQ(ksntest::ScalarIn(reg.db.Path(), "select count(*) from PEOPLE where ID = 1"), "1");
}

TEST_F(DataViewTest, PictureFieldsShowAsPicturesOnTheFormPage)
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));

    Open("PICS");
    ASSERT_TRUE(view->InsertRecord());
    ASSERT_TRUE(view->PostValue(0, Col("ID"), 1));
    ASSERT_TRUE(view->PostValue(0, Col("PIC"), png));
    ASSERT_TRUE(view->PostValue(0, Col("NOTE"), "text blob"));
    ASSERT_TRUE(view->PostRecord());
    EXPECT_EQ(ksntest::ScalarIn(reg.db.Path(), "select octet_length(PIC) from PICS"), QString::number(png.size()));

    view->findChild<QTabWidget*>("Pages")->setCurrentIndex(1);
    const QList<TDBImage*> images = view->findChildren<TDBImage*>();
    ASSERT_EQ(images.size(), 1) << "the binary blob gets the picture control, the text blob a memo";
    QTRY_VERIFY(images[0]->IsPicture());
    EXPECT_EQ(images[0]->Picture(), png);
    EXPECT_FALSE(images[0]->pixmap().isNull());

    // Cleared on the form page: NULL in the database.
    images[0]->ClearPicture();
    EXPECT_EQ(ksntest::ScalarIn(reg.db.Path(), "select count(*) from PICS where PIC is null"), "1");
}

TEST_F(DataViewTest, DisplayFormatsShowOnGridAndFormAndUnchangedTextsWriteNothing)
{
    MutableOptions().DateFormat = "dd.mm.yyyy";
    MutableOptions().FloatFormat = "#,##0.00";
    OpenActive("PAY");
    QTableView* grid = view->Grid();
    auto shown = [&](int column) {
        const QModelIndex cell = view->Table()->index(0, column);
        auto* d = qobject_cast<TGridFormatDelegate*>(grid->itemDelegateForIndex(cell));
        return d ? d->DisplayText(cell) : QString("no format delegate");
    };
    EXPECT_EQ(shown(Col("HIRED")), "31.12.1990");
    EXPECT_EQ(shown(Col("SALARY")), "20,000.00");

    // The form page shows the same texts.
    view->findChild<QTabWidget*>("Pages")->setCurrentIndex(1);
    QStringList texts;
    for (QLineEdit* e : view->findChild<QWidget*>("SB1")->findChildren<QLineEdit*>())
        texts << e->text();
    EXPECT_TRUE(texts.contains("31.12.1990")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("20,000.00")) << texts.join('|').toStdString();

    // A cell editor starts with the shown text; leaving it unchanged writes nothing, a typed value
    // reaches the server exactly (no rounding to an editor's own decimals).
    MutableOptions().FloatFormat.clear();
    view->OptionsChanged();
    view->findChild<QTabWidget*>("Pages")->setCurrentIndex(0);
    const QModelIndex rate = view->Table()->index(0, Col("RATE"));
    grid->setCurrentIndex(rate);
    grid->edit(rate);
    QLineEdit* editor = nullptr;
    QTRY_VERIFY((editor = qobject_cast<QLineEdit*>(QApplication::focusWidget())) != nullptr);
    EXPECT_EQ(editor->text(), "1.2345");
    editor->setText("2.5678");
    QMetaObject::invokeMethod(grid, "commitData", Q_ARG(QWidget*, editor));
    EXPECT_EQ(ksntest::ScalarIn(reg.db.Path(), "select RATE from PAY"), "2.5678");
    EXPECT_TRUE(answers.Messages().isEmpty());
    MutableOptions().DateFormat.clear();
}

// A table read in many chunks. Last, as the first move, reads every row with the window answering
// (a timer keeps ticking, Stop is enabled, the count of rows read grows) and shows the last row,
// selected and in view. Stop during the read keeps the rows read so far; a later Last goes on from there.
class DataViewManyRowsTest : public DataViewTest {
protected:
    static constexpr int Rows = 20000;
    DataViewManyRowsTest() : DataViewTest(sqltoolstest::ManyRowsTable("MANY", Rows)) {}
    void ExpectLastRowShown()
    {
        QTableView* grid = view->Grid();
        const QModelIndex last = view->Table()->index(Rows - 1, 0);
        EXPECT_EQ(grid->currentIndex().row(), Rows - 1);
        EXPECT_TRUE(grid->selectionModel()->isSelected(grid->currentIndex()));
        EXPECT_EQ(view->Table()->Text(grid->currentIndex().row(), Col("ID")), QString::number(Rows));
        // In view when the command returns, not only after the grid has laid itself out again.
        EXPECT_TRUE(grid->viewport()->rect().contains(grid->visualRect(last).center())) << "top row " << grid->rowAt(0);
    }
};

TEST_F(DataViewManyRowsTest, LastShowsTheLastRowAndStopKeepsTheRowsRead)
{
    OpenActive("MANY");
    QAction* stop = view->Action("StopAction");
    ASSERT_NE(stop, nullptr);
    EXPECT_FALSE(stop->isEnabled());
    TIBTable* t = view->Table();
    ASSERT_EQ(t->rowCount(), TIBTable::FetchChunk);

    // What the window shows while it reads.
    int ticksWhileReading = 0;
    bool stopEnabled = false;
    QStringList counts;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (t->rowCount() > TIBTable::FetchChunk && t->rowCount() < Rows) {
            ++ticksWhileReading;
            stopEnabled = stopEnabled || stop->isEnabled();
            counts << view->RecordCountText();
        }
    });
    watch.start(0);
    ClickNavigator("nbLast");
    watch.stop();
    EXPECT_GT(ticksWhileReading, 0);
    EXPECT_TRUE(stopEnabled);
    EXPECT_GT(counts.value(counts.size() - 1).toInt(), TIBTable::FetchChunk) << counts.join(' ').toStdString();
    ASSERT_EQ(t->rowCount(), Rows);
    ExpectLastRowShown();
    EXPECT_EQ(view->RecordCountText(), QString::number(Rows));
    EXPECT_FALSE(stop->isEnabled());

    // Read again from the start; Stop, clicked as soon as it is enabled, ends the read.
    ClickNavigator("nbRefresh");
    ASSERT_EQ(t->rowCount(), TIBTable::FetchChunk);
    view->Grid()->setCurrentIndex(t->index(0, 0));
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        if (stop->isEnabled()) {
            stopper.stop();
            QTest::mouseClick(view->ToolBar()->widgetForAction(stop), Qt::LeftButton);
        }
    });
    stopper.start(0);
    ClickNavigator("nbLast");
    stopper.stop();
    const int read = t->rowCount();
    EXPECT_GT(read, TIBTable::FetchChunk);
    EXPECT_LT(read, Rows);
    EXPECT_EQ(view->RecordCountText(), QString::number(read) + "+");
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_EQ(view->Grid()->currentIndex().row(), 0) << "a stopped read moves nowhere";
    EXPECT_EQ(t->Text(read - 1, Col("ID")), QString::number(read));

    ClickNavigator("nbLast");
    ASSERT_EQ(t->rowCount(), Rows);
    ExpectLastRowShown();
    EXPECT_TRUE(answers.Messages().isEmpty());

    // Escape during a read closes the window (it is browsing): the read ends with it.
    ClickNavigator("nbRefresh");
    ASSERT_EQ(t->rowCount(), TIBTable::FetchChunk);
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (view && view->Reading()) {
            closer.stop();
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view.data(), Qt::Key_Escape);
        }
    });
    closer.start(0);
    view->Action("nbLast")->trigger();
    closer.stop();
    QTRY_VERIFY(view.isNull());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Post and the navigator's moves on the form page write what the user changed and nothing else: a
// control that shows a value in its own way (a memo's CR LF, a no-break space, a tab) is not taken
// for an edit.
TEST_F(DataViewTest, FormPageWritesNothingUntouched)
{
    ksntest::ExecIn(reg.db.Path(), QStringLiteral("insert into PICS (ID, NOTE) values (1, 'a' || ascii_char(13) || "
                                                  "ascii_char(10) || 'b\u00A0c' || ascii_char(9))"));
    ksntest::ExecIn(reg.db.Path(), "insert into PICS (ID, NOTE) values (2, 'x')");
    ksntest::ExecIn(reg.db.Path(), QStringLiteral("insert into NOTES values (2, 'l\u00A0m' || ascii_char(9))"));
    const auto bytes = [&](const char* sql) { return ksntest::ScalarIn(reg.db.Path(), sql).toLatin1().toHex().toStdString(); };
    const char* note = "select cast(NOTE as varchar(100) character set octets) from PICS where ID = 1";
    const char* longText = "select cast(LONG_TEXT as varchar(100) character set octets) from NOTES where ID = 2";
    const std::string noteBefore = bytes(note), longTextBefore = bytes(longText);
    ASSERT_EQ(noteBefore, "610d0a62c2a06309");
    for (const char* table : {"PICS", "NOTES"}) {
        OpenInArea(table);
        QTest::keyClick(view, Qt::Key_2, Qt::ControlModifier);
        ClickNavigator("nbNext");
        ClickNavigator("nbPost");
        ClickNavigator("nbPrior");
        ClickNavigator("nbPost");
        ClickNavigator("nbNext");
        EXPECT_FALSE(view->Editing()) << table;
        delete view.data();
        area.reset();
    }
    EXPECT_EQ(bytes(note), noteBefore);
    EXPECT_EQ(bytes(longText), longTextBefore);
    EXPECT_TRUE(answers.Messages().isEmpty()) << answers.Messages().value(0).Text.toStdString();
}

// A value the server refuses stays where it was typed, and every later Post or move tries it again:
// each shows the refusal, and the view stays on the row with the typed value (the grid's cell opens
// again on it). Nothing the user typed is dropped without a word. The messages are the program's own
// boxes: once one is answered, the focus need not be back in the control that holds the value.
struct RetryCase {
    const char* name;
    int page;             // 0 grid, 1 form (shown with Ctrl+2)
    const char* first;    // the button whose write the server refuses first; "row 3" clicks that row
    const char* then;     // clicked after the message is answered, twice
};

const RetryCase RetryCases[] = {
    {"form page, Next, then Post", 1, "nbNext", "nbPost"},
    {"form page, Post, then Next", 1, "nbPost", "nbNext"},
    {"form page, Next, then Next", 1, "nbNext", "nbNext"},
    {"form page, Post, then Post", 1, "nbPost", "nbPost"},
    {"grid, Next, then Post", 0, "nbNext", "nbPost"},
    {"grid, Post, then Next", 0, "nbPost", "nbNext"},
    {"grid, another row clicked, then Next", 0, "row 3", "nbNext"},
};

class DataViewRetryTest : public DataViewTest, public ::testing::WithParamInterface<RetryCase> {
protected:
    DataViewRetryTest()
        : DataViewTest({"create table DV (ID integer primary key, NAME varchar(5), N integer, check (N < 100))",
                        "insert into DV values (1, 'a', 1)", "insert into DV values (2, 'b', 2)",
                        "insert into DV values (3, 'c', 3)", "insert into DV values (4, 'd', 4)",
                        "insert into DV values (5, 'e', 5)"})
    {
    }
    // The control that holds N's value: the form page's, or the grid's open cell editor.
    QLineEdit* Holder()
    {
        if (GetParam().page == 1)
            return qobject_cast<QLineEdit*>(view->findChild<QDataWidgetMapper*>()->mappedWidgetAt(Col("N")));
        for (QLineEdit* e : view->Grid()->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                return e;
        return nullptr;
    }
    void Click(const char* button)
    {
        if (button == std::string("row 3"))
            ClickCell(2, Col("NAME"));
        else
            ClickNavigator(button);
    }
};

TEST_P(DataViewRetryTest, EveryPostAndMoveTriesTheRefusedValueAgain)
{
    const RetryCase& c = GetParam();
    const auto nOfFirstRow = [&] { return ksntest::ScalarIn(reg.db.Path(), "select N from DV where ID = 1"); };
    OpenInArea("DV");
    ShowMessagesInBoxes();
    QLineEdit* edit = nullptr;
    if (c.page == 1) {
        QTest::keyClick(view, Qt::Key_2, Qt::ControlModifier);
        ASSERT_EQ(view->findChild<QTabWidget*>("Pages")->currentIndex(), 1);
        edit = TypeIntoFormControl("N", "150");
    } else {
        ClickCell(0, Col("N"));
        QTest::keyClick(view->Grid(), Qt::Key_F2);
        QTRY_VERIFY((edit = Holder()) != nullptr);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, "150");
    }
    ASSERT_NE(edit, nullptr);

    Click(c.first);
    ASSERT_EQ(answers.Messages().size(), 1);
    QTRY_VERIFY((edit = Holder()) != nullptr && edit->text() == "150");
    for (int attempt = 2; attempt <= 3; ++attempt) {
        Click(c.then);
        ASSERT_EQ(answers.Messages().size(), attempt) << "attempt " << attempt;
        EXPECT_TRUE(answers.Messages().last().Text.contains("CHECK")) << answers.Messages().last().Text.toStdString();
        EXPECT_EQ(nOfFirstRow(), "1");
        QTRY_VERIFY((edit = Holder()) != nullptr && edit->text() == "150");
        EXPECT_EQ(view->Grid()->currentIndex().row(), 0) << "attempt " << attempt;
        EXPECT_TRUE(view->Editing());
    }

    // Corrected, the value is written by the same button.
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, "50");
    Click(c.then);
    EXPECT_EQ(nOfFirstRow(), "50");
    EXPECT_EQ(view->Grid()->currentIndex().row(), c.then == std::string("nbNext") ? 1 : 0);
    EXPECT_FALSE(view->Editing());
    EXPECT_EQ(answers.Messages().size(), 3);
}

INSTANTIATE_TEST_SUITE_P(Cases, DataViewRetryTest, ::testing::ValuesIn(RetryCases), ksntest::CaseName());

// An edit in the data view writes the bytes the value is shown as, with the user's change and nothing
// else: an OCTETS value is shown one character a byte and written back so, on a connection of any
// character set. A character the connection's character set cannot hold (or, in an OCTETS value, one
// above U+00FF) is refused with a message naming it and its column; the database keeps its bytes and
// the typed value stays for its correction. Each case types into the grid or the form page of a
// database of character set NONE or WIN1252, registered with that connection character set, and
// reads the bytes back from an attachment of its own.
struct BytesCase {
    const char* name;
    const char* charset;
    int page;            // 0 grid, 1 form
    int id;
    const char* column;
    bool replace;        // the typed text replaces the value; otherwise it goes at its end
    int erase;           // characters taken off the end first
    const char* typed;   // UTF-8
    const char* after;   // hex; null when refused
};

const BytesCase BytesCases[] = {
    {"NONE form page, OCTETS bytes 80 to 9D", "NONE", 1, 1, "OC", false, 0, "Z", "80818D8F909D415A"},
    {"NONE grid, OCTETS holding UTF-8", "NONE", 0, 2, "OC", false, 0, "Z", "636166C3A920E282ACC3BC5A"},
    {"WIN1252 grid, OCTETS bytes 80 to 9D", "WIN1252", 0, 1, "OC", false, 0, "Z", "80818D8F909D415A"},
    {"NONE grid, full OCTETS value, last byte replaced", "NONE", 0, 3, "OC", false, 1, "Z",
     "8041414141414141414141414141414141414141414141414141414141414141414141414141415A"},
    {"NONE form page, OCTETS with NUL, CR LF and tab", "NONE", 1, 4, "OC", false, 0, "Z", "41000D0A09425A"},
    {"WIN1252 grid, OCTETS with NUL, CR LF and tab", "WIN1252", 0, 4, "OC", false, 0, "Z", "41000D0A09425A"},
    {"WIN1252 form page, OCTETS high character typed", "WIN1252", 1, 2, "OC", false, 0, "\xC3\xBF", "636166C3A920E282ACC3BCFF"},
    {"WIN1252 grid, VARCHAR takes what the set holds", "WIN1252", 0, 1, "VC", true, 0, "\xC3\xA9\xE2\x82\xAC\xC5\x92", "E9808C"},
    {"WIN1252 form page, OCTETS refuses a character above FF", "WIN1252", 1, 1, "OC", false, 0, "\xCE\xA9", nullptr},
    {"WIN1252 grid, CHAR refuses Omega", "WIN1252", 0, 1, "CH", true, 0, "a\xCE\xA9" "b", nullptr},
    {"WIN1252 form page, VARCHAR refuses Omega", "WIN1252", 1, 1, "VC", true, 0, "\xCE\xA9mega", nullptr},
    {"WIN1252 grid, VARCHAR refuses Omega", "WIN1252", 0, 1, "VC", true, 0, "\xCE\xA9mega", nullptr},
};

// The fixture databases of the byte tests, one per character set (the database's and the
// registration's), made once and copied for each case: T for the grid and form edits of text and
// OCTETS values, F for the form page's memo and picture controls.
std::map<QString, std::unique_ptr<ksntest::TempDatabase>>& CharsetFixtures()
{
    static std::map<QString, std::unique_ptr<ksntest::TempDatabase>> fixtures;
    return fixtures;
}

ksntest::DbOptions CharsetFixture(const QString& charset)
{
    auto& made = CharsetFixtures()[charset];
    ksntest::DbOptions options;
    options.charset = charset;
    options.lcCtype = charset;
    if (!made) {
        made = std::make_unique<ksntest::TempDatabase>(options);
        made->ExecAll({"create table T (ID integer not null primary key, VC varchar(20), CH char(6), "
                       "OC varchar(40) character set octets)",
                       "insert into T values (1, 'x', 'y', x'80818D8F909D41')",
                       "insert into T values (2, 'x', 'y', x'636166C3A920E282ACC3BC')",
                       "insert into T values (3, 'x', 'y', x'80' || lpad('', 39, 'A'))",
                       "insert into T values (4, 'x', 'y', x'41000D0A0942')",
                       "create table F (ID integer not null primary key, N integer, TB blob sub_type text, "
                       "BB blob sub_type binary)",
                       "insert into F values (1, 1, 'L1' || ascii_char(13) || ascii_char(10) || 'L2' || ascii_char(13) "
                       "|| 'L3', x'')"});
        made->Detach();
    }
    options.copyOf = made->Path();
    return options;
}

class DataViewBytesTest : public DataViewTest, public ::testing::WithParamInterface<BytesCase> {
protected:
    DataViewBytesTest() : DataViewTest(CharsetFixture(GetParam().charset), GetParam().charset) {}
    static void TearDownTestSuite() { CharsetFixtures().clear(); }

    std::string BytesInDatabase(int id, const QString& column)
    {
        QByteArray bytes = ksntest::ScalarIn(reg.db.Path(), QStringLiteral("select cast(%1 as varchar(200) character set octets) "
                                                                           "from T where ID = %2").arg(column).arg(id))
                               .toLatin1();
        while (bytes.endsWith(' '))   // a CHAR's padding
            bytes.chop(1);
        return bytes.toHex().toUpper().toStdString();
    }
    int RowOf(int id)
    {
        for (int r = 0; r < view->Table()->rowCount(); ++r)
            if (view->Table()->Value(r, Col("ID")).toInt() == id)
                return r;
        return -1;
    }
    // Types as a keyboard does, one character a key press carrying its text.
    static void TypeText(QWidget* w, const QString& text)
    {
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
};

TEST_P(DataViewBytesTest, WritesTheBytesShownOrRefusesTheCharacter)
{
    const BytesCase& c = GetParam();
    const QString typed = QString::fromUtf8(c.typed);
    const std::string before = BytesInDatabase(c.id, c.column);
    OpenInArea("T");
    ShowMessagesAsWindows();
    const int row = RowOf(c.id);
    ASSERT_GE(row, 0);
    const QString shown = view->Table()->Text(row, Col(c.column));
    ClickCell(row, Col(c.column));
    QLineEdit* edit = nullptr;
    if (c.page == 1) {
        QTest::keyClick(view, Qt::Key_2, Qt::ControlModifier);
        auto* mapper = view->findChild<QDataWidgetMapper*>();
        edit = qobject_cast<QLineEdit*>(mapper->mappedWidgetAt(Col(c.column)));
        ASSERT_NE(edit, nullptr);
        QTest::mouseClick(edit, Qt::LeftButton);
    } else {
        QTest::keyClick(view->Grid(), Qt::Key_F2);
        QTRY_VERIFY((edit = qobject_cast<QLineEdit*>(QApplication::focusWidget())) != nullptr);
    }
    ASSERT_EQ(QApplication::focusWidget(), edit);
    ASSERT_EQ(edit->text(), shown.trimmed() == shown ? shown : edit->text());
    if (c.replace)
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    else
        QTest::keyClick(edit, Qt::Key_End);
    for (int i = 0; i < c.erase; ++i)
        QTest::keyClick(edit, Qt::Key_Backspace);
    TypeText(edit, typed);
    const QString held = edit->text();

    ClickNavigator("nbPost");
    if (c.after) {
        EXPECT_EQ(BytesInDatabase(c.id, c.column), c.after);
        EXPECT_TRUE(answers.Messages().isEmpty()) << answers.Messages().value(0).Text.toStdString();
        EXPECT_FALSE(view->Editing());
        return;
    }
    ASSERT_EQ(answers.Messages().size(), 1);
    const QString message = answers.Messages()[0].Text;
    EXPECT_TRUE(message.contains(QStringLiteral("\"\u03A9\" (U+03A9)"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("\"%1\"").arg(c.column))) << message.toStdString();
    EXPECT_EQ(BytesInDatabase(c.id, c.column), before);
    EXPECT_EQ(view->Grid()->currentIndex().row(), row);
    // The typed value stays where it was typed, with the focus, for its correction.
    QLineEdit* holder = nullptr;
    QTRY_VERIFY((holder = qobject_cast<QLineEdit*>(QApplication::focusWidget())) != nullptr);
    EXPECT_EQ(holder->text(), held);
    EXPECT_TRUE(view->Editing());
    EXPECT_EQ(view->Grid()->currentIndex().row(), row);
}

INSTANTIATE_TEST_SUITE_P(Cases, DataViewBytesTest, ::testing::ValuesIn(BytesCases), ksntest::CaseName());

// A Post on the form page writes the columns the user changed and nothing else. The row holds a text
// blob with CR LF and a lone CR, and an empty binary blob (x'', not NULL), which the picture control
// shows as it shows NULL. The user types as a user does: into the shown, focused control. Each case
// runs under NONE, UTF8 and WIN1252 (database and registration), and reads the bytes back from an
// attachment of its own.
struct FormKeepsCase {
    const char* name;
    const char* charset;
    const char* column;   // N: a new number replaces it; TB: typed into the memo
    const char* where;    // in the memo: "end" (Ctrl+End) or "line 2" (Ctrl+Home, Down)
    const char* typed;    // "\n" is Enter
    const char* tb;       // TB afterwards, as hex
};

const char* const kStoredTB = "4C310D0A4C320D4C33";   // L1 CR LF L2 CR L3

const FormKeepsCase FormKeepsCases[] = {
    {"NONE, N beside an empty binary blob", "NONE", "N", "", "5", kStoredTB},
    {"UTF8, N beside an empty binary blob", "UTF8", "N", "", "5", kStoredTB},
    {"WIN1252, N beside an empty binary blob", "WIN1252", "N", "", "5", kStoredTB},
    {"NONE, T typed at the end of the text blob", "NONE", "TB", "end", "T", "4C310D0A4C320D4C3354"},
    {"UTF8, T typed at the end of the text blob", "UTF8", "TB", "end", "T", "4C310D0A4C320D4C3354"},
    {"WIN1252, T typed at the end of the text blob", "WIN1252", "TB", "end", "T", "4C310D0A4C320D4C3354"},
    {"WIN1252, a line typed at the end takes the first line end", "WIN1252", "TB", "end", "\nL4",
     "4C310D0A4C320D4C330D0A4C34"},
    {"UTF8, X typed at the start of line 2", "UTF8", "TB", "line 2", "X", "4C310D0A584C320D4C33"},
};

class DataViewFormKeepsTest : public DataViewTest, public ::testing::WithParamInterface<FormKeepsCase> {
protected:
    DataViewFormKeepsTest() : DataViewTest(CharsetFixture(GetParam().charset), GetParam().charset) {}
    static void TearDownTestSuite() { CharsetFixtures().clear(); }
    std::string Hex(const char* column)
    {
        return ksntest::ScalarIn(reg.db.Path(), QStringLiteral("select coalesce(cast(%1 as varchar(100) character set "
                                                               "octets), 'NULL') from F where ID = 1")
                                                    .arg(QLatin1String(column)))
            .toLatin1()
            .toHex()
            .toUpper()
            .toStdString();
    }
    void TypeIntoMemo(const FormKeepsCase& c)
    {
        auto* memo = qobject_cast<QPlainTextEdit*>(view->findChild<QDataWidgetMapper*>()->mappedWidgetAt(Col("TB")));
        ASSERT_NE(memo, nullptr);
        ASSERT_TRUE(memo->isVisible());
        QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_EQ(QApplication::focusWidget(), memo);
        if (c.where == std::string("end")) {
            QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
        } else {
            QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
            QTest::keyClick(memo, Qt::Key_Down);
        }
        const QStringList lines = QString::fromUtf8(c.typed).split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(memo, Qt::Key_Return);
            QTest::keyClicks(memo, lines[i]);
        }
    }
};

TEST_P(DataViewFormKeepsTest, PostWritesOnlyWhatTheUserChanged)
{
    const FormKeepsCase& c = GetParam();
    ASSERT_EQ(Hex("TB"), kStoredTB);
    ASSERT_EQ(Hex("BB"), "");
    OpenInArea("F");
    QTest::keyClick(view, Qt::Key_2, Qt::ControlModifier);
    ASSERT_EQ(view->findChild<QTabWidget*>("Pages")->currentIndex(), 1);
    if (c.column == std::string("N"))
        ASSERT_NE(TypeIntoFormControl("N", QString::fromUtf8(c.typed)), nullptr);
    else
        TypeIntoMemo(c);
    ClickNavigator("nbPost");
    EXPECT_TRUE(answers.Messages().isEmpty()) << answers.Messages().value(0).Text.toStdString();
    EXPECT_FALSE(view->Editing());

    EXPECT_EQ(ksntest::ScalarIn(reg.db.Path(), "select N from F where ID = 1"), c.column == std::string("N") ? "5" : "1");
    EXPECT_EQ(Hex("TB"), c.tb);
    EXPECT_EQ(Hex("BB"), "") << "the empty binary blob is still empty, not NULL";
}

INSTANTIATE_TEST_SUITE_P(Cases, DataViewFormKeepsTest, ::testing::ValuesIn(FormKeepsCases), ksntest::CaseName());

// A UTF8 database registered WIN1252 with a row past the first chunk that holds a character WIN1252
// lacks: scrolling to it shows the rows before it, and the server's error is told.
TEST(DataViewUngivenRow, ScrollingToItShowsTheRowsBeforeItAndTheError)
{
    const int bad = TIBDataSet::FetchChunk + 200;
    sqltoolstest::RegisteredDatabase reg(ksntest::UngivenRowTable(bad + 10, bad), {}, QStringLiteral("WIN1252"));
    reg.Select();
    ksntest::DialogAnswers answers;
    auto view = std::make_unique<TDataView>();
    view->DBIndex = reg.index;
    view->TableName = QStringLiteral("T");
    view->OpenTable();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    EXPECT_EQ(view->Table()->RecordCount(), TIBDataSet::FetchChunk);
    view->Grid()->scrollToBottom();
    QTRY_COMPARE(view->Table()->RecordCount(), bad - 1);
    QTRY_COMPARE(answers.Messages().size(), 1);
    EXPECT_TRUE(answers.Messages()[0].Text.contains(QStringLiteral("transliterate"))) << answers.Messages()[0].Text.toStdString();
}

// The report's table (BIG, A holding characters WIN1252 lacks in the rows `bad`) registered WIN1252:
// the window opens on the rows before the first such row, the server's message follows, and the
// window goes on working (Refresh reads the same again).
struct UngivenRowViewCase {
    const char* name;
    bool overServer;
    int rows;
    QList<int> bad;
    int rowsBefore;
};

const UngivenRowViewCase kUngivenRowViewCases[] = {
    {"the first row", false, 3000, {1, 1500, 2999}, 0},
    {"the second row", false, 3000, {2}, 1},
    {"the second row over the server", true, 3000, {2}, 1},
    {"1499 rows before over the server", true, 3000, {1500, 2999}, 1499},
    {"10599 rows before over the server", true, 12000, {10600}, 10599},
};

class DataViewUngivenRowTest : public testing::TestWithParam<UngivenRowViewCase> {
protected:
    void TearDown() override { view.reset(); }

    ksntest::DialogAnswers answers;
    std::unique_ptr<sqltoolstest::RegisteredDatabase> reg;
    std::unique_ptr<TDataView> view;
};

TEST_P(DataViewUngivenRowTest, OpensOnTheRowsBeforeItAndTellsTheServersMessage)
{
    const UngivenRowViewCase& c = GetParam();
    reg = std::make_unique<sqltoolstest::RegisteredDatabase>(ksntest::UngivenRowsBig(c.rows, c.bad), ksntest::DbOptions{},
                                                             QStringLiteral("WIN1252"));
    if (c.overServer && !reg->OverServer())
        return;
    reg->Select();
    view = std::make_unique<TDataView>();
    view->DBIndex = reg->index;
    view->TableName = QStringLiteral("BIG");
    ASSERT_NO_THROW(view->OpenTable());
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    TIBTable* t = view->Table();
    const auto expectMessage = [&] {
        QTRY_COMPARE(answers.Messages().size(), 1);
        EXPECT_TRUE(answers.Messages()[0].Text.contains(QStringLiteral("Cannot transliterate")))
            << answers.Messages()[0].Text.toStdString();
        answers.Clear();
    };
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "opened" : "refreshed");
        if (c.rowsBefore < TIBDataSet::FetchChunk) {
            EXPECT_EQ(t->rowCount(), c.rowsBefore);
            expectMessage();
        } else {
            EXPECT_EQ(t->rowCount(), TIBDataSet::FetchChunk);
            QCoreApplication::processEvents();
            EXPECT_TRUE(answers.Messages().isEmpty());
            view->Action("nbLast")->trigger();
            EXPECT_EQ(t->rowCount(), c.rowsBefore);
            expectMessage();
        }
        if (c.rowsBefore > 0)
            EXPECT_EQ(t->Text(c.rowsBefore - 1, t->FieldIndex("ID")), QString::number(c.rowsBefore));
        view->Action("nbRefresh")->trigger();
    }
    view->CalcRecordCountExecute();
    EXPECT_EQ(view->RecordCountText(), QString::number(c.rows));
}

INSTANTIATE_TEST_SUITE_P(Cases, DataViewUngivenRowTest, ::testing::ValuesIn(kUngivenRowViewCases), ksntest::CaseName());

// A row inserted in the view, then Last: the cursor, still open, reaches the new row at the table's
// end, and the row was shown a second time there.
class DataViewInsertThenLastTest : public testing::TestWithParam<bool> {
protected:
    static constexpr int Rows = 3000;
    void TearDown() override { view.reset(); }

    ksntest::DialogAnswers answers;
    std::unique_ptr<sqltoolstest::RegisteredDatabase> reg;
    std::unique_ptr<TDataView> view;
};

TEST_P(DataViewInsertThenLastTest, ShowsTheNewRowOnceAndCountsItOnce)
{
    reg = std::make_unique<sqltoolstest::RegisteredDatabase>(sqltoolstest::ManyRowsTable("MANY", Rows));
    if (GetParam() && !reg->OverServer())
        return;
    reg->Select();
    view = std::make_unique<TDataView>();
    view->DBIndex = reg->index;
    view->TableName = QStringLiteral("MANY");
    view->OpenTable();
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    TIBTable* t = view->Table();
    const int id = t->FieldIndex("ID");
    ASSERT_EQ(t->rowCount(), TIBDataSet::FetchChunk);
    view->Grid()->setFocus();
    view->Grid()->setCurrentIndex(t->index(3, 0));
    QTest::keyClick(view->Grid(), Qt::Key_Insert);
    ASSERT_TRUE(t->Inserting());
    const int row = t->InsertingRow();
    ASSERT_TRUE(view->PostValue(row, id, Rows + 1));
    ASSERT_TRUE(view->PostValue(row, t->FieldIndex("NAME"), "fresh"));
    view->Action("nbPost")->trigger();
    ASSERT_FALSE(t->Inserting());
    EXPECT_EQ(t->Text(row, id), QString::number(Rows + 1));

    view->Action("nbLast")->trigger();
    EXPECT_EQ(t->rowCount(), Rows + 1);
    int shown = 0;
    for (int r = 0; r < t->rowCount(); ++r)
        shown += t->Text(r, id) == QString::number(Rows + 1) ? 1 : 0;
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(t->Text(row, id), QString::number(Rows + 1)) << "where the user entered it";
    EXPECT_EQ(view->RecordCountText(), QString::number(Rows + 1));
    view->CalcRecordCountExecute();   // count(*)
    EXPECT_EQ(view->RecordCountText(), QString::number(Rows + 1));

    // A second row, deleted again before the reading ends: neither copy stays.
    view->Action("nbRefresh")->trigger();
    ASSERT_EQ(t->rowCount(), TIBDataSet::FetchChunk);
    view->Grid()->setCurrentIndex(t->index(0, 0));
    QTest::keyClick(view->Grid(), Qt::Key_Insert);
    ASSERT_TRUE(view->PostValue(t->InsertingRow(), id, Rows + 2));
    view->Action("nbPost")->trigger();
    answers.AnswerMessages({mrOk});   // Delete record?
    ASSERT_TRUE(view->DeleteRecord());
    view->Action("nbLast")->trigger();
    EXPECT_EQ(t->rowCount(), Rows + 1);
    EXPECT_EQ(view->RecordCountText(), QString::number(Rows + 1));
    EXPECT_EQ(answers.Messages().size(), 1) << answers.Messages().last().Text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, DataViewInsertThenLastTest, ::testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "OverTheServer" : "Embedded"; });

} // namespace
