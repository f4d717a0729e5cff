/*
 * An in-memory table offered to grids as a Qt table model. Field definitions (name, type, size,
 * label, visibility, read-only) sit in m_fields; each row is a QVector<QVariant> with one value
 * per field; m_columns maps the visible grid columns to field indexes and is rebuilt whenever
 * fields change. A dataset-style cursor (m_current with the m_bof and m_eof flags) and a state
 * (Inactive, Browse, Edit, Insert) govern access: navigation and edits need Open first, moving
 * posts a pending edit, and Edit keeps a copy in m_saved that Cancel puts back. Grid edits arrive
 * through setData, which moves the cursor, sets the value and posts at once.
 */
#include "MemData.h"

#include <QDateTime>
#include <stdexcept>

TdxMemData::TdxMemData(QObject* parent) : QAbstractTableModel(parent) {}

TdxMemData::~TdxMemData() = default;

// Adds a null to every existing row so each row keeps one value per field, and returns the new
// field's index. A name already present, in any letter case, throws before anything changes.
int TdxMemData::AddField(const QString& name, TMemFieldType type, int size, const QString& displayLabel, bool visible)
{
    if (FieldIndex(name) >= 0)
        throw std::invalid_argument("Duplicate field name: " + name.toStdString());
    beginResetModel();
    TMemFieldDef def;
    def.Name = name;
    def.Type = type;
    def.Size = size;
    def.DisplayLabel = displayLabel;
    def.Visible = visible;
    m_fields.append(def);
    for (auto& row : m_rows)
        row.append(QVariant());
    RebuildColumns();
    endResetModel();
    return int(m_fields.size()) - 1;
}

// Resets the model because the set of grid columns changes.
void TdxMemData::SetFieldVisible(int index, bool visible)
{
    beginResetModel();
    m_fields[index].Visible = visible;
    RebuildColumns();
    endResetModel();
}

// A hidden field has no column (FieldColumn gives -1), so no header change is signalled for it.
void TdxMemData::SetDisplayLabel(int index, const QString& label)
{
    m_fields[index].DisplayLabel = label;
    const int column = FieldColumn(index);
    if (column >= 0)
        emit headerDataChanged(Qt::Horizontal, column, column);
}

// DisplayValues shapes how Boolean fields are shown (see data), so the field's whole column is
// refreshed.
void TdxMemData::SetDisplayValues(int index, const QString& values)
{
    m_fields[index].DisplayValues = values;
    const int column = FieldColumn(index);
    if (column >= 0 && !m_rows.isEmpty())
        emit dataChanged(this->index(0, column), this->index(int(m_rows.size()) - 1, column));
}

void TdxMemData::SetFieldReadOnly(int index, bool readOnly) { m_fields[index].ReadOnly = readOnly; }

// Compares without letter case and returns the first match, or -1.
int TdxMemData::FieldIndex(const QString& name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TdxMemData::CheckedFieldIndex(const QString& name) const
{
    const int i = FieldIndex(name);
    if (i < 0)
        throw std::out_of_range("Field not found: " + name.toStdString());
    return i;
}

// Takes the source's fields but none of its rows; an open table stays open, in Browse, with no
// current record.
void TdxMemData::CopyStructure(const TdxMemData& source)
{
    beginResetModel();
    m_fields = source.m_fields;
    m_rows.clear();
    m_saved.clear();
    m_current = -1;
    m_eof = m_bof = true;
    if (m_state != TMemDataState::Inactive)
        m_state = TMemDataState::Browse;
    RebuildColumns();
    endResetModel();
}

// The rows go too, since their values are laid out by the old fields.
void TdxMemData::ClearFields()
{
    beginResetModel();
    m_fields.clear();
    m_rows.clear();
    m_current = -1;
    m_eof = m_bof = true;
    RebuildColumns();
    endResetModel();
}

// Example: fields A (visible), B (hidden) and C (visible) give m_columns [0, 2], so grid column 1
// shows field 2.
void TdxMemData::RebuildColumns()
{
    m_columns.clear();
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].Visible)
            m_columns.append(i);
}

void TdxMemData::Open()
{
    if (Active())
        return;
    m_state = TMemDataState::Browse;
}

