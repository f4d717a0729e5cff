/*
 * Holds a query's result in memory as parallel per-row lists (values, display texts, undecodable
 * column indexes), with column metadata alongside, and presents it as a Qt table model. FetchFirst
 * runs the query and reads the first rows into m_first without touching the model, and ShowFirst
 * moves them into the model inside one reset; Open and OpenToFirstError chain the two after Close.
 * With fetching on demand, the cursor stays open after the first chunk, and FetchNextChunk,
 * reached from fetchMore, the dataset cursor's Next or a caller, appends more rows until ReadRows
 * reaches the end and closes it. m_rows, m_texts and m_undecodable must keep one entry per row, so
 * every edit changes all three together.
 */
#include "IBDataSet.h"

#include <ibase.h>

TIBDataSet::TIBDataSet(QObject* parent) : QAbstractTableModel(parent) {}

TIBDataSet::~TIBDataSet() = default;

void TIBDataSet::Open(int maxRows)
{
    // Closing first resets the model and any previous cursor before the new result is read.
    Close();
    FetchFirst(maxRows);
    if (m_first.error) {
        // Open gives all of its rows or none.
        const EIBError error = *m_first.error;
        // The error is copied out before m_first is reset, since resetting destroys the optional
        // holding it.
        m_first = TFirstRows();
        throw error;
    }
    ShowFirst();
}

void TIBDataSet::OpenToFirstError(int maxRows)
{
    Close();
    FetchFirst(maxRows);
    ShowFirst();
}

void TIBDataSet::FetchFirst(int maxRows)
{
    // A cursor left open by an earlier on-demand result is closed before the query runs again.
    m_query.Close();
    m_first = TFirstRows();
    // The first row is read with the others: a first row the server cannot give is a row error, not
    // a failure of the query.
    m_query.SetGoToFirstRecordOnExecute(false);
    // A failure while executing or describing the columns leaves no cursor and no partial
    // metadata, and is raised to the caller.
    try {
        m_query.ExecQuery();
        TIBXSQLDA& fields = m_query.Fields();
        const int n = fields.Count();
        for (int i = 0; i < n; ++i) {
            m_first.names << fields[i].Name();
            m_first.types << fields[i].SQLType();
            m_first.subtypes << fields[i].SQLSubtype();
            m_first.scales << fields[i].SQLScale();
        }
    } catch (...) {
        m_query.Close();
        m_first = TFirstRows();
        throw;
    }
    try {
        if (m_query.Open())   // an EXECUTE PROCEDURE's one row is read by the execution itself
            m_query.Next();
        // Limit worked through: on demand with maxRows 300 reads 300, with 5000 or 0 reads 1000
        // (FetchChunk); not on demand, 0 reads every row and 300 reads 300.
        ReadRows(m_onDemand ? (maxRows > 0 ? qMin(maxRows, FetchChunk) : FetchChunk) : maxRows, m_first.rows,
                 m_first.texts, m_first.undecodable);
        // Without on-demand fetching, the cursor is closed even when maxRows stopped the reading
        // early, so AllFetched is true and no more rows are asked for.
        if (!m_onDemand)
            m_query.Close();
    } catch (const EIBError& e) {
        // A row the server cannot give (a character the connection's set lacks) ends the result:
        // the rows before it are the result, and the error goes with them.
        m_query.Close();
        m_first.error = e;
    }
}

void TIBDataSet::ShowFirst()
{
    // Every member is replaced inside one reset, so a view never sees names and rows from
    // different results.
    beginResetModel();
    m_names = std::move(m_first.names);
    m_types = std::move(m_first.types);
    m_subtypes = std::move(m_first.subtypes);
    m_scales = std::move(m_first.scales);
    m_rows = std::move(m_first.rows);
    m_texts = std::move(m_first.texts);
    m_undecodable = std::move(m_first.undecodable);
    m_fetchError = m_first.error ? m_first.error->Message() : QString();
    m_first = TFirstRows();
    m_active = true;
    m_cursor = 0;
    endResetModel();
}

