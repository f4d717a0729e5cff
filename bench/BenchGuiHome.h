#pragma once
// For the window benchmarks: a temporary HOME with the options store (nothing of the user's own
// configuration is read or written) and message boxes answered with their first button, so a window
// that ends its work with "Script Executed Successfully !" does not wait for a click.
#include <QTemporaryDir>
#include <memory>

#include "core/Dialogs.h"
#include "core/Options.h"

namespace benchgui {

class Home : public TUserDialogs {
public:
    Home()
    {
        qputenv("HOME", m_dir.path().toUtf8());
        TOptionsStore::Locations where;
        where.Home = m_dir.path();
        where.ExecutableDir = m_dir.path();
        where.SystemDir = m_dir.path() + "/etc";
        m_store = std::make_unique<TOptionsStore>(where);
        m_previous = SetUserDialogs(this);
    }
    ~Home() override { SetUserDialogs(m_previous); }
    int Message(const TMessageRequest& request) override
    {
        Messages << request.Text;
        return mrOk;
    }
    bool Password(TPasswordRequest&) override { return false; }
    QString Path() const { return m_dir.path(); }

    QStringList Messages;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TOptionsStore> m_store;
    TUserDialogs* m_previous = nullptr;
};

} // namespace benchgui
