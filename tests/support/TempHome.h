#pragma once
// TempHome: a temporary HOME folder and a fresh set of the process-wide objects of the core services,
// for the lifetime of the fixture: the options store (reading and writing below the temporary HOME;
// the system-wide folder is a folder of the fixture that does not exist unless a test creates it),
// CurrentSQLDialect back at 3, and an empty frame-class registry. The previous HOME and dialect come
// back afterwards.
//
// Header-only, so that only tests that link the core library include it.
//     ksntest::TempHome home;            // store created at once
//     ksntest::TempHome home(false);     // create it later: home.Start() (after writing files)
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "core/FrameRegistry.h"
#include "core/Options.h"
#include "core/SQLUtils.h"

namespace ksntest {

class TempHome {
public:
    explicit TempHome(bool start = true)
        : m_oldHome(qgetenv("HOME")), m_hadHome(qEnvironmentVariableIsSet("HOME")), m_oldDialect(CurrentSQLDialect)
    {
        qputenv("HOME", m_dir.path().toUtf8());
        CurrentSQLDialect = 3;
        m_frames = std::make_unique<TFrameRegistry>();
        if (start)
            Start();
    }
    ~TempHome()
    {
        m_store.reset();
        m_frames.reset();
        CurrentSQLDialect = m_oldDialect;
        if (m_hadHome)
            qputenv("HOME", m_oldHome);
        else
            qunsetenv("HOME");
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    // Creates (or re-creates) the options store, as the program's start does.
    TOptionsStore& Start()
    {
        m_store.reset();
        TOptionsStore::Locations where;
        where.Home = m_dir.path();
        where.ExecutableDir = m_dir.path();
        where.SystemDir = SystemDir();
        m_store = std::make_unique<TOptionsStore>(where);
        return *m_store;
    }
    TOptionsStore& Store() { return *m_store; }

    QString Home() const { return m_dir.path(); }
    // "<home>/.Kestrin/"
    QString UserConfig() const { return m_dir.path() + "/.Kestrin/"; }
    // The system-wide folder the store looks at; create it to test reading from it.
    QString SystemDir() const { return m_dir.path() + "/etc-kestrin"; }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    bool m_hadHome;
    int m_oldDialect;
    std::unique_ptr<TFrameRegistry> m_frames;
    std::unique_ptr<TOptionsStore> m_store;
};

} // namespace ksntest
