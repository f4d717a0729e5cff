/*
 * Reads the explorer's view of one table from the system tables: the columns with their type text
 * and primary-key flag, the triggers, the indices and the foreign-key names. Every load goes
 * through RunTableQuery, which binds the table name to :T, hands each row to a lambda that builds
 * one part, then closes the query and commits. LoadTableFields first checks, in a transaction of
 * its own, whether RDB$FIELD_PRECISION exists, and fills the %1 slot of FieldsSQL to match.
 * ActionSlots decodes a loaded trigger type with a scratch TSQLTrigger to find the explorer slots
 * it fills.
 */
#include "model/TableParts.h"

#include <algorithm>

#include "core/SQLUtils.h"
#include "model/ModelData.h"
#include "model/ModelSupport.h"
#include "model/SQLTrigger.h"
#include "platform/ibx/IBSQL.h"

namespace model {

namespace {

// Runs a query with the table name as its one parameter :T and hands every row to `row`.
// Names come as their stored bytes (StoredBytesQuery), whatever the connection's character set.
template <class RowFn>
void RunTableQuery(const QString& sql, const QString& table, RowFn row)
{
    LoadTransaction tr(false);
    TIBSQL& q = DMQuery();
    // The query is closed both before the SQL is replaced and after the last row, so it holds no
    // open result at either end.
    q.Close();
    q.SetSQL(StoredBytesQuery(sql));
    q.ParamByName(QStringLiteral("T")).SetAsString(table);
    q.ExecQuery();
    while (!q.Eof()) {
        row(q);
        q.Next();
    }
    q.Close();
    tr.Commit();
}

// A computed text column has no character length in the system tables; its length in characters
// then comes from its length in bytes, so that it does not show as VARCHAR(0).
int CharacterLength(TIBSQL& q)
{
    const TIBXSQLVAR& chars = q.FieldByName(QStringLiteral("rdb$character_length"));
    if (!chars.IsNull())
        return chars.AsInteger();
    const int bytes = q.FieldByName(QStringLiteral("rdb$field_length")).AsInteger();
    const TIBXSQLVAR& perChar = q.FieldByName(QStringLiteral("KsnBytesPerChar"));
    // A NULL count (no character set row) or a zero one counts as 1. Example: a field of 40 bytes
    // in a set of 4 bytes per character gives 10; the division rounds down.
    const int bpc = perChar.IsNull() ? 1 : qMax(1, perChar.AsInteger());
    return bytes / bpc;
}

// The domain's columns named: "b.*" would read its description and sources through the connection's set.
constexpr const char* FieldsSQL =
    "select rf.rdb$field_name,b.rdb$field_type,b.rdb$field_sub_type,b.rdb$field_scale,b.rdb$field_length,"
    "b.rdb$character_length%1,cast((select b.rdb$field_name from rdb$relation_constraints a left join "
    "rdb$index_segments b on a.rdb$index_name=b.rdb$index_name where "
    "rdb$relation_name=rf.rdb$relation_name and rdb$constraint_type='PRIMARY KEY' and "
    "b.rdb$field_name=rf.rdb$field_name) as varchar(93) character set octets) PKField,(select cs.rdb$bytes_per_character from "
    "rdb$character_sets cs where cs.rdb$character_set_id=b.rdb$character_set_id) KsnBytesPerChar "
    "from RDB$Relation_Fields rf left join rdb$fields b on "
    "rf.rdb$field_source=b.rdb$field_name where rf.rdb$relation_name=:T order by rf.rdb$field_position";

QString TriggersSQL()
{
    // UserTriggerCondition is given the alias t, which the FROM clause declares; rows come in
    // trigger-name order.
    return QStringLiteral("select rdb$trigger_name,rdb$trigger_type,rdb$trigger_inactive from rdb$triggers t where "
                          "rdb$relation_name=:T and ")
           + UserTriggerCondition(QStringLiteral("t")) + QStringLiteral(" order by rdb$trigger_name");
}

constexpr const char* IndicesSQL =
    "select rdb$index_name,rdb$index_inactive from rdb$indices where rdb$relation_name=:T";

constexpr const char* ForeignKeysSQL =
    "select rdb$constraint_name from rdb$relation_constraints where rdb$relation_name=:T and "
    "rdb$constraint_type='FOREIGN KEY'";

} // namespace

QList<int> TTableTriggerPart::ActionSlots() const
{
    // The scratch trigger only decodes Type; just its DBTriggerType and UTStyles are read
    // afterwards.
    TSQLTrigger probe;
    probe.TriggerStyle = 255;
    probe.SetTriggerType(Type);
    QList<int> actions;
    // A nonzero DBTriggerType marks a database or DDL trigger, which takes no action slot.
    if (probe.DBTriggerType != 0)
        return actions;
    if (!probe.UTStyles.isEmpty()) {
        actions = probe.UTStyles.values();
        std::sort(actions.begin(), actions.end());
    } else if (Type >= 1 && Type <= 6) {
        actions << int(Type - 1);
    }
    // Values outside the six slots are dropped, so the result only ever holds 0 to 5.
    actions.erase(std::remove_if(actions.begin(), actions.end(), [](int s) { return s < 0 || s > 5; }), actions.end());
    return actions;
}

QList<TTableFieldPart> LoadTableFields(const QString& table)
{
    KeywordsHold keywords;
    const int dialect = ModelData::Dialect();
    QList<TTableFieldPart> result;
    // Servers without field precision give -1 to the type formatter.
    bool hasPrecision = false;
    {
        LoadTransaction tr(false);
        // The check runs in its own transaction, committed before RunTableQuery opens the one for
        // the main query.
        hasPrecision = HasSystemColumn(QStringLiteral("RDB$FIELDS"), QStringLiteral("RDB$FIELD_PRECISION"));
        tr.Commit();
    }
    // The %1 in FieldsSQL gets the precision column or nothing, so the query names
    // rdb$field_precision only where RDB$FIELDS has it.
    const QString sql = QString::fromLatin1(FieldsSQL).arg(hasPrecision ? QStringLiteral(",b.rdb$field_precision") : QString());
    RunTableQuery(sql, table, [&](TIBSQL& q) {
        const int precision = hasPrecision ? q.FieldByName(QStringLiteral("rdb$field_precision")).AsInteger() : -1;
        const QString name = QRawText(q, QStringLiteral("rdb$field_name"));
        TTableFieldPart f;
        f.Name = name.trimmed();
        f.TypeText = FieldTypeToSQL(dialect, q.FieldByName(QStringLiteral("rdb$field_type")).AsInteger(), precision,
                                    q.FieldByName(QStringLiteral("rdb$field_sub_type")).AsInteger(), CharacterLength(q),
                                    q.FieldByName(QStringLiteral("rdb$field_scale")).AsInteger());
        // PKField is the primary-key segment with this column's name, read through QRawText like
        // the name, so both sides are compared untrimmed in the same form.
        f.PrimaryKey = name == QRawText(q, QStringLiteral("PKField"));
        result << f;
    });
    return result;
}

QList<TTableTriggerPart> LoadTableTriggers(const QString& table)
{
    QList<TTableTriggerPart> result;
    RunTableQuery(TriggersSQL(), table, [&](TIBSQL& q) {
        TTableTriggerPart t;
        t.Name = QRawText(q, QStringLiteral("rdb$trigger_name")).trimmed();
        // Read as a 64-bit value to fill Type in full; ActionSlots decodes it later.
        t.Type = q.FieldByName(QStringLiteral("rdb$trigger_type")).AsInt64();
        t.Inactive = q.FieldByName(QStringLiteral("rdb$trigger_inactive")).AsInteger() != 0;
        result << t;
    });
    return result;
}

QList<TTableIndexPart> LoadTableIndices(const QString& table)
{
    QList<TTableIndexPart> result;
    // Indices and foreign keys come in the server's order, since neither query has an ORDER BY.
    RunTableQuery(IndicesSQL, table, [&](TIBSQL& q) {
        // A NULL inactive flag means active.
        const TIBXSQLVAR& flag = q.FieldByName(QStringLiteral("rdb$index_inactive"));
        result << TTableIndexPart{QRawText(q, QStringLiteral("rdb$index_name")).trimmed(),
                                  !flag.IsNull() && flag.AsInteger() != 0};
    });
    return result;
}

QStringList LoadTableForeignKeys(const QString& table)
{
    QStringList result;
    RunTableQuery(ForeignKeysSQL, table, [&](TIBSQL& q) {
        result << QRawText(q, QStringLiteral("rdb$constraint_name")).trimmed();
    });
    return result;
}

} // namespace model
