#include "model/MetadataCache.h"

#include <exception>

#include "core/DBList.h"
#include "model/SQLDomain.h"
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
TMetadataCache* g_metadataCache = nullptr;
}

TMetadataCache* MetadataCache() { return g_metadataCache; }
void SetMetadataCache(TMetadataCache* Cache) { g_metadataCache = Cache; }

struct TMetadataCache::DatabaseSlot {
    std::vector<std::unique_ptr<TMetaObjectCacheData>> Entries;
    std::unique_ptr<TSQLDomainList> Domains;
    bool DomainsStale = false;
};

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

TMetaObjectCacheData::TMetaObjectCacheData(const QString& Name, int Kind)
    : ObjectName(Name), ObjectKind(quint8(Kind)), SQLObject(TMetadataCache::CreateObject(Kind, Name))
{
}

TMetaObjectCacheData::~TMetaObjectCacheData() = default;

TMetadataCache::TMetadataCache() : TMetadataCache(DBList() ? DBList()->Count() : 0) {}

TMetadataCache::TMetadataCache(int DatabaseCount)
{
    for (int i = 0; i < DatabaseCount; ++i)
        m_databases.push_back(std::make_unique<DatabaseSlot>());
}

TMetadataCache::~TMetadataCache() = default;

TMetadataCache::DatabaseSlot& TMetadataCache::Slot(int DBIndex)
{
    if (DBIndex < 0)
        throw EIBError(QStringLiteral("No database is selected"));
    while (int(m_databases.size()) <= DBIndex)
        m_databases.push_back(std::make_unique<DatabaseSlot>());
    return *m_databases[DBIndex];
}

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
    slot.DomainsStale = bool(slot.Domains);
    for (auto& entry : slot.Entries)
        entry->Stale = true;
}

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
    if (Kind < okTable || Kind > okException)
        throw EIBError(QStringLiteral("Objects of kind %1 are not cached").arg(Kind));
    DatabaseSlot& slot = Slot(DBIndex);
    const int index = IndexOfObject(DBIndex, Name, Kind);
    if (index < 0) {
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
        slot.Entries.push_back(std::move(entry));
        return slot.Entries.back()->SQLObject.get();
    }
    TMetaObjectCacheData& entry = *slot.Entries[index];
    if (entry.Stale) {
        try {
            QString ignored;
            entry.SQLObject->LoadFromDB(ignored);
            if (Kind == okTable)
                AttachDomainList(slot, entry.SQLObject.get());
        } catch (...) {
            // A definition that no longer loads (the object was dropped) is not kept half-loaded.
            slot.Entries.erase(slot.Entries.begin() + index);
            throw;
        }
        entry.Stale = false;
        if (Kind == okDomain)
            slot.DomainsStale = bool(slot.Domains);
    }
    return entry.SQLObject.get();
}

void TMetadataCache::GetObjectDDL(int DBIndex, const QString& Name, QString& DDL, int Kind)
{
    TSQLObject* object = GetObject(DBIndex, Name, Kind);
    DDL.clear();
    object->GetDDL(DDL);
}

void TMetadataCache::InsertDatabase(int Index)
{
    const int at = (Index >= 0 && Index < int(m_databases.size())) ? Index : int(m_databases.size());
    m_databases.insert(m_databases.begin() + at, std::make_unique<DatabaseSlot>());
}

void TMetadataCache::RemoveDatabase(int Index)
{
    if (Index >= 0 && Index < int(m_databases.size()))
        m_databases.erase(m_databases.begin() + Index);
}
