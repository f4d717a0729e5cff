/*
 * Checks a table edit request, builds the drop and create lists and the DDL text from the editor's
 * row sets, and opens the compilation wizard with the steps it will run. CompileTableChanges first
 * validates a new table's name and fields. For an existing table it loads the table's current
 * columns from the database, then builds with TTableCompileBuilder, building again after
 * ResolveUncarriable when needed. It fills the wizard's two lists and statement and gives its
 * steps the same row sets and callbacks. Sendable and DataFits must both pass before the wizard
 * runs; a set exec hook replaces the modal run.
 */
#include "editors/TableCompile.h"

#include <QPlainTextEdit>

#include "core/DBList.h"
#include "core/DataM.h"
#include "core/Dialogs.h"
#include "editors/EditTable_Compile.h"
#include "editors/TableCompileBuilder.h"
#include "model/SQLTable.h"
#include "platform/clx/MessageError.h"
#include "platform/ibx/IBError.h"

#include <algorithm>

namespace {

std::function<int(TTableCompilationWizard&)>& ExecHook()
{
    // Function-local static, so the hook exists on first use; while it is empty,
    // CompileTableChanges runs the wizard modally.
    static std::function<int(TTableCompilationWizard&)> hook;
    return hook;
}

void Fill(TdxMemData& data, const QList<TCompileConstraint>& list)
{
    for (const TCompileConstraint& c : list) {
        data.Append();
        data.SetValue("CType", c.CType);
        data.SetValue("CName", c.CName);
        data.Post();
    }
    // Rows are appended in list order; First leaves the grid on the first row.
    data.First();
}

// The steps are committed one by one: rows the server would refuse halfway are found before the
// first one, and then nothing runs.
bool DataFits(TTableCompileSteps& steps, const TTableCompileBuilder& builder)
{
    // True when any constraint to be created has CType "PRIMARY KEY"; CheckData is told this.
    const bool createsKey = std::any_of(builder.Creates.begin(), builder.Creates.end(),
                                        [](const TCompileConstraint& c) { return c.CType == "PRIMARY KEY"; });
    QStringList problems;
    try {
        problems = steps.CheckData(createsKey);
    } catch (const EIBError& e) {
        // A server error while checking becomes one more problem line, so the error message still
        // shows and nothing runs.
        problems.append("The data could not be checked: " + e.Message());
    } catch (const EMessageError& e) {
        // Stopped by the user.
        MessageDlg(e.Message() + " Nothing was changed.", TMsgDlgType::Information, mbOK);
        return false;
    }
    if (problems.isEmpty())
        return true;
    MessageDlg("The data of the table " + steps.TableName + " does not fit the changes:\r\n\r\n" +
                   problems.join("\r\n\r\n") + "\r\n\r\nNothing was changed.",
               TMsgDlgType::Error, mbOK);
    return false;
}

// The steps are committed one by one: text the connection cannot carry is found before the first one,
// and then nothing runs.
bool Sendable(TTableCompileSteps& steps)
{
    const QString refused = steps.RefuseUnsendable();
    if (refused.isEmpty())
        return true;
    MessageDlg(refused + "\r\nNothing was changed.", TMsgDlgType::Error, mbOK);
    return false;
}

} // namespace

void SetCompileWizardExecHook(std::function<int(TTableCompilationWizard&)> hook) { ExecHook() = std::move(hook); }

int GetServerBaseLevel(int DBIndex)
{
    TDBList* list = DBList();
    // A missing list, an index with no database, a closed connection or a missing data module all
    // give level 0.
    TIBDatabase* db = list ? list->GetDatabase(DBIndex) : nullptr;
    if (!db || !db->Connected() || !DM())
        return 0;
    DM()->DBInfo->SetDatabase(db);
    return DM()->DBInfo->BaseLevel();
}

