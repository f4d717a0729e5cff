// The "Extract Metadata" dialog on the offscreen platform over an embedded database: the tree and its
// preselection, check propagation, the options, Generate (twice, stopped, failing), the settings file.
#include <QCheckBox>
#include <QLineEdit>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <gtest/gtest.h>

#include "ModalHelper.h"
#include "ToolsWorld.h"
#include "platform/eltree/ElTree.h"
#include "platform/ibx/IBSQL.h"
#include "sqltools/ShowProcText.h"
#include "sqltools/SynEditKestrin.h"
#include "tools/ExtractClass.h"
#include "tools/ExtractMetadata.h"
#include "tools/ExtractMetadataOptions.h"
#include "tools/ExtractSettings.h"

namespace {

// Eleven objects spread over the eight groups: three tables, two procedures and one of each other
// kind. Checking the root therefore checks eleven object rows. The quoted "Mixed" keeps its letter
// case in the tree, and the two rows give the data-only runs decimal values to write.
const QStringList kSchema = {
    "create table T1 (ID integer not null primary key, AMOUNT numeric(9,2), RATIO double precision)",
    "create table T2 (ID integer not null primary key, NAME varchar(10))",
    "create table \"Mixed\" (X integer)",
    "create view V1 as select ID from T1",
    "create procedure P1 returns (R integer) as begin R = 1; suspend; end",
    "create procedure P2 as begin end",
    "create trigger TR1 for T1 before insert as begin end",
    "create domain D1 as integer",
    "create sequence G1",
    "create exception E1 'bad'",
    "create function F1 (X integer) returns integer as begin return X + 1; end",
    "insert into T1 values (1, 2.5, 0.125)",
    "insert into T2 values (7, 'seven')",
};

// Each test gets a fresh world holding one database, opened through the explorer's object lists
// before any dialog is built.
class ExtractDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = world.AddDatabase(QStringLiteral("fixture"), kSchema);
        // An ASSERT in SetUp ends the test before its body runs, so no test body sees a closed
        // database.
        ASSERT_TRUE(world.objects->OpenDatabase(db));
    }

    // The database index and the explorer's selection are set before show(). Right after Open, the
    // named object is already checked and its group expanded. An empty name with image -1 selects
    // nothing.
    std::unique_ptr<TMetadataExtractor> Open(const QString& name = QString(), int image = -1)
    {
        auto dlg = std::make_unique<TMetadataExtractor>();
        dlg->DBIndex = db;
        dlg->SelectedName = name;
        dlg->SelectedImage = image;
        dlg->show();
        return dlg;
    }
    // The tree has one top-level item, "All Database Objects", so group g is its g-th child: 0
    // Tables, 1 Views, 2 Stored Procedures and so on up to 7 Exceptions.
    static QTreeWidgetItem* Group(TMetadataExtractor& dlg, int g) { return dlg.Tree()->topLevelItem(0)->child(g); }
    // Only level-2 items count. These are the object rows under the groups, so a checked root or
    // group never appears in the list. Names come in tree order, not sorted.
    static QStringList Checked(TMetadataExtractor& dlg)
    {
        QStringList names;
        for (QTreeWidgetItemIterator it(dlg.Tree()); *it; ++it)
            if (TElTree::Level(*it) == 2 && (*it)->checkState(0) == Qt::Checked)
                names << (*it)->text(0);
        return names;
    }
    // Generate Script; the preview's caption and text, the preview closed.
    QString Generate(TMetadataExtractor& dlg, QString* caption = nullptr)
    {
        // The preview is modal, so the click below returns only after the handler has read and
        // rejected it. If no preview appears, the text stays empty and the expectation on shown
        // fails.
        QString text;
        bool shown = false;
        auto watch = toolstest::OnNextModal<TSQLTextPreview>([&](TSQLTextPreview* p) {
            shown = true;
            text = p->SQLText()->Text();
            if (caption)
                *caption = p->windowTitle();
            p->reject();
        });
        dlg.findChild<QPushButton*>("GenerateBtn")->click();
        EXPECT_TRUE(shown);
        return text;
    }
    template <class T>
    static T* Find(TMetadataExtractor& dlg, const char* name) { return dlg.findChild<T*>(name); }

    toolstest::World world;
    // Stays -1 until SetUp registers the fixture database; a test may point it at another database
    // before calling Open.
    int db = -1;
};

