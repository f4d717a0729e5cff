#include "sqltools/ToDoFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>
#include <QtEndian>

#include "core/SQLUtils.h"

namespace {

// Record layout.
constexpr int OffObjectType = 0, OffObjectName = 1, OffReserved = 260, OffPriority = 264, OffOwner = 265,
              OffCategory = 521, OffText = 777, OffId = 1036;
// How long a save waits for another workbench that holds the lock.
constexpr int LockWaitMs = 10000;

// Shared by every TTDObject. It stays empty until SetRandomSource sets it, and while it is empty
// NewId falls back to the global generator.
std::function<qint32()>& RandomSource()
{
    static std::function<qint32()> source;
    return source;
}

void PutString(QByteArray& record, int offset, const QString& text)
{
    const QByteArray bytes = ToDoRecord::EncodeString(text);
    // EncodeString caps the text at 255 bytes, so its length fits the one length byte and the copy
    // ends before the next field's offset.
    record[offset] = char(bytes.size());
    std::copy(bytes.begin(), bytes.end(), record.begin() + offset + 1);
}

QString GetString(const char* record, int offset)
{
    const int length = quint8(record[offset]);
    const QByteArrayView bytes(record + offset + 1, length);
    // Bytes that are not valid UTF-8 are read as Latin-1 instead, which maps every byte to one
    // character, so a record string always decodes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

QString FileError(const QString& what, const QString& fileName, const QString& reason)
{
    // The path is shown with native separators, and the message reads: what "file": reason.
    return QStringLiteral("%1 \"%2\": %3").arg(what, QDir::toNativeSeparators(fileName), reason);
}

// Holds the list's lock file while it lives.
class ListLock {
public:
    explicit ListLock(const QString& fileName) : m_lock(fileName + QStringLiteral(".lock"))
    {
        // tryLock waits up to LockWaitMs (10 s) for another holder. The lock is released when the
        // object is destroyed, including when the caller throws.
        if (!m_lock.tryLock(LockWaitMs))
            throw EToDoFileError(FileError(QStringLiteral("Cannot lock the to-do list"), fileName,
                                           QStringLiteral("another program keeps it locked")));
    }

private:
    QLockFile m_lock;
};

} // namespace

namespace ToDoRecord {

QByteArray EncodeString(const QString& text, int maxBytes)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= maxBytes)
        return bytes;
    // Cut before the character whose bytes would pass the limit: back up over continuation bytes.
    qsizetype cut = qMax(maxBytes, 0);
    // Example: "aé" is 61 C3 A9. With maxBytes 2 the cut starts at index 2, where A9 is a
    // continuation byte, so it moves back to 1 and the result is "a". A negative maxBytes gives an
    // empty result.
    while (cut > 0 && (quint8(bytes[cut]) & 0xC0) == 0x80)
        --cut;
    bytes.truncate(cut);
    return bytes;
}

QString KeptString(const QString& text, int maxBytes)
{
    return QString::fromUtf8(EncodeString(text, maxBytes));
}

QByteArray Encode(const ToDoItem& item, qint32 id)
{
    // The record is zero-filled, so the unused bytes after each string are 0.
    QByteArray record(Size, '\0');
    record[OffObjectType] = char(item.ObjectType);
    PutString(record, OffObjectName, item.ObjectName);
    qToLittleEndian<qint32>(0, record.data() + OffReserved);
    record[OffPriority] = char(item.Priority);
    PutString(record, OffOwner, item.Owner);
    PutString(record, OffCategory, item.Category);
    PutString(record, OffText, item.Text);
    // The ID is little-endian in the last four bytes, 1036 to 1039.
    qToLittleEndian<qint32>(id, record.data() + OffId);
    return record;
}

ToDoItem Decode(const char* record, qint32* id)
{
    ToDoItem item;
    item.ObjectType = quint8(record[OffObjectType]);
    item.ObjectName = GetString(record, OffObjectName);
    item.Priority = quint8(record[OffPriority]);
    item.Owner = GetString(record, OffOwner);
    item.Category = GetString(record, OffCategory);
    item.Text = GetString(record, OffText);
    if (id)
        *id = qFromLittleEndian<qint32>(record + OffId);
    return item;
}

} // namespace ToDoRecord

