/*
 * Keeps the object definitions loaded from each database in per-database slots, each of which owns
 * its entries in a vector and finds them by kind and name through a hash. GetObject loads an entry
 * on its first request and reloads it after MarkStale or SetStale; an entry whose reload fails is
 * dropped. Table definitions are pointed at their slot's domain list, which is loaded on first use
 * and reloaded when stale. LoadAll fills a slot in bulk and keeps entries that are still fresh.
 * Slots are addressed by database index, created on demand, and inserted or removed to follow the
 * database registry.
 */
#include "model/MetadataCache.h"

#include <QHash>
#include <algorithm>
#include <exception>

#include "core/DBList.h"
#include "model/ModelData.h"
#include "model/SQLDomain.h"
#include "model/ModelSupport.h"
#include "model/SQLDomainList.h"
#include "model/SQLException.h"
#include "model/SQLGenerator.h"
#include "model/SQLProcedure.h"
#include "model/SQLTable.h"
#include "model/SQLTrigger.h"
#include "model/SQLUDF.h"
#include "model/SQLView.h"
#include "platform/ibx/IBError.h"

namespace {
// Not owning: SetMetadataCache only stores the pointer, and whoever created the cache frees it.
TMetadataCache* g_metadataCache = nullptr;
}

TMetadataCache* MetadataCache() { return g_metadataCache; }
void SetMetadataCache(TMetadataCache* Cache) { g_metadataCache = Cache; }

// Entries owns the definitions and ByName points into them, so Add and Remove always change both
// together.
struct TMetadataCache::DatabaseSlot {
    std::vector<std::unique_ptr<TMetaObjectCacheData>> Entries;
    // The entries by kind and name: a lookup costs the same however many objects are cached.
    QHash<QPair<int, QString>, TMetaObjectCacheData*> ByName;
    // Created by the first table request of this slot and reloaded in place afterwards, so the
    // field-list pointers handed to tables stay valid while the slot lives.
    std::unique_ptr<TSQLDomainList> Domains;
    bool DomainsStale = false;

    TMetaObjectCacheData* Find(int Kind, const QString& Name) const { return ByName.value({Kind, Name}); }
    // The hash key is read before ownership moves into the vector; moving the unique_ptr does not
    // relocate the entry, so the stored pointer stays valid.
    TMetaObjectCacheData* Add(std::unique_ptr<TMetaObjectCacheData> entry)
    {
        ByName.insert({entry->ObjectKind, entry->ObjectName}, entry.get());
        Entries.push_back(std::move(entry));
        return Entries.back().get();
    }
    // The hash key is removed first because erasing from Entries destroys the entry whose kind and
    // name form the key; the entry must belong to this slot.
    void Remove(TMetaObjectCacheData* entry)
    {
        ByName.remove({entry->ObjectKind, entry->ObjectName});
        Entries.erase(std::find_if(Entries.begin(), Entries.end(), [&](const auto& e) { return e.get() == entry; }));
    }
};

// The switch covers the kinds from okTable to okException; a table gets its name through its
// constructor as well, and every kind gets SetName.
std::unique_ptr<TSQLObject> TMetadataCache::CreateObject(int Kind, const QString& Name)
{
    std::unique_ptr<TSQLObject> object;
    switch (Kind) {
    case okTable: object = std::make_unique<TSQLTable>(Name); break;
    case okView: object = std::make_unique<TSQLView>(); break;
    case okProcedure: object = std::make_unique<TSQLProcedure>(); break;
    case okTrigger: object = std::make_unique<TSQLTrigger>(); break;
    case okDomain: object = std::make_unique<TSQLDomain>(); break;
    case okGenerator: object = std::make_unique<TSQLGenerator>(); break;
    case okUDF: object = std::make_unique<TSQLUDF>(); break;
    case okException: object = std::make_unique<TSQLException>(); break;
    default: return nullptr;
    }
    object->SetName(Name);
    return object;
}

// The kind is narrowed to quint8, and SQLObject stays null for a kind CreateObject does not know.
TMetaObjectCacheData::TMetaObjectCacheData(const QString& Name, int Kind)
    : ObjectName(Name), ObjectKind(quint8(Kind)), SQLObject(TMetadataCache::CreateObject(Kind, Name))
{
}

TMetaObjectCacheData::~TMetaObjectCacheData() = default;

// One slot per registered database, or none when the database list does not exist yet.
TMetadataCache::TMetadataCache() : TMetadataCache(DBList() ? DBList()->Count() : 0) {}

TMetadataCache::TMetadataCache(int DatabaseCount)
{
    for (int i = 0; i < DatabaseCount; ++i)
        m_databases.push_back(std::make_unique<DatabaseSlot>());
}

TMetadataCache::~TMetadataCache() = default;

