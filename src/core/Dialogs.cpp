/*
 * Sends every message, password, file-name, font and colour request to the one TUserDialogs held
 * in a file-level pointer. With none installed, it logs the message and gives the cautious answer
 * instead. Every message function ends in MessageBox(TMessageRequest), which fills in a missing
 * caption and buttons before dispatching. CurrentExceptionText rethrows the exception in flight to
 * read it, so it and ShowCurrentException work only inside a catch block.
 */
#include "Dialogs.h"

#include <QLoggingCategory>

#include "platform/clx/MessageError.h"
#include "platform/ibx/IBError.h"

Q_LOGGING_CATEGORY(lcDialogs, "ksn.core.dialogs")

namespace {

// Not owned: SetUserDialogs swaps it, and nothing here deletes it.
TUserDialogs* g_dialogs = nullptr;

} // namespace

// The order of the checks decides the answer. mbYesNoCancel gives mrCancel, mbYesNo gives mrNo,
// and mbAbort | mbRetry | mbIgnore gives mrAbort.
int CautiousAnswer(int buttons)
{
    if (buttons & mbCancel)
        return mrCancel;
    if (buttons & mbNo)
        return mrNo;
    if (buttons & mbAbort)
        return mrAbort;
    return mrOk;
}

// Expects a single flag. A combination such as mbYesNo matches no case and gives mrNone.
int ModalResultOf(int button)
{
    switch (button) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    default: return mrNone;
    }
}

QString DefaultCaption(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::Warning: return QStringLiteral("Warning");
    case TMsgDlgType::Error: return QStringLiteral("Error");
    case TMsgDlgType::Information: return QStringLiteral("Information");
    case TMsgDlgType::Confirmation: return QStringLiteral("Confirm");
    // Custom gets no caption, so MessageBox leaves such a message without one.
    case TMsgDlgType::Custom: break;
    }
    return QString();
}

// Returning the previous implementation lets a test install its answerer and put the old one back
// afterwards.
TUserDialogs* SetUserDialogs(TUserDialogs* dialogs)
{
    TUserDialogs* old = g_dialogs;
    g_dialogs = dialogs;
    return old;
}

TUserDialogs* UserDialogs()
{
    return g_dialogs;
}

int MessageBox(TMessageRequest request)
{
    // The request is taken by value, so these defaults change only this copy. Every implementation
    // and the fallback then see a caption and at least one button.
    if (request.Caption.isEmpty())
        request.Caption = DefaultCaption(request.Type);
    if (request.Buttons == 0)
        request.Buttons = mbOK;
    if (g_dialogs)
        return g_dialogs->Message(request);
    // With nothing installed, the text goes to the log at warning level, and the details follow as
    // a second entry.
    qCWarning(lcDialogs).noquote() << request.Caption << ":" << request.Text;
    if (!request.Details.isEmpty())
        qCWarning(lcDialogs).noquote() << request.Details;
    return CautiousAnswer(request.Buttons);
}

int MessageBox(const QString& text, const QString& caption, TMsgDlgType type, int buttons, int defaultButton)
{
    TMessageRequest r;
    r.Text = text;
    r.Caption = caption;
    r.Type = type;
    r.Buttons = buttons;
    r.DefaultButton = defaultButton;
    return MessageBox(std::move(r));
}

int MessageDlg(const QString& text, TMsgDlgType type, int buttons, int defaultButton)
{
    return MessageBox(text, QString(), type, buttons, defaultButton);
}

void ShowMessage(const QString& text)
{
    MessageBox(text, QString(), TMsgDlgType::Information, mbOK);
}

bool AskDBPassword(TPasswordRequest& request)
{
    if (g_dialogs)
        return g_dialogs->Password(request);
    // The request is left untouched and the caller sees a cancelled prompt.
    qCWarning(lcDialogs) << "A database password was asked for, but no dialog can be shown";
    return false;
}

bool TUserDialogs::FileName(TFileNameRequest& request)
{
    Q_UNUSED(request);
    return false;
}

bool AskFileName(TFileNameRequest& request)
{
    if (g_dialogs)
        return g_dialogs->FileName(request);
    qCWarning(lcDialogs) << "A file name was asked for, but no dialog can be shown";
    return false;
}

bool ChooseFont(TFontData& font)
{
    if (!g_dialogs)
        return false;
    // The dialog works on a copy, so the caller's font changes only when the dialog is confirmed.
    TFontRequest request{font};
    if (!g_dialogs->Font(request))
        return false;
    font = request.Font;
    return true;
}

bool ChooseColor(quint32& colorRef)
{
    if (!g_dialogs)
        return false;
    TColorRequest request{colorRef};
    if (!g_dialogs->Color(request))
        return false;
    colorRef = request.Color;
    return true;
}

QString CurrentExceptionText()
{
    try {
        // A bare throw rethrows the current exception, and the first matching catch clause decides
        // the text. Called with no exception in flight, it ends the program through
        // std::terminate.
        throw;
    } catch (const EIBError& e) {
        return e.Message();
    } catch (const EMessageError& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

void ShowCurrentException()
{
    MessageDlg(CurrentExceptionText(), TMsgDlgType::Error, mbOK);
}
