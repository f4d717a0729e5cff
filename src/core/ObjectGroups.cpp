/*
 * Keeps a flat list of object-group items for one stored database name: folders and objects, each
 * with an owner, level, type, name and modification time. The list lives either in the settings
 * database or in a binary ".grp" file in the data folder, as Options chooses. The file holds an
 * 8-byte header (item count, last identifier) and then one fixed-size little-endian record per
 * item. In the settings database each added item is inserted at once, and identifiers come from a
 * generator. Load fills the list, AddItem grows it, and Save writes the file. Times are days since
 * DayZero, with the time of day as a fraction.
 */
#include "ObjectGroups.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QtEndian>
#include <cmath>
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "Dialogs.h"
#include "DataM.h"
#include "Options.h"

namespace {

const QDateTime& DayZero()
{
    // A QDateTime built without a time spec is in local time; DateTimeToDays converts to local
    // time as well.
    static const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    return zero;
}

// Names in files written elsewhere may be in a single-byte character set; take them as Latin-1 when
// they are not valid UTF-8 rather than losing characters.
QString DecodeName(const QByteArray& bytes)
{
    // Stateless, so hasError reflects only this buffer. A byte above 0x7F that does not start a
    // valid UTF-8 sequence sets the error and sends the whole name to Latin-1.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8.decode(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return s;
}

QString TrimRightControls(QString s)
{
    // Drops every trailing character with code 32 or less, such as the padding of a fixed-length
    // column.
    while (!s.isEmpty() && s.back().unicode() <= 32)
        s.chop(1);
    return s;
}

} // namespace

// Whole days between the local date and DayZero, plus milliseconds since midnight over 86,400,000.
// Noon on the day after DayZero gives 1.5.
double DateTimeToDays(const QDateTime& dt)
{
    const QDateTime local = dt.toLocalTime();
    const qint64 days = DayZero().date().daysTo(local.date());
    return double(days) + double(local.time().msecsSinceStartOfDay()) / 86400000.0;
}

QDateTime DaysToDateTime(double days)
{
    // floor keeps the fraction non-negative for values before DayZero. -0.25 gives whole -1 and
    // fraction 0.75, which is 18:00 on the day before DayZero.
    const qint64 whole = qint64(std::floor(days));
    const double frac = days - double(whole);
    return QDateTime(DayZero().date().addDays(whole), QTime(0, 0).addMSecs(int(frac * 86400000.0 + 0.5)));
}

QString CutObjectName(const QString& name)
{
    QByteArray bytes = name.toUtf8();
    if (bytes.size() <= TObjectGroupItem::MaxNameBytes)
        return name;
    int n = TObjectGroupItem::MaxNameBytes;
    // Step back over continuation bytes so that no character is split.
    while (n > 0 && (uchar(bytes[n]) & 0xC0) == 0x80)
        --n;
    return QString::fromUtf8(bytes.left(n));
}

QByteArray TObjectGroupItem::ToRecord() const
{
    // Zero-filled, so unused name bytes are zeros. The layout is: ID at 0, OwnerID at 4, Level at
    // 8, IsFolder at 12, ObjectType at 13, name length at 14, name bytes from 15, and
    // LastModified's bits at 80.
    QByteArray r(RecordSize, '\0');
    char* p = r.data();
    qToLittleEndian<qint32>(ID, p);
    qToLittleEndian<qint32>(OwnerID, p + 4);
    qToLittleEndian<qint32>(Level, p + 8);
    p[12] = char(IsFolder);
    p[13] = char(ObjectType);
    // Cut again here, so the copied bytes never exceed MaxNameBytes whatever ObjectName holds.
    const QByteArray name = CutObjectName(ObjectName).toUtf8();
    p[14] = char(name.size());
    std::memcpy(p + 15, name.constData(), size_t(name.size()));
    quint64 bits;
    // The double is copied bit for bit and stored little-endian, so the file holds the same value
    // on any host byte order.
    std::memcpy(&bits, &LastModified, 8);
    qToLittleEndian<quint64>(bits, p + 80);
    return r;
}

