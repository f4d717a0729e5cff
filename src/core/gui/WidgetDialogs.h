#pragma once
// The Qt Widgets answer to the lower layers' message boxes and password prompt (core/Dialogs.h).
// main() creates one after the application object and installs it; it uninstalls itself when freed.
// Calls from a worker thread run on the graphical thread while the worker waits.
#include "core/Dialogs.h"

class QWidget;

class TWidgetDialogs : public TUserDialogs {
public:
    TWidgetDialogs();
    ~TWidgetDialogs() override;

    int Message(const TMessageRequest& request) override;
    bool Password(TPasswordRequest& request) override;
    bool FileName(TFileNameRequest& request) override;
    bool Font(TFontRequest& request) override;
    bool Color(TColorRequest& request) override;

private:
    bool FileNameHere(TFileNameRequest& request);
    int MessageHere(const TMessageRequest& request);
    bool PasswordHere(TPasswordRequest& request);
    TUserDialogs* m_previous = nullptr;
};