bool CompileTableChanges(TTableCompileRequest& r)
{
    // IsNew is an optional pointer; a null pointer counts as an existing table.
    const bool isNew = r.IsNew && *r.IsNew;
    if (isNew && r.TableName.trimmed().isEmpty()) {
        MessageDlg("Table Name required !", TMsgDlgType::Error, mbOK);
        return false;
    }
    if (isNew && (!r.MT || r.MT->RecordCount() == 0)) {
        MessageDlg("You should add at least one field !", TMsgDlgType::Error, mbOK);
        return false;
    }
    // A key with columns but no name is named after the table, e.g. ORDERS gets ORDERS_PK.
    if (r.Table && !r.Table->PrimaryKeyFields.isEmpty() && r.Table->PrimaryKeyName.isEmpty())
        r.Table->SetPrimaryKeyName(r.TableName + "_PK");
    // A negative index means there is no database; the function returns false without a message,
    // and the caller can read NoDatabase.
    r.NoDatabase = r.DBIndex < 0;
    if (r.NoDatabase)
        return false;

    // The columns as they are in the database now: the editor's definition follows the edits.
    TSQLTable current(r.TableName);
    if (!isNew) {
        DM()->SelectDatabase(r.DBIndex);
        current.LoadFromDB();
    }

    TTableCompileBuilder builder;
    // A new table has nothing in the database yet, so the builder and the steps get no loaded
    // definition.
    builder.Loaded = isNew ? nullptr : &current;
    builder.MT = r.MT;
    builder.FKTable = r.FKTable;
    builder.ITable = r.ITable;
    builder.UTable = r.UTable;
    builder.CTable = r.CTable;
    builder.Table = r.Table;
    builder.Domains = r.Domains;
    builder.TableName = r.TableName;
    builder.IsNew = isNew;
    builder.HadNoPrimaryKey = r.HadNoPrimaryKey && *r.HadNoPrimaryKey;
    builder.SQLDialect = r.SQLDialect;
    builder.DatabaseCharset = DBList() ? DBList()->GetActualCharset(r.DBIndex) : QString();
    try {
        builder.Build();
        if (!builder.Uncarriable.isEmpty()) {
            if (!builder.ResolveUncarriable())
                return false;
            // Build again so the statement and lists follow what ResolveUncarriable settled.
            builder.Build();
        }
    } catch (const ETableCompileError& e) {
        MessageDlg(e.Message(), TMsgDlgType::Error, mbOK);
        return false;
    }

    TTableCompilationWizard wizard(r.Parent);
    Fill(wizard.MT1, builder.Drops);
    Fill(wizard.MT3, builder.Creates);
    wizard.DDL1->setPlainText(builder.Statement);
    wizard.Editor = r.Editor;
    wizard.TableDescription = r.TableDescription;
    TTableCompileSteps& s = wizard.Steps;
    s.DBIndex = r.DBIndex;
    s.MT = r.MT;
    s.FKTable = r.FKTable;
    s.ITable = r.ITable;
    s.UTable = r.UTable;
    s.CTable = r.CTable;
    s.Table = r.Table;
    s.Loaded = isNew ? nullptr : &current;
    s.Domains = r.Domains;
    s.TableName = r.TableName;
    s.IsNew = isNew;
    s.HadNoPrimaryKey = builder.HadNoPrimaryKey;
    s.BaseLevel = [index = r.DBIndex] { return GetServerBaseLevel(index); };
    // These callbacks hold r by reference and write back into the caller's flags: a created table
    // stops counting as new, and the primary key state follows the run.
    s.OnTableCreated = [&r] {
        if (r.IsNew)
            *r.IsNew = false;
    };
    s.OnPrimaryKeyState = [&r](bool none) {
        if (r.HadNoPrimaryKey)
            *r.HadNoPrimaryKey = none;
    };
    s.DDL = builder.Statement;
    s.TableDescription = r.TableDescription;
    s.Recreated = builder.DropAndReAdd;
    if (!Sendable(s))
        return false;
    if (!DataFits(s, builder))
        return false;
    // Only an accepted wizard counts as a compiled change.
    const int result = ExecHook() ? ExecHook()(wizard) : wizard.exec();
    return result == QDialog::Accepted;
}
