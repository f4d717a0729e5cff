#include "editors/TableCompileChecks.h"


#include <QRegularExpression>
#include <QSet>
#include <atomic>

#include "core/DataM.h"
#include "core/SQLUtils.h"
#include "model/ScriptModel.h"
#include "platform/ibx/IBDatabase.h"
#include "platform/ibx/IBSQL.h"
#include "platform/clx/MessageError.h"

namespace {

QString Q(const QString& name) { return QuoteIdentifier(name, TNameKind::Stored); }

// A value as a message shows it: long texts cut (unless `cut` is off: a text the check works with).
QString Shown(const TIBXSQLVAR& v, bool cut = true)
{
    if (v.IsNull())
        return QStringLiteral("NULL");
    QString s = v.AsString();
    if (cut && s.size() > 40)
        s = s.left(37) + "...";
    return s;
}

thread_local TIBDatabase* t_database = nullptr;
std::atomic<bool> s_stopRequested{false};

// The checks read on the attachment of their thread, else on the data module's current database.
TIBDatabase* CheckDatabase() { return t_database ? t_database : DM()->Query->Database(); }

// Reads rows of one query in a transaction of its own that only reads: it is rolled back when the
// reader goes, so a check leaves nothing behind, also when the server refuses the query.
class TRowReader {
public:
    TRowReader() : m_tr(CheckDatabase()), m_q(CheckDatabase())
    {
        m_tr.StartTransaction();
        m_q.SetTransaction(&m_tr);
        // PSQL blocks name their variables with colons.
        m_q.SetParamCheck(false);
    }
    // At most Limit rows (every column as shown text, long texts cut unless `cut` is off). Values go as
    // the parameters :P0, :P1 ...
    QList<QStringList> Read(const QString& sql, int limit, const QStringList& values = {}, bool cut = true)
    {
        if (TTableDataCheck::BeforeQuery)
            TTableDataCheck::BeforeQuery(sql);
        // A stop that came between two queries: the cancel it sent found nothing to break off.
        if (s_stopRequested)
            throw EMessageError(QStringLiteral("The check of the data was stopped."));
        m_q.SetParamCheck(!values.isEmpty());
        m_q.SetSQL(sql);
        for (int i = 0; i < values.size(); ++i)
            m_q.ParamByName(QStringLiteral("P%1").arg(i)).SetAsString(values[i]);
        m_q.ExecQuery();
        QList<QStringList> rows;
        for (; !m_q.Eof() && rows.size() < limit; m_q.Next()) {
            QStringList row;
            for (int i = 0; i < m_q.FieldCount(); ++i)
                row.append(Shown(m_q.Field(i), cut));
            rows.append(row);
        }
        m_q.Close();
        return rows;
    }
    int Count(const QString& sql, const QStringList& values = {})
    {
        const QList<QStringList> rows = Read(sql, 1, values);
        return rows.isEmpty() ? 0 : rows[0].value(0).toInt();
    }

private:
    TIBTransaction m_tr;
    TIBSQL m_q;
};

// The stored type code (rdb$field_type) of a described column.
int FieldTypeOf(int sqlType)
{
    switch (sqlType) {
    case 500: return 7;       // SQL_SHORT
    case 496: return 8;       // SQL_LONG
    case 580: return 16;      // SQL_INT64
    case 482: return 10;      // SQL_FLOAT
    case 480: return 27;      // SQL_DOUBLE
    case 530: return 11;      // SQL_D_FLOAT
    case 452: return 14;      // SQL_TEXT
    case 448: return 37;      // SQL_VARYING
    case 510: return 35;      // SQL_TIMESTAMP
    case 570: return 12;      // SQL_TYPE_DATE
    case 560: return 13;      // SQL_TYPE_TIME
    case 32764: return 23;    // SQL_BOOLEAN
    case 520: return 261;     // SQL_BLOB
    default: return sqlType;
    }
}

bool IsTextType(int fieldType) { return fieldType == 14 || fieldType == 37 || fieldType == 40; }


// "a, b and more" for the first rows of a list that may go on.
QString JoinShown(QStringList items, bool more)
{
    QString s = items.join(QStringLiteral("; "));
    if (more)
        s += QStringLiteral("; ...");
    return s;
}

} // namespace

std::function<void(const QString& sql)> TTableDataCheck::BeforeQuery;

TTableDataCheck::TOwnDatabase::TOwnDatabase(TIBDatabase* Database) : m_previous(t_database) { t_database = Database; }

TTableDataCheck::TOwnDatabase::~TOwnDatabase() { t_database = m_previous; }

void TTableDataCheck::RequestStop(bool On) { s_stopRequested = On; }