void TdxMemData::Close()
{
    if (!Active())
        return;
    beginResetModel();
    m_rows.clear();
    m_saved.clear();
    m_current = -1;
    m_eof = m_bof = true;
    m_state = TMemDataState::Inactive;
    endResetModel();
}

// Clears the rows but leaves the fields; CurrentChanged is sent with 0 because no record is
// current.
void TdxMemData::EmptyTable()
{
    CheckActive();
    beginResetModel();
    m_rows.clear();
    m_saved.clear();
    m_current = -1;
    m_eof = m_bof = true;
    m_state = TMemDataState::Browse;
    endResetModel();
    emit CurrentChanged(0);
}

void TdxMemData::CheckActive() const
{
    if (!Active())
        throw std::logic_error("In-memory table is not open");
}

void TdxMemData::CheckCurrent() const
{
    CheckActive();
    if (m_current < 0 || m_current >= m_rows.size())
        throw std::logic_error("No current record");
}

// Clears both end flags; First and Last set theirs again afterwards.
void TdxMemData::SetCurrent(int row)
{
    m_current = row;
    m_bof = m_eof = false;
    emit CurrentChanged(RecNo());
}

// recNo is 1-based; out of range returns false without posting a pending edit.
bool TdxMemData::SetRecNo(int recNo)
{
    CheckActive();
    if (recNo < 1 || recNo > m_rows.size())
        return false;
    if (m_state == TMemDataState::Edit || m_state == TMemDataState::Insert)
        Post();
    SetCurrent(recNo - 1);
    return true;
}

// First and Last: post a pending edit, then stand on the given end (both flags set when empty).
bool TdxMemData::MoveToEnd(bool last)
{
    CheckActive();
    if (m_state != TMemDataState::Browse)
        Post();
    if (m_rows.isEmpty()) {
        m_current = -1;
        m_bof = m_eof = true;
        return false;
    }
    SetCurrent(last ? int(m_rows.size()) - 1 : 0);
    return true;
}

// SetCurrent cleared m_bof, so First sets it again once it stands on row 0.
void TdxMemData::First()
{
    if (MoveToEnd(false))
        m_bof = true;
}

void TdxMemData::Last()
{
    if (MoveToEnd(true))
        m_eof = true;
}

// On the last row, or in an empty table (m_current -1, no rows), only m_eof is set and the cursor
// stays.
void TdxMemData::Next()
{
    CheckActive();
    if (m_state != TMemDataState::Browse)
        Post();
    if (m_current + 1 >= m_rows.size()) {
        m_eof = true;
        return;
    }
    SetCurrent(m_current + 1);
}

// On the first row or with no current record only m_bof is set.
void TdxMemData::Prior()
{
    CheckActive();
    if (m_state != TMemDataState::Browse)
        Post();
    if (m_current <= 0) {
        m_bof = true;
        return;
    }
    SetCurrent(m_current - 1);
}

// The new row holds a null for each field; the table is then in Insert on it.
void TdxMemData::Append()
{
    CheckActive();
    if (m_state != TMemDataState::Browse)
        Post();
    const int row = int(m_rows.size());
    beginInsertRows(QModelIndex(), row, row);
    m_rows.append(QVector<QVariant>(m_fields.size()));
    endInsertRows();
    m_state = TMemDataState::Insert;
    SetCurrent(row);
}

// The new row goes before the current one: with the cursor on index 3 it takes index 3 and the old
// row moves to 4; with no current record it goes first.
void TdxMemData::Insert()
{
    CheckActive();
    if (m_state != TMemDataState::Browse)
        Post();
    const int row = m_current < 0 ? 0 : m_current;
    beginInsertRows(QModelIndex(), row, row);
    m_rows.insert(row, QVector<QVariant>(m_fields.size()));
    endInsertRows();
    m_state = TMemDataState::Insert;
    SetCurrent(row);
}

// Does nothing while already editing or inserting, so m_saved keeps the values from before the
// first change.
void TdxMemData::Edit()
{
    CheckCurrent();
    if (m_state != TMemDataState::Browse)
        return;
    m_saved = m_rows[m_current];
    m_state = TMemDataState::Edit;
}

