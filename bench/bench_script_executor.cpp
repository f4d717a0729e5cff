// The script executor window against ksnscript on the same script, one run each, on fresh embedded
// databases: the script's CREATE DATABASE, a table, SET AUTODDL OFF, 100,000 INSERT statements and one
// COMMIT. The window runs it whole as Run Script does, echoing every statement into its result pane;
// ksnscript runs it as a child process whose output is read and dropped. Prints both times and the
// ratio window / ksnscript (goal <= 1.5).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

#include "BenchGuiHome.h"
#include "sqltools/ExecuteScript.h"
#include "sqltools/SynEditKestrin.h"

namespace {

double RunKsnscript(const QString& program, int rows)
{
    QTemporaryDir dir;
    const QString script = dir.filePath("script.sql");
    QFile f(script);
    f.open(QIODevice::WriteOnly);
    f.write(ksnbench::InsertScript(dir.filePath("ksn.fdb"), rows));
    f.close();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    timer.start();
    p.start(program, {script});
    qint64 output = 0;
    while (p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(100);
        output += p.readAll().size();
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    output += p.readAll().size();
    if (p.exitCode() != 0) {
        std::fprintf(stderr, "ksnscript failed (exit %d)\n", p.exitCode());
        return -1;
    }
    std::printf("ksnscript output: %lld bytes\n", output);
    return seconds;
}

double RunWindow(int rows, benchgui::Home& home)
{
    QTemporaryDir dir;
    TScriptExecutor window(-1);
    window.resize(1000, 700);
    window.show();
    QApplication::processEvents();
    window.OpenScriptText(QString::fromUtf8(ksnbench::InsertScript(dir.filePath("window.fdb"), rows)));
    QApplication::processEvents();
    home.Messages.clear();
    QElapsedTimer timer;
    timer.start();
    window.Action("RunScript")->trigger();
    QApplication::processEvents();
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (home.Messages != QStringList{"Script Executed Successfully !"}) {
        std::fprintf(stderr, "window: %s\n", qPrintable(home.Messages.join(" | ")));
        return -1;
    }
    std::printf("window result pane: %d lines\n", window.ResText()->LineCount());
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? atoi(argv[1]) : 100000;
    const QString ksn = QDir(app.applicationDirPath()).filePath("../src/ksnscript");
    if (!QFile::exists(ksn)) {
        std::fprintf(stderr, "needs %s\n", qPrintable(ksn));
        return 1;
    }
    benchgui::Home home;
    const double w = RunWindow(rows, home);
    const double k = RunKsnscript(ksn, rows);
    if (w < 0 || k < 0)
        return 1;
    std::printf("inserts %d: window %.2f s   ksnscript %.2f s   ratio %.2f (goal <= 1.50)\n", rows, w, k, w / k);
    return 0;
}