QStringList TTableDataCheck::PrimaryKeyColumns(const QString& Table)
{
    TRowReader reader;
    QStringList columns;
    for (const QStringList& r : reader.Read("select trim(s.rdb$field_name) from rdb$relation_constraints c "
                                            "join rdb$index_segments s on s.rdb$index_name = c.rdb$index_name "
                                            "where c.rdb$relation_name = :P0 and c.rdb$constraint_type = 'PRIMARY KEY' "
                                            "order by s.rdb$field_position",
                                            64, {Table}))
        columns.append(r.value(0));
    return columns;
}

bool TTableDataCheck::HasColumn(const QString& Column)
{
    TRowReader reader;
    return reader.Count("select count(*) from rdb$relation_fields where rdb$relation_name = :P0 "
                        "and rdb$field_name = :P1",
                        {m_table, Column}) > 0;
}

QString TTableDataCheck::RowKeyList() const
{
    QStringList cols;
    for (const QString& c : m_rowKey)
        cols.append(Q(c));
    return cols.join(QStringLiteral(", "));
}

QString TTableDataCheck::RowText(const QStringList& keyValues) const
{
    QStringList parts;
    for (int i = 0; i < m_rowKey.size() && i < keyValues.size(); ++i)
        parts.append(m_rowKey[i] + "=" + keyValues[i]);
    return parts.join(QStringLiteral(", "));
}

QString TTableDataCheck::NullRows(const QString& Condition, int& Count) { return RowsWhere(Condition, {}, Count); }

QString TTableDataCheck::RowsWhere(const QString& Condition, const QStringList& Shown, int& Count)
{
    TRowReader reader;
    Count = reader.Count("SELECT COUNT(*) FROM " + Q(m_table) + " WHERE " + Condition);
    if (Count == 0 || (m_rowKey.isEmpty() && Shown.isEmpty()))
        return QString();
    QStringList selected;
    for (const QString& c : m_rowKey + Shown)
        selected.append(Q(m_table) + "." + Q(c));
    QStringList rows;
    for (const QStringList& r :
         reader.Read("SELECT " + selected.join(", ") + " FROM " + Q(m_table) + " WHERE " + Condition, RowsShown)) {
        QStringList values;
        for (int i = 0; i < Shown.size(); ++i)
            values.append(Shown[i] + "=" + r.value(m_rowKey.size() + i));
        const QString key = RowText(r);
        rows.append(values.isEmpty() ? key : key.isEmpty() ? values.join(", ") : key + " (" + values.join(", ") + ")");
    }
    return JoinShown(rows, Count > RowsShown);
}

QStringList TTableDataCheck::CheckColumn(const QString& Column, const QString& ShownName, const QString& NewType,
                                         bool NotNull)
{
    QStringList problems;
    if (NotNull) {
        int count = 0;
        const QString rows = NullRows(Q(Column) + " IS NULL", count);
        if (count > 0)
            problems.append("The field " + ShownName + " holds NULL in " + QString::number(count) + " row(s)" +
                            (rows.isEmpty() ? QString() : " (" + rows + ")") + ", so it cannot be made NOT NULL.");
    }
    if (NewType.trimmed().isEmpty())
        return problems;
    // Every value is assigned to a variable of the new type on the server: the conversion the copy
    // would do, row by row, and the rows it refuses come back (lengths, numbers, dates, domain checks,
    // NULL on a NOT NULL domain).
    QStringList returns, selected, into;
    for (int i = 0; i < m_rowKey.size(); ++i) {
        returns.append(QStringLiteral("K%1 TYPE OF COLUMN %2.%3").arg(i).arg(Q(m_table), Q(m_rowKey[i])));
        selected.append(Q(m_rowKey[i]));
        into.append(QStringLiteral(":K%1").arg(i));
    }
    returns.append("OLD_VALUE TYPE OF COLUMN " + Q(m_table) + "." + Q(Column));
    selected.append(Q(Column));
    into.append(QStringLiteral(":OLD_VALUE"));
    const QString block = "EXECUTE BLOCK RETURNS (" + returns.join(", ") + ") AS\r\n" +
                          "DECLARE NEW_VALUE " + NewType + ";\r\n" +
                          "BEGIN\r\n"
                          "  FOR SELECT " + selected.join(", ") + " FROM " + Q(m_table) + " INTO " + into.join(", ") +
                          " DO\r\n"
                          "  BEGIN\r\n"
                          "    NEW_VALUE = :OLD_VALUE;\r\n"
                          "    WHEN ANY DO SUSPEND;\r\n"
                          "  END\r\n"
                          "END";
    TRowReader reader;
    const QList<QStringList> failed = reader.Read(block, RowsShown + 1);
    if (failed.isEmpty())
        return problems;
    QStringList rows;
    for (int i = 0; i < failed.size() && i < RowsShown; ++i) {
        const QStringList& r = failed[i];
        const QString value = ShownName + "=" + r.last();
        rows.append(m_rowKey.isEmpty() ? value : RowText(r) + " (" + value + ")");
    }
    problems.append("The data of the field " + ShownName + " does not fit " + NewType + " in these rows: " +
                    JoinShown(rows, failed.size() > RowsShown) + ".");
    return problems;
}