TTDObject::TTDObject(const QString& fileName, int dbIndex) : m_fileName(fileName), m_dbIndex(dbIndex)
{
    if (!QFileInfo::exists(m_fileName)) {
        const QFileInfo info(m_fileName);
        QDir dir = info.absoluteDir();
        // QDir::mkdir creates only the last folder level, so a missing parent folder makes this
        // throw.
        if (!dir.exists() && !QDir().mkdir(dir.absolutePath()))
            throw EToDoFileError(FileError(QStringLiteral("Cannot create the folder"), dir.absolutePath(),
                                           QStringLiteral("it cannot be created")));
        QFile file(m_fileName);
        // NewOnly fails when the file appeared after the check above. In that case the file
        // exists, which counts as success.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && !QFileInfo::exists(m_fileName))
            throw EToDoFileError(FileError(QStringLiteral("Cannot create the to-do list"), m_fileName,
                                           file.errorString()));
    }
    Load();
}

TTDObject::~TTDObject() = default;

QString TTDObject::FileNameFor(const QString& path, const QString& alias)
{
    return path + QLatin1Char('/') + MakeValidFileName(alias) + QStringLiteral(".todo");
}

void TTDObject::SetRandomSource(std::function<qint32()> source)
{
    RandomSource() = std::move(source);
}

QByteArray TTDObject::ReadFile() const
{
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        // A list whose file someone removed is an empty list; it is written again on the next save.
        if (!file.exists())
            return {};
        throw EToDoFileError(FileError(QStringLiteral("Cannot read the to-do list"), m_fileName, file.errorString()));
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EToDoFileError(FileError(QStringLiteral("Cannot read the to-do list"), m_fileName, file.errorString()));
    // A 2080-byte file holds two records. A 2081-byte file raises here, before Merge or Write run,
    // so the file is not rewritten.
    if (data.size() % ToDoRecord::Size != 0)
        throw EToDoFileError(FileError(
            QStringLiteral("The to-do list is damaged"), m_fileName,
            QStringLiteral("its size (%1 bytes) is not a multiple of %2 bytes; it is left as it is")
                .arg(data.size())
                .arg(ToDoRecord::Size)));
    return data;
}

void TTDObject::Load()
{
    const QByteArray data = ReadFile();
    m_items.clear();
    m_index.clear();
    m_items.reserve(data.size() / ToDoRecord::Size);
    for (qsizetype at = 0; at < data.size(); at += ToDoRecord::Size) {
        qint32 id = 0;
        ToDoItem item = ToDoRecord::Decode(data.constData() + at, &id);
        if (m_index.contains(id))
            continue;   // a damaged file may repeat an ID; the first record counts
        m_index.insert(id, int(m_items.size()));
        // Loaded entries start as unchanged, so a later merge replaces them with the file's
        // content.
        m_items.push_back({id, isUnchanged, std::move(item)});
    }
}

void TTDObject::Merge(const QByteArray& data)
{
    // This holds one flag per entry already in the list. Entries the file adds push their own
    // flag, so the two stay aligned by position.
    std::vector<char> inFile(m_items.size(), 0);
    for (qsizetype at = 0; at < data.size(); at += ToDoRecord::Size) {
        qint32 id = 0;
        ToDoItem item = ToDoRecord::Decode(data.constData() + at, &id);
        const auto found = m_index.constFind(id);
        if (found == m_index.cend()) {
            // Written by someone else.
            m_index.insert(id, int(m_items.size()));
            m_items.push_back({id, isUnchanged, std::move(item)});
            inFile.push_back(1);
            continue;
        }
        Entry& e = m_items[*found];
        inFile[*found] = 1;
        // A changed or deleted entry keeps its local state and content, so the local edit wins
        // over the file's version.
        if (e.state == isUnchanged)
            e.item = std::move(item);
    }
    // An item unchanged here that the file no longer has was deleted by someone else.
    // Marked as deleted, it is left out of the file and forgotten when the file is written.
    for (size_t i = 0; i < m_items.size(); ++i)
        if (!inFile[i] && m_items[i].state == isUnchanged)
            m_items[i].state = isDeleted;
}