TEST_F(ExtractDialog, TreeListsEveryGroupAndPreselectsTheExplorersObject)
{
    // 70 is the image of the Stored Procedures group, which the Row table below pairs with each
    // caption.
    auto dlg = Open(QStringLiteral("P1"), 70);
    QTreeWidgetItem* root = dlg->Tree()->topLevelItem(0);
    EXPECT_EQ(root->text(0), "All Database Objects");
    EXPECT_EQ(TElTree::ImageIndex(root), 66);
    EXPECT_TRUE(root->isExpanded());
    struct Row {
        const char* caption;
        int image;
        QStringList names;
    } rows[] = {
        {"Tables", 68, {"Mixed", "T1", "T2"}}, {"Views", 69, {"V1"}}, {"Stored Procedures", 70, {"P1", "P2"}},
        {"Triggers", 71, {"TR1"}}, {"Domains", 72, {"D1"}}, {"Generators", 73, {"G1"}},
        {"User-Defined Functions", 74, {"F1"}}, {"Exceptions", 75, {"E1"}},
    };
    for (int g = 0; g < 8; ++g) {
        SCOPED_TRACE(rows[g].caption);
        QTreeWidgetItem* group = Group(*dlg, g);
        EXPECT_EQ(group->text(0), rows[g].caption);
        EXPECT_EQ(TElTree::ImageIndex(group), rows[g].image);
        QStringList names;
        for (int i = 0; i < group->childCount(); ++i) {
            names << group->child(i)->text(0);
            // An object row carries its group's image, so FindTreeItem can look up a name together
            // with that image.
            EXPECT_EQ(TElTree::ImageIndex(group->child(i)), rows[g].image);
        }
        // Sorted because the expectations fix the set of names, not the order in which the tree
        // lists them.
        names.sort();
        EXPECT_EQ(names, rows[g].names);
    }
    EXPECT_EQ(Checked(*dlg), QStringList({"P1"}));
    EXPECT_TRUE(Group(*dlg, 2)->isExpanded());
    EXPECT_FALSE(Group(*dlg, 0)->isExpanded());
    // Before any Generate, the progress label is disabled and the bar stands at 0.
    EXPECT_FALSE(Find<QLabel>(*dlg, "ProgressLabel")->isEnabled());
    EXPECT_EQ(Find<QProgressBar>(*dlg, "Progress")->value(), 0);
}

// A PSQL function is listed with the external ones and, checked, extracted.
TEST_F(ExtractDialog, PsqlFunctionsAreListedAndExtracted)
{
    auto dlg = Open(QStringLiteral("F1"), 74);
    // 74 is the User-Defined Functions image, so a PSQL function is found and preselected there.
    EXPECT_EQ(Checked(*dlg), QStringList({"F1"}));
    const QString script = Generate(*dlg);
    // The body comes with ALTER FUNCTION. As the database tests show, a function is first created
    // with a stub body and then altered to its real source.
    EXPECT_TRUE(script.contains("ALTER FUNCTION F1")) << script.toStdString();
    EXPECT_TRUE(script.contains("return X + 1;")) << script.toStdString();
}

