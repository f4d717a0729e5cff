/*
 * Connects the explorer's service actions to their handlers. Take looks up each action by object
 * name; a name with no matching action leaves that command unconnected. The dialog handlers pass
 * the selected registered index, which is -1 when nothing is selected. They run the dialog modally
 * and then give the focus back to the explorer. The server-wide commands open a new child window
 * on each trigger.
 */
#include "shell/ExplorerServices.h"

#include <QAction>
#include <QTreeWidget>

#include "core/DBList.h"
#include "platform/eltree/ElTree.h"
#include "shell/BackupForm.h"
#include "shell/DBExplorer.h"
#include "shell/DBTools.h"
#include "shell/ManageUsers.h"
#include "shell/ServerProps.h"

namespace {

// The registered index of the explorer's selection; -1 for none.
int SelectedIndex(TDBExplorer* e) { return e->SelectedDatabaseIndex() - 1; }

// The handler is a plain function pointer captured together with the explorer. Because the
// explorer is the context object, the connection ends when the explorer is destroyed.
void Take(TDBExplorer* e, const char* action, void (*handler)(TDBExplorer*))
{
    if (QAction* a = e->Action(action))
        QObject::connect(a, &QAction::triggered, e, [e, handler] { handler(e); });
}

void Backup(TDBExplorer* e)
{
    TBackupForm dlg(e);
    // The backup dialog's database list starts on the selected entry; -1 selects none.
    dlg.FillDatabases(SelectedIndex(e));
    dlg.exec();
    e->setFocus();
}

void Restore(TDBExplorer* e)
{
    TRestoreForm dlg(e);
    dlg.SelectDatabase(SelectedIndex(e));
    dlg.exec();
    e->setFocus();
}

void Statistics(TDBExplorer* e)
{
    TShowDBStat dlg(e);
    dlg.SelectDatabase(SelectedIndex(e));
    dlg.exec();
    e->setFocus();
}

void Properties(TDBExplorer* e)
{
    QTreeWidgetItem* node = e->DBTree()->currentItem();
    const int dbIndex = SelectedIndex(e);
    // Works only from a node at database level or deeper that has a registered database. An
    // unconnected database also returns silently.
    if (!node || TElTree::Level(node) < elDatabase || dbIndex < 0)
        return;
    TIBDatabase* db = DBList()->GetDatabase(dbIndex);
    if (!db || !db->Connected())
        return;
    TDBProperties dlg(dbIndex, e);
    // When reading failed, the constructor has already told the user, so the dialog is not shown.
    if (dlg.DatabaseRead())
        dlg.exec();
}

void Shutdown(TDBExplorer* e)
{
    TDBShutdown dlg(e);
    // Selects the database's node and runs the explorer's own Close command. The result then comes
    // from the registry, where a missing database object also counts as closed.
    dlg.CloseDatabase = [e](int dbIndex) {
        // A forced shutdown would cut the workbench's own connection: close it as Close Database does.
        if (QTreeWidgetItem* node = e->DatabaseNode(dbIndex)) {
            e->DBTree()->setCurrentItem(node);
            e->DatabaseCloseActionExecute();
        }
        TIBDatabase* db = DBList()->GetDatabase(dbIndex);
        return !db || !db->Connected();
    };
    dlg.exec();
    e->setFocus();
}

// No dialog is opened here; DatabaseOnline does the asking. A selection of -1 is passed on
// unchanged.
void Online(TDBExplorer* e) { DatabaseOnline(SelectedIndex(e)); }

// Has the handler signature Take expects. Each trigger creates another window of that type and
// shows it as a child.
template <class Window>
void OpenChild(TDBExplorer*)
{
    (new Window)->ShowAsChild();
}

} // namespace

void ConnectServiceCommands(TDBExplorer* explorer)
{
    Take(explorer, "BackupAction", Backup);
    Take(explorer, "RestoreAction", Restore);
    Take(explorer, "DBStatAction", Statistics);
    Take(explorer, "DatabasePropertiesAction", Properties);
    Take(explorer, "DBShutdownAction", Shutdown);
    Take(explorer, "DBRestartAction", Online);
    Take(explorer, "SrvPropertiesAction", OpenChild<TServerProps>);
    Take(explorer, "ServerLogAction", OpenChild<TServerLog>);
    Take(explorer, "UserManagerAction", OpenChild<TManageUsers>);
}