void TTDObject::Write()
{
    QByteArray data;
    data.reserve(qsizetype(m_items.size()) * ToDoRecord::Size);
    // Deleted entries are skipped here but erased only after the commit, so a failed write leaves
    // them marked for the next save.
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
        if (it->state != isDeleted)
            data += ToDoRecord::Encode(it->item, it->id);
    QSaveFile file(m_fileName);
    // QSaveFile writes a temporary file and replaces the list only on commit, so a failed write
    // leaves the old file whole. The throw also skips the state reset below.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw EToDoFileError(FileError(QStringLiteral("Cannot write the to-do list"), m_fileName, file.errorString()));
    // The file now holds exactly this list: deleted items go, and every item is in step with the file,
    // so that others' later changes to it are taken over by the next merge.
    std::erase_if(m_items, [](const Entry& e) { return e.state == isDeleted; });
    for (Entry& e : m_items)
        e.state = isUnchanged;
    // Erasing shifts positions, so m_index must be rebuilt before any lookup.
    Reindex();
}

void TTDObject::Reindex()
{
    m_index.clear();
    m_index.reserve(qsizetype(m_items.size()));
    for (size_t i = 0; i < m_items.size(); ++i)
        m_index.insert(m_items[i].id, int(i));
}

void TTDObject::Save()
{
    // The lock is held until Save returns or throws, so no other workbench can write between this
    // read and the write.
    ListLock lock(m_fileName);
    Merge(ReadFile());
    Write();
}

qint32 TTDObject::NewId() const
{
    for (;;) {
        // Values outside 0 to MaxId, which only a test source can give, are drawn again, as are
        // IDs already in use. bounded(MaxId + 1) yields 0 to MaxId.
        const qint32 id = RandomSource() ? RandomSource()()
                                         : qint32(QRandomGenerator::global()->bounded(quint32(ToDoRecord::MaxId) + 1));
        if (id >= 0 && id <= ToDoRecord::MaxId && !m_index.contains(id))
            return id;
    }
}

qint32 TTDObject::AppendItem(const ToDoItem& item)
{
    ListLock lock(m_fileName);
    // The file's IDs are known after the merge, so that a new ID clashes with none of them.
    Merge(ReadFile());
    const qint32 id = NewId();
    m_index.insert(id, int(m_items.size()));
    m_items.push_back({id, isChanged, item});
    Write();
    return id;
}

void TTDObject::UpdateItem(qint32 id, const ToDoItem& item)
{
    const auto found = m_index.constFind(id);
    // An unknown ID is ignored without saving.
    if (found == m_index.cend())
        return;
    m_items[*found].item = item;
    // Marked as changed, the entry keeps this content through the merge in Save instead of the
    // file's. If Save raises, the mark stays and the next save writes the content.
    m_items[*found].state = isChanged;
    Save();
}

void TTDObject::DeleteItem(qint32 id)
{
    const auto found = m_index.constFind(id);
    if (found == m_index.cend())
        return;
    // Marked as deleted, the entry stays deleted through the merge whether or not the file still
    // has it, and Write leaves it out.
    m_items[*found].state = isDeleted;
    Save();
}

ToDoItem TTDObject::GetItem(qint32 id) const
{
    const auto found = m_index.constFind(id);
    return found == m_index.cend() ? ToDoItem() : m_items[*found].item;
}

QStringList TTDObject::DistinctValues(QString ToDoItem::*field) const
{
    QStringList result;
    QSet<QString> seen;
    for (const Entry& e : m_items) {
        const QString& value = e.item.*field;
        // Values are compared exactly, case included, and empty ones are skipped. Each value keeps
        // the position of its first occurrence.
        if (!value.isEmpty() && !seen.contains(value)) {
            seen.insert(value);
            result << value;
        }
    }
    return result;
}

QStringList TTDObject::Owners() const
{
    return DistinctValues(&ToDoItem::Owner);
}

QStringList TTDObject::Categories() const
{
    return DistinctValues(&ToDoItem::Category);
}
