#include "editors/TableDependencies.h"

#include "model/ModelSupport.h"
#include "platform/ibx/IBSQL.h"

namespace {

enum TGroup { gTables, gViews, gProcedures, gTriggers, gExceptions, gIndices, gFunctions, gPackages };

QList<TDependencyGroup> EmptyGroups()
{
    return {{"Tables", 68, {}},     {"Views", 69, {}},      {"Procedures", 70, {}}, {"Triggers", 71, {}},
            {"Exceptions", 75, {}}, {"Indices", 77, {}},    {"Functions", 74, {}},  {"Packages", 70, {}}};
}

// RDB$DEPENDENT_TYPE / RDB$DEPENDED_ON_TYPE -> group; -1 for kinds the page does not list.
int GroupOfType(int type)
{
    switch (type) {
    case 0: return gTables;
    case 1: return gViews;
    case 2: return gTriggers;
    case 5: return gProcedures;
    case 6: return gIndices;
    case 7: return gExceptions;
    case 15: return gFunctions;
    case 18:
    case 19: return gPackages;
    default: return -1;
    }
}

// Fills one tree: the last object node is where the column nodes of the following rows go.
class TreeBuilder {
public:
    explicit TreeBuilder(const QString& table) : Groups(EmptyGroups()), m_table(table) {}

    // Adds an object node (or, for tables, finds the one there is) and makes it the last node.
    void Object(int group, const QString& rawName, bool findExisting)
    {
        const QString name = rawName.trimmed();
        m_group = -1;
        if (name.isEmpty() || name == m_table)
            return;
        QList<TDependencyObject>& objects = Groups[group].Objects;
        if (findExisting) {
            for (int i = 0; i < objects.size(); ++i)
                if (objects[i].Name == name) {
                    m_group = group;
                    m_object = i;
                    return;
                }
        }
        objects.append({name, {}});
        m_group = group;
        m_object = int(objects.size()) - 1;
    }
    bool LastIs(const QString& rawName) const
    {
        return m_group >= 0 && Groups[m_group].Objects[m_object].Name == rawName.trimmed();
    }
    void Column(const QString& rawName)
    {
        const QString name = rawName.trimmed();
        if (m_group >= 0 && !name.isEmpty())
            Groups[m_group].Objects[m_object].Columns.append(name);
    }
    void Forget() { m_group = -1; }