void TIBDataSet::ReadValues(TIBXSQLDA& fields, QList<QVariant>& values, QStringList& texts, QList<int>& undecodable)
{
    const int n = fields.Count();
    values.reserve(n);
    texts.reserve(n);
    for (int i = 0; i < n; ++i) {
        TIBXSQLVAR& f = fields[i];
        const int type = f.SQLType();
        // Only CHAR, VARCHAR and text BLOBs (sub-type 1) go through the character-set decoding;
        // every other type and every null takes AsVariant and AsString.
        const bool text = type == SQL_TEXT || type == SQL_VARYING || (type == SQL_BLOB && f.SQLSubtype() == 1);
        if (!text || f.IsNull()) {
            values << f.AsVariant();
            texts << f.AsString();
            continue;
        }
        // The bytes are read once (a BLOB's too); the text is what AsString and AsVariant give.
        bool exact = true;
        // TextOf clears exact when the bytes do not decode; that column's index is then recorded
        // so IsDecodable reports it.
        const QString value = f.TextOf(f.AsBytes(), &exact);
        values << value;
        texts << value;
        if (!exact)
            undecodable << i;
    }
}

void TIBDataSet::ReadRows(int limit, QList<QList<QVariant>>& rows, QList<QStringList>& texts, QList<QList<int>>& undecodable)
{
    TIBXSQLDA& fields = m_query.Fields();
    int read = 0;
    // A limit of zero or less reads to the end; an error from Next leaves the rows read before it
    // in the lists, which the callers keep.
    while (!m_query.Eof() && (limit <= 0 || read < limit)) {
        QList<QVariant> row;
        QStringList text;
        QList<int> bad;
        ReadValues(fields, row, text, bad);
        rows << row;
        texts << text;
        undecodable << bad;
        ++read;
        m_query.Next();
    }
    // Closing at the end is what makes AllFetched true.
    if (m_query.Eof())
        m_query.Close();
}

bool TIBDataSet::FetchNextChunk()
{
    // Returns false straight away for a closed dataset or a cursor already at its end.
    if (!m_active || AllFetched())
        return false;
    // Rows are read before the model announces them; a row that cannot be read ends the result, after
    // the rows before it are announced.
    QList<QList<QVariant>> rows;
    QList<QStringList> texts;
    QList<QList<int>> undecodable;
    try {
        ReadRows(FetchChunk, rows, texts, undecodable);
    } catch (const EIBError& e) {
        m_query.Close();
        m_fetchError = e.Message();
        // The rows read before the failing one still pass through TakeFetchedRows and are
        // announced before the error is raised.
        TakeFetchedRows(rows, texts, undecodable);
        AppendRows(rows, texts, undecodable);
        throw;
    } catch (...) {
        m_query.Close();
        throw;
    }
    TakeFetchedRows(rows, texts, undecodable);
    // A chunk whose every row was dropped is no end of the rows while the cursor has more.
    return AppendRows(rows, texts, undecodable) || !AllFetched();
}

bool TIBDataSet::AppendRows(QList<QList<QVariant>>& rows, QList<QStringList>& texts, QList<QList<int>>& undecodable)
{
    if (rows.isEmpty())
        return false;
    // Example: with 1000 rows held and 1000 new ones, the inserted range is 1000 to 1999.
    const int first = int(m_rows.size());
    beginInsertRows(QModelIndex(), first, first + int(rows.size()) - 1);
    m_rows.append(std::move(rows));
    m_texts.append(std::move(texts));
    m_undecodable.append(std::move(undecodable));
    endInsertRows();
    return true;
}

bool TIBDataSet::canFetchMore(const QModelIndex& parent) const
{
    // Only the top level has rows; child indexes never fetch.
    return !parent.isValid() && m_active && !AllFetched();
}

