// The SQL editor's error box for a server message of 150 lines (a user exception's text), on screens of
// 1280 x 720 and 800 x 600: it stays on the screen, the whole message is there to scroll through, and
// its OK is in view and closes it.
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "sqltools/SqlToolsFixture.h"
#include "core/gui/WidgetDialogs.h"
#include "sqltools/SQL_Editor.h"
#include "sqltools/SynEditKestrin.h"
#include "support/BoxOnScreen.h"
#include "support/ScreenSizes.h"

namespace sqleditor_errorbox_tests {

TEST(SQLEditorErrorBox, AUserExceptionOf150LinesFitsTheScreen)
{
    if (!ksntest::OnScreens({{1280, 720}, {800, 600}}))
        return;
    sqltoolstest::RegisteredDatabase reg({"create exception E_LONG 'long'"});
    reg.Select();
    TWidgetDialogs dialogs;
    TSQLEditor editor;
    editor.DBIndex = reg.index;
    editor.InitForDatabase();
    // Short lines keep the message inside what the server keeps of an exception's text.
    editor.SQLText->SetText("execute block as declare m varchar(1000) = ''; declare i integer = 1; begin "
                            "while (i <= 150) do begin m = m || 'L' || i || ascii_char(10); i = i + 1; end "
                            "exception E_LONG m; end");
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    bool seen = false;
    const auto watch = ksntest::WhenBoxShown([&](QDialog* box) {
        seen = true;
        EXPECT_TRUE(ksntest::AvailableScreen(box).contains(box->frameGeometry()))
            << box->frameGeometry().height() << " px high";
        EXPECT_TRUE(ksntest::PieceInView(box, "E_LONG"));
        QWidget* message = ksntest::Showing(box, "L150");
        ASSERT_NE(message, nullptr);
        EXPECT_TRUE(ksntest::Showing(box, "L1\n"));
        EXPECT_TRUE(ksntest::ShowsWhole(message));
        ASSERT_TRUE(ksntest::ButtonsInView(box, {"OK"}));
        QTest::mouseClick(ksntest::ButtonOf(box, "OK"), Qt::LeftButton);
    });
    editor.ExecQueryActionExecute();
    QTRY_VERIFY_WITH_TIMEOUT(!editor.IsRunning() && seen, 30000);
    if (editor.Tran->Active())
        editor.Tran->Rollback();
}

} // namespace sqleditor_errorbox_tests
