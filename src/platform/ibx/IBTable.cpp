/*
 * Shows one table as an editable data set whose rows are found by RDB$DB_KEY. Unless the table is
 * read-only, Open selects every column plus the key as a hidden last column. Edits, inserts and
 * deletes run their own statements in the data set's transaction, keyed by that value, then reread
 * the row to replace the shown one. A pending insert row (m_insertRow, m_insertValues) exists only
 * on screen until PostInsert. Rows inserted while the cursor still fetches are kept in
 * m_insertedKeys, so TakeFetchedRows can drop them when the cursor delivers them again. Close
 * clears that state.
 */
#include "IBTable.h"

namespace {

// Alias of the key column: the extra last column of a writable table, which columnCount hides.
const QString KeyAlias = QStringLiteral("KSN$ROW_KEY");

// The marker of a column's value, named after the column: a value the layer refuses (a character the
// connection's character set cannot hold) is reported with the column's name.
QString ValueMarker(const QString& column)
{
    // A column named NAME gets the marker :"NAME". A name containing a double quote gets a plain
    // "?" instead.
    return column.contains(QLatin1Char('"')) ? QStringLiteral("?") : QStringLiteral(":\"%1\"").arg(column);
}

} // namespace

TIBTable::TIBTable(QObject* parent) : TIBDataSet(parent)
{
    SetFetchOnDemand(true);
}

void TIBTable::SetTableName(const QString& name)
{
    if (Active())
        Close();
    m_tableName = name;
}

void TIBTable::SetReadOnly(bool on)
{
    if (Active())
        Close();
    m_readOnly = on;
}

QString TIBTable::QuotedName(const QString& name, int dialect)
{
    // Dialects 1 and 2 take the name as given. Dialect 3 quotes it and doubles inner quotes, so
    // a"b becomes "a""b".
    if (dialect < 3)
        return name;
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString TIBTable::SelectText(const QString& tableName, int dialect)
{
    return QStringLiteral("select * from ") + QuotedName(tableName, dialect);
}

// Without a database, dialect 3 is assumed.
int TIBTable::Dialect() const { return Database() ? Database()->SQLDialect() : 3; }

void TIBTable::Open()
{
    if (m_tableName.isEmpty())
        throw EIBError(QStringLiteral("Table name not set"));
    const int dialect = Dialect();
    // For example, a writable ORDERS table in dialect 3, sorted on ID descending, gives: select
    // t.*, t.RDB$DB_KEY as "KSN$ROW_KEY" from "ORDERS" t order by t."ID" desc.
    QString sql = m_readOnly ? SelectText(m_tableName, dialect)
                             : QStringLiteral("select t.*, t.RDB$DB_KEY as %1 from %2 t")
                                   .arg(QuotedName(KeyAlias, dialect), QuotedName(m_tableName, dialect));
    QStringList order;
    for (const TSortField& f : m_sort)
        order << (m_readOnly ? QString() : QStringLiteral("t.")) + QuotedName(f.first, dialect)
                     + (f.second ? QStringLiteral(" desc") : QString());
    if (!order.isEmpty())
        sql += QStringLiteral(" order by ") + order.join(QStringLiteral(", "));
    SetSelectSQL(sql);
    Query().SetParamCheck(false);
    OpenToFirstError();
}

void TIBTable::Close()
{
    m_insertRow = -1;
    m_insertValues.clear();
    m_insertedKeys.clear();
    TIBDataSet::Close();
}

void TIBTable::TakeFetchedRows(QList<QList<QVariant>>& rows, QList<QStringList>& texts, QList<QList<int>>& undecodable)
{
    if (m_insertedKeys.isEmpty())
        return;
    const int keyColumn = FieldCount() - 1;
    // Walks backwards so removals do not shift rows not yet visited. A matched key leaves the set,
    // so it drops one row only.
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        const QByteArray key = rows[i].value(keyColumn).toString().toLatin1();
        if (!m_insertedKeys.remove(key))
            continue;
        rows.removeAt(i);
        texts.removeAt(i);
        undecodable.removeAt(i);
    }
    // Past the cursor's end no row comes again.
    if (AllFetched())
        m_insertedKeys.clear();
}

void TIBTable::Reopen()
{
    Close();
    Open();
}

