#include "WidgetDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QColorDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QThread>

#include "DBPasswd.h"
#include "FontData.h"

namespace {

struct ButtonMap {
    int ours;
    QMessageBox::StandardButton qt;
};
constexpr ButtonMap Buttons[] = {
    {mbYes, QMessageBox::Yes}, {mbNo, QMessageBox::No}, {mbOK, QMessageBox::Ok},
    {mbCancel, QMessageBox::Cancel}, {mbAbort, QMessageBox::Abort}, {mbRetry, QMessageBox::Retry},
    {mbIgnore, QMessageBox::Ignore}, {mbAll, QMessageBox::YesToAll}, {mbNoToAll, QMessageBox::NoToAll},
    {mbYesToAll, QMessageBox::YesToAll},
};

QMessageBox::Icon IconOf(TMsgDlgType t)
{
    switch (t) {
    case TMsgDlgType::Warning: return QMessageBox::Warning;
    case TMsgDlgType::Error: return QMessageBox::Critical;
    case TMsgDlgType::Information: return QMessageBox::Information;
    case TMsgDlgType::Confirmation: return QMessageBox::Question;
    case TMsgDlgType::Custom: break;
    }
    return QMessageBox::NoIcon;
}

bool OnGuiThread()
{
    return !qApp || QThread::currentThread() == qApp->thread();
}

} // namespace

TWidgetDialogs::TWidgetDialogs()
{
    m_previous = SetUserDialogs(this);
}

TWidgetDialogs::~TWidgetDialogs()
{
    if (UserDialogs() == this)
        SetUserDialogs(m_previous);
}

int TWidgetDialogs::Message(const TMessageRequest& request)
{
    if (OnGuiThread())
        return MessageHere(request);
    int result = mrCancel;
    QMetaObject::invokeMethod(qApp, [&] { result = MessageHere(request); }, Qt::BlockingQueuedConnection);
    return result;
}

bool TWidgetDialogs::Password(TPasswordRequest& request)
{
    if (OnGuiThread())
        return PasswordHere(request);
    bool result = false;
    QMetaObject::invokeMethod(qApp, [&] { result = PasswordHere(request); }, Qt::BlockingQueuedConnection);
    return result;
}

bool TWidgetDialogs::FileName(TFileNameRequest& request)
{
    if (OnGuiThread())
        return FileNameHere(request);
    bool result = false;
    QMetaObject::invokeMethod(qApp, [&] { result = FileNameHere(request); }, Qt::BlockingQueuedConnection);
    return result;
}

int TWidgetDialogs::MessageHere(const TMessageRequest& request)
{
    QMessageBox box(IconOf(request.Type), request.Caption, request.Text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    int defaultButton = request.DefaultButton;
    for (const ButtonMap& b : Buttons) {
        if (!(request.Buttons & b.ours))
            continue;
        // "All" has no button of its own in Qt; it shares Yes to All's look only when that is absent.
        if (b.ours == mbAll && (request.Buttons & mbYesToAll))
            continue;
        box.addButton(b.qt);
        if (defaultButton == 0)
            defaultButton = b.ours;
    }
    for (const ButtonMap& b : Buttons)
        if (b.ours == defaultButton)
            box.setDefaultButton(b.qt);
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    for (const ButtonMap& b : Buttons)
        if (b.qt == clicked && (request.Buttons & b.ours))
            return ModalResultOf(b.ours);
    // Closed with Escape or the window's close button: the cautious answer.
    if (request.Buttons & mbCancel)
        return mrCancel;
    if (request.Buttons & mbNo)
        return mrNo;
    return mrOk;
}

bool TWidgetDialogs::PasswordHere(TPasswordRequest& request)
{
    TGetDBPasswd dialog(QApplication::activeWindow());
    dialog.PrepareFor(request.UserName);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    request.Password = dialog.Passwd()->text();
    request.RememberPassword = dialog.RemPasswd()->isChecked();
    return true;
}

bool TWidgetDialogs::FileNameHere(TFileNameRequest& request)
{
    QFileDialog dialog(QApplication::activeWindow(), request.Title, request.FileName);
    dialog.setAcceptMode(request.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.Save || !request.MustExist ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(request.Filter.split(QLatin1Char('|'), Qt::SkipEmptyParts));
    dialog.setDefaultSuffix(request.DefaultExt);
    if (!request.FileName.isEmpty())
        dialog.selectFile(request.FileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    request.FileName = dialog.selectedFiles().first();
    return true;
}

bool TWidgetDialogs::Font(TFontRequest& request)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, ToQFont(request.Font), QApplication::activeWindow());
    if (ok)
        FromQFont(chosen, request.Font);
    return ok;
}

bool TWidgetDialogs::Color(TColorRequest& request)
{
    const QColor chosen = QColorDialog::getColor(ToQColor(request.Color), QApplication::activeWindow());
    if (!chosen.isValid())
        return false;
    request.Color = ToColorRef(chosen);
    return true;
}
