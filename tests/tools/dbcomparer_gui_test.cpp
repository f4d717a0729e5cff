// The "Database Comparer" dialog on the offscreen platform: the sides, the kind boxes and the grey
// "&All Objects", a database against itself, Close refused while comparing, Stop, the result in the
// preview and "Open As SQL Script" closing the dialog with 1.
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QToolButton>
#include <gtest/gtest.h>

#include "ModalHelper.h"
#include "ToolsWorld.h"
#include "sqltools/ShowProcText.h"
#include "sqltools/SynEditKestrin.h"
#include "tools/DBComparer.h"
#include "tools/DataLossDialog.h"

namespace {

// Compared to A, B adds the column NAME to T1, adds a table T2 and makes P1 return 2 instead of 1.
// So A against B always yields a non-empty script, and several tests look for "T2" in it.
const QStringList kSchemaA = {
    "create table T1 (ID integer not null, constraint PK_T1 primary key (ID))",
    "create procedure P1 returns (R integer) as begin R = 1; suspend; end",
};
const QStringList kSchemaB = {
    "create table T1 (ID integer not null, NAME varchar(10), constraint PK_T1 primary key (ID))",
    "create table T2 (X integer)",
    "create procedure P1 returns (R integer) as begin R = 2; suspend; end",
};

// Registers the two databases and shows a comparer dialog before each test. The helpers find its
// widgets by object name, so renaming a widget breaks these lookups.
class ComparerDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        a = world.AddDatabase("A", kSchemaA);
        b = world.AddDatabase("B", kSchemaB);
        dlg = std::make_unique<TDBComparer>();
        dlg->show();
    }
    // Clears the hook so that a callback set by the Open As Script test cannot reach later tests.
    void TearDown() override { TSQLTextPreview::SetOpenAsScriptHook({}); }
    template <class T>
    T* Find(const char* name) { return dlg->findChild<T*>(name); }
    QCheckBox* Box(const char* name) { return Find<QCheckBox>(name); }
    // Compare; the preview's text (empty when none was shown); `act` decides how the preview closes.
    QString Compare(std::function<void(TSQLTextPreview*)> act = [](TSQLTextPreview* p) { p->reject(); })
    {
        // The text stays empty when no preview appears, for example on an error, a refusal or a
        // stop.
        QString text;
        // The watcher must exist before the click, because the click runs the comparison and shows
        // the preview modally. The callback records the text and title, checks the button, then
        // lets `act` close the preview.
        auto watch = toolstest::OnNextModal<TSQLTextPreview>([&](TSQLTextPreview* p) {
            text = p->SQLText()->Text();
            previewTitle = p->windowTitle();
            EXPECT_TRUE(p->OpenAsScript()->isVisible());
            act(p);
        });
        // The text is returned only after click() comes back, which relies on the preview having
        // been handled inside it.
        Find<QPushButton>("StartCompare")->click();
        return text;
    }
    // Checks the state both before a comparison and after one ends: Start and Close enabled, Stop
    // disabled, and Comparing() false.
    void ExpectIdle()
    {
        EXPECT_TRUE(Find<QPushButton>("StartCompare")->isEnabled());
        EXPECT_TRUE(Find<QPushButton>("CloseBtn")->isEnabled());
        EXPECT_FALSE(Find<QPushButton>("StopBtn")->isEnabled());
        EXPECT_FALSE(dlg->Comparing());
    }

    toolstest::World world;
    QString previewTitle;
    int a = -1, b = -1;
    // The dialog is owned here and destroyed with the fixture.
    std::unique_ptr<TDBComparer> dlg;
};