TEST_F(ExtractDialog, CheckingAnItemChecksEverythingBelowIt)
{
    auto dlg = Open();
    QTreeWidgetItem* root = dlg->Tree()->topLevelItem(0);
    root->setCheckState(0, Qt::Checked);
    // Checking the root checks all eleven objects of kSchema and all eight groups.
    EXPECT_EQ(Checked(*dlg).size(), 11);
    for (int g = 0; g < 8; ++g)
        EXPECT_EQ(Group(*dlg, g)->checkState(0), Qt::Checked);
    Group(*dlg, 0)->setCheckState(0, Qt::Unchecked);
    // Unchecking the Tables group unchecks its three children: 11 - 3 = 8.
    EXPECT_EQ(Checked(*dlg).size(), 8);
    EXPECT_FALSE(Checked(*dlg).contains("T1"));
    // Unchecking one object leaves its group and siblings alone.
    Group(*dlg, 2)->child(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(Group(*dlg, 2)->checkState(0), Qt::Checked);
    // One procedure unchecked gives 8 - 1 = 7, while its group stays checked.
    EXPECT_EQ(Checked(*dlg).size(), 7);
}

TEST_F(ExtractDialog, OptionHandlersSetTheirBits)
{
    auto dlg = Open();
    // A fresh dialog starts from the defaults, whatever an earlier run chose.
    EXPECT_EQ(dlg->ExtractOptions(), DefaultExtractOptions);
    struct Case {
        const char* radio;
        quint16 set, cleared;
    } cases[] = {
        {"ExtractWhat2", eoDataOnly, eoMetadata | eoMetadataAndData},
        {"ExtractWhat1", eoMetadataAndData, eoMetadata | eoDataOnly},
        {"ConnectionString1", eoConnect, eoCreate | eoNoConnect},
        {"ConnectionString2", eoNoConnect, eoCreate | eoConnect},
        {"ConnectionString0", eoCreate, eoConnect | eoNoConnect},
        {"ExtractWhat0", eoMetadata, eoMetadataAndData | eoDataOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radio);
        Find<QRadioButton>(*dlg, c.radio)->click();
        EXPECT_EQ(dlg->ExtractOptions() & c.set, c.set);
        EXPECT_EQ(dlg->ExtractOptions() & c.cleared, 0);
    }
    Find<QCheckBox>(*dlg, "IncludeUserName")->click();
    // The check box starts checked, since the default includes eoPasswords. One click clears
    // exactly that bit and leaves the rest at the defaults.
    EXPECT_EQ(dlg->ExtractOptions() & eoPasswords, 0);
    EXPECT_EQ(dlg->ExtractOptions() | eoPasswords, DefaultExtractOptions);
}

TEST_F(ExtractDialog, AdvancedOptionsTakeTheBoxesOnOkAndNothingOnCancel)
{
    auto dlg = Open();
    auto watch = toolstest::OnNextModal<TExtractMetaOptions>([](TExtractMetaOptions* o) {
        EXPECT_EQ(o->windowTitle(), "Extract Metadata Advanced Options");
        // The terminator field stays disabled until the single-terminator box is checked.
        EXPECT_FALSE(o->Term()->isEnabled());
        o->findChild<QCheckBox*>("DropObjects")->setChecked(true);
        o->SingleTerminator()->setChecked(true);
        o->Term()->setText("!");
        o->reject();
    });
    Find<QPushButton>(*dlg, "AdvOptionsBtn")->click();
    // After Cancel, nothing changed in the options dialog reaches the extractor.
    EXPECT_EQ(dlg->ExtractOptions(), DefaultExtractOptions);
    EXPECT_EQ(dlg->TerminatorText(), ";");

    struct Case {
        const char* term;
        const char* expected;
    } cases[] = {{"!", "!"}, {"a b", ";"}, {"'", ";"}, {"", ";"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        auto watch = toolstest::OnNextModal<TExtractMetaOptions>([&](TExtractMetaOptions* o) {
            o->findChild<QCheckBox*>("ExtractRoles")->setChecked(false);
            // The options dialog opens with the state accepted last time, so one click may uncheck
            // the box. A second click makes sure it ends checked.
            o->SingleTerminator()->click();
            if (!o->SingleTerminator()->isChecked())
                o->SingleTerminator()->click();
            EXPECT_TRUE(o->Term()->isEnabled());
            o->Term()->setText(c.term);
            o->accept();
        });
        Find<QPushButton>(*dlg, "AdvOptionsBtn")->click();
        EXPECT_EQ(dlg->TerminatorText(), c.expected);
        // Unchecking ExtractRoles clears eoGrants.
        EXPECT_EQ(dlg->ExtractOptions() & eoGrants, 0);
        EXPECT_EQ(dlg->ExtractOptions() & eoSingleTerminator, eoSingleTerminator);
    }
}

TEST_F(ExtractDialog, GenerateTwiceShowsTheSecondScriptAlone)
{
    auto dlg = Open(QStringLiteral("T2"), 68);
    // Without a connection statement, the script must not contain CONNECT.
    Find<QRadioButton>(*dlg, "ConnectionString2")->click();
    QString caption;
    const QString first = Generate(*dlg, &caption);
    EXPECT_EQ(caption, "Database Metadata");
    EXPECT_TRUE(first.contains("CREATE TABLE T2")) << first.toStdString();
    EXPECT_FALSE(first.contains("CREATE TABLE T1")) << first.toStdString();
    EXPECT_FALSE(first.contains("CONNECT")) << first.toStdString();
    const QString second = Generate(*dlg);
    // The second run writes a fresh script; nothing of the first is kept. Its text equals the
    // first, with one CREATE TABLE.
    EXPECT_EQ(second, first);
    EXPECT_EQ(second.count("CREATE TABLE"), 1);
    EXPECT_TRUE(Find<QPushButton>(*dlg, "GenerateBtn")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>(*dlg, "CancelBtn")->isEnabled());
    // A successful run shows no message box.
    EXPECT_TRUE(world.answers.Messages().isEmpty());
}

TEST_F(ExtractDialog, DataIsWrittenWithPointsWhateverTheLocale)
{
    const QLocale previous;
    // The German locale writes 2.5 as "2,5". A data script must use points in any case.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto dlg = Open(QStringLiteral("T1"), 68);
    Find<QRadioButton>(*dlg, "ExtractWhat2")->click();
    const QString script = Generate(*dlg);
    // Restored right after Generate, so a failed expectation does not leave later tests in German.
    QLocale::setDefault(previous);
    EXPECT_TRUE(script.contains("2.5")) << script.toStdString();
    EXPECT_TRUE(script.contains("0.125")) << script.toStdString();
    EXPECT_FALSE(script.contains("2,5")) << script.toStdString();
}

TEST_F(ExtractDialog, StopEndsTheExtractionWithoutAPreviewAndCloseWaits)
{
    auto dlg = Open();
    dlg->Tree()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    auto* progress = Find<QProgressBar>(*dlg, "Progress");
    bool stopped = false, stillOpen = false, buttonsOff = false;
    // The worker waits while the window shows a progress step: Stop pressed there takes effect at once.
    QObject::connect(progress, &QProgressBar::valueChanged, dlg.get(), [&](int value) {
        // Acts once, on the first positive step during an extraction. Resetting the bar to 0 at
        // the end also emits valueChanged and is passed over.
        if (stopped || value <= 0 || !dlg->Extracting())
            return;
        // While extracting, Generate and Cancel are disabled and Stop is shown.
        buttonsOff = !Find<QPushButton>(*dlg, "GenerateBtn")->isEnabled() && !Find<QPushButton>(*dlg, "CancelBtn")->isEnabled()
                     && Find<QPushButton>(*dlg, "StopBtn")->isVisible();
        // Neither close() nor reject() may take the dialog down while the worker runs; stillOpen
        // records that it stayed visible.
        dlg->close();
        dlg->reject();
        stillOpen = dlg->isVisible();
        Find<QPushButton>(*dlg, "StopBtn")->click();
        stopped = true;
    });
    bool previewShown = false;
    auto watch = toolstest::OnNextModal<TSQLTextPreview>([&](TSQLTextPreview* p) {
        previewShown = true;
        p->reject();
    });
    Find<QPushButton>(*dlg, "GenerateBtn")->click();
    // Removes this handler so the preview of the later Generate goes to that call's own handler.
    watch.reset();
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(buttonsOff);
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(previewShown);
    EXPECT_FALSE(dlg->Extracting());
    EXPECT_TRUE(Find<QPushButton>(*dlg, "GenerateBtn")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>(*dlg, "CancelBtn")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(*dlg, "StopBtn")->isVisible());
    // A stopped run puts the bar back to 0 and hides Stop again.
    EXPECT_EQ(progress->value(), 0);
    EXPECT_TRUE(dlg->isVisible());
    // A later run is whole again.
    const QString script = Generate(*dlg);
    EXPECT_TRUE(script.contains("CREATE EXCEPTION E1")) << script.toStdString();
    EXPECT_TRUE(world.answers.Messages().isEmpty());
}

// Stop pressed while the worker writes a table's rows ends the extraction at the next row, not when the
// whole table is written. The worker is held at a known row until the click has been taken.
TEST_F(ExtractDialog, StopInTheMiddleOfATablesRowsEndsTheExtractionThere)
{
    // The execute block fills BIG with 300 rows, IDs 0 to 299.
    const int big = world.AddDatabase(QStringLiteral("rows"),
                                      {"create table BIG (ID integer)",
                                       "execute block as declare i integer = 0; begin while (i < 300) do begin "
                                       "insert into BIG values (:i); i = i + 1; end end"});
    ASSERT_TRUE(world.objects->OpenDatabase(big));
    // Open and the later checks use this database instead of the fixture's.
    db = big;
    auto dlg = Open(QStringLiteral("BIG"), 68);
    Find<QRadioButton>(*dlg, "ExtractWhat2")->click();
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    auto* stop = Find<QPushButton>(*dlg, "StopBtn");
    // The hook runs on the worker thread. It queues the click to the button's thread and then
    // waits until the dialog has taken the stop request. Run on the GUI thread, this wait could
    // never end. Only the 100th row triggers it.
    TExtractMetadata::RowWrittenHook = [&](const QString&, qint64 rows) {
        if (rows != 100)
            return;
        QMetaObject::invokeMethod(stop, [stop] { QTest::mouseClick(stop, Qt::LeftButton); }, Qt::QueuedConnection);
        while (!dlg->StopRequested())
            QThread::msleep(1);
    };
    bool previewShown = false;
    auto watch = toolstest::OnNextModal<TSQLTextPreview>([&](TSQLTextPreview* p) {
        previewShown = true;
        p->reject();
    });
    Find<QPushButton>(*dlg, "GenerateBtn")->click();
    // The hook is static, so it is cleared before any other extraction can call it.
    TExtractMetadata::RowWrittenHook = {};
    watch.reset();
    EXPECT_FALSE(previewShown);
    EXPECT_FALSE(dlg->Extracting());
    // Exactly the 100 rows written up to the held row, and none after it.
    EXPECT_EQ(dlg->ScriptText().count(QStringLiteral("INSERT INTO BIG")), 100);
    EXPECT_TRUE(world.answers.Messages().isEmpty());
}

TEST_F(ExtractDialog, AnErrorIsShownAndTheButtonsComeBack)
{
    auto dlg = Open(QStringLiteral("T1"), 68);
    // Disconnecting after Open makes Generate fail when it reads the database.
    world.Disconnect(db);
    bool previewShown = false;
    auto watch = toolstest::OnNextModal<TSQLTextPreview>([&](TSQLTextPreview* p) {
        previewShown = true;
        p->reject();
    });
    Find<QPushButton>(*dlg, "GenerateBtn")->click();
    EXPECT_FALSE(previewShown);
    // The failure comes as a single message of type Error with a non-empty text, and no preview.
    ASSERT_EQ(world.answers.Messages().size(), 1);
    EXPECT_EQ(world.answers.Messages()[0].Type, TMsgDlgType::Error);
    EXPECT_FALSE(world.answers.Messages()[0].Text.isEmpty());
    EXPECT_TRUE(Find<QPushButton>(*dlg, "GenerateBtn")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>(*dlg, "CancelBtn")->isEnabled());
}

// Statements run on a second attachment of the database, as another program would.
void ExecElsewhere(const QString& path, const QStringList& statements)
{
    // A separate TIBDatabase opened with the embedded parameters, so the workbench's own
    // attachment and lists do not see these statements being run.
    TIBDatabase other;
    other.SetDatabaseName(path);
    other.SetParams(ksntest::EmbeddedParams());
    other.SetLoginPrompt(false);
    other.Open();
    for (const QString& sql : statements) {
        // Each statement runs and commits in its own transaction before the next starts.
        TIBTransaction tr(&other);
        tr.StartTransaction();
        TIBSQL q(&other);
        q.SetTransaction(&tr);
        q.SetSQL(sql);
        q.ExecQuery();
        tr.Commit();
    }
    other.Close();
}

// Objects made from another attachment after the workbench read its lists are in the tree when the
// dialog opens, and "All Database Objects" checked extracts what is there when Generate runs: the
// script rebuilds the database, role memberships included.
TEST_F(ExtractDialog, ObjectsMadeElsewhereAreListedAndExtracted)
{
    // Three tables loaded before the other attachment adds T_NEW.
    EXPECT_EQ(world.objects->GetTables().Count(), 3);   // the explorer's lists, loaded before
    ExecElsewhere(world.Path(db), {"create table T_NEW (ID integer not null primary key)", "create role R_TEST",
                                   "grant select on T_NEW to R_TEST", "grant R_TEST to JOE"});
    auto dlg = Open();
    // 68 is the Tables image. The dialog reads the database when it opens, not the explorer's
    // stale lists.
    EXPECT_TRUE(dlg->FindTreeItem(QStringLiteral("T_NEW"), 68));
    dlg->Tree()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    Find<QRadioButton>(*dlg, "ConnectionString2")->click();
    // Made after the dialog opened and after the root was checked. Generate still extracts them,
    // because the whole-database choice is read at Generate time.
    ExecElsewhere(world.Path(db), {"create table T_LATER (X varchar(5))", "create view V_LATER as select X from T_LATER"});
    const QString script = Generate(*dlg);
    for (const char* expected : {"CREATE TABLE T_NEW", "CREATE TABLE T_LATER", "CREATE VIEW V_LATER", "GRANT R_TEST TO JOE;"})
        EXPECT_TRUE(script.contains(QLatin1String(expected))) << expected << "\n" << script.toStdString();

    ksntest::TempDatabase rebuilt;
    // The empty rebuilt database is detached before the script is run into it.
    rebuilt.Detach();
    toolstest::RunScript(rebuilt.Path(), script.toUtf8(), world.Folder());
    // The dialog is destroyed and the source disconnected before isql reads both files for the
    // comparison.
    dlg.reset();
    world.Disconnect(db);
    EXPECT_EQ(toolstest::IsqlExtract(rebuilt.Path()).toStdString(), toolstest::IsqlExtract(world.Path(db)).toStdString());
}

TEST_F(ExtractDialog, SettingsFileRestoresTheChoicesAndKeepsGeneratorValues)
{
    // The file name takes the extension the save request asks for, checked below as "mes".
    const QString file = world.Folder() + "/choice.mes";
    {
        auto dlg = Open();
        Find<QRadioButton>(*dlg, "ExtractWhat2")->click();
        Find<QRadioButton>(*dlg, "ConnectionString1")->click();
        auto watch = toolstest::OnNextModal<TExtractMetaOptions>([](TExtractMetaOptions* o) {
            o->SingleTerminator()->setChecked(true);
            o->Term()->setText("!");
            o->accept();
        });
        Find<QPushButton>(*dlg, "AdvOptionsBtn")->click();
        // Child 0 of Tables is "Mixed", as the checked list expected after loading shows.
        Group(*dlg, 0)->child(0)->setCheckState(0, Qt::Checked);
        dlg->FindTreeItem("T2", 68)->setCheckState(0, Qt::Checked);
        dlg->FindTreeItem("E1", 75)->setCheckState(0, Qt::Checked);
        // Queues the name the next file dialog returns; every request is recorded for the checks
        // that follow.
        world.answers.AnswerFileNames({file});
        Find<QToolButton>(*dlg, "SaveSettingsBtn")->click();
        ASSERT_EQ(world.answers.FileRequests().size(), 1);
        EXPECT_TRUE(world.answers.FileRequests()[0].Save);
        EXPECT_EQ(world.answers.FileRequests()[0].DefaultExt, "mes");
        EXPECT_EQ(world.answers.FileRequests()[0].Filter, "Extract Metadata Settings (*.mes)|All Files (*.*)");
    }
    // A name the database does not have is passed over.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    TExtractSettings s = ReadExtractSettings(f);
    f.close();
    // The unknown table goes into the objects list of an otherwise unchanged settings file.
    s.Objects.append({"NO_SUCH_TABLE", 68});
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    WriteExtractSettings(f, s);
    f.close();

    // P2 is preselected. After loading it is no longer checked, so loading replaces the checked
    // set instead of adding to it.
    auto dlg = Open(QStringLiteral("P2"), 70);
    world.answers.AnswerFileNames({file});
    Find<QToolButton>(*dlg, "LoadSettingsBtn")->click();
    EXPECT_TRUE(world.answers.FileRequests().last().MustExist);
    EXPECT_TRUE(Find<QRadioButton>(*dlg, "ExtractWhat2")->isChecked());
    EXPECT_TRUE(Find<QRadioButton>(*dlg, "ConnectionString1")->isChecked());
    EXPECT_EQ(dlg->TerminatorText(), "!");
    QStringList checked = Checked(*dlg);
    checked.sort();
    EXPECT_EQ(checked, QStringList({"E1", "Mixed", "T2"}));
    const quint16 o = dlg->ExtractOptions();
    EXPECT_EQ(o & (eoDataOnly | eoConnect | eoSingleTerminator | eoPasswords | eoGeneratorValues),
              eoDataOnly | eoConnect | eoSingleTerminator | eoPasswords | eoGeneratorValues);
    // The other choice of each radio set, and the drop option never checked, stay cleared.
    EXPECT_EQ(o & (eoMetadata | eoCreate | eoDrop), 0);
}

} // namespace
