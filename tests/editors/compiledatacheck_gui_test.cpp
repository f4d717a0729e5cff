// The rows a "Keep data" change of a referenced column is checked on are read off the window's thread:
// while the check runs (held here at its foreign-key query) the window goes on painting and handling
// events, and the Stop of its box breaks the check off with nothing changed.
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include "EditorsFixture.h"
#include "editors/EditTable.h"
#include "editors/TableChanges.h"
#include "editors/TableCompile.h"
#include "editors/TableCompileChecks.h"

using namespace editorstest;

namespace compile_data_check_tests {

// BG.N, unique and referenced by BGC.BN, is to become NUMERIC(9,2) with its data kept.
const QStringList kFixture = {
    "CREATE TABLE BG (ID INTEGER NOT NULL PRIMARY KEY, N INTEGER, NAME VARCHAR(20), CONSTRAINT BG_N UNIQUE (N))",
    "CREATE TABLE BGC (ID INTEGER NOT NULL PRIMARY KEY, BN INTEGER, CONSTRAINT BGC_BG FOREIGN KEY (BN) REFERENCES BG (N))",
    "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 300) DO BEGIN INSERT INTO BG VALUES (:I, :I * 3, 'n'); "
    "I = I + 1; END I = 1; WHILE (I <= 30) DO BEGIN INSERT INTO BGC VALUES (:I, :I * 30); I = I + 1; END END",
};

// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(o, e);
    }
};

// The user's change: N becomes NUMERIC(9,2), keeping the data.
void ChangeNToNumericKeepingData(TTableEditor& editor)
{
    ASSERT_TRUE(editor.Changes->MT->Locate("FieldName", "N"));
    TFieldValues v = editor.Changes->FieldValues();
    v.DataType = "NUMERIC(9,2)";
    v.KeepData = true;
    editor.Changes->EditField(v, true, false);
    editor.MarkModified();
}

class CompileDataCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCompileWizardExecHook([this](TTableCompilationWizard&) {
            wizardShown = true;
            return int(QDialog::Rejected);
        });
        editor = OpenEditor<TTableEditor>("BG");
        editor->resize(800, 600);
        editor->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    }
    void TearDown() override
    {
        TTableDataCheck::BeforeQuery = nullptr;
        editor.reset();
        SetCompileWizardExecHook(nullptr);
    }

    EditorDatabases dbs{kFixture};
    std::unique_ptr<TTableEditor> editor;
    bool wizardShown = false;
};

TEST_F(CompileDataCheck, TheWindowGoesOnWhileTheRowsAreReadAndStopBreaksTheReadingOff)
{
    // The check is held at its foreign-key query until the test lets it go.
    QSemaphore release;
    std::atomic<bool> held{false}, onWindowThread{false};
    TTableDataCheck::BeforeQuery = [&](const QString& sql) {
        if (!sql.contains("NOT EXISTS"))
            return;
        if (QThread::currentThread() == qApp->thread()) {
            onWindowThread = true;   // holding here would hold the window itself
            return;
        }
        held = true;
        release.tryAcquire(1, 60000);
        held = false;
    };

    PaintCounter counter;
    editor->installEventFilter(&counter);
    int paintsWhileHeld = -1, ticksWhileHeld = 0;
    bool stopClicked = false, boxShown = false;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!held || stopClicked)
            return;
        ++ticksWhileHeld;
        if (paintsWhileHeld < 0) {
            paintsWhileHeld = 0;
            counter.paints = 0;
            editor->update();
            return;
        }
        paintsWhileHeld = counter.paints;
        auto* box = qobject_cast<QWidget*>(QApplication::activeModalWidget());
        if ((paintsWhileHeld == 0 && ticksWhileHeld < 500) || !box || !box->isVisible())
            return;
        boxShown = box->objectName() == "DataCheckBox";
        QPushButton* stop = nullptr;
        for (QPushButton* b : box->findChildren<QPushButton*>())
            if (b->text() == "&Stop")
                stop = b;
        if (!stop)
            return;
        stopClicked = true;
        QTest::mouseClick(stop, Qt::LeftButton);
        release.release();
    });
    watch.start();

    ChangeNToNumericKeepingData(*editor);
    ASSERT_FALSE(HasFatalFailure());
    const bool compiled = editor->Compile();
    watch.stop();
    release.release();   // a check that was never held must not leave a waiting thread behind

    EXPECT_FALSE(onWindowThread) << "the check read the rows on the window's thread";
    EXPECT_TRUE(stopClicked);
    EXPECT_TRUE(boxShown);
    EXPECT_GT(paintsWhileHeld, 0) << "the window did not paint while the rows were read";
    EXPECT_FALSE(compiled);
    EXPECT_FALSE(wizardShown);
    const QString said = MessageTexts(dbs.answers).join("\n");
    EXPECT_TRUE(said.contains("The check of the data was stopped. Nothing was changed.")) << said.toStdString();
    EXPECT_EQ(dbs.Scalar("select f.rdb$field_type || ':' || coalesce(f.rdb$field_scale, 0) from rdb$relation_fields r "
                         "join rdb$fields f on f.rdb$field_name = r.rdb$field_source "
                         "where r.rdb$relation_name = 'BG' and r.rdb$field_name = 'N'"),
              "8:0");
}