QStringList TTableDataCheck::CheckKey(const QString& KeyName, const QStringList& Columns)
{
    QStringList problems;
    if (Columns.isEmpty())
        return problems;
    QStringList quoted, nullConditions;
    for (const QString& c : Columns) {
        quoted.append(Q(c));
        nullConditions.append(Q(c) + " IS NULL");
    }
    const QString head = "The primary key " + KeyName + " (" + Columns.join(", ") + ") cannot be created: ";
    int count = 0;
    const QString rows = NullRows(nullConditions.join(" OR "), count);
    if (count > 0)
        problems.append(head + QString::number(count) + " row(s) hold NULL in it" +
                        (rows.isEmpty() ? QString() : " (" + rows + ")") + ".");
    TRowReader reader;
    const QString list = quoted.join(", ");
    const QList<QStringList> repeated =
        reader.Read("SELECT " + list + ", COUNT(*) FROM " + Q(m_table) + " WHERE " +
                        QStringList(nullConditions).replaceInStrings(" IS NULL", " IS NOT NULL").join(" AND ") +
                        " GROUP BY " + list + " HAVING COUNT(*) > 1",
                    RowsShown + 1);
    if (repeated.isEmpty())
        return problems;
    QStringList values;
    for (int i = 0; i < repeated.size() && i < RowsShown; ++i) {
        const QStringList& r = repeated[i];
        QStringList parts;
        for (int c = 0; c < Columns.size(); ++c)
            parts.append(Columns[c] + "=" + r[c]);
        values.append(parts.join(", ") + " (" + r.last() + " rows)");
    }
    problems.append(head + "these values occur more than once: " + JoinShown(values, repeated.size() > RowsShown) +
                    ".");
    return problems;
}

QStringList TTableDataCheck::CheckForeignKey(const QString& KeyName, const QStringList& Columns,
                                             const QString& RefTable, const QStringList& RefColumns)
{
    QStringList problems;
    if (Columns.isEmpty() || Columns.size() != RefColumns.size())
        return problems;   // the server says what is wrong with the key itself
    const QString orphan = OrphanCondition(Q(m_table), Columns, RefTable, RefColumns, {}, {});
    int count = 0;
    const QString rows = RowsWhere(orphan, Columns, count);
    if (count > 0)
        problems.append("The foreign key " + KeyName + " (" + Columns.join(", ") + ") cannot be created: " +
                        QString::number(count) + " row(s) have no parent row in " + RefTable + " (" +
                        RefColumns.join(", ") + ")" + (rows.isEmpty() ? QString() : " (" + rows + ")") + ".");
    return problems;
}

QStringList TTableDataCheck::CheckConvertedKeys(const QMap<QString, TConversion>& Converted)
{
    QStringList problems;
    if (Converted.isEmpty())
        return problems;
    // Every index the server keeps unique, whichever constraint it backs; an expression index over
    // the column is refused before this.
    struct TKey {
        QString Index, Constraint, Type;
        QStringList Columns;
    };
    QList<TKey> keys;
    {
        TRowReader reader;
        for (const QStringList& r :
             reader.Read("select trim(i.rdb$index_name), trim(coalesce(c.rdb$constraint_name, '')), "
                         "trim(coalesce(c.rdb$constraint_type, '')), trim(s.rdb$field_name) from rdb$indices i "
                         "join rdb$index_segments s on s.rdb$index_name = i.rdb$index_name "
                         "left join rdb$relation_constraints c on c.rdb$index_name = i.rdb$index_name "
                         "where i.rdb$relation_name = :P0 and i.rdb$unique_flag = 1 and i.rdb$expression_blr is null "
                         "order by i.rdb$index_name, s.rdb$field_position",
                         1 << 20, {m_table})) {
            if (keys.isEmpty() || keys.last().Index != r.value(0))
                keys.append(TKey{r.value(0), r.value(1), r.value(2), {}});
            keys.last().Columns.append(r.value(3));
        }
    }
    for (const TKey& key : keys) {
        bool converted = false;
        for (const QString& c : key.Columns)
            converted = converted || Converted.contains(c);
        if (converted)
            problems += ConvertedKeyProblem(key.Type == "PRIMARY KEY" ? "primary key " + key.Constraint
                                            : key.Type == "UNIQUE"    ? "unique constraint " + key.Constraint
                                                                      : "unique index " + key.Index,
                                            key.Columns, Converted);
    }
    return problems;
}

