#pragma once
// For the window benchmarks: a temporary HOME with the options store (nothing of the user's own
// configuration is read or written) and message boxes answered with their first button, so a window
// that ends its work with "Script Executed Successfully !" does not wait for a click.
#include "BenchSupport.h"
#include "core/Dialogs.h"

namespace benchgui {

class Home : public TUserDialogs {
public:
    Home() { m_previous = SetUserDialogs(this); }
    ~Home() override { SetUserDialogs(m_previous); }
    int Message(const TMessageRequest& request) override
    {
        Messages << request.Text;
        return mrOk;
    }
    bool Password(TPasswordRequest&) override { return false; }
    QString Path() const { return m_home.Path(); }

    QStringList Messages;

private:
    ksnbench::BenchHome m_home;
    TUserDialogs* m_previous = nullptr;
};

} // namespace benchgui
