// The question of the Keep-data recovery on screens of 1280 x 720 and 800 x 600: however many statements
// the way back holds, they scroll in a read-only area of their own while what was cut off, the question
// and Yes/No stay in view.
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/DBList.h"
#include "core/gui/WidgetDialogs.h"
#include "editors/MigrationJournal.h"
#include "support/BoxOnScreen.h"
#include "support/DialogAnswers.h"
#include "support/ScreenSizes.h"
#include "support/TempHome.h"

namespace recovery_box_tests {

// A way back of 40 views to create again, left for a database that is never opened here: the user
// answers No, so nothing runs.
class RecoveryBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        index = list.Add(QStringLiteral("target"));
        path = QDir(home.Home()).filePath(QStringLiteral("target.fdb"));
        list.SetDBPath(index, path);
        TMigrationJournal j;
        j.Database = path;
        j.Fields = QStringList{QStringLiteral("T.X")};
        j.Header = QStringLiteral("SET SQL DIALECT 3;\r\nSET TERM ^;\r\n");
        j.Started = QStringLiteral("2026-12-16 10:00:00");
        j.CutOffAt = QStringLiteral("Restoring depended objects: V40");
        for (int i = 1; i <= 40; ++i)
            j.Steps.append({QStringLiteral("view V%1").arg(i),
                            QStringLiteral("CREATE VIEW V%1 (ID, X) AS SELECT ID, X FROM T WHERE ID > %1^").arg(i)});
        j.Save();
    }

    ksntest::TempHome home;
    TDBList list;
    int index = -1;
    QString path;
};

TEST_F(RecoveryBox, FortyStatementsScrollWhileTheQuestionAndYesNoStayInView)
{
    if (!ksntest::OnScreens({{1280, 720}, {800, 600}}))
        return;
    TWidgetDialogs dialogs;
    bool seen = false;
    const auto watch = ksntest::WhenBoxShown([&](QDialog* box) {
        seen = true;
        EXPECT_TRUE(ksntest::AvailableScreen(box).contains(box->frameGeometry()))
            << box->frameGeometry().height() << " px high";
        EXPECT_TRUE(ksntest::PieceInView(box, "was cut off before its end"));
        EXPECT_TRUE(ksntest::PieceInView(box, "Restoring depended objects: V40"));
        EXPECT_TRUE(ksntest::PieceInView(box, "Put the tables back now?"));
        // The statements: the first in view, the last reached by scrolling, none to be edited.
        EXPECT_TRUE(ksntest::PieceInView(box, "WHERE ID > 1^"));
        auto* statements = qobject_cast<QPlainTextEdit*>(ksntest::Showing(box, "CREATE VIEW V40 "));
        ASSERT_NE(statements, nullptr);
        EXPECT_TRUE(statements->isReadOnly());
        EXPECT_TRUE(ksntest::ShowsWhole(statements));
        ASSERT_TRUE(ksntest::ButtonsInView(box, {"Yes", "No"}));
        QTest::mouseClick(ksntest::ButtonOf(box, "No"), Qt::LeftButton);
    });
    EXPECT_FALSE(OfferUnfinishedChange(index));
    EXPECT_TRUE(seen);
    EXPECT_TRUE(QFile::exists(TMigrationJournal::FileFor(path)));
}

// What an answerer sees: the question in the text, the statements apart in the details.
TEST_F(RecoveryBox, TheStatementsComeAsDetails)
{
    ksntest::DialogAnswers answers;
    answers.AnswerMessages({mrNo});
    EXPECT_FALSE(OfferUnfinishedChange(index));
    ASSERT_EQ(answers.Messages().size(), 1);
    const TMessageRequest& asked = answers.Messages()[0];
    EXPECT_TRUE(asked.Text.contains("Put the tables back now?")) << asked.Text.toStdString();
    EXPECT_FALSE(asked.Text.contains("CREATE VIEW")) << asked.Text.toStdString();
    EXPECT_TRUE(asked.Details.contains("/* view V1 */\r\nCREATE VIEW V1 (ID, X)")) << asked.Details.toStdString();
    EXPECT_TRUE(asked.Details.contains("CREATE VIEW V40 (ID, X)")) << asked.Details.toStdString();
    EXPECT_EQ(asked.Buttons, int(mbYesNo));
}

} // namespace recovery_box_tests