QString TTableDataCheck::CollidingRowsBlock(const QStringList& Columns,
                                            const QMap<QString, TConversion>& Converted) const
{
    // The first groups of converted values that occur more than once, and the rows of each: a row
    // with NULL in the key is never a duplicate. Per row: the row key (K), then per key column its
    // value (V) and what it becomes (N).
    QStringList returns, rowColumns, rowInto, groupExpr, groupInto, notNull, match;
    for (int i = 0; i < m_rowKey.size(); ++i) {
        returns.append(QStringLiteral("K%1 TYPE OF COLUMN %2.%3").arg(i).arg(Q(m_table), Q(m_rowKey[i])));
        rowColumns.append(Q(m_rowKey[i]));
        rowInto.append(QStringLiteral(":K%1").arg(i));
    }
    for (int i = 0; i < Columns.size(); ++i) {
        const QString column = Q(Columns[i]);
        const QString ofColumn = "TYPE OF COLUMN " + Q(m_table) + "." + column;
        returns.append(QStringLiteral("V%1 ").arg(i) + ofColumn);
        rowColumns.append(column);
        rowInto.append(QStringLiteral(":V%1").arg(i));
        QString value = column, type = ofColumn;
        if (const auto c = Converted.constFind(Columns[i]); c != Converted.constEnd()) {
            const QString collate = c->Collation.isEmpty() ? QString() : " COLLATE " + c->Collation;
            value = "CAST(" + column + " AS " + c->Type + ")" + collate;
            type = c->Type + collate;
        }
        returns.append(QStringLiteral("N%1 ").arg(i) + type);
        groupExpr.append(value);
        groupInto.append(QStringLiteral(":N%1").arg(i));
        notNull.append(column + " IS NOT NULL");
        match.append(value + QStringLiteral(" = :N%1").arg(i));
    }
    const QString where = notNull.join(" AND ");
    return "EXECUTE BLOCK RETURNS (" + returns.join(", ") + ") AS\r\n"
           "BEGIN\r\n"
           "  FOR SELECT FIRST " + QString::number(RowsShown + 1) + " " + groupExpr.join(", ") + " FROM " + Q(m_table) +
           " WHERE " + where + " GROUP BY " + groupExpr.join(", ") + " HAVING COUNT(*) > 1 INTO " +
           groupInto.join(", ") + " DO\r\n"
           "    FOR SELECT " + rowColumns.join(", ") + " FROM " + Q(m_table) + " WHERE " + where + " AND " +
           match.join(" AND ") + " INTO " + rowInto.join(", ") + " DO SUSPEND;\r\n"
           "END";
}

QStringList TTableDataCheck::ConvertedKeyProblem(const QString& Key, const QStringList& Columns,
                                                 const QMap<QString, TConversion>& Converted)
{
    constexpr int kRowsRead = 1000;
    TRowReader reader;
    const QList<QStringList> rows = reader.Read(CollidingRowsBlock(Columns, Converted), kRowsRead);
    if (rows.isEmpty())
        return {};
    // Rows come group by group; each group: its rows (at most RowsShown) and what they all become.
    const int keyCount = int(m_rowKey.size());
    QStringList groups, names;
    QString becomes;
    int groupCount = 0, groupRows = 0;
    auto flush = [&]() {
        if (groupRows == 0)
            return;
        if (groups.size() < RowsShown)
            groups.append(names.join(" and ") + (groupRows > RowsShown ? " and more" : "") + " all become " +
                          becomes);
        ++groupCount;
        groupRows = 0;
        names.clear();
    };
    for (const QStringList& r : rows) {
        QStringList newValues, shown;
        for (int i = 0; i < Columns.size(); ++i) {
            newValues.append(Columns[i] + "=" + r.value(keyCount + 2 * i + 1));
            if (!m_rowKey.contains(Columns[i]))
                shown.append(Columns[i] + "=" + r.value(keyCount + 2 * i));
        }
        const QString group = newValues.join(", ");
        if (group != becomes)
            flush();
        becomes = group;
        if (++groupRows <= RowsShown) {
            const QString rowKey = RowText(r);
            names.append(rowKey.isEmpty()  ? shown.join(", ")
                         : shown.isEmpty() ? rowKey
                                           : rowKey + " (" + shown.join(", ") + ")");
        }
    }
    flush();
    return {"The " + Key + " (" + Columns.join(", ") + ") would not hold on the new definitions: these rows would "
            "get the same values in it: " + groups.join(QStringLiteral("; ")) +
            (groupCount > RowsShown || rows.size() >= kRowsRead ? QStringLiteral("; ...") : QString()) + "."};
}