void TIBDataSet::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid())
        return;
    try {
        // Any std::exception is turned into FetchFailed: an EIBError gives its full message, any
        // other its what() text.
        FetchNextChunk();
    } catch (const std::exception& e) {
        const auto* ib = dynamic_cast<const EIBError*>(&e);
        emit FetchFailed(ib ? ib->Message() : QString::fromLocal8Bit(e.what()));
    }
}

void TIBDataSet::Close()
{
    beginResetModel();
    m_query.Close();
    m_rows.clear();
    m_texts.clear();
    m_undecodable.clear();
    m_names.clear();
    m_types.clear();
    m_subtypes.clear();
    m_scales.clear();
    m_fetchError.clear();
    m_active = false;
    m_cursor = 0;
    endResetModel();
}

int TIBDataSet::FieldIndex(const QString& name) const
{
    // An exact match wins; only without one is the first case-insensitive match taken, e.g. "id"
    // finds "ID".
    int i = m_names.indexOf(name);
    if (i >= 0)
        return i;
    for (i = 0; i < m_names.size(); ++i)
        if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TIBDataSet::Value(int row, int column) const
{
    // Out-of-range rows or columns give an empty QVariant instead of raising.
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_names.size())
        return QVariant();
    return m_rows[row][column];
}

QVariant TIBDataSet::Value(int row, const QString& name) const
{
    const int c = FieldIndex(name);
    // Unlike Value by index, an unknown name raises.
    if (c < 0)
        throw EIBError(QStringLiteral("Field \"%1\" not found").arg(name));
    return Value(row, c);
}

QString TIBDataSet::Text(int row, int column) const
{
    if (row < 0 || row >= m_texts.size() || column < 0 || column >= m_names.size())
        return QString();
    return m_texts[row][column];
}

bool TIBDataSet::IsDecodable(int row, int column) const
{
    // A row outside the lists counts as decodable; only a listed column of an existing row does
    // not.
    return row < 0 || row >= m_undecodable.size() || !m_undecodable[row].contains(column);
}

int TIBDataSet::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }
int TIBDataSet::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_names.size()); }

QVariant TIBDataSet::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::DisplayRole) {
        // Display shows nulls as "<null>" and otherwise the stored text; EditRole gives the raw
        // value.
        if (Value(index.row(), index.column()).isNull())
            return QStringLiteral("<null>");
        return Text(index.row(), index.column());
    }
    if (role == Qt::EditRole)
        return Value(index.row(), index.column());
    return QVariant();
}

QVariant TIBDataSet::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return m_names.value(section);
    // Vertical headers number rows from 1.
    return section + 1;
}

void TIBDataSet::ReplaceRow(int row, const QList<QVariant>& values, const QStringList& texts, const QList<int>& undecodable)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row] = values;
    m_texts[row] = texts;
    m_undecodable[row] = undecodable;
    // qMax keeps the right edge at column 0 when there are no columns.
    emit dataChanged(index(row, 0), index(row, qMax(0, columnCount() - 1)));
}

void TIBDataSet::InsertRowAt(int row, const QList<QVariant>& values, const QStringList& texts, const QList<int>& undecodable)
{
    // The position is clamped: -5 inserts at the top, a row past the end appends.
    row = qBound(0, row, int(m_rows.size()));
    beginInsertRows(QModelIndex(), row, row);
    m_rows.insert(row, values);
    m_texts.insert(row, texts);
    m_undecodable.insert(row, undecodable);
    endInsertRows();
}

void TIBDataSet::RemoveRowAt(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.removeAt(row);
    m_texts.removeAt(row);
    m_undecodable.removeAt(row);
    endRemoveRows();
    // The cursor may sit one past the last row (Eof); after a removal it is pulled back so it
    // never points further than that.
    if (m_cursor > m_rows.size())
        m_cursor = int(m_rows.size());
}
