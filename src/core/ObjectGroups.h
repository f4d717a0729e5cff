#pragma once
// TObjectGroupsStorage: the tree of object groups of one registered database (folders and entries that
// name database objects), held as a flat list of fixed-size items. It lives either in a file of its own,
// DataFolder + "/" + name + ".grp", or in the table KSN$ObjectGroups of the settings database, as the
// option UseSettingsDB says. The registry owns one storage per entry that keeps groups, loads it on
// connect and saves it on disconnect.
//
// Groups file: a 4-byte item count, the 4-byte LastID, then one 128-byte record per item (integers
// little-endian):
//   0 ID, 4 OwnerID, 8 Level (4 bytes each), 12 IsFolder, 13 ObjectType, 14 name length (1 byte each),
//   15 name (64 bytes), 79 unused, 80 LastModified (double: days since 30 December 1899), 88 unused (40).
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>
#include <vector>

class QIODevice;

struct TObjectGroupItem {
    static constexpr int RecordSize = 128;
    static constexpr int MaxNameBytes = 64;

    qint32 ID = 0;
    qint32 OwnerID = 0;  // 0 for an item at the top
    qint32 Level = 0;    // 0 at the top, else the owner's level + 1
    quint8 IsFolder = 0;
    quint8 ObjectType = 0;
    QString ObjectName;  // at most 64 bytes in UTF-8
    double LastModified = 0;

    QByteArray ToRecord() const;
    // Reads one record; a name length above 64 is taken as 64.
    static TObjectGroupItem FromRecord(const char* record);
};

// Date and time as days since 30 December 1899, the fraction being the time of day (local time).
double DateTimeToDays(const QDateTime& dt);
QDateTime DaysToDateTime(double days);
// The name cut to at most 64 bytes of UTF-8 without splitting a character.
QString CutObjectName(const QString& name);

class TObjectGroupsStorage {
public:
    TObjectGroupsStorage() = default;
    ~TObjectGroupsStorage() { Clear(); }
    TObjectGroupsStorage(const TObjectGroupsStorage&) = delete;
    TObjectGroupsStorage& operator=(const TObjectGroupsStorage&) = delete;

    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }
    TObjectGroupItem* GetItem(int index) const;
    TObjectGroupItem* FindByID(qint32 id) const;
    qint32 NextID();
    // Adds an item; in the settings database its row is inserted first and the item is appended only
    // when that succeeded. Returns its position in the list.
    int AddItem(qint32 ownerID, bool isFolder, const QString& name, int objectType);

    void Load(const QString& name);
    void Save(const QString& name);
    // False when the data does not hold the layout (then the list is left empty).
    bool ReadFromStream(QIODevice& stream);
    void WriteToStream(QIODevice& stream) const;
    void Sort();

    // The groups file of a storage name in the data folder.
    static QString GroupsFileName(const QString& dataFolder, const QString& name);

    qint32 LastID = 0;
    bool InSettingsDB = false;
    bool Loading = false;
    QString StorageName;

private:
    std::vector<std::unique_ptr<TObjectGroupItem>> m_items;
};