int TIBTable::DataFieldCount() const
{
    // Hides the key column of a writable table; qMax keeps the count at 0 when there are no
    // fields.
    return m_readOnly ? FieldCount() : qMax(0, FieldCount() - 1);
}

int TIBTable::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : DataFieldCount(); }

Qt::ItemFlags TIBTable::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | (m_readOnly ? Qt::NoItemFlags : Qt::ItemIsEditable);
}

bool TIBTable::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (m_readOnly || role != Qt::EditRole || !index.isValid())
        return false;
    // The edit is written at once; errors from UpdateRow leave setData as exceptions. An
    // out-of-range row is ignored but still reports true.
    UpdateRow(index.row(), {{index.column(), value}});
    return true;
}

void TIBTable::RequireWritable() const
{
    if (m_readOnly || !Active())
        throw EIBError(QStringLiteral("Table \"%1\" is not open for changes").arg(m_tableName));
}

QByteArray TIBTable::RowKey(int row) const
{
    // RDB$DB_KEY is OCTETS text, which the layer gives one character per byte.
    return Value(row, FieldCount() - 1).toString().toLatin1();
}

// Rereads one row by its key in the data set's transaction. Returns false when no row has that key
// any more.
bool TIBTable::ReadRow(const QByteArray& key, QList<QVariant>& values, QStringList& texts, QList<int>& undecodable)
{
    const int dialect = Dialect();
    TIBSQL q(Database());
    q.SetTransaction(Transaction());
    q.SetParamCheck(false);
    q.SetSQL(QStringLiteral("select t.*, t.RDB$DB_KEY from %1 t where t.RDB$DB_KEY = ?").arg(QuotedName(m_tableName, dialect)));
    q.Prepare();
    q.Params()[0].SetAsBytes(key);
    q.ExecQuery();
    if (q.Eof())
        return false;
    ReadValues(q.Fields(), values, texts, undecodable);
    q.Close();
    return true;
}

void TIBTable::UpdateRow(int row, const QMap<int, QVariant>& changes)
{
    RequireWritable();
    if (changes.isEmpty() || row < 0 || row >= RecordCount())
        return;
    // A value whose bytes could not be decoded is shown as text that is not the value: written back,
    // that text would replace the bytes.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        if (!IsDecodable(row, it.key()))
            throw EIBError(QStringLiteral("The value of column \"%1\" is not text of the connection's character set;"
                                          " it is not written back, so that none of its bytes is lost")
                               .arg(FieldNames().value(it.key())));
    // A change to the pending insert row is only stored and shown; nothing reaches the database
    // until PostInsert.
    if (row == m_insertRow) {
        QList<QVariant> values;
        QStringList texts;
        for (int c = 0; c < FieldCount(); ++c) {
            values << Value(row, c);
            texts << Text(row, c);
        }
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            m_insertValues[it.key()] = it.value();
            values[it.key()] = it.value();
            texts[it.key()] = it.value().toString();
        }
        ReplaceRow(row, values, texts);
        return;
    }
    const int dialect = Dialect();
    QStringList sets;
    // QMap iterates in column order, so the markers, the values bound below and the key as the
    // last parameter line up. For example, changes to columns 2 and 0 bind column 0, then column
    // 2, then the key.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        sets << QuotedName(FieldNames().value(it.key()), dialect) + QStringLiteral(" = ") + ValueMarker(FieldNames().value(it.key()));
    const QByteArray key = RowKey(row);
    TIBSQL q(Database());
    q.SetTransaction(Transaction());
    q.SetSQL(QStringLiteral("update %1 set %2 where RDB$DB_KEY = ?").arg(QuotedName(m_tableName, dialect), sets.join(QStringLiteral(", "))));
    q.Prepare();
    int p = 0;
    for (const QVariant& v : changes)
        q.Params()[p++].SetAsVariant(v);
    q.Params()[p].SetAsBytes(key);
    q.ExecQuery();
    QList<QVariant> values;
    QStringList texts;
    QList<int> undecodable;
    // The row then shows what the database holds after the update. If the row is no longer found,
    // the old display stays.
    if (ReadRow(key, values, texts, undecodable))
        ReplaceRow(row, values, texts, undecodable);
}

