#pragma once
// TMetadataCache: the definitions the explorer has loaded, kept per registered database and keyed by
// object name and kind, so that showing an object's DDL again costs no queries. The one instance (the
// global MetadataCache()) belongs to the object lists (TDBObjects), which create and free it.
//
// A definition whose database changed is refreshed by marking the cache stale: every definition of
// that database (SetStale: of every database) is loaded again the next time it is asked for. Each
// database has its own domain list, which its table definitions use to write domain-based columns.
#include <QString>
#include <memory>
#include <vector>

#include "model/SQLObject.h"

class TSQLDomainList;

// One cache entry; owns its definition.
class TMetaObjectCacheData {
public:
    TMetaObjectCacheData(const QString& Name, int Kind);
    ~TMetaObjectCacheData();
    TMetaObjectCacheData(const TMetaObjectCacheData&) = delete;
    TMetaObjectCacheData& operator=(const TMetaObjectCacheData&) = delete;

    QString ObjectName;
    quint8 ObjectKind;
    std::unique_ptr<TSQLObject> SQLObject;
    // Marked by the cache's stale marks; the next lookup reloads the definition.
    bool Stale = false;
};

class TMetadataCache {
public:
    // One empty slot per registered database.
    TMetadataCache();
    explicit TMetadataCache(int DatabaseCount);
    ~TMetadataCache();
    TMetadataCache(const TMetadataCache&) = delete;
    TMetadataCache& operator=(const TMetadataCache&) = delete;

    // A new, empty definition of a kind (0 to 7) named Name; nullptr for any other kind.
    static std::unique_ptr<TSQLObject> CreateObject(int Kind, const QString& Name);

    // True while some cached definition waits to be reloaded.
    bool Stale() const;
    // true: every cached definition of every database is reloaded on its next lookup; false: none.
    void SetStale(bool Value);
    // Every cached definition of one database (and its domain list) is reloaded on its next lookup.
    void MarkStale(int DBIndex);

    // The definition, loaded from the data module's current database (which the caller has made
    // DBIndex) on the first request and after a stale mark. Owned by the cache: valid until the next
    // reload of the same object. A definition that cannot be loaded (a missing object raises "not
    // found") is not cached; the error carries the server's message.
    TSQLObject* GetObject(int DBIndex, const QString& Name, int Kind);
    void GetObjectDDL(int DBIndex, const QString& Name, QString& DDL, int Kind);
    // Every user object of the data module's current database (which the caller has made DBIndex) in
    // the cache, for those who need them all (extracting, comparing): tables, views, procedures and
    // triggers are read with a few queries for all of them, not a set of queries per object, and come
    // out as GetObject would load them one by one. Entries already cached and not stale are kept.
    void LoadAll(int DBIndex);
    // Exact name and kind; -1 when none.
    int IndexOfObject(int DBIndex, const QString& Name, int Kind) const;

    // Per-database slots follow the registry: a database registered at Index gets an empty slot
    // there; removing a registration removes its slot, and later databases keep their own entries.
    void InsertDatabase(int Index);
    void RemoveDatabase(int Index);
    int DatabaseCount() const { return int(m_databases.size()); }
    int EntryCount(int DBIndex) const;
    // The domain list of one database; nullptr before its first table request.
    TSQLDomainList* DomainList(int DBIndex) const;

private:
    struct DatabaseSlot;
    DatabaseSlot& Slot(int DBIndex);
    const DatabaseSlot* FindSlot(int DBIndex) const;
    void AttachDomainList(DatabaseSlot& slot, TSQLObject* table);

    std::vector<std::unique_ptr<DatabaseSlot>> m_databases;
};

// The process-wide cache, created and freed by the object lists; nullptr outside their life.
TMetadataCache* MetadataCache();
void SetMetadataCache(TMetadataCache* Cache);