    QList<TDependencyGroup> Groups;

private:
    QString m_table;
    int m_group = -1, m_object = -1;
};

template <class RowFn>
void Run(const char* sql, const QString& table, RowFn row)
{
    TIBSQL& q = model::DMQuery();
    q.Close();
    q.SetSQL(QLatin1String(sql));
    q.ParamByName(QStringLiteral("T")).SetAsString(table);
    q.ExecQuery();
    while (!q.Eof()) {
        row(q);
        q.Next();
    }
    q.Close();
}

QString Text(TIBSQL& q, const char* field)
{
    return q.FieldByName(QLatin1String(field)).AsString().trimmed();
}

int Int(TIBSQL& q, const char* field)
{
    const TIBXSQLVAR& v = q.FieldByName(QLatin1String(field));
    return v.IsNull() ? -1 : v.AsInteger();
}

// Tables whose foreign keys reference T (with their key columns), or that T's keys reference.
constexpr const char* ReferencingSQL =
    "select a.rdb$relation_name as obj_name,d.rdb$field_name as col_name from rdb$relation_constraints a "
    "left join rdb$ref_constraints b on a.rdb$constraint_name=b.rdb$constraint_name "
    "left join rdb$relation_constraints c on b.rdb$const_name_uq=c.rdb$constraint_name "
    "left join rdb$index_segments d on a.rdb$index_name=d.rdb$index_name "
    "where a.rdb$constraint_type='FOREIGN KEY' and c.rdb$relation_name=:T "
    "order by a.rdb$relation_name,a.rdb$constraint_name,d.rdb$field_position";
constexpr const char* ReferencedSQL =
    "select c.rdb$relation_name as obj_name,d.rdb$field_name as col_name from rdb$relation_constraints a "
    "left join rdb$ref_constraints b on a.rdb$constraint_name=b.rdb$constraint_name "
    "left join rdb$relation_constraints c on b.rdb$const_name_uq=c.rdb$constraint_name "
    "left join rdb$index_segments d on a.rdb$index_name=d.rdb$index_name "
    "where a.rdb$constraint_type='FOREIGN KEY' and a.rdb$relation_name=:T "
    "order by c.rdb$relation_name,a.rdb$constraint_name,d.rdb$field_position";

// The check constraint a dependency's trigger backs, if any. Firebird also keeps NOT NULL constraints in
// rdb$check_constraints, under the column's name in place of a trigger's: only CHECK constraints count, or a
// trigger named like a NOT NULL column would be taken for a check's.
#define CHECK_TRIGGER_JOIN                                                                                      \
    "left join rdb$check_constraints b on a.rdb$dependent_name=b.rdb$trigger_name and exists(select 1 from "   \
    "rdb$relation_constraints con where con.rdb$constraint_name=b.rdb$constraint_name and "                    \
    "con.rdb$constraint_type='CHECK') "

// Objects depending on T, the server's own triggers left out (those of check constraints, and those of
// foreign keys with an action, whose system flag is 4); a computed column's row names the table holding
// the column.
constexpr const char* DependentsSQL =
    "select a.rdb$dependent_name as obj_name,a.rdb$dependent_type as obj_type,a.rdb$field_name as col_name,"
    "(select first 1 rf.rdb$relation_name from rdb$relation_fields rf "
    " where a.rdb$dependent_type=3 and rf.rdb$field_source=a.rdb$dependent_name) as holder "
    "from rdb$dependencies a " CHECK_TRIGGER_JOIN
    "where b.rdb$constraint_name is null and a.rdb$depended_on_name=:T "
    "and not exists(select 1 from rdb$triggers st where a.rdb$dependent_type=2 "
    "and st.rdb$trigger_name=a.rdb$dependent_name and coalesce(st.rdb$system_flag,0)<>0) "
    "order by 4,1,3";
// Objects T (or a computed column of T) depends on.
constexpr const char* DependsOnSQL =
    "select a.rdb$depended_on_name as obj_name,a.rdb$depended_on_type as obj_type,a.rdb$field_name as col_name "
    "from rdb$dependencies a " CHECK_TRIGGER_JOIN
    "where b.rdb$constraint_name is null and (a.rdb$dependent_name=:T or (a.rdb$dependent_type=3 and "
    "exists(select 1 from rdb$relation_fields rf where rf.rdb$relation_name=:T "
    "and rf.rdb$field_source=a.rdb$dependent_name))) "
    "order by 1,3";
// Tables whose check constraints use T / that T's check constraints use.
constexpr const char* CheckUsersSQL =
    "select c.rdb$relation_name as obj_name from rdb$dependencies a "
    CHECK_TRIGGER_JOIN
    "left join rdb$triggers c on a.rdb$dependent_name=c.rdb$trigger_name "
    "where b.rdb$constraint_name is not null and a.rdb$depended_on_name=:T group by c.rdb$relation_name";
constexpr const char* CheckUsedSQL =
    "select a.rdb$depended_on_name as obj_name from rdb$dependencies a "
    CHECK_TRIGGER_JOIN
    "left join rdb$triggers c on a.rdb$dependent_name=c.rdb$trigger_name "
    "where b.rdb$constraint_name is not null and c.rdb$relation_name=:T group by a.rdb$depended_on_name";

void ReadKeys(TreeBuilder& tree, const char* sql, const QString& table)
{
    tree.Forget();
    Run(sql, table, [&](TIBSQL& q) {
        const QString name = Text(q, "obj_name");
        if (!tree.LastIs(name))
            tree.Object(gTables, name, false);
        tree.Column(Text(q, "col_name"));
    });
}

void ReadDependencies(TreeBuilder& tree, const char* sql, const QString& table, bool dependents)
{
    tree.Forget();
    QString lastRow;
    Run(sql, table, [&](TIBSQL& q) {
        int type = Int(q, "obj_type");
        QString name = Text(q, "obj_name");
        if (type == 3) {
            // A computed column: the table that holds it depends on T. In the other tree the row is one
            // of T's own columns, which depends on the object named.
            if (dependents) {
                name = Text(q, "holder");
                type = 0;
            }
        }
        const QString rowKey = QString::number(type) + ':' + name;
        if (rowKey != lastRow || !tree.LastIs(name)) {
            const int group = GroupOfType(type);
            if (group < 0) {
                tree.Forget();
                lastRow = rowKey;
                return;
            }
            tree.Object(group, name, group == gTables);
            lastRow = rowKey;
        }
        tree.Column(Text(q, "col_name"));
    });
}

void ReadCheckTables(TreeBuilder& tree, const char* sql, const QString& table)
{
    tree.Forget();
    Run(sql, table, [&](TIBSQL& q) { tree.Object(gTables, Text(q, "obj_name"), true); });
}

} // namespace

TTableDependencies LoadTableDependencies(const QString& tableName, const std::function<void()>& betweenQueries)
{
    const QString table = tableName.trimmed();
    const auto step = [&] {
        if (betweenQueries)
            betweenQueries();
    };
    model::LoadTransaction tr(false);
    TreeBuilder dependents(table);
    ReadKeys(dependents, ReferencingSQL, table);
    step();
    ReadDependencies(dependents, DependentsSQL, table, true);
    step();
    ReadCheckTables(dependents, CheckUsersSQL, table);
    step();
    TreeBuilder dependsOn(table);
    ReadKeys(dependsOn, ReferencedSQL, table);
    step();
    ReadDependencies(dependsOn, DependsOnSQL, table, false);
    step();
    ReadCheckTables(dependsOn, CheckUsedSQL, table);
    tr.Commit();
    return {dependents.Groups, dependsOn.Groups};
}
