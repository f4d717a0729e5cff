#pragma once
// Message boxes and the database password prompt, as the lower layers ask for them.
//
// Core, model and tools code never creates a widget: it calls MessageDlg / MessageBox / ShowMessage /
// AskDBPassword, ChooseFont or ChooseColor, which go to the one installed TUserDialogs. The program installs
// the Qt Widgets implementation (core/gui/WidgetDialogs.h) at start; tests install an answering one
// (tests/support/DialogAnswers.h). With none installed a message is logged and answered with its most
// cautious button (Cancel, else No, else OK), and a password prompt counts as cancelled.
#include <QString>

#include "core/Options.h"

enum class TMsgDlgType { Warning, Error, Information, Confirmation, Custom };

// Buttons (combine with |).
enum TMsgDlgBtn : int {
    mbYes = 0x1, mbNo = 0x2, mbOK = 0x4, mbCancel = 0x8, mbAbort = 0x10, mbRetry = 0x20, mbIgnore = 0x40,
    mbAll = 0x80, mbNoToAll = 0x100, mbYesToAll = 0x200,
};
inline constexpr int mbYesNo = mbYes | mbNo;
inline constexpr int mbYesNoCancel = mbYes | mbNo | mbCancel;
inline constexpr int mbOKCancel = mbOK | mbCancel;

// Answers.
enum TModalResult : int {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
    mrAll = 8, mrNoToAll = 9, mrYesToAll = 10,
};
// The answer a button gives (mbYes -> mrYes ...).
int ModalResultOf(int button);
// The answer of a message closed without a button (Escape, the window's close button, nobody to ask):
// Cancel, else No, else Abort, else OK.
int CautiousAnswer(int buttons);

struct TMessageRequest {
    QString Text;
    QString Caption;            // empty: the usual caption of the type ("Error", "Warning", ...)
    TMsgDlgType Type = TMsgDlgType::Information;
    int Buttons = mbOK;
    int DefaultButton = 0;      // one TMsgDlgBtn; 0: the first of Buttons in the order above
    // A long part that the message refers to (statements, a log): shown apart from Text in an area that
    // scrolls, so that Text, its question and the buttons stay in view however long it is.
    QString Details;
};

// A file-open or file-save dialog. Filters are "Text (*.ext)" entries separated by "|", as the
// windows write them; the chosen name comes back in FileName.
struct TFileNameRequest {
    bool Save = false;          // false: open
    QString Title;
    QString Filter;
    QString DefaultExt;         // added to a chosen name without an extension ("gdb", no dot)
    QString FileName;           // in: the starting name; out: the chosen one
    bool MustExist = false;     // open: only an existing file is accepted
};

struct TPasswordRequest {
    QString UserName;           // shown, not editable
    QString Password;           // out
    bool RememberPassword = false;   // out
};

// The font dialog: opens on Font and, when confirmed, leaves the chosen font there (colour and
// character set stay as they were).
struct TFontRequest {
    TFontData Font;
};

// The colour dialog: opens on Color (0x00BBGGRR) and, when confirmed, leaves the chosen colour there.
struct TColorRequest {
    quint32 Color = 0;
};

class TUserDialogs {
public:
    virtual ~TUserDialogs() = default;
    // Shows the message and gives the TModalResult of the button chosen.
    virtual int Message(const TMessageRequest& request) = 0;
    // Shows the password prompt; true when confirmed (Password and RememberPassword filled).
    virtual bool Password(TPasswordRequest& request) = 0;
    // Shows a file-name dialog; true when a name was chosen (FileName filled). Without an override
    // every request counts as cancelled.
    virtual bool FileName(TFileNameRequest& request);
    // The font and colour dialogs; true when confirmed. Answerers without them cancel.
    virtual bool Font(TFontRequest& request) { return false; }
    virtual bool Color(TColorRequest& request) { return false; }
};

// Installs the implementation (not owned); returns the one installed before. nullptr uninstalls.
TUserDialogs* SetUserDialogs(TUserDialogs* dialogs);
TUserDialogs* UserDialogs();

int MessageDlg(const QString& text, TMsgDlgType type, int buttons, int defaultButton = 0);
// The one way every message is shown (the others fill a request): an empty Caption gets the type's.
int MessageBox(TMessageRequest request);
int MessageBox(const QString& text, const QString& caption, TMsgDlgType type, int buttons, int defaultButton = 0);
void ShowMessage(const QString& text);
// The password prompt for a database connection.
bool AskDBPassword(TPasswordRequest& request);
// The font and colour dialogs on the value given; true and the value changed when confirmed.
bool ChooseFont(TFontData& font);
bool ChooseColor(quint32& colorRef);

// A file name to open or to save to; false when cancelled (or nothing can ask).
bool AskFileName(TFileNameRequest& request);

// The text of the exception in flight (call from a catch block): the server's message of an EIBError,
// the message of our own errors, what() of any other.
QString CurrentExceptionText();
// Shows CurrentExceptionText in an error box (call from a catch block).
void ShowCurrentException();

// The caption a message of that type gets when none is given.
QString DefaultCaption(TMsgDlgType type);