// A negative index throws; an index past the end grows the vector with empty slots, for example
// with 2 slots, index 4 adds slots 2, 3 and 4.
TMetadataCache::DatabaseSlot& TMetadataCache::Slot(int DBIndex)
{
    if (DBIndex < 0)
        throw EIBError(QStringLiteral("No database is selected"));
    while (int(m_databases.size()) <= DBIndex)
        m_databases.push_back(std::make_unique<DatabaseSlot>());
    return *m_databases[DBIndex];
}

// Unlike Slot it never grows the vector, so the const queries report nothing for an unknown index.
const TMetadataCache::DatabaseSlot* TMetadataCache::FindSlot(int DBIndex) const
{
    if (DBIndex < 0 || DBIndex >= int(m_databases.size()))
        return nullptr;
    return m_databases[DBIndex].get();
}

bool TMetadataCache::Stale() const
{
    for (const auto& slot : m_databases) {
        if (slot->DomainsStale)
            return true;
        for (const auto& entry : slot->Entries)
            if (entry->Stale)
                return true;
    }
    return false;
}

// The domain list is only marked when it exists, since a slot without one has nothing to reload;
// false clears every mark.
void TMetadataCache::SetStale(bool Value)
{
    for (auto& slot : m_databases) {
        slot->DomainsStale = Value && slot->Domains;
        for (auto& entry : slot->Entries)
            entry->Stale = Value;
    }
}

void TMetadataCache::MarkStale(int DBIndex)
{
    if (DBIndex < 0 || DBIndex >= int(m_databases.size()))
        return;
    DatabaseSlot& slot = *m_databases[DBIndex];
    // As in SetStale, a slot that has no domain list yet gets no domain mark.
    slot.DomainsStale = bool(slot.Domains);
    for (auto& entry : slot.Entries)
        entry->Stale = true;
}

// A linear scan that returns the position in Entries; positions after a removed entry shift down
// by one.
int TMetadataCache::IndexOfObject(int DBIndex, const QString& Name, int Kind) const
{
    const DatabaseSlot* slot = FindSlot(DBIndex);
    if (!slot)
        return -1;
    for (int i = 0; i < int(slot->Entries.size()); ++i) {
        const TMetaObjectCacheData& entry = *slot->Entries[i];
        if (entry.ObjectKind == Kind && entry.ObjectName == Name)
            return i;
    }
    return -1;
}

int TMetadataCache::EntryCount(int DBIndex) const
{
    const DatabaseSlot* slot = FindSlot(DBIndex);
    return slot ? int(slot->Entries.size()) : 0;
}

TSQLDomainList* TMetadataCache::DomainList(int DBIndex) const
{
    const DatabaseSlot* slot = FindSlot(DBIndex);
    return slot ? slot->Domains.get() : nullptr;
}

// The list is loaded when it has never been loaded or after a stale mark; the table then points at
// the list's fields, not at a copy.
void TMetadataCache::AttachDomainList(DatabaseSlot& slot, TSQLObject* table)
{
    if (!slot.Domains)
        slot.Domains = std::make_unique<TSQLDomainList>();
    if (!slot.Domains->Loaded || slot.DomainsStale) {
        QString ignored;
        slot.Domains->LoadFromDB(ignored);
        slot.DomainsStale = false;
    }
    static_cast<TSQLTable*>(table)->DomainList = &slot.Domains->Fields;
}

TSQLObject* TMetadataCache::GetObject(int DBIndex, const QString& Name, int Kind)
{
    // Kinds outside the range are rejected before any slot is created.
    if (Kind < okTable || Kind > okException)
        throw EIBError(QStringLiteral("Objects of kind %1 are not cached").arg(Kind));
    DatabaseSlot& slot = Slot(DBIndex);
    TMetaObjectCacheData* found = slot.Find(Kind, Name);
    // A new entry joins the cache only after its load succeeds; on failure it is freed, and any
    // std::exception is turned into an EIBError carrying its message.
    if (!found) {
        auto entry = std::make_unique<TMetaObjectCacheData>(Name, Kind);
        try {
            QString ignored;
            entry->SQLObject->LoadFromDB(ignored);
            if (Kind == okTable)
                AttachDomainList(slot, entry->SQLObject.get());
        } catch (const EIBError& e) {
            throw EIBError(e.Message());
        } catch (const std::exception& e) {
            throw EIBError(QString::fromLocal8Bit(e.what()));
        }
        return slot.Add(std::move(entry))->SQLObject.get();
    }
    TMetaObjectCacheData& entry = *found;
    if (entry.Stale) {
        try {
            QString ignored;
            entry.SQLObject->LoadFromDB(ignored);
            if (Kind == okTable)
                AttachDomainList(slot, entry.SQLObject.get());
        } catch (...) {
            // A definition that no longer loads (the object was dropped) is not kept half-loaded.
            slot.Remove(found);
            throw;
        }
        entry.Stale = false;
        // Reloading a domain marks the slot's domain list stale, so the next table load rereads
        // the domain definitions.
        if (Kind == okDomain)
            slot.DomainsStale = bool(slot.Domains);
    }
    return entry.SQLObject.get();
}

