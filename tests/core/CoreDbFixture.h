#pragma once
// A temporary HOME with its own options store, for the registry, server list and object groups tests.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "core/Options.h"

namespace coredbtest {

class TempHome {
public:
    TempHome()
    {
        TOptionsStore::Locations where;
        where.Home = m_dir.path();
        where.ExecutableDir = m_dir.path();
        where.SystemDir = m_dir.filePath(QStringLiteral("no-system-folder"));
        m_store = std::make_unique<TOptionsStore>(where);
    }
    QString Path() const { return m_dir.path(); }
    QString File(const QString& name) const { return UserConfigDir() + name; }
    TOptions& Opts() { return m_store->Options(); }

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

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TOptionsStore> m_store;
};

} // namespace coredbtest