// Values were already stored by SetValue, so posting only drops the saved copy and returns to
// Browse.
void TdxMemData::Post()
{
    CheckActive();
    m_saved.clear();
    m_state = TMemDataState::Browse;
}

// Cancelling an insert removes the inserted row; cancelling an edit puts the saved values back and
// tells the grid the row changed.
void TdxMemData::Cancel()
{
    CheckActive();
    if (m_state == TMemDataState::Insert && m_current >= 0) {
        m_state = TMemDataState::Browse;
        Delete();
        return;
    }
    if (m_state == TMemDataState::Edit && m_current >= 0) {
        m_rows[m_current] = m_saved;
        EmitRowChanged(m_current);
    }
    m_saved.clear();
    m_state = TMemDataState::Browse;
}

// The cursor keeps the same index, which now holds the next row; deleting the last of 5 rows
// (index 4) leaves it on index 3. An emptied table has no current record.
void TdxMemData::Delete()
{
    CheckCurrent();
    const int row = m_current;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.removeAt(row);
    endRemoveRows();
    m_saved.clear();
    m_state = TMemDataState::Browse;
    if (m_rows.isEmpty()) {
        m_current = -1;
        m_bof = m_eof = true;
        emit CurrentChanged(0);
        return;
    }
    SetCurrent(qMin(row, int(m_rows.size()) - 1));
}

// A field index past the row yields an invalid QVariant rather than an error.
QVariant TdxMemData::Value(int field) const
{
    CheckCurrent();
    return m_rows[m_current].value(field);
}

QVariant TdxMemData::Value(const QString& field) const { return Value(CheckedFieldIndex(field)); }

// Reads any row directly, without a current record or an open table.
QVariant TdxMemData::RecordValue(int row, int field) const
{
    if (row < 0 || row >= m_rows.size() || field < 0 || field >= m_fields.size())
        throw std::out_of_range("Record or field out of range");
    return m_rows[row][field];
}

QString TdxMemData::AsString(const QString& field) const
{
    const QVariant v = Value(field);
    return v.isNull() ? QString() : v.toString();
}

qint64 TdxMemData::AsInteger(const QString& field) const { return Value(field).toLongLong(); }
bool TdxMemData::AsBoolean(const QString& field) const { return Value(field).toBool(); }
bool TdxMemData::IsNull(const QString& field) const { return Value(field).isNull(); }

// Brings a value to the field's type; an invalid or null value becomes null for every type. String
// is cut to Size when Size is positive ("abcd" with Size 3 becomes "abc"); Integer and LargeInt
// read text trimmed, blank text gives null and "12x" throws; Integer also throws outside the
// 32-bit range; Float throws on text that is not a number; Boolean never fails; DateTime throws
// when the result is not a valid date and time.
QVariant TdxMemData::Converted(int field, const QVariant& value) const
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    const TMemFieldDef& def = m_fields[field];
    bool ok = true;
    QVariant result;
    switch (def.Type) {
    case TMemFieldType::String: {
        QString s = value.toString();
        if (def.Size > 0 && s.size() > def.Size)
            s.truncate(def.Size);
        result = s;
        break;
    }
    case TMemFieldType::Memo:
        result = value.toString();
        break;
    case TMemFieldType::Integer:
    case TMemFieldType::LargeInt: {
        if (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())
            return QVariant();
        const qint64 n = value.typeId() == QMetaType::QString ? value.toString().trimmed().toLongLong(&ok)
                                                               : value.toLongLong(&ok);
        if (def.Type == TMemFieldType::Integer)
            result = int(n);
        else
            result = n;
        if (def.Type == TMemFieldType::Integer && (n > INT_MAX || n < INT_MIN))
            ok = false;
        break;
    }
    case TMemFieldType::Float:
        result = value.toDouble(&ok);
        break;
    case TMemFieldType::Boolean:
        result = value.toBool();
        break;
    case TMemFieldType::DateTime:
        result = value.toDateTime();
        ok = result.toDateTime().isValid();
        break;
    }
    if (!ok)
        throw std::invalid_argument("'" + value.toString().toStdString() + "' is not a valid value for field " +
                                    def.Name.toStdString());
    return result;
}

