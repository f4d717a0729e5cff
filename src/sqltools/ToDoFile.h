#pragma once
// TTDObject: the to-do list of one registered database, kept in a file of fixed 1040-byte records
// without header, one file per database ("<alias>.todo" in the folder of option ToDoListPath).
//
// Several workbenches may share the folder. Every change is written at once, and every write first
// merges what the others wrote: records this list does not know are taken over, records unchanged
// here take the file's content, and records unchanged here that the file no longer has were deleted
// by someone else and go. A lock file beside the list ("<file>.lock") is held across read, merge and
// write, and the file is replaced as a whole (QSaveFile), so two saves never interleave.
//
// The file work here needs no display; the item dialog and the object editor are reached through
// AddItem, EditItem and OpenItemObject (ToDoList.cpp).
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "platform/clx/MessageError.h"
#include "core/DBList.h"

// The file cannot be created, read or written, or it is damaged.
class EToDoFileError : public EMessageError {
public:
    using EMessageError::EMessageError;
};

// Object kinds of an item: 0 table ... 7 exception, 8 none.
inline constexpr int ToDoNoObject = 8;

struct ToDoItem {
    quint8 ObjectType = ToDoNoObject;
    QString ObjectName;
    quint8 Priority = 0;
    QString Owner;
    QString Category;
    QString Text;
    bool operator==(const ToDoItem&) const = default;
};

namespace ToDoRecord {
inline constexpr int Size = 1040;
inline constexpr int MaxId = 2147483646;
// The record of an item with its ID, and back. Strings are a length byte and at most 255 bytes of
// UTF-8, cut on a character boundary; read as UTF-8 when valid, else as Latin-1.
QByteArray Encode(const ToDoItem& item, qint32 id);
ToDoItem Decode(const char* record, qint32* id = nullptr);
inline constexpr int MaxStringBytes = 255;
// The bytes a text takes in a record (at most maxBytes, whole characters).
QByteArray EncodeString(const QString& text, int maxBytes = MaxStringBytes);
// The text as a record keeps it: whole characters in at most maxBytes bytes of UTF-8.
QString KeptString(const QString& text, int maxBytes = MaxStringBytes);
} // namespace ToDoRecord

class TTDObject {
public:
    enum TItemState { isUnchanged = 0, isChanged = 1, isDeleted = 2 };

    // Creates the folder (one level) and an empty file when the file does not exist, then loads it.
    // Raises EToDoFileError.
    TTDObject(const QString& fileName, int dbIndex);
    virtual ~TTDObject();
    TTDObject(const TTDObject&) = delete;
    TTDObject& operator=(const TTDObject&) = delete;

    // "<path>/<alias>.todo", the alias made a valid file name, so that it never leaves the folder.
    static QString FileNameFor(const QString& path, const QString& alias);

    QString FileName() const { return m_fileName; }
    int DBIndex() const { return m_dbIndex; }

    // Forgets every item and reads the file. Raises EToDoFileError.
    void Load();
    // Merges the file into the list, then writes the list (last item first). Raises EToDoFileError.
    void Save();

    int Count() const { return int(m_items.size()); }
    // Items in list order.
    qint32 IdAt(int index) const { return m_items.at(index).id; }
    const ToDoItem& ItemAt(int index) const { return m_items.at(index).item; }
    bool Contains(qint32 id) const { return m_index.contains(id); }
    // A copy of the item; a default item when there is none with that ID.
    ToDoItem GetItem(qint32 id) const;
    // The owners and categories of every item, each once.
    QStringList Owners() const;
    QStringList Categories() const;

    // Adds the item under a new ID and saves; returns the ID.
    qint32 AppendItem(const ToDoItem& item);
    // Replaces the item and saves.
    void UpdateItem(qint32 id, const ToDoItem& item);
    // Deletes the item and saves.
    void DeleteItem(qint32 id);

    // With the dialogs (ToDoList.cpp): a new item through the item dialog (kind and name from the
    // template), its ID or -1 when cancelled; an item edited through the dialog; the object of an
    // item opened in its editor when the database is open, else the item dialog.
    qint32 AddItem(const ToDoItem& templ);
    bool EditItem(qint32 id);
    void OpenItemObject(qint32 id);

    // The source of new IDs (0 to MaxId); tests set one to force a clash. Empty: a seeded generator.
    static void SetRandomSource(std::function<qint32()> source);

private:
    struct Entry {
        qint32 id;
        int state;
        ToDoItem item;
    };
    QByteArray ReadFile() const;
    void Merge(const QByteArray& data);
    void Write();
    qint32 NewId() const;
    void Reindex();
    QStringList DistinctValues(QString ToDoItem::*field) const;

    QString m_fileName;
    TDBRef m_dbIndex;
    std::vector<Entry> m_items;
    QHash<qint32, int> m_index;   // ID -> position in m_items
};
