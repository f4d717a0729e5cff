/*
 * The explorer's object and registration commands, without their windows. The drop texts come from
 * two parallel eight-entry tables indexed by object kind; a kind outside 0..7 gives an empty
 * string. Running a statement and duplicating an object both first make the database current in
 * the data module. They then work inside a model::LoadTransaction, which is committed only after
 * every step has returned; exceptions pass on to the caller. RemoveRegistration clears the object
 * state for an index before the registry entry is deleted and the file is written.
 */
#include "shell/ExplorerCommands.h"

#include <memory>

#include "core/DBList.h"
#include "core/DataM.h"
#include "core/SQLUtils.h"
#include "model/DBObjects.h"
#include "model/MetadataCache.h"
#include "model/ModelSupport.h"
#include "model/SQLDomainList.h"
#include "model/SQLTable.h"
#include "platform/ibx/IBError.h"
#include "platform/ibx/IBSQL.h"

namespace explorer {

namespace {

// Both tables use the same order as ValidKind's bound. For example, kind 6 asks about "function"
// but runs "drop external function ". A new kind needs an entry in each table and a larger bound.
constexpr const char* DropWords[8] = {"table", "view", "procedure", "trigger", "domain", "generator",
                                      "function", "exception"};
constexpr const char* DropStatements[8] = {"drop table ", "drop view ", "drop procedure ", "drop trigger ",
                                           "drop domain ", "drop generator ", "drop external function ",
                                           "drop exception "};

bool ValidKind(int kind)
{
    return kind >= 0 && kind < 8;
}

TDM& RequireDM()
{
    // Throwing EIBError here lets the caller report a missing data module the same way it reports
    // a server error.
    if (!DM())
        throw EIBError(QStringLiteral("No data module"));
    return *DM();
}

} // namespace

QString DropObjectQuestion(int kind, const QString& name)
{
    if (!ValidKind(kind))
        return QString();
    return QStringLiteral("Are you sure you want to drop %1 \"%2\" ?").arg(QLatin1String(DropWords[kind]), name);
}

QString DropObjectStatement(int kind, const QString& name)
{
    if (!ValidKind(kind))
        return QString();
    return QLatin1String(DropStatements[kind]) + QuoteIdentifier(name, TNameKind::Stored);
}

void ExecuteObjectStatement(int dbIndex, const QString& sql)
{
    RequireDM().SelectDatabase(dbIndex);
    model::LoadTransaction tr(false);
    TIBSQL& q = model::DMQuery();
    q.Close();
    // The shared query's parameter check is switched off for this one statement. It is restored on
    // both the failing and the succeeding path, so later users of the query see their own setting.
    const bool check = q.ParamCheck();
    q.SetParamCheck(false);
    q.SetSQL(sql);
    try {
        q.ExecQuery();
        q.Close();
    } catch (...) {
        q.SetParamCheck(check);
        throw;
    }
    q.SetParamCheck(check);
    // Reached only when the statement ran without throwing.
    tr.Commit();
}

void DuplicateObject(int dbIndex, int kind, const QString& source, const QString& newName)
{
    RequireDM().SelectDatabase(dbIndex);
    std::unique_ptr<TSQLObject> object = TMetadataCache::CreateObject(kind, source);
    // When the cache builds no object for the kind, the function returns before any transaction is
    // opened.
    if (!object)
        return;
    std::unique_ptr<TSQLDomainList> domains;
    // The domain list is loaded before the transaction opens. The table keeps a pointer into its
    // Fields, and that list lives in this function past DuplicateAs.
    if (auto* table = dynamic_cast<TSQLTable*>(object.get())) {
        // Columns based on domains are written with their domains.
        domains = std::make_unique<TSQLDomainList>();
        domains->LoadFromDB();
        table->DomainList = &domains->Fields;
    }
    model::LoadTransaction tr(false);
    // The object works inside tr instead of starting its own transaction, so the Commit below
    // covers the whole copy.
    object->CallerOwnsTransaction = true;
    object->SetName(source);
    object->DuplicateAs(newName);
    tr.Commit();
}

void RemoveRegistration(int dbIndex)
{
    TDBList* list = DBList();
    // With no list or an index out of range, nothing happens and no error is raised.
    if (!list || dbIndex < 0 || dbIndex >= list->Count())
        return;
    // The object state is dropped while the index still names this entry. Delete then shifts later
    // entries down. Without an object model, only the connection is closed.
    if (TDBObjects* objects = DBObjects()) {
        objects->CloseDatabase(dbIndex);
        objects->RemoveDatabase(dbIndex);
    } else {
        list->Disconnect(dbIndex);
    }
    list->Delete(dbIndex);
    list->Save();
}

} // namespace explorer