void TMetadataCache::GetObjectDDL(int DBIndex, const QString& Name, QString& DDL, int Kind)
{
    // GetObject throws before DDL is cleared, so a failed lookup leaves the caller's text
    // unchanged.
    TSQLObject* object = GetObject(DBIndex, Name, Kind);
    DDL.clear();
    object->GetScriptDDL(DDL);
}

namespace {

// Names of the user objects of a kind that have no loader for all of them at once.
QStringList UserObjectNames(int Kind)
{
    // With false, the probe starts its own transaction only when none is active; Commit ends only
    // a transaction the probe started.
    model::LoadTransaction probe(false);
    QString sql;
    switch (Kind) {
    case okDomain:
        sql = QStringLiteral("select rdb$field_name object_name from rdb$fields where rdb$field_name not starting with 'RDB$' "
                             "and coalesce(rdb$system_flag,0)=0");
        break;
    case okGenerator:
        sql = QStringLiteral("select rdb$generator_name object_name from rdb$generators where coalesce(rdb$system_flag,0)=0");
        break;
    case okException:
        sql = QStringLiteral("select rdb$exception_name object_name from rdb$exceptions where coalesce(rdb$system_flag,0)=0 "
                             "and rdb$exception_name not containing 'RDB$'");
        break;
    case okUDF:
        // The same test as the external function loader: from Firebird 3 on, PSQL and packaged
        // functions share the table.
        sql = QStringLiteral("select rdb$function_name object_name from rdb$functions where rdb$function_name not containing 'RDB$'")
              + (ModelData::IsODS12() ? QStringLiteral(" and rdb$legacy_flag = 1 and rdb$package_name is null") : QString());
        break;
    default: return {};
    }
    const model::TRowSet rows = model::TRowSet::Run(sql);
    probe.Commit();
    QStringList names;
    for (int r = 0; r < rows.Count(); ++r)
        names.append(rows.Text(r, QStringLiteral("object_name")));
    // The names are sorted, so each kind is loaded in name order.
    names.sort();
    return names;
}

// Moves the loader's derived pointers into base-class pointers, so that a single loop can feed
// put.
template <class T>
std::vector<std::unique_ptr<TSQLObject>> AsObjects(std::vector<std::unique_ptr<T>> list)
{
    std::vector<std::unique_ptr<TSQLObject>> out;
    out.reserve(list.size());
    for (auto& o : list)
        out.push_back(std::move(o));
    return out;
}

} // namespace

void TMetadataCache::LoadAll(int DBIndex)
{
    DatabaseSlot& slot = Slot(DBIndex);
    // The lookups use a copy of the hash taken before loading, so entries that put adds along the
    // way are not seen as cached.
    const QHash<QPair<int, QString>, TMetaObjectCacheData*> cached = slot.ByName;
    // Tables get the domain list even when their object is then dropped; the new object replaces
    // only a stale entry, and a fresh entry keeps its definition.
    auto put = [&](int kind, std::unique_ptr<TSQLObject> object) {
        if (kind == okTable)
            AttachDomainList(slot, object.get());
        TMetaObjectCacheData* entry = cached.value({kind, object->Name});
        if (!entry) {
            entry = slot.Add(std::make_unique<TMetaObjectCacheData>(object->Name, kind));
            entry->SQLObject = std::move(object);
        } else if (entry->Stale) {
            entry->SQLObject = std::move(object);
            entry->Stale = false;
        }
    };
    try {
        for (auto& o : AsObjects(TSQLTable::LoadAllFromDB()))
            put(okTable, std::move(o));
        for (auto& o : AsObjects(TSQLView::LoadAllFromDB()))
            put(okView, std::move(o));
        for (auto& o : AsObjects(TSQLProcedure::LoadAllFromDB()))
            put(okProcedure, std::move(o));
        for (auto& o : AsObjects(TSQLTrigger::LoadAllFromDB()))
            put(okTrigger, std::move(o));
        // These kinds have no bulk loader: their names are listed, and each missing or stale one
        // is loaded on its own, so fresh entries cost no query.
        for (int kind : {okDomain, okGenerator, okException, okUDF}) {
            for (const QString& name : UserObjectNames(kind)) {
                TMetaObjectCacheData* entry = cached.value({kind, name});
                if (entry && !entry->Stale)
                    continue;
                auto object = CreateObject(kind, name);
                object->LoadFromDB();
                put(kind, std::move(object));
            }
        }
    } catch (const EIBError& e) {
        throw EIBError(e.Message());
    }
}

void TMetadataCache::InsertDatabase(int Index)
{
    // An out-of-range index, for example -1, appends the slot at the end.
    const int at = (Index >= 0 && Index < int(m_databases.size())) ? Index : int(m_databases.size());
    m_databases.insert(m_databases.begin() + at, std::make_unique<DatabaseSlot>());
}

void TMetadataCache::RemoveDatabase(int Index)
{
    // Later slots move down one place and keep their entries.
    if (Index >= 0 && Index < int(m_databases.size()))
        m_databases.erase(m_databases.begin() + Index);
}