TEST_F(ComparerDialog, ShowsTheRegisteredDatabasesAndSwitchesASideToAFile)
{
    EXPECT_EQ(dlg->windowTitle(), "Database Comparer");
    for (const char* combo : {"SourceDB", "TargetDB"}) {
        // Two registrations are shown, and both combos start on the first, A. So a fresh dialog
        // compares A with itself, as the refusal test uses.
        EXPECT_EQ(Find<QComboBox>(combo)->count(), 2);
        EXPECT_EQ(Find<QComboBox>(combo)->currentText(), "A");
    }
    struct Side {
        const char *fileRadio, *dbRadio, *combo, *edit, *button;
    } sides[] = {{"SourceGroup1", "SourceGroup0", "SourceDB", "SourceFile", "FileOpenBtn"},
                 {"TargetGroup1", "TargetGroup0", "TargetDB", "TargetFile", "FileOpenBtn2"}};
    for (const Side& s : sides) {
        SCOPED_TRACE(s.combo);
        EXPECT_TRUE(Find<QComboBox>(s.combo)->isEnabled());
        EXPECT_FALSE(Find<QLineEdit>(s.edit)->isEnabled());
        EXPECT_FALSE(Find<QToolButton>(s.button)->isEnabled());
        Find<QRadioButton>(s.fileRadio)->click();
        EXPECT_FALSE(Find<QComboBox>(s.combo)->isEnabled());
        EXPECT_TRUE(Find<QLineEdit>(s.edit)->isEnabled());
        EXPECT_TRUE(Find<QToolButton>(s.button)->isEnabled());
        // The queued name answers the file dialog that the button opens, and it lands in the
        // side's edit.
        world.answers.AnswerFileNames({"/tmp/chosen.sql"});
        Find<QToolButton>(s.button)->click();
        EXPECT_EQ(Find<QLineEdit>(s.edit)->text(), "/tmp/chosen.sql");
        const TFileNameRequest& r = world.answers.FileRequests().last();
        EXPECT_EQ(r.Title, "Open");
        EXPECT_EQ(r.DefaultExt, "sql");
        EXPECT_EQ(r.Filter, "SQL Script Files (*.sql)|All Files (*.*)|");
        Find<QRadioButton>(s.dbRadio)->click();
        EXPECT_TRUE(Find<QComboBox>(s.combo)->isEnabled());
        EXPECT_FALSE(Find<QLineEdit>(s.edit)->isEnabled());
    }
}

TEST_F(ComparerDialog, KindBoxesAndTheGreyAllObjects)
{
    QCheckBox* all = Box("Allobjects");
    EXPECT_EQ(all->checkState(), Qt::Checked);
    // 1023 has the ten bits 1 through 512 set, one for each kind box in the table below.
    EXPECT_EQ(dlg->ObjectMask(), 1023);
    Box("AView")->click();
    EXPECT_EQ(all->checkState(), Qt::PartiallyChecked);
    // Unchecking the view box clears bit 8, giving 1015. Unchecking the roles box next clears 256,
    // giving 759.
    EXPECT_EQ(dlg->ObjectMask(), 1023 - 8);
    Box("ARoles")->click();
    EXPECT_EQ(dlg->ObjectMask(), 1023 - 8 - 256);
    Box("AView")->click();
    Box("ARoles")->click();
    EXPECT_EQ(all->checkState(), Qt::Checked);

    // A click on a checked All clears all ten boxes.
    all->click();
    EXPECT_EQ(all->checkState(), Qt::Unchecked);
    for (const char* name : {"ATable", "AView", "AStored", "ATrigger", "ADomain", "AGenerator", "AUDF", "AException",
                             "AIndicies", "ARoles"})
        EXPECT_FALSE(Box(name)->isChecked()) << name;
    EXPECT_EQ(dlg->ObjectMask(), 0);

    struct Kind {
        const char* box;
        quint16 bit;
    } kinds[] = {{"ADomain", 1}, {"ATable", 2}, {"AIndicies", 4}, {"AView", 8}, {"AStored", 16},
                 {"ATrigger", 32}, {"AGenerator", 64}, {"AUDF", 128}, {"ARoles", 256}, {"AException", 512}};
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.box);
        // One box alone gives exactly its bit and turns All grey. The second click returns the
        // mask to 0 before the next kind is tried.
        Box(k.box)->click();
        EXPECT_EQ(dlg->ObjectMask(), k.bit);
        EXPECT_EQ(all->checkState(), Qt::PartiallyChecked);
        Box(k.box)->click();
    }
    // A click on the grey box checks everything, never leaves it grey.
    Box("ATable")->click();
    // The clicks that follow only test the grey case if All really is grey here.
    ASSERT_EQ(all->checkState(), Qt::PartiallyChecked);
    all->click();
    EXPECT_EQ(all->checkState(), Qt::Checked);
    EXPECT_TRUE(Box("AException")->isChecked());
    // From checked, a click unchecks, so All goes from grey to checked to unchecked and never back
    // to grey.
    all->click();
    EXPECT_EQ(all->checkState(), Qt::Unchecked);
}