TObjectGroupItem TObjectGroupItem::FromRecord(const char* p)
{
    TObjectGroupItem it;
    it.ID = qFromLittleEndian<qint32>(p);
    it.OwnerID = qFromLittleEndian<qint32>(p + 4);
    it.Level = qFromLittleEndian<qint32>(p + 8);
    it.IsFolder = quint8(p[12]);
    it.ObjectType = quint8(p[13]);
    // A length byte above MaxNameBytes is capped, so reading never goes past the bytes ToRecord
    // could have written.
    const int len = std::min<int>(quint8(p[14]), MaxNameBytes);
    it.ObjectName = DecodeName(QByteArray(p + 15, len));
    const quint64 bits = qFromLittleEndian<quint64>(p + 80);
    std::memcpy(&it.LastModified, &bits, 8);
    return it;
}

QString TObjectGroupsStorage::GroupsFileName(const QString& dataFolder, const QString& name)
{
    // Data folder "/d" and name "emp" give "/d/emp.grp".
    return dataFolder + u'/' + name + QLatin1String(".grp");
}

TObjectGroupItem* TObjectGroupsStorage::GetItem(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    // The item stays in the heap that m_items owns, so the pointer stays valid until the item
    // leaves the list.
    return m_items[size_t(index)].get();
}

TObjectGroupItem* TObjectGroupsStorage::FindByID(qint32 id) const
{
    for (const auto& it : m_items)
        if (it->ID == id)
            return it.get();
    return nullptr;
}

qint32 TObjectGroupsStorage::NextID()
{
    // File mode: an in-memory counter that ReadFromStream raises to the highest identifier loaded.
    if (!InSettingsDB)
        return ++LastID;
    TDM* dm = DM();
    if (!dm)
        throw std::runtime_error("The data module is not available");
    // The generator is read in its own committed transaction, and generator increments are not
    // undone by a rollback. An identifier drawn here is therefore used up even when the later
    // insert fails.
    dm->AdminTran->StartTransaction();
    try {
        dm->AdminQuery->SetSQL(QStringLiteral("select Gen_ID(KSN$OBJECTGROUPS_GEN,1) from rdb$database"));
        dm->AdminQuery->ExecQuery();
        const qint32 id = dm->AdminQuery->Field(0).AsInteger();
        dm->AdminQuery->Close();
        dm->AdminTran->Commit();
        return id;
    } catch (...) {
        // Cleanup errors are swallowed so that the original exception is the one rethrown.
        try {
            dm->AdminQuery->Close();
            dm->AdminTran->Rollback();
        } catch (...) {
        }
        throw;
    }
}