// Rows of the child (named by ChildAlias) whose key finds no parent row, with the columns of either
// side converted as given. The parent is looked up under an alias of its own, as a key may reference
// its own table, and as the server does, in the collation of the parent's key.
//
// A cast of the parent's column defeats its index: every child row would read the whole parent (20,000
// children of a 200,000-row parent took twelve minutes). Where the cast keeps every value as it is
// (BareParent), the column is also compared as it is stored, which the index serves and which holds
// for the same rows; the cast's comparison stays beside it.
QString TTableDataCheck::OrphanCondition(const QString& ChildAlias, const QStringList& Columns, const QString& RefTable,
                                         const QStringList& RefColumns, const QMap<QString, TConversion>& Child,
                                         const QMap<QString, TConversion>& Parent, const QSet<QString>& BareParent)
{
    QStringList notNull, match;
    for (int i = 0; i < Columns.size(); ++i) {
        const QString childValue = ConvertedValue(ChildAlias, Columns[i], Child);
        notNull.append(childValue + " IS NOT NULL");
        const auto p = Parent.constFind(RefColumns[i]);
        const QString collate = p != Parent.constEnd() && !p->Collation.isEmpty() ? " COLLATE " + p->Collation : QString();
        if (BareParent.contains(RefColumns[i]))
            match.append("P$." + Q(RefColumns[i]) + " = " + childValue);
        match.append(ConvertedValue(QStringLiteral("P$"), RefColumns[i], Parent) + " = " + childValue + collate);
    }
    return notNull.join(" AND ") + " AND NOT EXISTS (SELECT 1 FROM " + Q(RefTable) + " P$ WHERE " + match.join(" AND ") +
           ")";
}

bool TTableDataCheck::CastKeepsValue(const QString& Table, const QString& Column, const TConversion& Conversion)
{
    // Exact numbers only: one with at least as many decimal places holds each value unchanged (a value
    // too large for it was refused before the keys are read). Floating point and text change on the way
    // (rounding, '007' becoming 7), so their casts stay the only comparison.
    constexpr int kSmallint = 7, kInteger = 8, kBigint = 16;
    auto exact = [](int type) { return type == kSmallint || type == kInteger || type == kBigint; };
    TRowReader reader;
    const QList<QStringList> stored = reader.Read(
        "select f.rdb$field_type, coalesce(f.rdb$field_scale, 0) from rdb$relation_fields r "
        "join rdb$fields f on f.rdb$field_name = r.rdb$field_source where r.rdb$relation_name = :P0 "
        "and r.rdb$field_name = :P1",
        1, {Table, Column});
    if (stored.isEmpty() || !exact(stored[0].value(0).toInt()))
        return false;
    int scale = 0;
    const int type = CastTypeOf(Conversion, &scale);
    return exact(type) && scale <= stored[0].value(1).toInt();
}

int TTableDataCheck::CastTypeOf(const TConversion& Conversion, int* Scale)
{
    // The server reads the type text (a built-in type or a domain): the value of a cast to it is
    // described without being computed.
    TIBDatabase* db = CheckDatabase();
    TIBTransaction tr(db);
    tr.StartTransaction();
    TIBSQL q(db);
    q.SetTransaction(&tr);
    q.SetParamCheck(false);
    q.SetSQL("SELECT CAST(NULL AS " + Conversion.Type + ") FROM RDB$DATABASE");
    q.Prepare();
    if (Scale)
        *Scale = q.Field(0).SQLScale();
    return FieldTypeOf(q.Field(0).SQLType());
}

QString TTableDataCheck::ConvertedValue(const QString& Alias, const QString& Column,
                                        const QMap<QString, TConversion>& Converted)
{
    const QString value = Alias + "." + Q(Column);
    const auto c = Converted.constFind(Column);
    if (c == Converted.constEnd())
        return value;
    return "CAST(" + value + " AS " + c->Type + ")" + (c->Collation.isEmpty() ? QString() : " COLLATE " + c->Collation);
}

QString TTableDataCheck::NamedRows(const QList<QStringList>& Rows, const QStringList& Shown) const
{
    QStringList rows;
    for (int i = 0; i < Rows.size() && i < RowsShown; ++i) {
        QStringList values;
        for (int v = 0; v < Shown.size(); ++v)
            values.append(Shown[v] + "=" + Rows[i].value(int(m_rowKey.size()) + v));
        const QString key = RowText(Rows[i]);
        rows.append(key.isEmpty() ? values.join(", ") : values.isEmpty() ? key : key + " (" + values.join(", ") + ")");
    }
    return JoinShown(rows, Rows.size() > RowsShown);
}

