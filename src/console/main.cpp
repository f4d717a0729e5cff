// ksnscript: runs an SQL script file against a database from the command line.
//   ksnscript [options] <script file name>
// Exit status: 0 success (also -h and the usage text); 1 the -d connection failed, an error stopped
// the run (without -i), the run could not reach the end of the script (a failed CONNECT or CREATE
// DATABASE, also with -i), the log could not be written or a signal (SIGINT, SIGTERM, SIGHUP) broke it
// off; 2 nothing was run (invalid option, script not found, a log file that is a database file, the
// script or an include, or that cannot be opened).
#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "ExecScript.h"
#include "platform/clx/SignalPipe.h"

namespace {

void PrintBanner()
{
    WriteLine("Kestrin Stand-Alone Script Execution Tool");
    WriteLine("Quorvel Development");
    WriteLine("Supports script execution control commands. See web site for details.");
    WriteLine("");
}

void PrintUsage()
{
    static const char* const lines[] = {
        "Usage: ksnscript [options] <script file name>",
        "where [options] are:",
        "-h[elp]              - shows this screen",
        "-v[erbose]           - shows execution log on the screen",
        "-l[log] filename     - output file name for execution log",
        "-d[atabase] dbpath   - path to the database",
        "-u[ser] username     - User name to connect to the database",
        "-p[assowrd] password - Password to connect to the database",
        "-i[gnore]            - ignores errors",
        "Options are useful when your script file does not include ",
        "CONNECT or CREATE DATABASE statement.",
    };
    for (const char* line : lines)
        WriteLine(line);
}

void PrintInvalidOption(const QString& argument)
{
    WriteLine("invalid option \"" + argument.toLocal8Bit() + "\".");
}

// The option letter: the second character, lower-cased; the rest of the argument does not count.
QChar OptionLetter(const QString& argument)
{
    return argument.size() > 1 ? argument.at(1).toLower() : QChar();
}

bool TakesValue(QChar letter)
{
    return letter == QLatin1Char('d') || letter == QLatin1Char('u') || letter == QLatin1Char('p')
           || letter == QLatin1Char('l');
}

// The driver a late signal ends, while it exists; once it is gone, the status the run ended with.
std::mutex g_lateEndLock;
TConsoleScript* g_lateEndDriver = nullptr;
int g_lateEndStatus = TConsoleScript::ExitFailed;

// SIGINT, SIGTERM and SIGHUP break the run off: a thread reads the signal pipe and asks the driver to
// stop; the run then rolls back, writes its log and exits 1. A signal 3 seconds or more after the first
// ends a run whose stop still waits (a commit held in the server) at once, with the log's last line
// and status 1.
class StopWatch {
public:
    explicit StopWatch(TConsoleScript& driver)
    {
        TIBDatabase::LeaveSignalsToProgram();
        {
            const std::lock_guard<std::mutex> lock(g_lateEndLock);
            g_lateEndDriver = &driver;
        }
        SignalPipe::SetLateRepeatEnd([] {
            const std::lock_guard<std::mutex> lock(g_lateEndLock);
            if (g_lateEndDriver)
                g_lateEndDriver->EndLate(SignalPipe::LateRepeatSignal());
            std::fflush(stdout);
            std::fflush(stderr);
            ::_exit(g_lateEndStatus);
        });
        const int fd = SignalPipe::Install();
        if (fd < 0)
            return;
        m_thread = std::thread([fd, &driver] {
            char byte = 0;
            for (;;) {
                const ssize_t n = ::read(fd, &byte, 1);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0 || byte == 0)
                    return;
                driver.RequestStop(byte);
            }
        });
    }
    // The run has ended with `status`; the driver goes next.
    void RunEnded(int status)
    {
        const std::lock_guard<std::mutex> lock(g_lateEndLock);
        g_lateEndDriver = nullptr;
        g_lateEndStatus = status;
    }
    ~StopWatch()
    {
        {
            const std::lock_guard<std::mutex> lock(g_lateEndLock);
            g_lateEndDriver = nullptr;
        }
        if (!m_thread.joinable())
            return;
        SignalPipe::Wake();
        m_thread.join();
    }

private:
    std::thread m_thread;
};

// The whole run; the result is the program's exit status. Everything it made is gone when it returns:
// the log closed, the transaction rolled back or committed, the database detached.
int RunKsnscript(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();

    PrintBanner();
    if (args.isEmpty()) {
        PrintUsage();
        return TConsoleScript::ExitOk;
    }
    const QString scriptFile = args.last();
    // A folder is no script.
    if (!QFileInfo(scriptFile).isFile()) {
        WriteLine("Script file \"" + scriptFile.toLocal8Bit() + "\" not found.");
        WriteLine("Use \"ksnscript -h\" to get help screen.");
        // A lone -h is taken for the script's name; the user still only asked for help.
        const bool helpOnly = args.size() == 1 && scriptFile.startsWith(QLatin1Char('-'))
                              && OptionLetter(scriptFile) == QLatin1Char('h');
        return helpOnly ? TConsoleScript::ExitOk : TConsoleScript::ExitNothingRun;
    }

    TConsoleScript driver;
    const int last = int(args.size()) - 1;
    for (int i = 0; i < last; ++i) {
        const QString& arg = args[i];
        if (arg.isEmpty() || !arg.startsWith(QLatin1Char('-'))) {
            PrintInvalidOption(arg);
            return TConsoleScript::ExitNothingRun;
        }
        const QChar letter = OptionLetter(arg);
        if (letter == QLatin1Char('h')) {
            PrintUsage();
            return TConsoleScript::ExitOk;
        }
        if (TakesValue(letter)) {
            // Its value would be the script file's name (with -l the script would be overwritten).
            if (i + 1 >= last) {
                PrintInvalidOption(arg);
                return TConsoleScript::ExitNothingRun;
            }
            const QString value = args[++i];
            if (letter == QLatin1Char('d'))
                driver.DatabasePath = value;
            else if (letter == QLatin1Char('u'))
                driver.UserName = value;
            else if (letter == QLatin1Char('p')) {
                driver.Password = value;
                driver.PasswordGiven = true;
            } else
                driver.LogFile = value;
        } else if (letter == QLatin1Char('v')) {
            driver.Verbose = true;
        } else if (letter == QLatin1Char('i')) {
            driver.IgnoreErrors = true;
        }
        // Any other letter is ignored.
    }
    if (!driver.LoadScript(scriptFile)) {
        WriteLine("Script file \"" + scriptFile.toLocal8Bit() + "\" not found.");
        WriteLine("Use \"ksnscript -h\" to get help screen.");
        return TConsoleScript::ExitNothingRun;
    }
    StopWatch watch(driver);
    const int status = driver.Run();
    watch.RunEnded(status);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    const int status = RunKsnscript(argc, argv);
    // A run broken off by a signal ends without the exit handlers: the client library answers the
    // signals with a shutdown on a thread of its own, which crashed the process when a second signal
    // came while the exit handlers ran.
    SignalPipe::EndProcessIfRequested(status);
    return status;
}
