#pragma once
// For the registry, server list, data module and object groups tests: a temporary HOME with its own
// options store (ksntest::TempHome) plus file helpers, and an answering dialog set that records what
// was asked.
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

#include "core/Dialogs.h"
#include "core/Options.h"
#include "support/TempHome.h"

namespace coredbtest {

class TempHome : public ksntest::TempHome {
public:
    QString File(const QString& name) const { return UserConfigDir() + name; }
    TOptions& Opts() { return Store().Options(); }

    static QByteArray Read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void Write(const QString& path, const QByteArray& content)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
};

// Installed for its lifetime. The password prompt is answered with `password` (cancelled when
// `confirm` is off); messages are recorded and answered OK.
class Answers : public TUserDialogs {
public:
    Answers() { m_previous = SetUserDialogs(this); }
    ~Answers() override { SetUserDialogs(m_previous); }

    int Message(const TMessageRequest& request) override
    {
        messages << request.Text;
        return mrOk;
    }
    bool Password(TPasswordRequest& request) override
    {
        ++prompts;
        promptedUser = request.UserName;
        if (!confirm)
            return false;
        request.Password = password;
        request.RememberPassword = remember;
        return true;
    }

    bool confirm = false;
    QString password;
    bool remember = false;
    int prompts = 0;
    QString promptedUser;
    QStringList messages;

private:
    TUserDialogs* m_previous = nullptr;
};

} // namespace coredbtest