int TObjectGroupsStorage::AddItem(qint32 ownerID, bool isFolder, const QString& name, int objectType)
{
    auto item = std::make_unique<TObjectGroupItem>();
    // While loading, the identifier is not drawn; Load sets ID from the row right after this call.
    if (!Loading)
        item->ID = NextID();
    item->OwnerID = ownerID;
    item->IsFolder = isFolder ? 1 : 0;
    item->ObjectType = quint8(objectType);
    item->ObjectName = CutObjectName(name);
    // Load overwrites this with the stored time.
    item->LastModified = DateTimeToDays(QDateTime::currentDateTime());
    // With owner 0 the level keeps its default. An owner at level 2 gives level 3, but only if the
    // owner was added before this item.
    if (ownerID != 0) {
        // An owner that is not (yet) in the list puts the item at the top level.
        const TObjectGroupItem* owner = FindByID(ownerID);
        item->Level = owner ? owner->Level + 1 : 0;
    }

    // The row is inserted before the item joins the list, so a failed insert leaves the list
    // unchanged.
    if (InSettingsDB && !Loading) {
        TDM* dm = DM();
        if (!dm)
            throw std::runtime_error("The data module is not available");
        dm->AdminTran->StartTransaction();
        try {
            TIBSQL* q = dm->AdminQuery;
            q->SetSQL(QStringLiteral(
                "insert into KSN$ObjectGroups (DatabaseName, ID, OwnerID, ObjectName, ObjectType, IsFolder, "
                "LastModified) values (:DBName, :ID, :OwnerID, :ObjectName, :ObjectType, :ISFolder, "
                ":LastModified)"));
            // StorageName is set by Load, so in settings-database mode AddItem relies on a prior
            // Load to key the row.
            q->ParamByName(QStringLiteral("DBName")).SetAsString(StorageName);
            q->ParamByName(QStringLiteral("ID")).SetAsInteger(item->ID);
            q->ParamByName(QStringLiteral("OwnerID")).SetAsInteger(ownerID);
            // The column holds 64 characters: the whole name of a longer one would fail the insert.
            q->ParamByName(QStringLiteral("ObjectName")).SetAsString(item->ObjectName);
            q->ParamByName(QStringLiteral("ObjectType")).SetAsInteger(objectType);
            q->ParamByName(QStringLiteral("ISFolder")).SetAsInteger(isFolder ? 1 : 0);
            q->ParamByName(QStringLiteral("LastModified")).SetAsDouble(item->LastModified);
            q->ExecQuery();
            q->Close();
            dm->AdminTran->Commit();
        } catch (...) {
            try {
                dm->AdminTran->Rollback();
            } catch (...) {
            }
            throw;
        }
    }
    m_items.push_back(std::move(item));
    // The new item is always last, so its index is Count() - 1.
    return Count() - 1;
}

void TObjectGroupsStorage::Load(const QString& name)
{
    // The storage mode is read from Options on each Load.
    InSettingsDB = Options().Storage.UseSettingsDB;
    Clear();
    if (InSettingsDB) {
        TDM* dm = DM();
        // Without a data module or a connection, the list stays empty and StorageName keeps its
        // old value.
        if (!dm || !dm->ConnectAdminDatabase())
            return;
        TIBSQL* q = dm->AdminQuery;
        dm->AdminTran->StartTransaction();
        try {
            q->SetSQL(QStringLiteral("select * from KSN$ObjectGroups where DatabaseName = :DBName "
                                     "order by DatabaseName, OwnerID, ObjectName"));
            q->ParamByName(QStringLiteral("DBName")).SetAsString(name);
            q->ExecQuery();
            // Set after the query runs, so AddItem neither draws identifiers nor inserts rows for
            // loaded items. Both paths reset it.
            Loading = true;
            while (!q->Eof()) {
                const int pos = AddItem(q->FieldByName(QStringLiteral("OwnerID")).AsInteger(),
                                        q->FieldByName(QStringLiteral("IsFolder")).AsInteger() != 0,
                                        TrimRightControls(q->FieldByName(QStringLiteral("ObjectName")).AsString()),
                                        q->FieldByName(QStringLiteral("ObjectType")).AsInteger());
                TObjectGroupItem* it = GetItem(pos);
                it->LastModified = q->FieldByName(QStringLiteral("LastModified")).AsDouble();
                it->ID = q->FieldByName(QStringLiteral("ID")).AsInteger();
                q->Next();
            }
            Loading = false;
            q->Close();
            dm->AdminTran->Commit();
        } catch (...) {
            Loading = false;
            try {
                q->Close();
                dm->AdminTran->Rollback();
            } catch (...) {
            }
            throw;
        }
    } else {
        const QString folder = Options().Storage.DataFolder;
        // A missing folder leaves the list empty and StorageName unchanged.
        if (!QFileInfo(folder).isDir())
            return;
        QFile file(GroupsFileName(folder, name));
        // A missing file still counts as loaded, with an empty list. A file that exists but cannot
        // be opened returns without setting StorageName. The result of ReadFromStream is ignored,
        // so a partial list is kept.
        if (file.exists()) {
            if (!file.open(QIODevice::ReadOnly))
                return;
            ReadFromStream(file);
        }
        // Only the file path sorts; rows from the settings database come in the query's ORDER BY
        // order.
        Sort();
    }
    StorageName = name;
}

