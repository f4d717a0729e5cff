/*
 * Answers the lower layers' requests for a message, password, file name, font or color with Qt
 * dialogs parented to the active window. Constructing an instance installs it through
 * SetUserDialogs and remembers what was installed before; the destructor restores that only while
 * this instance is still the installed one. Message, Password and FileName check the calling
 * thread: on the graphical thread they call their Here method directly, elsewhere they queue it to
 * the application object and block until it returns. Font and Color open their dialogs on
 * whichever thread calls them.
 */
#include "WidgetDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QColorDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QThread>

#include "DBPasswd.h"
#include "FontData.h"
#include "MessageBox.h"

namespace {

// True when no application object exists yet or the caller runs on the thread that owns it; in
// both cases the Here method is called directly, since there is nothing to queue to or no need to.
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
    // Only restores the previous dialogs when nothing was installed after this one, so a later
    // installation is not undone.
    if (UserDialogs() == this)
        SetUserDialogs(m_previous);
}

int TWidgetDialogs::Message(const TMessageRequest& request)
{
    if (OnGuiThread())
        return MessageHere(request);
    // Returned unchanged only if the queued lambda never assigns it.
    int result = mrCancel;
    // Blocks the worker until the graphical thread has run the lambda, so the by-reference
    // captures of request and result stay alive for the whole call; from the graphical thread this
    // would deadlock, which the check above rules out.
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
    TMessageBox box(request, QApplication::activeWindow());
    box.exec();
    return box.Answer();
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
    // Saving, or opening a file that need not exist, accepts any name; only an open with MustExist
    // limits the choice to existing files.
    dialog.setFileMode(request.Save || !request.MustExist ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The filter is split on '|' into separate name filters, empty pieces dropped; "SQL
    // (*.sql)|All (*)" gives two entries.
    dialog.setNameFilters(request.Filter.split(QLatin1Char('|'), Qt::SkipEmptyParts));
    dialog.setDefaultSuffix(request.DefaultExt);
    if (!request.FileName.isEmpty())
        dialog.selectFile(request.FileName);
    // A cancelled dialog, or one accepted with no file, leaves request.FileName as it was.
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
    // getColor returns an invalid color when the dialog is cancelled.
    if (!chosen.isValid())
        return false;
    request.Color = ToColorRef(chosen);
    return true;
}
