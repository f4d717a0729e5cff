/*
 * Drives the widget dialogs through the same calls that other code uses. A TWidgetDialogs object
 * in each test makes AskDBPassword and MessageDlg open real modal dialogs. WhenShown polls from
 * the event loop to find the dialog once it is visible, check its widgets and close it as a user
 * would. The tests cover the password prompt, message-box buttons and a box asked for from a
 * worker thread, then the form-position store and the font and colour conversions.
 */
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "core/gui/DBPasswd.h"
#include "core/gui/FontData.h"
#include "core/gui/FormStore.h"
#include "core/gui/MessageBox.h"
#include "core/gui/WidgetDialogs.h"
#include "support/TempHome.h"

namespace {

// Runs `act` on the modal dialog of that class once it is shown. The polling timer belongs to the
// application and deletes itself when it has found the dialog or given up, so nothing of it is left.
template <class Dialog>
void WhenShown(std::function<void(Dialog*)> act)
{
    // The timer is parented to the application so it outlives this call and keeps firing inside
    // the modal dialog's own event loop.
    auto* poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act = std::move(act), tries = 0]() mutable {
        Dialog* shown = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<Dialog*>(w); d && d->isVisible()) {
                shown = d;
                break;
            }
        // It ticks every 10 ms for up to 200 tries, about two seconds, then gives up without
        // calling act.
        if (!shown && ++tries < 200)
            return;
        // The timer is stopped before act runs, so a later tick cannot act on the same dialog a
        // second time.
        poll->stop();
        poll->deleteLater();
        if (shown)
            act(shown);
    });
    poll->start();
}

} // namespace

TEST(PasswordPrompt, FormAndOkWithRememberPassword)
{
    TWidgetDialogs dialogs;
    bool checked = false;
    // This is set up before the call that opens the dialog, because AskDBPassword does not return
    // until the dialog closes.
    WhenShown<TGetDBPasswd>([&](TGetDBPasswd* d) {
        EXPECT_EQ(d->windowTitle(), "Enter database password");
        EXPECT_EQ(d->UserName()->text(), "SYSDBA");
        EXPECT_FALSE(d->UserName()->isEnabled());
        EXPECT_FALSE(d->LoginL()->isEnabled());
        EXPECT_EQ(d->LoginL()->text(), "User Name:");
        EXPECT_EQ(d->Passwd()->echoMode(), QLineEdit::Password);
        EXPECT_EQ(d->RemPasswd()->text(), "&Remember Password");
        EXPECT_EQ(d->OkBtn()->text(), "&OK");
        EXPECT_TRUE(d->OkBtn()->isDefault());
        EXPECT_EQ(d->CancelBtn()->text(), "&Cancel");
        EXPECT_EQ(d->focusWidget(), d->Passwd());
        QTest::keyClicks(d->Passwd(), "s3cret");
        d->RemPasswd()->setChecked(true);
        checked = true;
        QTest::keyClick(d->Passwd(), Qt::Key_Return);   // the default button confirms
    });
    TPasswordRequest r;
    r.UserName = "SYSDBA";
    ASSERT_TRUE(AskDBPassword(r));
    // Proves the callback actually ran while the dialog was open.
    EXPECT_TRUE(checked);
    EXPECT_EQ(r.Password, "s3cret");
    EXPECT_TRUE(r.RememberPassword);
}

TEST(PasswordPrompt, CancelGivesNothing)
{
    TWidgetDialogs dialogs;
    WhenShown<TGetDBPasswd>([](TGetDBPasswd* d) {
        d->Passwd()->setText("typed");
        d->RemPasswd()->setChecked(true);
        // Text typed and Remember checked before cancelling must not reach the request.
        QTest::mouseClick(d->CancelBtn(), Qt::LeftButton);
    });
    TPasswordRequest r;
    r.UserName = "ALICE";
    EXPECT_FALSE(AskDBPassword(r));
    EXPECT_TRUE(r.Password.isEmpty());
    EXPECT_FALSE(r.RememberPassword);
}

