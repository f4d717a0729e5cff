// A folder of the explorer whose list cannot be read: each click shows the error and the view says the
// list was not read, never an empty list as if the folder held nothing; once the cause is gone the next
// click reads the list whole.
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "platform/ibx/IBError.h"
#include "platform/ibx/IBSQL.h"
#include "support/DbFixture.h"
#include "ShellFixture.h"

namespace {

using shelltest::Workbench;

struct FailingFolderCase {
    const char* folder;
    const char* table;   // the system table whose read fails
    const char* object;  // what the list holds once it can be read
};

void PrintTo(const FailingFolderCase& c, std::ostream* os) { *os << c.folder; }

class ExplorerListError : public ::testing::TestWithParam<FailingFolderCase> {
protected:
    void SetUp() override
    {
        db.ExecAll({QStringLiteral("create domain D_ONE integer"), QStringLiteral("create exception E_ONE 'one'"),
                    QStringLiteral("create table T_ONE (id integer)")});
        db.Detach();
        wb.Register("Db", db.Path());
        wb.Start();
        wb.main->resize(1024, 768);
        wb.main->activateWindow();
        wb.Expand(wb.DatabaseNode("Db"));
    }
    void TearDown() override { TIBSQL::BeforeFetchHook = nullptr; }

    // Clicks the node as the user does.
    void Click(QTreeWidgetItem* node)
    {
        wb.Tree()->scrollToItem(node);
        QTest::mouseClick(wb.Tree()->viewport(), Qt::LeftButton, {}, wb.Tree()->visualItemRect(node).center());
        QCoreApplication::processEvents();
    }
    QTreeWidgetItem* Folder(const char* caption) { return Workbench::Child(wb.DatabaseNode("Db"), caption); }

    ksntest::TempDatabase db;
    Workbench wb;
};

TEST_P(ExplorerListError, EveryClickShowsTheErrorAndAClickAfterTheCauseReadsTheList)
{
    const FailingFolderCase& c = GetParam();
    const QString table = QString::fromLatin1(c.table);
    TIBSQL::BeforeFetchHook = [table](TIBSQL& q) {
        if (q.SQL().contains(table, Qt::CaseInsensitive))
            throw EIBError(QStringLiteral("Cannot transliterate character between character sets"));
    };
    for (int click = 0; click < 2; ++click) {
        SCOPED_TRACE(click);
        wb.answers.Clear();
        Click(Folder("Generators"));
        Click(Folder(c.folder));
        ASSERT_EQ(wb.answers.Messages().size(), 1);
        EXPECT_TRUE(wb.answers.Messages()[0].Text.contains(QStringLiteral("Cannot transliterate")))
            << qPrintable(wb.answers.Messages()[0].Text);
        // The view says the list was not read; it does not stand empty as if there were nothing.
        const QStringList shown = wb.ViewCaptions();
        ASSERT_EQ(shown.size(), 1) << qPrintable(shown.join(','));
        EXPECT_TRUE(shown[0].contains(QStringLiteral("was not read"))) << qPrintable(shown[0]);
    }
    TIBSQL::BeforeFetchHook = nullptr;
    wb.answers.Clear();
    Click(Folder("Generators"));
    Click(Folder(c.folder));
    EXPECT_TRUE(wb.answers.Messages().isEmpty());
    EXPECT_EQ(wb.ViewCaptions(), QStringList{QString::fromLatin1(c.object)});
}

INSTANTIATE_TEST_SUITE_P(Folders, ExplorerListError,
                         ::testing::Values(FailingFolderCase{"Domains", "rdb$fields", "D_ONE"},
                                           FailingFolderCase{"Exceptions", "rdb$exceptions", "E_ONE"}),
                         [](const auto& info) { return std::string(info.param.folder); });

} // namespace