bool TIBTable::WriteInsert(const QMap<int, QVariant>& values, QList<QVariant>& rowValues, QStringList& texts,
                           QList<int>& undecodable)
{
    const int dialect = Dialect();
    QStringList names, marks;
    for (auto it = values.begin(); it != values.end(); ++it) {
        names << QuotedName(FieldNames().value(it.key()), dialect);
        marks << ValueMarker(FieldNames().value(it.key()));
    }
    TIBSQL q(Database());
    q.SetTransaction(Transaction());
    // With no values set, every column takes its default. The returned key is what the reread and
    // the duplicate filter use.
    q.SetSQL(names.isEmpty() ? QStringLiteral("insert into %1 default values returning RDB$DB_KEY").arg(QuotedName(m_tableName, dialect))
                             : QStringLiteral("insert into %1 (%2) values (%3) returning RDB$DB_KEY")
                                   .arg(QuotedName(m_tableName, dialect), names.join(QStringLiteral(", ")),
                                        marks.join(QStringLiteral(", "))));
    q.Prepare();
    int p = 0;
    for (const QVariant& v : values)
        q.Params()[p++].SetAsVariant(v);
    q.ExecQuery();
    const QByteArray key = q.Fields()[0].AsBytes();
    q.Close();
    // Only while the cursor still has rows to deliver can it deliver this row again.
    if (!AllFetched())
        m_insertedKeys.insert(key);
    return ReadRow(key, rowValues, texts, undecodable);
}

int TIBTable::InsertRow(const QMap<int, QVariant>& values)
{
    RequireWritable();
    QList<QVariant> rowValues;
    QStringList texts;
    QList<int> undecodable;
    // A row written but not found on reread gives -1, and nothing is shown.
    if (!WriteInsert(values, rowValues, texts, undecodable))
        return -1;
    const int row = RecordCount();
    InsertRowAt(row, rowValues, texts, undecodable);
    if (m_insertRow >= row)
        ++m_insertRow;
    return row;
}

int TIBTable::BeginInsert(int row)
{
    RequireWritable();
    // Only one insert can be pending; a second call returns its row instead of starting another.
    if (m_insertRow >= 0)
        return m_insertRow;
    // The position is clamped: -3 gives 0, and anything past the end appends.
    row = qBound(0, row, RecordCount());
    QList<QVariant> values;
    QStringList texts;
    for (int c = 0; c < FieldCount(); ++c) {
        values << QVariant();
        texts << QString();
    }
    InsertRowAt(row, values, texts);
    m_insertRow = row;
    m_insertValues.clear();
    return row;
}

void TIBTable::PostInsert()
{
    RequireWritable();
    if (m_insertRow < 0)
        return;
    QList<QVariant> rowValues;
    QStringList texts;
    QList<int> undecodable;
    // Sends only the columns that were set. If this raises, the pending row and its values stay,
    // so the insert can be retried or cancelled.
    if (!WriteInsert(m_insertValues, rowValues, texts, undecodable))
        throw EIBError(QStringLiteral("The new row of \"%1\" cannot be read back").arg(m_tableName));
    const int row = m_insertRow;
    m_insertRow = -1;
    m_insertValues.clear();
    ReplaceRow(row, rowValues, texts, undecodable);
}

void TIBTable::CancelInsert()
{
    // The pending row was never written, so cancelling touches only the display.
    if (m_insertRow < 0)
        return;
    const int row = m_insertRow;
    m_insertRow = -1;
    m_insertValues.clear();
    RemoveRowAt(row);
}

void TIBTable::DeleteRow(int row)
{
    RequireWritable();
    if (row < 0 || row >= RecordCount())
        return;
    // Deleting the pending insert row just cancels it.
    if (row == m_insertRow) {
        CancelInsert();
        return;
    }
    TIBSQL q(Database());
    q.SetTransaction(Transaction());
    q.SetParamCheck(false);
    q.SetSQL(QStringLiteral("delete from %1 where RDB$DB_KEY = ?").arg(QuotedName(m_tableName, Dialect())));
    q.Prepare();
    const QByteArray key = RowKey(row);
    q.Params()[0].SetAsBytes(key);
    q.ExecQuery();
    // A slot freed by the delete may hold a later row that the cursor is yet to read.
    m_insertedKeys.remove(key);
    RemoveRowAt(row);
    // The pending insert row moves up when a row above it is removed.
    if (m_insertRow > row)
        --m_insertRow;
}