QList<TTableDataCheck::TForeignKey> TTableDataCheck::ForeignKeysOverTable() const
{
    QList<TForeignKey> keys;
    TRowReader reader;
    for (const QStringList& r :
         reader.Read("select trim(rc.rdb$constraint_name), trim(rc.rdb$relation_name), trim(pk.rdb$relation_name), "
                     "trim(s.rdb$field_name), trim(ps.rdb$field_name) from rdb$relation_constraints rc "
                     "join rdb$ref_constraints r on r.rdb$constraint_name = rc.rdb$constraint_name "
                     "join rdb$relation_constraints pk on pk.rdb$constraint_name = r.rdb$const_name_uq "
                     "join rdb$index_segments s on s.rdb$index_name = rc.rdb$index_name "
                     "join rdb$index_segments ps on ps.rdb$index_name = pk.rdb$index_name "
                     "and ps.rdb$field_position = s.rdb$field_position "
                     "where rc.rdb$constraint_type = 'FOREIGN KEY' and (rc.rdb$relation_name = :P0 "
                     "or pk.rdb$relation_name = :P0) order by 1, s.rdb$field_position",
                     1 << 20, {m_table})) {
        if (keys.isEmpty() || keys.last().Name != r.value(0))
            keys.append(TForeignKey{r.value(0), r.value(1), r.value(2), {}, {}});
        keys.last().Columns.append(r.value(3));
        keys.last().RefColumns.append(r.value(4));
    }
    return keys;
}

QStringList TTableDataCheck::CheckConvertedForeignKeys(const QMap<QString, TConversion>& Converted)
{
    QStringList problems;
    if (Converted.isEmpty())
        return problems;
    const QList<TForeignKey> keys = ForeignKeysOverTable();
    const QMap<QString, TConversion> none;
    for (const TForeignKey& key : keys) {
        const QMap<QString, TConversion>& child = key.Child == m_table ? Converted : none;
        const QMap<QString, TConversion>& parent = key.Parent == m_table ? Converted : none;
        bool converted = false;
        for (int i = 0; i < key.Columns.size(); ++i)
            converted = converted || child.contains(key.Columns[i]) || parent.contains(key.RefColumns[i]);
        if (!converted)
            continue;
        QSet<QString> bareParent;
        for (auto c = parent.constBegin(); c != parent.constEnd(); ++c)
            if (key.RefColumns.contains(c.key()) && CastKeepsValue(key.Parent, c.key(), c.value()))
                bareParent.insert(c.key());
        const TTableDataCheck childCheck(key.Child, key.Child == m_table ? m_rowKey : PrimaryKeyColumns(key.Child));
        QStringList selected;
        for (const QString& c : childCheck.m_rowKey)
            selected.append("C$." + Q(c));
        for (const QString& c : key.Columns)
            selected.append("C$." + Q(c));
        TRowReader reader;
        const QList<QStringList> rows =
            reader.Read("SELECT FIRST " + QString::number(RowsShown + 1) + " " + selected.join(", ") + " FROM " +
                            Q(key.Child) + " C$ WHERE " +
                            OrphanCondition(QStringLiteral("C$"), key.Columns, key.Parent, key.RefColumns, child, parent,
                                            bareParent),
                        RowsShown + 1);
        if (!rows.isEmpty())
            problems.append("The foreign key " + key.Name + " of " + key.Child + " (" + key.Columns.join(", ") +
                            ") would not hold on the new definitions: these rows of " + key.Child +
                            " would have no parent row in " + key.Parent + " (" + key.RefColumns.join(", ") + "): " +
                            childCheck.NamedRows(rows, key.Columns) + ".");
    }
    return problems;
}

QStringList TTableDataCheck::CheckConvertedChecks(const QMap<QString, TConversion>& Converted)
{
    QStringList problems;
    if (Converted.isEmpty())
        return problems;
    struct TCheck {
        QString Name, Source;
        QStringList Columns;
    };
    QList<TCheck> checks;
    QStringList columns;
    {
        TRowReader reader;
        // The sources whole (not cut as a message shows values): each is run as a condition below.
        for (const QStringList& r :
             reader.Read("select distinct trim(rc.rdb$constraint_name), t.rdb$trigger_source, trim(d.rdb$field_name) "
                         "from rdb$relation_constraints rc "
                         "join rdb$check_constraints cc on cc.rdb$constraint_name = rc.rdb$constraint_name "
                         "join rdb$triggers t on t.rdb$trigger_name = cc.rdb$trigger_name "
                         "join rdb$dependencies d on d.rdb$dependent_name = t.rdb$trigger_name "
                         "and d.rdb$depended_on_name = rc.rdb$relation_name "
                         "where rc.rdb$relation_name = :P0 and rc.rdb$constraint_type = 'CHECK' order by 1",
                         1 << 20, {m_table}, false)) {
            // Each check has two triggers, each with its dependencies.
            if (checks.isEmpty() || checks.last().Name != r.value(0))
                checks.append(TCheck{r.value(0), r.value(1), {}});
            if (!checks.last().Columns.contains(r.value(2)))
                checks.last().Columns.append(r.value(2));
        }
        for (const QStringList& r : reader.Read("select trim(rdb$field_name) from rdb$relation_fields "
                                                "where rdb$relation_name = :P0 order by rdb$field_position",
                                                1 << 20, {m_table}))
            columns.append(r.value(0));
    }
    // The check reads the rows of a derived table under the table's name that holds the converted values.
    QStringList derived, shown;
    for (const QString& c : columns)
        derived.append(ConvertedValue(Q(m_table), c, Converted) + " AS " + Q(c));
    for (const TCheck& check : checks) {
        bool names = false;
        for (const QString& c : check.Columns)
            names = names || Converted.contains(c);
        QString condition = check.Source.trimmed();
        if (!names || !condition.startsWith(QStringLiteral("CHECK"), Qt::CaseInsensitive))
            continue;
        condition = condition.mid(5).trimmed();
        QStringList selected;
        for (const QString& c : m_rowKey)
            selected.append(Q(m_table) + "." + Q(c));
        QStringList convertedShown;
        for (const QString& c : check.Columns)
            if (Converted.contains(c)) {
                selected.append(Q(m_table) + "." + Q(c));
                convertedShown.append(c);
            }
        TRowReader reader;
        const QList<QStringList> rows =
            reader.Read("SELECT FIRST " + QString::number(RowsShown + 1) + " " + selected.join(", ") + " FROM (SELECT " +
                            derived.join(", ") + " FROM " + Q(m_table) + ") " + Q(m_table) + " WHERE NOT " + condition,
                        RowsShown + 1);
        if (!rows.isEmpty())
            problems.append("The check " + check.Name + " " + condition + " would not hold on the new definitions: "
                            "these rows break it once converted: " + NamedRows(rows, convertedShown) + ".");
    }
    return problems;
}

