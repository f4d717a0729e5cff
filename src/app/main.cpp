// Kestrin4: the workbench. The process-wide objects are built here in start-up order and freed in
// reverse at the end: options store, quoting dialect, registries, start-up log; then the main window,
// the data module and the database explorer. Connects the user cancelled may still wait inside the
// client library at the end, and an end on a signal may race with the library's own end on it: the
// process then ends at once, without the library's shutdown.
#include <QApplication>
#include <QDir>
#include <memory>

#include "core/DBList.h"
#include "core/DataM.h"
#include "core/FrameRegistry.h"
#include "core/Options.h"
#include "core/SQLUtils.h"
#include "core/ServerList.h"
#include "core/gui/BusyWait.h"
#include "core/gui/WidgetDialogs.h"
#include "editors/ObjectEditors.h"
#include "shell/DBExplorer.h"
#include "shell/GuardedApplication.h"
#include "shell/MainForm.h"
#include "shell/SignalExit.h"
#include "shell/OptionsDialog.h"
#include "windowbase/ImageList.h"
#include "windowbase/StartLog.h"
#include "platform/ibx/IBServices.h"
#include "platform/clx/SignalPipe.h"
#include "platform/ibx/IBWait.h"
#include "platform/synedit/SynEdit.h"
#include "sqltools/CodeTemplatesStorage.h"
#include "sqltools/DebugHelpers.h"
#include "sqltools/SynKestrinSyn.h"
#include "tools/ModelKestrin.h"
#include "tools/ToolThread.h"

namespace {

int RunWorkbench(int argc, char* argv[])
{
    TGuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrin4"));
    CatchEndSignals();
    DetachServicesFromConsole();

    std::unique_ptr<TOptionsStore> options;
    try {
        options = std::make_unique<TOptionsStore>();
    } catch (const EConfigError& e) {
        qCritical("%s", qPrintable(e.Message()));
        return 1;
    }
    TFrameRegistry frames;
    RegisterFirstOptionsPages();
    CurrentSQLDialect = 3;
    auto dbList = std::make_unique<TDBList>();
    auto brAliases = std::make_unique<TBRAliasList>();
    auto servers = std::make_unique<TServerList>();
    // The log goes beside the program; a program installed where it cannot write logs into the
    // configuration folder instead.
    if (StartLogRequested(QCoreApplication::arguments()))
        OpenStartLog(QCoreApplication::applicationDirPath(), UserConfigDir());
    // Every editor control reports its creation and character width to the start-up log.
    SetSynEditLogHook([](const QString& line) { StartLog(line); });
    // The remaining options pages register after the other units, as the page list expects.
    RegisterLastOptionsPages();

    int result = 0;
    {
        StartLog(QStringLiteral("Initializing application"));
        MainImages::Init();
        // The data modeller's classes by name and its pictures.
        InitModelKestrin();
        // The object editors the explorer opens, by object kind.
        RegisterObjectEditors();
        TWidgetDialogs dialogs;
        // Connections are made on a worker, with a busy window and Cancel while they take long.
        TBusyWaiter busyWaiter;
        StartLog(QStringLiteral("Creating main form"));
        TMainForm mainForm;
        StartLog(QStringLiteral("Creating data module"));
        auto dm = std::make_unique<TDM>();
        // The data module's shared highlighter: it takes the keyword list of each database switched to.
        CreateSharedSyntax();
        CreateCodeTemplates();
        // Every database opened is cleared of the debugger helpers that a lost connection left in it.
        InstallDebugHelperCleanup();
        StartLog(QStringLiteral("Creating database explorer"));
        auto* explorer = new TDBExplorer(&mainForm);
        mainForm.show();
        // The explorer becomes the first child window once the main window is on screen.
        mainForm.SetExplorer(explorer);
        explorer->parentWidget()->show();
        InstallSignalExit(mainForm);
        // A worker that does not wind down at the end (a tool's, a statement's) keeps the program from
        // returning here, and so does a graphical thread stuck when a late second signal comes: what
        // the end saves (closing the main window and below) is saved there, and the process ends
        // without the rest.
        SetAbandonedToolWorkEnd([explorer] {
            try {
                if (explorer->FormStore())
                    explorer->FormStore()->SavePosition();
                explorer->SaveViewSettings();
                DestroyCodeTemplates();
            } catch (const std::exception& e) {
                qWarning("%s", e.what());
            }
            CloseStartLog();
        });
        result = app.exec();
        SetAbandonedToolWorkEnd({});
        // Windows closed in the last moments of the loop are freed before what they use goes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The explorer saves its view settings and frees the object lists while the data module and
        // the registry still exist.
        delete explorer->parentWidget();
        try {
            DestroyCodeTemplates();
        } catch (const EMessageError& e) {
            qWarning("%s", qPrintable(e.Message()));
        }
        RemoveDebugHelperCleanup();
        DestroySharedSyntax();
        dm.reset();
        DoneModelKestrin();
    }
    servers.reset();
    brAliases.reset();
    dbList.reset();
    CloseStartLog();
    return result;
}

} // namespace

int main(int argc, char* argv[])
{
    const int result = RunWorkbench(argc, argv);
    // Everything is saved, every database detached and the application object gone. Connects the user
    // cancelled may still wait inside the client library, whose shutdown would wait for them: the
    // program then ends without it.
    IBWait::EndProcessIfAbandoned(result);
    // An end on a signal does not run the client library's exit handlers either: its own end on the
    // signal may still run on a thread of its own.
    SignalPipe::EndProcessIfRequested(result);
    return result;
}
