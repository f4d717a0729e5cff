// The table update wizard's header at every size the wizard can take, from its smallest up: each line
// of it shows its whole text, none squeezed into a slot of one line.
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "CompileFixture.h"
#include "editors/EditTable_Compile.h"
#include "support/BoxOnScreen.h"

namespace wizard_header_tests {

const char* const HeaderLines[] = {
    "Welcome to the Table Update Wizard !",
    "To carefully save all changes we must perform the following steps:",
    "- drop all changed or removed constraints",
    "- alter table fields",
    "- create all changed or created constraints",
    "If you have changed any fields with \"Keep Data\" flag we must:",
    "- Prepare Update Script",
    "- Execute Update Script",
};

TEST(CompileWizardHeader, KeepsItsTextWholeAtEverySize)
{
    TTableCompilationWizard wizard;
    // A constraint to drop: the wizard opens on its first page, which does nothing until Next.
    compiletest::EditorData::AddWork(wizard.MT1, "CHECK", "CHK_PRICE");
    wizard.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wizard));
    const QSize usual = wizard.size();
    // The wizard takes no size below its minimum: asking for less gives the smallest it has.
    wizard.resize(1, 1);
    QApplication::processEvents();
    const QSize least = wizard.size();
    EXPECT_EQ(least, wizard.minimumSize().expandedTo(QSize(1, 1)));
    // Each page but that of the descriptions, which saves them as soon as it is shown; the page's step
    // line is bold, and wider.
    for (int page : {0, 1, 2, 4, 5})
    for (const QSize& size : {QSize(1, 1), QSize(least.width(), usual.height()), QSize(usual.width(), least.height()),
                              usual, usual * 2}) {
        wizard.Pages->setCurrentIndex(page);
        wizard.resize(size);
        QApplication::processEvents();
        for (const char* line : HeaderLines) {
            auto* label = qobject_cast<QLabel*>(ksntest::Showing(&wizard, line));
            ASSERT_NE(label, nullptr) << line;
            EXPECT_TRUE(ksntest::ShowsWhole(label))
                << line << " at " << wizard.width() << " x " << wizard.height() << ": " << label->width() << " x "
                << label->height();
        }
    }
}

} // namespace wizard_header_tests