TEST_F(ComparerDialog, ADatabaseAgainstItselfIsRefusedBeforeAnyWork)
{
    bool shown = false;
    // The watcher would notice a preview; the refusal must come before any.
    auto watch = toolstest::OnNextModal<TSQLTextPreview>([&](TSQLTextPreview* p) {
        shown = true;
        p->reject();
    });
    Find<QPushButton>("StartCompare")->click();
    ASSERT_EQ(world.answers.Messages().size(), 1);
    EXPECT_EQ(world.answers.Messages()[0].Text, "You cannot compare database with itself !");
    EXPECT_EQ(world.answers.Messages()[0].Type, TMsgDlgType::Error);
    EXPECT_FALSE(shown);
    // The `&&` guards a null database. A is not connected, so the refusal happens before
    // connecting.
    EXPECT_FALSE(world.dbList->GetDatabase(a) && world.dbList->GetDatabase(a)->Connected());
    ExpectIdle();
}

TEST_F(ComparerDialog, CloseIsRefusedWhileComparingAndStopAnsweredNoGoesOn)
{
    // Targeting B gives a real comparison that runs long enough to be interrupted.
    Find<QComboBox>("TargetDB")->setCurrentIndex(b);
    bool checked = false;
    // The progress bar's first positive value during a run is the hook into the middle of a
    // comparison. Using dlg as the context ties the connection's lifetime to the dialog.
    QObject::connect(Find<QProgressBar>("PB"), &QProgressBar::valueChanged, dlg.get(), [&](int value) {
        // `checked` makes the body run once. A value of 0 or less, or a change outside a run, is
        // skipped.
        if (checked || value <= 0 || !dlg->Comparing())
            return;
        checked = true;
        EXPECT_FALSE(Find<QPushButton>("StartCompare")->isEnabled());
        EXPECT_FALSE(Find<QPushButton>("CloseBtn")->isEnabled());
        EXPECT_TRUE(Find<QPushButton>("StopBtn")->isEnabled());
        EXPECT_FALSE(Find<QLabel>("ProgressLabel")->text().isEmpty());
        // Both ways of closing are tried, and the dialog must stay visible after each.
        dlg->close();
        dlg->reject();
        EXPECT_TRUE(dlg->isVisible());
        // The queued No answers the confirmation that Stop asks, so the comparison goes on.
        world.answers.AnswerMessages({mrNo});
        Find<QPushButton>("StopBtn")->click();
    });
    const QString script = Compare();
    EXPECT_TRUE(checked);
    ASSERT_EQ(world.answers.Messages().size(), 1);
    EXPECT_EQ(world.answers.Messages()[0].Text, "Do you want to stop comparing ?");
    // Because the run went on, the preview still holds the T2 difference.
    EXPECT_TRUE(script.contains("T2")) << script.toStdString();
    EXPECT_TRUE(dlg->isVisible());
    ExpectIdle();
    EXPECT_TRUE(Find<QLabel>("ProgressLabel")->text().isEmpty());
}

TEST_F(ComparerDialog, StopAnsweredYesEndsWithoutAResult)
{
    Find<QComboBox>("TargetDB")->setCurrentIndex(b);
    bool pressed = false;
    QObject::connect(Find<QProgressBar>("PB"), &QProgressBar::valueChanged, dlg.get(), [&](int value) {
        if (pressed || value <= 0 || !dlg->Comparing())
            return;
        pressed = true;
        // The queued Yes stops the run. No preview is shown, and the confirmation is the only
        // message.
        world.answers.AnswerMessages({mrYes});
        Find<QPushButton>("StopBtn")->click();
    });
    const QString script = Compare();
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(script.isEmpty());
    EXPECT_TRUE(dlg->ResultText().isEmpty());
    ASSERT_EQ(world.answers.Messages().size(), 1);
    ExpectIdle();
}