TEST(MessageBoxes, ButtonsCaptionAndAnswer)
{
    TWidgetDialogs dialogs;
    WhenShown<TMessageBox>([](TMessageBox* box) {
        EXPECT_EQ(box->windowTitle(), "Confirm");
        EXPECT_EQ(box->TextArea()->toPlainText(), "Drop it?");
        EXPECT_EQ(box->Request().Type, TMsgDlgType::Confirmation);
        // mbNo, passed as the default, becomes the default button, and mbYesNo has no OK button.
        EXPECT_EQ(box->DefaultButton(), box->Button(mbNo));
        EXPECT_NE(box->Button(mbYes), nullptr);
        EXPECT_EQ(box->Button(mbOK), nullptr);
        box->Button(mbYes)->click();
    });
    EXPECT_EQ(MessageDlg("Drop it?", TMsgDlgType::Confirmation, mbYesNo, mbNo), mrYes);

    // Escape on a box that offers Cancel answers mrCancel.
    WhenShown<TMessageBox>([](TMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
    EXPECT_EQ(MessageDlg("Continue?", TMsgDlgType::Warning, mbYesNoCancel), mrCancel);
}

TEST(MessageBoxes, AskedFromAWorkerThread)
{
    TWidgetDialogs dialogs;
    WhenShown<TMessageBox>([](TMessageBox* box) { box->Button(mbOK)->click(); });
    int answer = -1;
    // The worker blocks in MessageDlg while the main thread keeps processing events, so the timer
    // can find the box and click OK.
    QThread* worker = QThread::create([&] { answer = MessageDlg("From a worker", TMsgDlgType::Error, mbOK); });
    worker->start();
    // Events keep being processed until the worker ends. Waiting on the worker alone would stop
    // the event loop that the polling timer runs in.
    while (!worker->isFinished())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    worker->wait();
    delete worker;
    EXPECT_EQ(answer, mrOk);
}

TEST(FormStore, SaveAndLoadTheOwnersPosition)
{
    ksntest::TempHome home;
    QWidget a;
    QWidget b;
    TFormStore storeA(&a);
    TFormStore storeB(&b);
    // Both stores write to the same file and are told apart by their form class names.
    for (TFormStore* s : {&storeA, &storeB})
        s->SetIniFileName(UserConfigDir() + ".form_positions");
    storeA.SetFormClassName("TMainForm");
    storeB.SetFormClassName("TDBExplorer");
    a.setGeometry(40, 50, 320, 240);
    b.setGeometry(60, 70, 200, 500);
    a.move(40, 50);
    b.move(60, 70);
    storeA.SavePosition();
    storeB.SavePosition();

    QWidget a2;
    a2.move(1, 1);
    a2.resize(10, 10);
    TFormStore loadA(&a2);
    loadA.SetIniFileName(UserConfigDir() + ".form_positions");
    loadA.SetFormClassName("TMainForm");
    // The keys saved under TMainForm restore a2's position and size.
    loadA.LoadPosition();
    EXPECT_EQ(a2.pos(), QPoint(40, 50));
    EXPECT_EQ(a2.size(), QSize(320, 240));

    // another class's keys do not touch it; missing keys leave it where it is
    QWidget c;
    c.move(5, 6);
    c.resize(70, 80);
    TFormStore loadC(&c);
    loadC.SetIniFileName(UserConfigDir() + ".form_positions");
    loadC.SetFormClassName("TSQLEditor");
    loadC.LoadPosition();
    EXPECT_EQ(c.pos(), QPoint(5, 6));
    EXPECT_EQ(c.size(), QSize(70, 80));

    // the C++ class name stands in while no class name is set
    EXPECT_EQ(TFormStore(&c).FormClassName(), "QWidget");
    // Every store uses the same section name, so only the form class name keeps the saved
    // positions apart.
    EXPECT_EQ(storeA.SectionName(), "FormPositions");
}

TEST(FontData, QtFormsAndBack)
{
    const TFontData data{"DejaVu Sans Mono", 12, 0x0000FF, 204, fsBold | fsUnderline};
    const QFont f = ToQFont(data);
    EXPECT_EQ(f.family(), "DejaVu Sans Mono");
    EXPECT_EQ(f.pointSize(), 12);
    EXPECT_TRUE(f.bold());
    EXPECT_FALSE(f.italic());
    EXPECT_TRUE(f.underline());
    // back starts with the same colour and fourth value as data, so the equality checks what
    // FromQFont fills in from the QFont: name, size and style.
    TFontData back{"x", 1, 0x0000FF, 204, 0};
    FromQFont(f, back);
    EXPECT_EQ(back, data);
    // Colour values are laid out as 0x00BBGGRR, with red in the low byte.
    EXPECT_EQ(ToQColor(0x0000FF), QColor(Qt::red));
    EXPECT_EQ(ToQColor(0xFF0000), QColor(Qt::blue));
    EXPECT_EQ(ToColorRef(QColor(0, 128, 0)), 0x008000u);
}
