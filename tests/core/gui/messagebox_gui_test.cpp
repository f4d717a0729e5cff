// Message boxes that stay within the screen, on screens of 1280 x 720 and 800 x 600: a server message of
// 150 lines (a user exception's text) scrolls with its OK in view, a long question keeps its question and
// buttons in view, a word longer than the box wraps, long details scroll in an area of their own.
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/Dialogs.h"
#include "core/gui/WidgetDialogs.h"
#include "support/BoxOnScreen.h"
#include "support/ScreenSizes.h"

namespace messagebox_screen_tests {

QString ServerMessage(int lines)
{
    QString text = QStringLiteral("exception 1\r\nE_PRICE\r\n");
    for (int i = 1; i <= lines; ++i)
        text += QStringLiteral("Line %1: the price of item %1 is below the cost agreed for this customer\r\n").arg(i);
    return text + QStringLiteral("At procedure 'CHECK_PRICES' line: 12, col: 5");
}

// Whether the box holds the whole of text: every line of it in one of its labels or text areas.
bool HoldsAll(const QWidget* box, const QString& text)
{
    for (const QString& line : QString(text).replace("\r\n", "\n").split('\n'))
        if (!line.trimmed().isEmpty() && !ksntest::Showing(box, line.trimmed()))
            return false;
    return true;
}

TEST(MessageBoxOnScreen, AServerMessageOf150LinesScrollsAndItsOkIsInView)
{
    if (!ksntest::OnScreens({{1280, 720}, {800, 600}}))
        return;
    TWidgetDialogs dialogs;
    const QString text = ServerMessage(150);
    bool seen = false;
    const auto watch = ksntest::WhenBoxShown([&](QDialog* box) {
        seen = true;
        EXPECT_TRUE(ksntest::AvailableScreen(box).contains(box->frameGeometry()))
            << box->frameGeometry().height() << " px high";
        EXPECT_TRUE(HoldsAll(box, text));
        QWidget* shown = ksntest::Showing(box, "Line 150:");
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(ksntest::ShowsWhole(shown));
        EXPECT_TRUE(ksntest::PieceInView(box, "E_PRICE"));
        ASSERT_TRUE(ksntest::ButtonsInView(box, {"OK"}));
        QTest::mouseClick(ksntest::ButtonOf(box, "OK"), Qt::LeftButton);
    });
    EXPECT_EQ(MessageDlg(text, TMsgDlgType::Error, mbOK), mrOk);
    EXPECT_TRUE(seen);
}

// A box that asks after a long text: the text scrolls, the question and Yes/No stay in view, whether the
// question is a paragraph of its own or the text's last line.
TEST(MessageBoxOnScreen, ALongTextKeepsItsQuestionAndButtonsInView)
{
    if (!ksntest::OnScreens({{1280, 720}, {800, 600}}))
        return;
    TWidgetDialogs dialogs;
    for (const char* before : {"\r\n\r\n", "\r\n"}) {
        const QString text = ServerMessage(150) + before + "Delete the rows of these items now?";
        const auto watch = ksntest::WhenBoxShown([&](QDialog* box) {
            EXPECT_TRUE(ksntest::AvailableScreen(box).contains(box->frameGeometry()));
            EXPECT_TRUE(HoldsAll(box, text));
            EXPECT_TRUE(ksntest::PieceInView(box, "Delete the rows of these items now?"));
            EXPECT_TRUE(ksntest::ShowsWhole(ksntest::Showing(box, "Line 150:")));
            ASSERT_TRUE(ksntest::ButtonsInView(box, {"Yes", "No"}));
            QTest::mouseClick(ksntest::ButtonOf(box, "No"), Qt::LeftButton);
        });
        EXPECT_EQ(MessageDlg(text, TMsgDlgType::Confirmation, mbYesNo, mbYes), mrNo) << QString(before).size();
    }
}

// A word of 200 characters (a path, a key) is broken at the box's edge instead of being cut there.
TEST(MessageBoxOnScreen, AWordOf200CharactersWraps)
{
    if (!ksntest::OnScreens({{1280, 720}, {800, 600}}))
        return;
    TWidgetDialogs dialogs;
    const QString word = QStringLiteral("0123456789ABCDEFGHIJ").repeated(10);
    const auto watch = ksntest::WhenBoxShown([&](QDialog* box) {
        EXPECT_TRUE(ksntest::AvailableScreen(box).contains(box->frameGeometry()));
        QWidget* shown = ksntest::Showing(box, word);
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(ksntest::InView(shown));
        EXPECT_TRUE(ksntest::ShowsWhole(shown));
        // The focus is on the default button, which Enter presses, as in any box.
        EXPECT_EQ(QApplication::focusWidget(), ksntest::ButtonOf(box, "OK"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    EXPECT_EQ(MessageDlg("The key " + word + " is not in the index.", TMsgDlgType::Warning, mbOK), mrOk);
}

// Details of a thousand lines scroll in an area of their own; the text above them and the buttons stay
// in view, and Escape gives the cautious answer.
TEST(MessageBoxOnScreen, LongDetailsScrollApart)
{
    if (!ksntest::OnScreens({{1280, 720}, {800, 600}}))
        return;
    TWidgetDialogs dialogs;
    TMessageRequest r;
    r.Text = "These statements will run:\r\n\r\nRun them now?";
    for (int i = 1; i <= 1000; ++i)
        r.Details += QStringLiteral("UPDATE T SET X = %1 WHERE ID = %1^\r\n").arg(i);
    r.Type = TMsgDlgType::Confirmation;
    r.Buttons = mbYesNoCancel;
    const auto watch = ksntest::WhenBoxShown([&](QDialog* box) {
        EXPECT_TRUE(ksntest::AvailableScreen(box).contains(box->frameGeometry()));
        EXPECT_TRUE(ksntest::PieceInView(box, "These statements will run:"));
        EXPECT_TRUE(ksntest::PieceInView(box, "Run them now?"));
        EXPECT_TRUE(ksntest::PieceInView(box, "WHERE ID = 1^"));
        QWidget* details = ksntest::Showing(box, "WHERE ID = 1000^");
        ASSERT_NE(details, nullptr);
        EXPECT_TRUE(ksntest::ShowsWhole(details));
        EXPECT_TRUE(ksntest::ButtonsInView(box, {"Yes", "No", "Cancel"}));
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_EQ(MessageBox(r), mrCancel);
}

} // namespace messagebox_screen_tests