TEST_F(ComparerDialog, OpenAsScriptClosesTheDialogWithOne)
{
    Find<QComboBox>("TargetDB")->setCurrentIndex(b);
    QString opened;
    // The hook receives the text that Open As SQL Script hands over.
    TSQLTextPreview::SetOpenAsScriptHook([&](const QString& text) { opened = text; });
    const QString script = Compare([](TSQLTextPreview* p) { p->OpenAsScript()->click(); });
    EXPECT_FALSE(script.isEmpty());
    EXPECT_EQ(previewTitle, "Database Comparer");  // not the preview's default caption
    EXPECT_EQ(opened, script);
    // The dialog closes with the result code 1 and is hidden.
    EXPECT_EQ(dlg->result(), 1);
    EXPECT_FALSE(dlg->isVisible());
}

TEST_F(ComparerDialog, AnErrorIsShownInsteadOfAPreview)
{
    // The target is a file that does not exist. The error message names it, and no preview is
    // shown.
    Find<QRadioButton>("TargetGroup1")->click();
    Find<QLineEdit>("TargetFile")->setText(world.Folder() + "/none.sql");
    const QString script = Compare();
    EXPECT_TRUE(script.isEmpty());
    ASSERT_EQ(world.answers.Messages().size(), 1);
    EXPECT_TRUE(world.answers.Messages()[0].Text.contains("none.sql"));
    ExpectIdle();
}

// A script that drops 1,500 tables: the warning that lists them fits the screen, its list scrolls and
// its OK button is on screen and closes it, after which the result is shown.
TEST_F(ComparerDialog, TheDataLossWarningFitsTheScreenAndItsButtonWorks)
{
    // Both scripts share this head. Source adds T1 to T1500, which the target lacks, so the result
    // drops 1,500 tables.
    const QByteArray head = "SET SQL DIALECT 3;\r\n\r\nCREATE TABLE KEEP (X INTEGER);\r\n\r\n";
    QByteArray source = head;
    for (int i = 1; i <= 1500; ++i)
        source += "CREATE TABLE T" + QByteArray::number(i) + " (X INTEGER);\r\n\r\n";
    toolstest::WriteFile(world.Folder() + "/source.sql", source);
    toolstest::WriteFile(world.Folder() + "/target.sql", head);
    Find<QRadioButton>("SourceGroup1")->click();
    Find<QLineEdit>("SourceFile")->setText(world.Folder() + "/source.sql");
    Find<QRadioButton>("TargetGroup1")->click();
    Find<QLineEdit>("TargetFile")->setText(world.Folder() + "/target.sql");
    bool warned = false;
    // This warning watcher and Compare's preview watcher coexist. The warning comes first, and the
    // preview after OK.
    auto watch = toolstest::OnNextModal<TDataLossDialog>([&](TDataLossDialog* w) {
        warned = true;
        const QRect screen = w->screen()->availableGeometry();
        EXPECT_LE(w->frameGeometry().height(), screen.height());
        EXPECT_LE(w->frameGeometry().width(), screen.width());
        EXPECT_TRUE(screen.contains(w->frameGeometry())) << w->frameGeometry().y() << " " << w->frameGeometry().height();
        EXPECT_EQ(w->windowTitle(), "Warning");
        EXPECT_EQ(w->TextArea()->toPlainText(), "These statements of the script lose data:");
        // One line per dropped table.
        EXPECT_EQ(w->List()->document()->blockCount(), 1500);
        EXPECT_TRUE(w->List()->toPlainText().contains("T1500")) << w->List()->toPlainText().left(200).toStdString();
        // A maximum above 0 means the list is longer than its visible area and scrolls.
        EXPECT_GT(w->List()->verticalScrollBar()->maximum(), 0);
        QPushButton* ok = w->OkButton();
        ASSERT_TRUE(ok->isVisible());
        // The OK button's rectangle, mapped into the warning's coordinates, must lie inside the
        // warning.
        EXPECT_TRUE(w->rect().contains(QRect(ok->mapTo(w, QPoint(0, 0)), ok->size())));
        // A mouse click at the button's position, rather than click(), needs the button to be hit
        // where it is drawn.
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    const QString script = Compare();
    EXPECT_TRUE(warned);
    // After OK, the preview shows the script with the last drop in it.
    EXPECT_TRUE(script.contains("T1500")) << script.left(300).toStdString();
    ExpectIdle();
}

} // namespace
