// ksnscript: runs an SQL script file against a database from the command line.
//   ksnscript [options] <script file name>
// Exit status: 0 success (also -h and the usage text); 1 the -d connection failed, an error stopped
// the run (without -i) or the run broke off; 2 nothing was run (invalid option, script not found).
#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include "ExecScript.h"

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

} // namespace

int main(int argc, char** argv)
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
    return driver.Run();
}