bool TObjectGroupsStorage::ReadFromStream(QIODevice& stream)
{
    Clear();
    const QByteArray head = stream.read(8);
    // As the stream helpers do, an integer that is not all there reads as 0.
    const qint32 count = head.size() >= 4 ? qFromLittleEndian<qint32>(head.constData()) : 0;
    LastID = head.size() >= 8 ? qFromLittleEndian<qint32>(head.constData() + 4) : 0;
    // A negative count gives an empty list and false, with LastID already taken from the header.
    if (count < 0)
        return false;
    // The count is checked against what the data holds: a truncated or lying file gives the whole
    // records it has, never records made of missing bytes, and a huge count allocates nothing.
    int whole = 0;
    // Header count 5 with three whole records and a partial fourth gives three items and false.
    for (; whole < count; ++whole) {
        const QByteArray record = stream.read(TObjectGroupItem::RecordSize);
        if (record.size() < TObjectGroupItem::RecordSize)
            break;
        auto item = std::make_unique<TObjectGroupItem>(TObjectGroupItem::FromRecord(record.constData()));
        // A new identifier must not repeat one that is in use.
        LastID = std::max(LastID, item->ID);
        m_items.push_back(std::move(item));
    }
    return whole == count;
}

void TObjectGroupsStorage::WriteToStream(QIODevice& stream) const
{
    QByteArray out(8, '\0');
    qToLittleEndian<qint32>(qint32(m_items.size()), out.data());
    qToLittleEndian<qint32>(LastID, out.data() + 4);
    out.reserve(8 + qsizetype(m_items.size()) * TObjectGroupItem::RecordSize);
    for (const auto& it : m_items)
        out += it->ToRecord();
    // Header and records go out in one buffer and one write; a short write throws with the
    // device's error text.
    if (stream.write(out) != out.size())
        throw std::runtime_error(QStringLiteral("Cannot write the object groups: %1")
                                     .arg(stream.errorString()).toStdString());
}

void TObjectGroupsStorage::Save(const QString& name)
{
    if (Options().Storage.UseSettingsDB)
        return;  // in the settings database every item was written when it was added
    const QString folder = Options().Storage.DataFolder;
    // mkdir creates only the last folder level. On failure the user is told and nothing is saved,
    // without an exception.
    if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder)) {
        MessageDlg(QStringLiteral("Unable to create directory \"%1\" to store local database information. "
                                   "Please check Options->\"Extra Database Data Storage\" settings.")
                       .arg(folder),
                   TMsgDlgType::Information, mbOK);
        return;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit. A throw from
    // WriteToStream or a failed commit leaves the old file intact.
    QSaveFile file(GroupsFileName(folder, name));
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(QStringLiteral("Cannot write the object groups file \"%1\": %2")
                                     .arg(file.fileName(), file.errorString()).toStdString());
    WriteToStream(file);
    if (!file.commit())
        throw std::runtime_error(QStringLiteral("Cannot write the object groups file \"%1\": %2")
                                     .arg(file.fileName(), file.errorString()).toStdString());
}

void TObjectGroupsStorage::Sort()
{
    // Stable sort by Level, then OwnerID, then name with case: every level-0 item comes before any
    // level-1 item. Items (1, owner 4, "b"), (0, owner 0, "z") and (1, owner 4, "a") come out as
    // z, a, b, and equal keys keep their file order.
    std::stable_sort(m_items.begin(), m_items.end(), [](const auto& a, const auto& b) {
        if (a->Level != b->Level)
            return a->Level < b->Level;
        if (a->OwnerID != b->OwnerID)
            return a->OwnerID < b->OwnerID;
        return QString::compare(a->ObjectName, b->ObjectName, Qt::CaseSensitive) < 0;
    });
}