// ---------------------------------------------------------------------------------------------------
// The types of a foreign key's two sides. Firebird 3 creates the key's index only when the
// transaction that adds the key commits, and refuses it then when the index keys of a column and its
// parent column are of different kinds ("partner index segment no 1 has incompatible data type").
// The kinds, as the server was seen to pair them: exact numbers of up to 9 digits (SMALLINT, INTEGER,
// NUMERIC and DECIMAL stored as such) pair with each other and with FLOAT and DOUBLE PRECISION; those
// of 10 to 18 digits (BIGINT, NUMERIC and DECIMAL stored as 64 bits) only with each other; CHAR and
// VARCHAR pair when their character set and collation are the same, NONE and ASCII with each other;
// DATE, TIME, TIMESTAMP and BOOLEAN each only with itself.

QString TTableDataCheck::KeyKind(int FieldType, int CharsetId, const QString& Collation)
{
    switch (FieldType) {
    case 7:    // SMALLINT
    case 8:    // INTEGER
    case 10:   // FLOAT
    case 11:   // D_FLOAT
    case 27:   // DOUBLE PRECISION
        return QStringLiteral("number");
    case 16:   // BIGINT
        return QStringLiteral("int64");
    case 14:   // CHAR
    case 37:   // VARCHAR
    case 40:   // CSTRING
        if (CharsetId == 0 || CharsetId == 2)
            return QStringLiteral("text");
        return QStringLiteral("text %1 %2").arg(CharsetId).arg(Collation.trimmed().toUpper());
    default:
        return QStringLiteral("type %1").arg(FieldType);
    }
}


TTableDataCheck::TKeyType TTableDataCheck::StoredKeyType(const QString& Table, const QString& Column)
{
    TRowReader reader;
    const QList<QStringList> rows = reader.Read(
        "select f.rdb$field_type, coalesce(f.rdb$field_precision, 0), coalesce(f.rdb$field_sub_type, 0), "
        "coalesce(f.rdb$character_length, 0), coalesce(f.rdb$field_scale, 0), coalesce(f.rdb$character_set_id, 0), "
        "trim(coalesce(c.rdb$collation_name, '')), trim(coalesce(s.rdb$character_set_name, '')) "
        "from rdb$relation_fields r join rdb$fields f on f.rdb$field_name = r.rdb$field_source "
        "left join rdb$collations c on c.rdb$character_set_id = f.rdb$character_set_id "
        "and c.rdb$collation_id = coalesce(r.rdb$collation_id, f.rdb$collation_id, 0) "
        "left join rdb$character_sets s on s.rdb$character_set_id = f.rdb$character_set_id "
        "where r.rdb$relation_name = :P0 and r.rdb$field_name = :P1",
        1, {Table, Column});
    if (rows.isEmpty())
        return {};
    const QStringList& r = rows[0];
    const int type = r[0].toInt();
    const int charset = r[5].toInt();
    const int dialect = CheckDatabase()->SQLDialect();
    QString shown = FieldTypeToSQL(dialect, type, r[1].toInt(), r[2].toInt(), r[3].toInt(), r[4].toInt()).toUpper();
    if (IsTextType(type) && charset != 0)
        shown += " CHARACTER SET " + r[7] + " COLLATE " + r[6];
    return {KeyKind(type, charset, r[6]), shown};
}

