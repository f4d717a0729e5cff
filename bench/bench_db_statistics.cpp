// Database statistics (data pages, index pages and system relations, the "All Options" of the
// statistics dialog) of a generated schema of 500 tables, read through TIBStatisticalService as the
// dialog reads them (pieces of 64 KB, tabs expanded, lines collected for the view) and, for comparison,
// one request per line, against Firebird's own fbsvcmgr making the same request, in one run. Through the
// embedded service manager, and through the loopback server of scripts/fbserver when its connection.env
// is found. Three runs each, alternating; medians. Prints the times and the ratio of the dialog's
// reading to fbsvcmgr (goal: at most 1.1).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "GeneratedSchema.h"
#include "LoopbackServer.h"
#include "core/SQLUtils.h"
#include "platform/ibx/IBServices.h"

namespace {

struct Target {
    QString label, serverName, user, password, database;   // serverName empty: embedded
};

Target LoopbackServer(const QString& database)
{
    const ksnbench::Server s = ksnbench::ReadServer();
    if (s.host.isEmpty())
        return Target();
    return Target{QStringLiteral("server"), s.Name(), s.user, s.password, database};
}

// Seconds for the statistics through our service; `pieces`: as the dialog reads them.
double Ours(const Target& t, bool pieces, int* lineCount)
{
    QElapsedTimer timer;
    timer.start();
    TIBStatisticalService s;
    if (!t.serverName.isEmpty()) {
        s.SetProtocol(ptTCP);
        s.SetServerName(t.serverName);
    }
    s.SetParams({"user_name=" + t.user, "password=" + t.password});
    s.DatabaseName = t.database;
    s.Options = StatOption::DataPages | StatOption::IndexPages | StatOption::SystemRelations;
    s.Attach();
    s.ServiceStart();
    QStringList lines;
    if (pieces) {
        s.ReadOutputInPieces([&](const QStringList& piece) {
            for (QString l : piece) {
                ExpandTabs(l, 6);
                lines << l;
            }
        });
    } else {
        lines = s.ReadAllLines();
    }
    s.Detach();
    // The text the dialog gives its view.
    const QString view = lines.join(QLatin1Char('\n'));
    *lineCount = view.isEmpty() ? 0 : int(view.count(QLatin1Char('\n'))) + 1;
    return timer.nsecsElapsed() / 1e9;
}

double Fbsvcmgr(const Target& t, int* lineCount)
{
    const QString manager = t.serverName.isEmpty() ? QStringLiteral("service_mgr") : t.serverName + ":service_mgr";
    QElapsedTimer timer;
    timer.start();
    QProcess p;
    QStringList args{manager, "-user", t.user};
    if (!t.password.isEmpty())
        args << "-password" << t.password;
    args << "action_db_stats" << "dbname" << t.database << "sts_data_pages" << "sts_idx_pages" << "sts_sys_relations";
    p.start(QStringLiteral("fbsvcmgr"), args);
    p.waitForFinished(-1);
    const double seconds = timer.nsecsElapsed() / 1e9;
    *lineCount = int(p.readAllStandardOutput().count('\n'));
    if (p.exitCode() != 0)
        std::fprintf(stderr, "fbsvcmgr failed: %s\n", p.readAllStandardError().constData());
    return seconds;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void Compare(const Target& t)
{
    std::vector<double> pieces, perLine, theirs;
    int lines[3] = {};
    for (int round = 0; round < 3; ++round) {
        if (round % 2 == 0) {
            pieces.push_back(Ours(t, true, &lines[0]));
            perLine.push_back(Ours(t, false, &lines[1]));
            theirs.push_back(Fbsvcmgr(t, &lines[2]));
        } else {
            theirs.push_back(Fbsvcmgr(t, &lines[2]));
            perLine.push_back(Ours(t, false, &lines[1]));
            pieces.push_back(Ours(t, true, &lines[0]));
        }
    }
    std::printf("%-8s dialog (64 KB pieces) %.2f s, %d lines; one request per line %.2f s; fbsvcmgr %.2f s, %d lines\n",
                qPrintable(t.label), Median(pieces), lines[0], Median(perLine), Median(theirs), lines[2]);
    std::printf("%-8s ratio dialog / fbsvcmgr %.2f (goal: at most 1.1); one request per line / fbsvcmgr %.2f\n",
                qPrintable(t.label), Median(pieces) / Median(theirs), Median(perLine) / Median(theirs));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The server must be able to open the file: a folder it can read (the default temporary folder).
    QTemporaryDir dir;
    dir.setAutoRemove(true);
    const QString path = dir.filePath(QStringLiteral("statistics.fdb"));
    if (!BuildGeneratedSchema(dir.path(), path, 100)) {
        std::fprintf(stderr, "the generated schema could not be built\n");
        return 1;
    }
    Target embedded{QStringLiteral("embedded"), QString(), QStringLiteral("SYSDBA"), QString(), path};
    Compare(embedded);
    const Target server = LoopbackServer(path);
    if (!server.serverName.isEmpty())
        Compare(server);
    else
        std::printf("server   skipped: no connection.env of scripts/fbserver\n");
    return 0;
}