// Without a hold the same check runs through and the compile goes on to the wizard.
TEST_F(CompileDataCheck, ACheckLeftAloneLeadsToTheWizard)
{
    ChangeNToNumericKeepingData(*editor);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(editor->Compile());
    EXPECT_TRUE(wizardShown) << MessageTexts(dbs.answers).join("\n").toStdString();
}

// Over the server the rows are read on a second attachment of the same login, which the user's Stop
// would cancel without touching the window's.
TEST(CompileDataCheckOverTheServer, ReadsOnAnAttachmentOfItsOwn)
{
    const ksntest::ServerInfo server = ksntest::RequireServer();
    if (!server.valid())
        return;
    ksntest::TempHome home;
    ksntest::DialogAnswers answers;
    ksntest::TempDatabase db;
    db.ExecAll(kFixture);
    db.Detach();
    QFile::setPermissions(db.Path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
    const QString name = server.ConnectionString(db.Path());
    const QStringList login{"user_name=" + server.user, "password=" + server.password};
    auto list = std::make_unique<TDBList>();
    auto dm = std::make_unique<TDM>();
    CreateSharedSyntax();
    const int index = list->Add("server");
    list->SetDBPath(index, name);
    list->SetUserName(index, server.user);
    list->SetUserPassword(index, server.password);
    auto objects = std::make_unique<TDBObjects>();
    ASSERT_TRUE(objects->OpenDatabase(index));
    dm->SelectDatabase(index);
    objects->SetCurrentDatabase(index);
    bool wizardShown = false;
    SetCompileWizardExecHook([&](TTableCompilationWizard&) {
        wizardShown = true;
        return int(QDialog::Rejected);
    });
    QString attachments;
    bool onWindowThread = false;
    TTableDataCheck::BeforeQuery = [&](const QString& sql) {
        if (!sql.contains("NOT EXISTS"))
            return;
        onWindowThread = QThread::currentThread() == qApp->thread();
        attachments = ksntest::ScalarIn(name,
                                        "select count(*) from mon$attachments where mon$remote_protocol is not null "
                                        "and mon$attachment_id <> current_connection",
                                        login);
    };
    {
        auto editor = OpenEditor<TTableEditor>("BG", index);
        ChangeNToNumericKeepingData(*editor);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        EXPECT_FALSE(editor->Compile());
    }
    TTableDataCheck::BeforeQuery = nullptr;
    SetCompileWizardExecHook(nullptr);

    EXPECT_FALSE(onWindowThread);
    EXPECT_EQ(attachments, "2");
    EXPECT_TRUE(wizardShown) << MessageTexts(answers).join("\n").toStdString();
    // The check's attachment is gone again.
    EXPECT_EQ(ksntest::ScalarIn(name,
                                "select count(*) from mon$attachments where mon$remote_protocol is not null "
                                "and mon$attachment_id <> current_connection",
                                login),
              "1");
    objects.reset();
    DestroySharedSyntax();
    dm.reset();
    list.reset();
}

} // namespace compile_data_check_tests