TTableDataCheck::TKeyType TTableDataCheck::ConvertedKeyType(const TConversion& Conversion)
{
    const int type = CastTypeOf(Conversion);
    const QString shown =
        Conversion.Type + (Conversion.Collation.isEmpty() ? QString() : " COLLATE " + Conversion.Collation);
    if (!IsTextType(type))
        return {KeyKind(type, 0, QString()), shown};
    // A text is described in the connection's character set: the set the column gets is its domain's,
    // the one its type names, or the database's; its collation its own, else its domain's, else the
    // set's default one.
    TRowReader reader;
    QString collation = Conversion.Collation;
    QString charset;
    const QList<QStringList> domain =
        reader.Read("select coalesce(f.rdb$character_set_id, 0), trim(coalesce(c.rdb$collation_name, '')) "
                    "from rdb$fields f left join rdb$collations c on c.rdb$character_set_id = f.rdb$character_set_id "
                    "and c.rdb$collation_id = coalesce(f.rdb$collation_id, 0) where f.rdb$field_name = :P0",
                    1, {UnquoteScriptName(Conversion.Type.trimmed())});
    if (!domain.isEmpty()) {
        charset = domain[0].value(0);
        if (collation.isEmpty())
            collation = domain[0].value(1);
    } else {
        static const QRegularExpression named(QStringLiteral("\\bCHARACTER\\s+SET\\s+(\"[^\"]+\"|[A-Z0-9_$]+)"),
                                              QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression national(QStringLiteral("^\\s*(NCHAR|NATIONAL)\\b"),
                                                 QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = named.match(Conversion.Type);
        const QString name = m.hasMatch()                              ? UnquoteScriptName(m.captured(1))
                             : national.match(Conversion.Type).hasMatch() ? QStringLiteral("ISO8859_1")
                                                                          : QString();
        const QList<QStringList> set =
            name.isEmpty()
                ? reader.Read("select coalesce(s.rdb$character_set_id, 0) from rdb$database d left join "
                              "rdb$character_sets s on s.rdb$character_set_name = d.rdb$character_set_name", 1)
                : reader.Read("select rdb$character_set_id from rdb$character_sets where rdb$character_set_name = :P0 "
                              "union select rdb$type from rdb$types where rdb$field_name = 'RDB$CHARACTER_SET_NAME' "
                              "and rdb$type_name = :P0", 1, {name});
        charset = set.isEmpty() ? QStringLiteral("0") : set[0].value(0);
    }
    if (collation.isEmpty()) {
        const QList<QStringList> set = reader.Read(
            "select trim(coalesce(rdb$default_collate_name, '')) from rdb$character_sets where rdb$character_set_id = :P0",
            1, {charset});
        collation = set.isEmpty() ? QString() : set[0].value(0);
    }
    return {KeyKind(type, charset.toInt(), collation), shown};
}

QStringList TTableDataCheck::CheckConvertedKeyTypes(const QMap<QString, TConversion>& Converted)
{
    QStringList problems;
    if (Converted.isEmpty())
        return problems;
    QMap<QString, TKeyType> convertedTypes;
    auto typeOf = [&](const QString& table, const QString& column) -> std::pair<TKeyType, bool> {
        const auto c = Converted.constFind(column);
        if (table != m_table || c == Converted.constEnd())
            return {StoredKeyType(table, column), false};
        if (!convertedTypes.contains(column))
            convertedTypes.insert(column, ConvertedKeyType(*c));
        return {convertedTypes.value(column), true};
    };
    for (const TForeignKey& key : ForeignKeysOverTable()) {
        QStringList pairs;
        bool converted = false;
        for (int i = 0; i < key.Columns.size() && i < key.RefColumns.size(); ++i) {
            const auto [child, childConverted] = typeOf(key.Child, key.Columns[i]);
            const auto [parent, parentConverted] = typeOf(key.Parent, key.RefColumns[i]);
            converted = converted || childConverted || parentConverted;
            if (child.Kind == parent.Kind || child.Kind.isEmpty() || parent.Kind.isEmpty())
                continue;
            auto side = [](const QString& table, const QString& column, const TKeyType& t, bool becomes) {
                return table + "." + column + (becomes ? " would become " : " is ") + t.Shown;
            };
            pairs.append(side(key.Child, key.Columns[i], child, childConverted) + " and " +
                         side(key.Parent, key.RefColumns[i], parent, parentConverted));
        }
        if (converted && !pairs.isEmpty())
            problems.append("The foreign key " + key.Name + " of " + key.Child + " (" + key.Columns.join(", ") +
                            ") references " + key.Parent + " (" + key.RefColumns.join(", ") +
                            ") and could not be created again on the new definitions: " + pairs.join("; ") +
                            ", types that Firebird 3 does not pair in a foreign key. Change them alike, or drop "
                            "the key first.");
    }
    return problems;
}
