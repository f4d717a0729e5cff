#pragma once
// The extractor's and comparer's world: a temporary HOME, answering dialogs, a fresh registry, the
// data module and the object lists, and embedded databases built from schema statements and
// registered under an alias. Helpers run ksnscript on a database and read Firebird's own extract.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "core/DBList.h"
#include "core/DataM.h"
#include "model/DBObjects.h"
#include "support/DbFixture.h"
#include "support/DialogAnswers.h"
#include "support/TempHome.h"

namespace toolstest {

struct RunResult {
    int exitCode = -1;
    QByteArray out;
};

inline RunResult RunProgram(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(600000)) << qPrintable(program);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAll()};
}

inline QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Firebird's own extract of a database file without the line that names the file, white space folded.
inline QString IsqlExtract(const QString& path)
{
    const RunResult r = RunProgram(QStringLiteral("isql-fb"), {"-x", path, "-user", "SYSDBA"});
    EXPECT_EQ(r.exitCode, 0) << r.out.constData();
    QList<QByteArray> lines = r.out.split('\n');
    lines.removeIf([](const QByteArray& l) { return l.contains("CREATE DATABASE"); });
    return QString::fromUtf8(lines.join('\n'))
        .replace(QRegularExpression(QStringLiteral("[ \\t\\r\\n]+")), QStringLiteral(" "))
        .replace(QStringLiteral("; "), QStringLiteral(";\n"));
}

// Runs a script on a database file through ksnscript; the log must hold no error block.
inline void RunScript(const QString& dbPath, const QByteArray& script, const QString& folder)
{
    const QString file = folder + QStringLiteral("/run.sql");
    const QString log = folder + QStringLiteral("/run.log");
    QFile::remove(log);
    WriteFile(file, script);
    const RunResult r = RunProgram(QStringLiteral(KSN_BINARY_DIR "/src/ksnscript"), {"-d", dbPath, "-l", log, file});
    const QByteArray logText = ReadFile(log);
    EXPECT_EQ(r.exitCode, 0) << r.out.constData() << logText.constData();
    EXPECT_FALSE(logText.contains("********  ERROR")) << logText.constData() << "\nscript:\n" << script.constData();
}

class World {
public:
    World()
    {
        dbList = std::make_unique<TDBList>(home.Home() + QStringLiteral("/.kestrin_dblist"));
        dm = std::make_unique<TDM>();
        objects = std::make_unique<TDBObjects>();
    }
    ~World()
    {
        objects.reset();
        if (dm)
            dm->ReleaseDatabase();
        if (dbList)
            for (int i = 0; i < dbList->Count(); ++i)
                dbList->Disconnect(i);
        dm.reset();
        dbList.reset();
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // A fresh database with the statements run, detached, registered under the alias; its index.
    int AddDatabase(const QString& alias, const QStringList& schema)
    {
        auto db = std::make_unique<ksntest::TempDatabase>();
        db->ExecAll(schema);
        db->Detach();
        const int index = Register(alias, db->Path());
        databases.push_back(std::move(db));
        return index;
    }
    int Register(const QString& alias, const QString& path, const QString& password = QStringLiteral("masterkey"))
    {
        const int index = dbList->Add(alias);
        dbList->SetDBPath(index, path);
        dbList->SetUserName(index, QStringLiteral("SYSDBA"));
        dbList->SetUserPassword(index, password);
        dbList->SetCharset(index, QStringLiteral("UTF8"));
        objects->ResizeLists();
        return index;
    }
    QString Path(int index) const { return dbList->GetDBPath(index); }
    QString Folder() const { return dir.path(); }
    // Closes the registry's connection (so another process can open the file).
    void Disconnect(int index)
    {
        if (objects->IsDatabaseOpen(index))
            objects->CloseDatabase(index);
        dbList->Disconnect(index);
    }

    ksntest::TempHome home;
    ksntest::DialogAnswers answers;
    QTemporaryDir dir;
    std::unique_ptr<TDBList> dbList;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TDBObjects> objects;
    std::vector<std::unique_ptr<ksntest::TempDatabase>> databases;
};

} // namespace toolstest