// In Browse it first calls Edit, so Cancel can restore the row. Conversion throws before the row
// is touched, and only a visible field signals the grid.
void TdxMemData::SetValue(int field, const QVariant& value)
{
    CheckCurrent();
    if (field < 0 || field >= m_fields.size())
        throw std::out_of_range("Field out of range");
    if (m_state == TMemDataState::Browse)
        Edit();
    m_rows[m_current][field] = Converted(field, value);
    const int column = FieldColumn(field);
    if (column >= 0)
        emit dataChanged(index(m_current, column), index(m_current, column));
}

void TdxMemData::SetValue(const QString& field, const QVariant& value) { SetValue(CheckedFieldIndex(field), value); }

// The wanted value is converted to the field's type first, so "5" finds the integer 5; null
// matches only null; String and Memo compare with the chosen letter case. The first match becomes
// current after a pending edit is posted; with no match the cursor and state stay as they were.
bool TdxMemData::Locate(const QString& field, const QVariant& value, bool caseInsensitive)
{
    CheckActive();
    const int f = CheckedFieldIndex(field);
    const QVariant wanted = Converted(f, value);
    for (int row = 0; row < m_rows.size(); ++row) {
        const QVariant& v = m_rows[row][f];
        bool same;
        if (v.isNull() || wanted.isNull())
            same = v.isNull() && wanted.isNull();
        else if (m_fields[f].Type == TMemFieldType::String || m_fields[f].Type == TMemFieldType::Memo)
            same = v.toString().compare(wanted.toString(), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
        else
            same = v == wanted;
        if (same) {
            if (m_state != TMemDataState::Browse)
                Post();
            SetCurrent(row);
            return true;
        }
    }
    return false;
}

// -1 for a column outside the visible ones.
int TdxMemData::ColumnField(int column) const { return column >= 0 && column < m_columns.size() ? m_columns[column] : -1; }

// -1 when the field is hidden.
int TdxMemData::FieldColumn(int field) const { return int(m_columns.indexOf(field)); }

void TdxMemData::EmitRowChanged(int row)
{
    if (!m_columns.isEmpty())
        emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

int TdxMemData::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int TdxMemData::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

// EditRole gives the stored value; DisplayRole gives an empty text for null, and for Boolean uses
// DisplayValues when it has exactly two parts ("Yes;No" shows Yes for true), otherwise True or
// False.
QVariant TdxMemData::data(const QModelIndex& index, int role) const
{
    const int field = ColumnField(index.column());
    if (field < 0 || index.row() < 0 || index.row() >= m_rows.size())
        return QVariant();
    const QVariant& v = m_rows[index.row()][field];
    if (role == Qt::EditRole)
        return v;
    if (role != Qt::DisplayRole)
        return QVariant();
    if (v.isNull())
        return QString();
    const TMemFieldDef& def = m_fields[field];
    if (def.Type == TMemFieldType::Boolean) {
        const QStringList texts = def.DisplayValues.split(QLatin1Char(';'));
        if (texts.size() == 2)
            return v.toBool() ? texts[0] : texts[1];
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    }
    return v.toString();
}

// Moves the cursor to the edited row (posting any pending edit there), then sets and posts the
// value, so each grid edit is committed on its own.
bool TdxMemData::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const int field = ColumnField(index.column());
    if (role != Qt::EditRole || field < 0 || index.row() < 0 || index.row() >= m_rows.size())
        return false;
    try {
        if (m_current != index.row())
            SetRecNo(index.row() + 1);
        SetValue(field, value);
        Post();
    } catch (const std::exception&) {
        // A value the field cannot hold is refused; the record keeps its value.
        return false;
    }
    return true;
}

// Vertical headers number rows from 1; horizontal ones show the label, or the field name when the
// label is empty.
QVariant TdxMemData::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    const int field = ColumnField(section);
    if (field < 0)
        return QVariant();
    const TMemFieldDef& def = m_fields[field];
    return def.DisplayLabel.isEmpty() ? def.Name : def.DisplayLabel;
}

// Columns of read-only fields stay selectable but cannot be edited.
Qt::ItemFlags TdxMemData::flags(const QModelIndex& index) const
{
    const int field = ColumnField(index.column());
    if (field < 0)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!m_fields[field].ReadOnly)
        f |= Qt::ItemIsEditable;
    return f;
}
