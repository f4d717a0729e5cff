/*
 * Keeps a model of privileges in which grantees stand against objects. Grantees are users from
 * sec$users, roles and PUBLIC; grantee objects are views, procedures and triggers; objects are
 * tables, views, procedures and triggers. The model is loaded from rdb$user_privileges, together
 * with a square role-membership matrix. Load fills the name lists first and only then sizes
 * UserPrivileges, ObjectPrivileges and RoleMembers to their counts, so list positions are the
 * grids' row and column indexes. The privilege Grant and Revoke calls check names, build a
 * statement and run it in the engine's own committed transaction. They then reread the touched
 * grantee–object pairs from the server, or, if the reread fails, apply RecordGrant or RecordRevoke
 * to the model. A privilege word is a bit set built with CodeBit, where code + pcGrantOption marks
 * the with-grant-option form.
 */
#include "tools/GrantManagerEngine.h"

#include <algorithm>
#include <numeric>

#include "core/DBList.h"
#include "core/DataM.h"
#include "core/Dialogs.h"
#include "core/SQLUtils.h"
#include "model/DBObjects.h"
#include "model/ModelSupport.h"
#include "platform/ibx/IBDatabase.h"
#include "platform/ibx/IBError.h"
#include "platform/ibx/IBSQL.h"

namespace {

const QString PublicGrantee = QStringLiteral("PUBLIC");
const QString UnableToConnectText = QStringLiteral("Unable to connect to registered server.");
const QString UnableToIssueText = QStringLiteral("Unable to issue GRANT/REVOKE comamnd:");

// rdb$user_type of the grantees that are database objects.
constexpr int UserTypeView = 1, UserTypeTrigger = 2, UserTypeProcedure = 5;

// The columns of a privilege row as StorePrivilegeRow reads them, in this order, from
// rdb$user_privileges named priv.
const QString PrivilegeRowColumns = QStringLiteral(
    "priv.rdb$user, priv.rdb$relation_name, priv.rdb$privilege, priv.rdb$grant_option, priv.rdb$field_name, "
    "priv.rdb$user_type");

// A view, trigger or procedure that holds a privilege is told apart from a user or role of the same
// name by the grantee's type (a privilege row's column 5).
bool IsObjectGranteeRow(TIBSQL& q)
{
    // A NULL type reads as 8, which matches none of the three object types, so such a row counts
    // as a user or role.
    const int userType = q.Field(5).IsNull() ? 8 : q.Field(5).AsInteger();
    return userType == UserTypeView || userType == UserTypeTrigger || userType == UserTypeProcedure;
}

// The bits of the five table privileges (SELECT, UPDATE, INSERT, DELETE, REFERENCES).
constexpr int TableCodes[] = {pcSelect, pcUpdate, pcInsert, pcDelete, pcReferences};

bool IsColumnCode(int code)
{
    // The remainder drops the grant-option offset, so a with-grant-option code is tested as its
    // plain code.
    const int c = code % pcGrantOption;
    return c == pcUpdate || c == pcReferences;
}

bool IsExecuteCode(int code)
{
    return code % pcGrantOption == pcExecute;
}

// " ON " + the object, " ON PROCEDURE " for EXECUTE.
QString OnClause(int code, const QString& object)
{
    return (IsExecuteCode(code) ? QStringLiteral(" ON PROCEDURE ") : QStringLiteral(" ON ")) + GrantName(object);
}

QString GranteeObjectWord(int kind)
{
    switch (kind) {
    case gkView: return QStringLiteral("VIEW ");
    case gkProcedure: return QStringLiteral("PROCEDURE ");
    case gkTrigger: return QStringLiteral("TRIGGER ");
    default: return QString();
    }
}

// The grantee part of GRANT (word " TO ") or REVOKE (word " FROM ") as the single-statement commands
// write it.
QString GranteePart(const QString& word, int granteeKind, const QString& grantee)
{
    // A user grantee gets no kind word: the name follows TO or FROM directly.
    if (granteeKind == gkUser)
        return word + GrantName(grantee);
    return word + GranteeObjectWord(granteeKind) + GrantName(grantee);
}

} // namespace

QString GrantName(const QString& name)
{
    // PUBLIC is written bare so the statement names the keyword grantee rather than a quoted
    // identifier.
    if (name == PublicGrantee)
        return name;
    return QuoteIdentifier(name, TNameKind::Stored);
}

quint16 PrivilegeBit(const QString& letter, bool grantOption)
{
    int code = -1;
    // "A" (ALL) yields the bits of the five table codes, each in its grant-option form when asked.
    // EXECUTE is not among them.
    if (letter == QLatin1String("A")) {
        quint16 all = 0;
        for (int c : TableCodes)
            all |= CodeBit(grantOption ? c + pcGrantOption : c);
        return all;
    }
    if (letter == QLatin1String("S"))
        code = pcSelect;
    else if (letter == QLatin1String("U"))
        code = pcUpdate;
    else if (letter == QLatin1String("I"))
        code = pcInsert;
    else if (letter == QLatin1String("D"))
        code = pcDelete;
    else if (letter == QLatin1String("R"))
        code = pcReferences;
    else if (letter == QLatin1String("X"))
        code = pcExecute;
    // An unknown letter gives 0, so the row it came from adds no bits.
    if (code < 0)
        return 0;
    return CodeBit(grantOption ? code + pcGrantOption : code);
}

// ---------------------------------------------------------------------------------------------------

TFieldPrivilege* TPrivilegeClass::Column(const QString& fieldName, bool create)
{
    for (auto& c : Columns)
        if (c->FieldName == fieldName)
            return c.get();
    // With create, a missing column gets a new entry that has only its name set. Without create,
    // the result is nullptr.
    if (!create)
        return nullptr;
    Columns.push_back(std::make_unique<TFieldPrivilege>());
    Columns.back()->FieldName = fieldName;
    return Columns.back().get();
}

quint16 TPrivilegeClass::ColumnPrivileges(const QString& fieldName) const
{
    for (const auto& c : Columns)
        if (c->FieldName == fieldName)
            return c->Privileges;
    // A column that has no entry reads as no privileges.
    return 0;
}

// ---------------------------------------------------------------------------------------------------

void TGrantNameList::Add(const QString& name, int tag)
{
    m_names.append(name);
    m_tags.append(tag);
    // Add appends, so only the new position needs indexing. Insert and Sort shift positions, so
    // they rebuild the whole index.
    m_index.insert(name, int(m_names.size()) - 1);
}

void TGrantNameList::Insert(int index, const QString& name, int tag)
{
    m_names.insert(index, name);
    m_tags.insert(index, tag);
    Reindex();
}

void TGrantNameList::Clear()
{
    m_names.clear();
    m_tags.clear();
    m_index.clear();
}

void TGrantNameList::Sort(const std::function<bool(const QString&, int, const QString&, int)>& less)
{
    // A permutation of positions is sorted and both lists are rebuilt from it, so each name keeps
    // its tag. stable_sort keeps equal entries in their previous order.
    std::vector<int> order(m_names.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return less(m_names[a], m_tags[a], m_names[b], m_tags[b]); });
    QStringList names;
    QList<int> tags;
    for (int i : order) {
        names.append(m_names[i]);
        tags.append(m_tags[i]);
    }
    m_names = names;
    m_tags = tags;
    Reindex();
}

void TGrantNameList::Reindex()
{
    m_index.clear();
    // The first of equal names wins, as a search from the front would find it.
    for (int i = int(m_names.size()) - 1; i >= 0; --i)
        m_index.insert(m_names[i], i);
}

bool CompareGrantees(const QString& a, int aTag, const QString& b, int bTag)
{
    // Different tags order the larger tag first, so each tag forms one block. Within a block,
    // names follow locale-aware comparison.
    if (aTag != bTag)
        return aTag > bTag;
    return QString::localeAwareCompare(a, b) < 0;
}

// ---------------------------------------------------------------------------------------------------

QStringList TSecUsersSource::ReadUsers(int dbIndex)
{
    TDBList* list = DBList();
    if (!list || !list->GetInfo(dbIndex))
        throw EMessageError(QStringLiteral("The database is not registered."));
    QString password = list->GetUserPassword(dbIndex);
    // With no stored password, the user is asked for one. Cancelling throws, and LoadUsers turns
    // that into its connection error.
    if (password.isEmpty()) {
        TPasswordRequest request;
        request.UserName = list->GetUserName(dbIndex);
        if (!AskDBPassword(request))
            throw EMessageError(QStringLiteral("The login was cancelled."));
        password = request.Password;
    }
    QStringList params{QStringLiteral("user_name=") + list->GetUserName(dbIndex),
                       QStringLiteral("password=") + password};
    if (!list->GetRole(dbIndex).isEmpty())
        params << QStringLiteral("sql_role_name=") + list->GetRole(dbIndex);
    // A connection of its own, made with the registered path and credentials, is opened and closed
    // again before returning. A failure throws out to LoadUsers.
    TIBDatabase db;
    db.SetDatabaseName(list->GetDBPath(dbIndex));
    db.SetParams(params);
    db.Open();
    QStringList users;
    {
        TIBTransaction tr(&db);
        TIBSQL q(&db);
        q.SetTransaction(&tr);
        tr.StartTransaction();
        q.SetSQL(QStringLiteral("select sec$user_name from sec$users order by sec$user_name"));
        for (q.ExecQuery(); !q.Eof(); q.Next())
            users << model::TrimRight(q.Field(0).AsString());
        q.Close();
        tr.Commit();
    }
    db.Close();
    return users;
}

// ---------------------------------------------------------------------------------------------------

// Shows the busy cursor for as long as it lives.
class TGrantManagerEngine::Busy {
public:
    // The hook gets true on construction and false at most once. An early End before a modal
    // message restores the cursor, and the destructor then does not call the hook again.
    explicit Busy(const std::function<void(bool)>& hook) : m_hook(hook)
    {
        if (m_hook)
            m_hook(true);
    }
    ~Busy() { End(); }
    void End()
    {
        if (m_hook && !m_ended)
            m_hook(false);
        m_ended = true;
    }

private:
    // Only a reference is held, so the function passed in must outlive the Busy object.
    const std::function<void(bool)>& m_hook;
    bool m_ended = false;
};

// By default, user names come from sec$users. SetUsersSource swaps in another source.
TGrantManagerEngine::TGrantManagerEngine() : m_users(std::make_unique<TSecUsersSource>()) {}

TGrantManagerEngine::~TGrantManagerEngine() = default;

void TGrantManagerEngine::SetUsersSource(std::unique_ptr<TGrantUsersSource> source)
{
    m_users = std::move(source);
}

void TGrantManagerEngine::Clear()
{
    Grantees.Clear();
    Objects.Clear();
    GranteeObjects.Clear();
    UserPrivileges.clear();
    ObjectPrivileges.clear();
    RoleMembers.clear();
}

bool TGrantManagerEngine::Load(const std::function<void(int, int)>& progress)
{
    // Clearing first means any failed load leaves empty lists and grids behind.
    Clear();
    if (!LoadUsers(progress))
        return false;
    try {
        Busy busy(SetBusyCursor);
        // The registered connection serves the roles, the object lists and the privileges.
        TDBObjects* objects = DBObjects();
        if (objects) {
            // If the database is neither open nor openable, Load clears and returns false without
            // showing a message itself.
            if (!objects->IsDatabaseOpen(DatabaseIndex) && !objects->OpenDatabase(DatabaseIndex)) {
                Clear();
                return false;
            }
            objects->SetCurrentDatabase(DatabaseIndex);
        } else if (DM()) {
            DM()->SelectDatabase(DatabaseIndex);
        }
        LoadRoles();
        Grantees.Add(PublicGrantee, gtUser);
        // This sort, run after the roles and PUBLIC are in, fixes the final grantee order. The
        // grids below are sized from it, so the list must not change order or size afterwards
        // without resizing them.
        Grantees.Sort(CompareGrantees);
        LoadObjects(progress);
        // There is one row per grantee and one column per object. Cells start as null pointers
        // until a privilege creates them.
        UserPrivileges.resize(Grantees.Count());
        for (auto& row : UserPrivileges)
            row.resize(Objects.Count());
        ObjectPrivileges.resize(GranteeObjects.Count());
        for (auto& row : ObjectPrivileges)
            row.resize(Objects.Count());
        // RoleMembers is indexed [role][member] over the whole grantee list, users included.
        RoleMembers.assign(Grantees.Count(), std::vector<quint8>(Grantees.Count(), rmNone));
        LoadRoleMembers();
        LoadPrivileges(progress);
    } catch (const std::exception& e) {
        // Any std::exception clears everything. EIBError and EMessageError show their Message
        // text; other exceptions show what().
        const auto* ib = dynamic_cast<const EIBError*>(&e);
        const auto* msg = dynamic_cast<const EMessageError*>(&e);
        Clear();
        MessageDlg(ib ? ib->Message() : msg ? msg->Message() : QString::fromLocal8Bit(e.what()),
                   TMsgDlgType::Error, mbOK);
        return false;
    }
    // The last privilege steps stop below 100, so the final 100 is sent here.
    if (progress)
        progress(100, 100);
    return true;
}

bool TGrantManagerEngine::LoadUsers(const std::function<void(int, int)>& progress)
{
    QStringList users;
    {
        Busy busy(SetBusyCursor);
        try {
            if (!m_users)
                throw EMessageError(QStringLiteral("No source of user names."));
            users = m_users->ReadUsers(DatabaseIndex);
        } catch (const std::exception& e) {
            // The cursor is restored before the modal message box.
            busy.End();
            const auto* ib = dynamic_cast<const EIBError*>(&e);
            const auto* msg = dynamic_cast<const EMessageError*>(&e);
            const QString text = ib ? ib->Message() : msg ? msg->Message() : QString::fromLocal8Bit(e.what());
            MessageDlg(UnableToConnectText + QStringLiteral("\r\n") + text, TMsgDlgType::Error, mbOK);
            return false;
        }
    }
    for (int i = 0; i < users.size(); ++i) {
        Grantees.Add(users[i], gtUser);
        if (progress)
            progress(int(qint64(i + 1) * 20 / users.size()), 100);
    }
    return true;
}

void TGrantManagerEngine::LoadRoles()
{
    model::LoadTransaction tr(false);
    TIBSQL& q = model::DMQuery();
    q.Close();
    // RDB$ADMIN (system flag 1) is the server's own role; nobody receives privileges through this window
    // by it.
    q.SetSQL(QStringLiteral("select rdb$role_name from rdb$roles where coalesce(rdb$system_flag, 0) = 0 "
                            "order by rdb$role_name desc"));
    for (q.ExecQuery(); !q.Eof(); q.Next())
        Grantees.Insert(0, model::TrimRight(q.Field(0).AsString()), gtRole);
    q.Close();
    tr.Commit();
}

void TGrantManagerEngine::LoadObjects(const std::function<void(int, int)>& progress)
{
    TDBObjects* objects = DBObjects();
    if (!objects)
        return;
    // Every object goes into Objects with its kind. All kinds except tables also go into
    // GranteeObjects, since views, procedures and triggers can hold privileges. Progress moves to
    // 40, 50, 70 and 80.
    auto add = [&](const TObjectNameList& list, int kind, int position) {
        for (int i = 0; i < list.Count(); ++i) {
            Objects.Add(list.Name(i), kind);
            if (kind != gokTable)
                GranteeObjects.Add(list.Name(i), kind);
        }
        if (progress)
            progress(position, 100);
    };
    add(objects->GetTables(), gokTable, 40);
    add(objects->GetViews(), gokView, 50);
    add(objects->GetProcedures(), gokProcedure, 70);
    add(objects->GetTriggers(), gokTrigger, 80);
}

void TGrantManagerEngine::LoadRoleMembers()
{
    model::LoadTransaction tr(false);
    TIBSQL& q = model::DMQuery();
    q.Close();
    q.SetSQL(QStringLiteral("select rdb$relation_name, rdb$user, rdb$grant_option from rdb$user_privileges "
                            "where rdb$privilege = 'M'"));
    for (q.ExecQuery(); !q.Eof(); q.Next()) {
        const int role = Grantees.IndexOf(model::TrimRight(q.Field(0).AsString()));
        const int member = Grantees.IndexOf(model::TrimRight(q.Field(1).AsString()));
        // Membership rows whose role or member is not a listed grantee are skipped.
        if (role < 0 || member < 0)
            continue;
        // A nonzero grant option marks membership WITH ADMIN OPTION.
        RoleMembers[role][member] = (!q.Field(2).IsNull() && q.Field(2).AsInteger() != 0) ? rmAdmin : rmMember;
    }
    q.Close();
    tr.Commit();
}

void TGrantManagerEngine::LoadPrivileges(const std::function<void(int, int)>& progress)
{
    model::LoadTransaction tr(false);
    TIBSQL& q = model::DMQuery();
    q.Close();
    int total = 0;
    if (progress) {
        // The count covers every row, including system relations and memberships, so it is only a
        // rough total. The loop may finish below 100.
        q.SetSQL(QStringLiteral("select count(*) from rdb$user_privileges"));
        q.ExecQuery();
        total = q.Field(0).AsInteger();
        q.Close();
    }
    // The left join keeps rows whose name matches no relation, such as procedures. Their null
    // system flag still passes the filter.
    q.SetSQL(QStringLiteral("select ") + PrivilegeRowColumns
             + QStringLiteral(" from rdb$user_privileges priv "
                              "left join rdb$relations rl on rl.rdb$relation_name = priv.rdb$relation_name "
                              "where (rl.rdb$system_flag = 0 or rl.rdb$system_flag is null) "
                              "and priv.rdb$privilege <> 'M'"));
    int row = 0, reported = 80;
    for (q.ExecQuery(); !q.Eof(); q.Next()) {
        if (total > 0) {
            // Positions run from 80 towards 100. For example, with total 200, row 50 gives 80 +
            // 50*20/200 = 85. A position is reported only when it rises and stays below 100.
            const int position = 80 + int(qint64(++row) * 20 / total);
            if (position > reported && position < 100)
                progress(reported = position, 100);
        }
        StorePrivilegeRow(q);
    }
    q.Close();
    tr.Commit();
}

void TGrantManagerEngine::StorePrivilegeRow(TIBSQL& q)
{
    const QString user = model::TrimRight(q.Field(0).AsString());
    const int object = Objects.IndexOf(model::TrimRight(q.Field(1).AsString()));
    // Privileges on objects that are not listed, such as system tables, are dropped.
    if (object < 0)
        return;
    const bool objectGrantee = IsObjectGranteeRow(q);
    TPrivilegeArray& array = objectGrantee ? ObjectPrivileges : UserPrivileges;
    // The grantee type chooses the list the name is looked up in and the grid the bits go to.
    const int grantee = objectGrantee ? GranteeObjects.IndexOf(user) : Grantees.IndexOf(user);
    if (grantee < 0)
        return;
    const quint16 bits = PrivilegeBit(model::TrimRight(q.Field(2).AsString()),
                                      !q.Field(3).IsNull() && q.Field(3).AsInteger() != 0);
    TPrivilegeClass* record = Record(array, grantee, object, true);
    // A null field name means a privilege on the whole object; otherwise the column's entry is
    // created. Bits are ORed, so several rows for the same cell (for example S and U) build one
    // word.
    if (q.Field(4).IsNull())
        record->Privileges |= bits;
    else
        record->Column(model::TrimRight(q.Field(4).AsString()), true)->Privileges |= bits;
}

void TGrantManagerEngine::ReadBack(bool userGrantee, const QList<QPair<QString, QString>>& pairs)
{
    TIBDatabase* db = RegisteredDatabase();
    TIBTransaction tr(db);
    // The read_committed transaction sees what the engine's transaction just committed.
    tr.SetParams({QStringLiteral("read"), QStringLiteral("read_committed"), QStringLiteral("rec_version")});
    tr.StartTransaction();
    TIBSQL q(db);
    q.SetTransaction(&tr);
    q.SetSQL(QStringLiteral("select ") + PrivilegeRowColumns
             + QStringLiteral(" from rdb$user_privileges priv where priv.rdb$user = :grantee "
                              "and priv.rdb$relation_name = :object and priv.rdb$privilege <> 'M'"));
    for (const auto& [grantee, object] : pairs) {
        // The pair's words start empty: what the server holds is all that is left of them.
        TPrivilegeArray& array = userGrantee ? UserPrivileges : ObjectPrivileges;
        // An unlisted grantee or object throws EMessageError here, and ReadBackOrRecord then falls
        // back to recording.
        const int row = userGrantee ? GranteeIndex(grantee) : GranteeObjectIndex(grantee);
        // With create false, a pair with no cell stays empty until a returned row creates one.
        if (TPrivilegeClass* record = Record(array, row, ObjectIndex(object), false)) {
            record->Privileges = 0;
            record->Columns.clear();
        }
        q.ParamByName(QStringLiteral("grantee")).SetAsString(grantee);
        q.ParamByName(QStringLiteral("object")).SetAsString(object);
        for (q.ExecQuery(); !q.Eof(); q.Next())
            if (IsObjectGranteeRow(q) != userGrantee)
                StorePrivilegeRow(q);
        q.Close();
    }
    tr.Commit();
}

void TGrantManagerEngine::ReadBackOrRecord(bool userGrantee, const QList<QPair<QString, QString>>& pairs,
                                           const std::function<void(const QString&, const QString&)>& record)
{
    {
        Busy busy(SetBusyCursor);
        try {
            ReadBack(userGrantee, pairs);
            // Returning here, inside the Busy scope, restores the cursor. The fallback below runs
            // only after an exception.
            return;
        } catch (const EIBError&) {
        } catch (const EMessageError&) {
            // The database went away after the commit.
        }
    }
    // The statements were committed: the model records what they name; only what the server did beyond
    // that (a column grant a table's REVOKE took along) shows when the window is opened again.
    for (const auto& [grantee, object] : pairs)
        record(grantee, object);
}

// ---------------------------------------------------------------------------------------------------

int TGrantManagerEngine::GranteeIndex(const QString& grantee) const
{
    // Unknown names throw EMessageError instead of giving -1. Grant, Revoke and their siblings let
    // it pass out to their caller.
    const int i = Grantees.IndexOf(grantee);
    if (i < 0)
        throw EMessageError(QStringLiteral("User or Object not found."));
    return i;
}

int TGrantManagerEngine::ObjectIndex(const QString& object) const
{
    const int i = Objects.IndexOf(object);
    if (i < 0)
        throw EMessageError(QStringLiteral("User or Object not found."));
    return i;
}

int TGrantManagerEngine::GranteeObjectIndex(const QString& granteeObject) const
{
    const int i = GranteeObjects.IndexOf(granteeObject);
    if (i < 0)
        throw EMessageError(QStringLiteral("Object not found."));
    return i;
}

TPrivilegeClass* TGrantManagerEngine::Record(TPrivilegeArray& array, int row, int object, bool create)
{
    // at() throws std::out_of_range for indexes beyond the grid, as happens before Load has sized
    // it.
    auto& cell = array.at(row).at(object);
    if (!cell && create)
        cell = std::make_unique<TPrivilegeClass>();
    return cell.get();
}

quint16 TGrantManagerEngine::Word(const TPrivilegeArray& array, int row, int object, const QString& column) const
{
    const auto& cell = array.at(row).at(object);
    if (!cell)
        return 0;
    // An empty column name selects the whole-object word.
    return column.isEmpty() ? cell->Privileges : cell->ColumnPrivileges(column);
}

void TGrantManagerEngine::Store(TPrivilegeArray& array, int row, int object, const QString& column, quint16 value)
{
    TPrivilegeClass* record = Record(array, row, object, true);
    if (column.isEmpty())
        record->Privileges = value;
    else
        record->Column(column, true)->Privileges = value;
}

quint16 TGrantManagerEngine::GetUserPrivileges(const QString& grantee, const QString& object,
                                               const QString& column) const
{
    const int g = GranteeIndex(grantee);
    return Word(UserPrivileges, g, ObjectIndex(object), column);
}

quint16 TGrantManagerEngine::GetObjectPrivileges(const QString& granteeObject, const QString& object,
                                                 const QString& column) const
{
    const int g = GranteeObjectIndex(granteeObject);
    const int o = Objects.IndexOf(object);
    if (o < 0)
        throw EMessageError(QStringLiteral("Object not found."));
    return Word(ObjectPrivileges, g, o, column);
}

void TGrantManagerEngine::SetUserPrivileges(const QString& grantee, const QString& object, quint16 privileges,
                                            const QString& column)
{
    const int g = GranteeIndex(grantee);
    Store(UserPrivileges, g, ObjectIndex(object), column, privileges);
}

void TGrantManagerEngine::SetObjectPrivileges(const QString& granteeObject, const QString& object,
                                              quint16 privileges, const QString& column)
{
    const int g = GranteeObjectIndex(granteeObject);
    const int o = Objects.IndexOf(object);
    if (o < 0)
        throw EMessageError(QStringLiteral("Object not found."));
    Store(ObjectPrivileges, g, o, column, privileges);
}

int TGrantManagerEngine::GetRoleMember(const QString& role, const QString& grantee) const
{
    const int r = Grantees.IndexOf(role);
    const int g = Grantees.IndexOf(grantee);
    // Unknown names, or a matrix that is not yet built, read as rmNone. SetRoleMember throws in
    // those cases instead.
    if (r < 0 || g < 0 || r >= int(RoleMembers.size()))
        return rmNone;
    return RoleMembers[r][g];
}

void TGrantManagerEngine::SetRoleMember(const QString& role, const QString& grantee, int value)
{
    const int r = GranteeIndex(role);
    const int g = GranteeIndex(grantee);
    RoleMembers.at(r).at(g) = quint8(value);
}

// ---------------------------------------------------------------------------------------------------

void TGrantManagerEngine::RecordGrant(bool userGrantee, const QString& grantee, const QString& object,
                                      const QString& column, int code)
{
    quint16 word = userGrantee ? GetUserPrivileges(grantee, object, column)
                               : GetObjectPrivileges(grantee, object, column);
    // A grant with grant option keeps only the option bit. For example, a word holding SELECT's
    // plain bit becomes one holding only SELECT's grant-option bit. A plain grant adds nothing
    // when the option bit is already held.
    if (code >= pcGrantOption)
        // Held with grant option: only the grant-option bit, as the server's row reads after a reload.
        word = quint16((word | CodeBit(code)) & ~CodeBit(code - pcGrantOption));
    else if (!(word & CodeBit(code + pcGrantOption)))
        word |= CodeBit(code);
    userGrantee ? SetUserPrivileges(grantee, object, word, column) : SetObjectPrivileges(grantee, object, word, column);
}

void TGrantManagerEngine::RecordRevoke(bool userGrantee, const QString& grantee, const QString& object,
                                       const QString& column, int code)
{
    quint16 word = userGrantee ? GetUserPrivileges(grantee, object, column)
                               : GetObjectPrivileges(grantee, object, column);
    if (code >= pcGrantOption) {
        // REVOKE GRANT OPTION FOR leaves the privilege itself in place.
        if (word & CodeBit(code))
            word = quint16((word & ~CodeBit(code)) | CodeBit(code - pcGrantOption));
    } else {
        word = quint16(word & ~(CodeBit(code) | CodeBit(code + pcGrantOption)));
    }
    userGrantee ? SetUserPrivileges(grantee, object, word, column) : SetObjectPrivileges(grantee, object, word, column);
}

QString TGrantManagerEngine::PrivilegeKeyword(int code)
{
    switch (code) {
    case 1: case 7: return QStringLiteral("Update");
    case 2: case 8: return QStringLiteral("INSERT");
    case 3: case 9: return QStringLiteral("DELETE");
    case 4: case 10: return QStringLiteral("REFERENCES");
    case 5: case 11: return QStringLiteral("EXECUTE");
    // Codes without a case (SELECT and its grant-option form) give SELECT. Codes outside
    // 0..pcLastCode give an empty string.
    default: return code >= 0 && code <= pcLastCode ? QStringLiteral("SELECT") : QString();
    }
}

QString TGrantManagerEngine::BuildGrantStatement(int code, const QString& object, int granteeKind,
                                                 const QString& grantee, const QString& columns)
{
    QString s = QStringLiteral("GRANT ") + PrivilegeKeyword(code);
    // The parentheses are added only for UPDATE and REFERENCES and only when a column is given.
    // GrantName quotes the text as one name, so it holds a single column.
    if (IsColumnCode(code) && !columns.isEmpty())
        s += QLatin1Char('(') + GrantName(columns) + QLatin1Char(')');
    // For example, a plain SELECT code on T for user U gives "GRANT SELECT ON T TO U", with the
    // names written as GrantName returns them.
    s += OnClause(code, object) + GranteePart(QStringLiteral(" TO "), granteeKind, grantee);
    if (code >= pcGrantOption)
        s += QStringLiteral(" WITH GRANT OPTION");
    return s;
}

QString TGrantManagerEngine::BuildRevokeStatement(int code, const QString& object, int granteeKind,
                                                  const QString& grantee, const QString& columns)
{
    // A grant-option code revokes only the option, leaving the privilege held.
    QString s = (code >= pcGrantOption ? QStringLiteral("REVOKE GRANT OPTION FOR ") : QStringLiteral("REVOKE "))
        + PrivilegeKeyword(code);
    if (IsColumnCode(code) && !columns.isEmpty())
        s += QLatin1Char('(') + GrantName(columns) + QLatin1Char(')');
    return s + OnClause(code, object) + GranteePart(QStringLiteral(" FROM "), granteeKind, grantee);
}

void TGrantManagerEngine::UseDatabase()
{
    // The shared objects (and with them the dialect the names are quoted for) follow this database,
    // as the other windows switch them to theirs.
    if (TDBObjects* objects = DBObjects(); objects && objects->IsDatabaseOpen(DatabaseIndex))
        objects->SetCurrentDatabase(DatabaseIndex);
    else if (DM())
        DM()->SelectDatabase(DatabaseIndex);
}

void TGrantManagerEngine::CheckPair(bool userGrantee, const QString& grantee, const QString& object) const
{
    if (userGrantee) {
        GranteeIndex(grantee);
        ObjectIndex(object);
    } else {
        GranteeObjectIndex(grantee);
        // This is the same check as ObjectIndex, with the object-grantee error text.
        if (!Objects.Contains(object))
            throw EMessageError(QStringLiteral("Object not found."));
    }
}

bool TGrantManagerEngine::Grant(int code, const QString& object, int granteeKind, const QString& grantee,
                                const QString& column)
{
    UseDatabase();
    // An out-of-range code returns false before any statement is built, after the database has
    // already been switched.
    if (code < 0 || code > pcLastCode)
        return false;
    // Names that are not listed fail before anything reaches the server.
    CheckPair(granteeKind == gkUser, grantee, object);
    if (!ExecuteStatement(BuildGrantStatement(code, object, granteeKind, grantee, column)))
        return false;
    const bool userGrantee = granteeKind == gkUser;
    // The lambda captures column and code by reference. It runs only inside this ReadBackOrRecord
    // call, while they still exist.
    ReadBackOrRecord(userGrantee, {{grantee, object}}, [&](const QString& g, const QString& o) {
        RecordGrant(userGrantee, g, o, column, code);
    });
    return true;
}

bool TGrantManagerEngine::Revoke(int code, const QString& object, int granteeKind, const QString& grantee,
                                 const QString& column)
{
    UseDatabase();
    if (code < 0 || code > pcLastCode)
        return false;
    CheckPair(granteeKind == gkUser, grantee, object);
    if (!ExecuteStatement(BuildRevokeStatement(code, object, granteeKind, grantee, column)))
        return false;
    const bool userGrantee = granteeKind == gkUser;
    ReadBackOrRecord(userGrantee, {{grantee, object}}, [&](const QString& g, const QString& o) {
        RecordRevoke(userGrantee, g, o, column, code);
    });
    return true;
}

bool TGrantManagerEngine::GrantRole(const QString& role, const QString& user, bool adminOption)
{
    UseDatabase();
    GranteeIndex(role);
    GranteeIndex(user);
    // Role membership is not reread. After the statement succeeds, the matrix is set directly
    // below.
    QString s = QStringLiteral("GRANT ") + GrantName(role) + QStringLiteral(" TO ") + GrantName(user);
    if (adminOption)
        s += QStringLiteral(" WITH ADMIN OPTION");
    if (!ExecuteStatement(s))
        return false;
    SetRoleMember(role, user, adminOption ? rmAdmin : rmMember);
    return true;
}

bool TGrantManagerEngine::RevokeRole(const QString& role, const QString& user)
{
    UseDatabase();
    GranteeIndex(role);
    GranteeIndex(user);
    if (!ExecuteStatement(QStringLiteral("REVOKE ") + GrantName(role) + QStringLiteral(" FROM ") + GrantName(user)))
        return false;
    SetRoleMember(role, user, rmNone);
    return true;
}

QString TGrantManagerEngine::GranteeClause(const QString& word, const QString& grantee, bool toUser) const
{
    if (toUser) {
        const int g = GranteeIndex(grantee);
        // PUBLIC gets no USER or ROLE word.
        if (grantee == PublicGrantee)
            return word + grantee;
        // A role named as USER would be a grant to a user of that name: its members would get nothing.
        return word + (Grantees.Tag(g) == gtRole ? QStringLiteral("ROLE ") : QStringLiteral("USER "))
            + GrantName(grantee);
    }
    const int g = GranteeObjects.IndexOf(grantee);
    // Callers treat an empty clause as a failure and run nothing.
    if (g < 0)
        return QString();
    return word + GranteeObjectWord(GranteeObjects.Tag(g)) + GrantName(grantee);
}

bool TGrantManagerEngine::ObjectFits(int objectIndex, int code) const
{
    const int kind = Objects.Tag(objectIndex);
    // EXECUTE fits procedures only. Every other code fits tables and views.
    if (IsExecuteCode(code))
        return kind == gokProcedure;
    return kind == gokTable || kind == gokView;
}

// The privilege codes GRANT ALL and REVOKE ALL cover on an object.
static QList<int> AllCodes(bool procedure)
{
    // A procedure's ALL is only EXECUTE. Other objects get the five table codes.
    if (procedure)
        return {pcExecute};
    return QList<int>(std::begin(TableCodes), std::end(TableCodes));
}

bool TGrantManagerEngine::GrantAll(const QString& grantee, const QString& object, bool toUser, bool withGrantOption)
{
    return ChangeAllOnObject(true, grantee, object, toUser, withGrantOption);
}

bool TGrantManagerEngine::RevokeAll(const QString& grantee, const QString& object, bool fromUser)
{
    return ChangeAllOnObject(false, grantee, object, fromUser, false);
}

bool TGrantManagerEngine::ChangeAllOnObject(bool grant, const QString& grantee, const QString& object, bool toUser,
                                            bool withGrantOption)
{
    UseDatabase();
    // The object's index is needed for its tag; CheckPair then checks both names against the lists
    // for the grantee kind.
    const int o = ObjectIndex(object);
    CheckPair(toUser, grantee, object);
    const bool procedure = Objects.Tag(o) == gokProcedure;
    const QString word = grant ? QStringLiteral(" TO ") : QStringLiteral(" FROM ");
    // A user grantee's name follows TO or FROM bare, with no USER or ROLE word. Object grantees
    // get VIEW, PROCEDURE or TRIGGER from GranteeClause.
    const QString clause = toUser ? word + GrantName(grantee) : GranteeClause(word, grantee, false);
    if (clause.isEmpty())
        return false;
    QString s = (grant ? QStringLiteral("GRANT ") : QStringLiteral("REVOKE "))
        + (procedure ? QStringLiteral("EXECUTE ON PROCEDURE ") : QStringLiteral("ALL ON ")) + GrantName(object) + clause;
    if (grant && withGrantOption)
        s += QStringLiteral(" WITH GRANT OPTION");
    if (!ExecuteStatement(s))
        return false;
    ReadBackOrRecord(toUser, {{grantee, object}}, [&](const QString& g, const QString& o) {
        // When recording, each covered code is recorded; a grant with grant option records each
        // code's grant-option form.
        for (int code : AllCodes(procedure))
            grant ? RecordGrant(toUser, g, o, QString(), withGrantOption ? code + pcGrantOption : code)
                  : RecordRevoke(toUser, g, o, QString(), code);
    });
    return true;
}

bool TGrantManagerEngine::ChangeForAll(bool grant, int code, const QString& grantee, bool toUser,
                                       const QString& object)
{
    UseDatabase();
    if (code < 0 || code > pcLastCode)
        return false;
    const QString verb = grant ? QStringLiteral("GRANT ")
                               : (code >= pcGrantOption ? QStringLiteral("REVOKE GRANT OPTION FOR ")
                                                        : QStringLiteral("REVOKE "));
    const QString word = grant ? QStringLiteral(" TO ") : QStringLiteral(" FROM ");
    const QString option = grant && code >= pcGrantOption ? QStringLiteral(" WITH GRANT OPTION") : QString();
    QStringList statements;
    QList<QPair<QString, QString>> pairs;   // (grantee, object) covered
    bool userGrantee = true;
    // With an object given, grantee and toUser are unused. Every listed grantee, roles and PUBLIC
    // included, is named in one statement, and the pairs are recorded against the user grid.
    if (!object.isEmpty()) {
        // One statement for the object to every grantee.
        const int o = ObjectIndex(object);
        // The call fails if the code does not fit the object's kind or there are no grantees.
        if (!ObjectFits(o, code) || Grantees.Count() == 0)
            return false;
        QStringList names;
        for (int g = 0; g < Grantees.Count(); ++g) {
            names << GrantName(Grantees.Name(g));
            pairs.append({Grantees.Name(g), object});
        }
        statements << verb + PrivilegeKeyword(code) + OnClause(code, object) + word + names.join(QLatin1Char(','))
                + option;
    } else {
        // One statement per fitting object, all in one transaction.
        userGrantee = toUser;
        const QString clause = GranteeClause(word, grantee, toUser);
        if (clause.isEmpty())
            return false;
        // When no object fits the code, the list stays empty. ExecuteStatements then runs nothing
        // and returns true.
        for (int o = 0; o < Objects.Count(); ++o) {
            if (!ObjectFits(o, code))
                continue;
            statements << verb + PrivilegeKeyword(code) + OnClause(code, Objects.Name(o)) + clause + option;
            pairs.append({grantee, Objects.Name(o)});
        }
    }
    if (!ExecuteStatements(statements))
        return false;
    ReadBackOrRecord(userGrantee, pairs, [&](const QString& g, const QString& o) {
        grant ? RecordGrant(userGrantee, g, o, QString(), code) : RecordRevoke(userGrantee, g, o, QString(), code);
    });
    return true;
}

bool TGrantManagerEngine::GrantToAll(int code, const QString& grantee, bool toUser, const QString& object)
{
    return ChangeForAll(true, code, grantee, toUser, object);
}

bool TGrantManagerEngine::RevokeFromAll(int code, const QString& grantee, bool fromUser, const QString& object)
{
    return ChangeForAll(false, code, grantee, fromUser, object);
}

// ---------------------------------------------------------------------------------------------------

TIBDatabase* TGrantManagerEngine::RegisteredDatabase() const
{
    TDBList* list = DBList();
    // The registered connection must already be open; nothing here opens it.
    TIBDatabase* db = list && list->GetInfo(DatabaseIndex) ? list->GetDatabase(DatabaseIndex) : nullptr;
    if (!db || !db->Connected())
        throw EMessageError(QStringLiteral("The database is not connected."));
    return db;
}

bool TGrantManagerEngine::ExecuteStatement(const QString& text)
{
    return ExecuteStatements({text});
}

bool TGrantManagerEngine::ExecuteStatements(const QStringList& statements)
{
    // The list is kept even when it is empty or fails.
    m_lastStatements = statements;
    if (statements.isEmpty())
        return true;
    Busy busy(SetBusyCursor);
    QString error;
    try {
        TIBDatabase* db = RegisteredDatabase();
        // The engine's own transaction: what the server accepted is committed at once, whatever the
        // data module's transaction is doing; leaving the scope without Commit rolls the series back.
        TIBTransaction tr(db);
        tr.StartTransaction();
        for (const QString& s : statements)
            TIBSQL::ExecuteImmediate(db, &tr, db->Encode(s));
        tr.Commit();
        return true;
    } catch (const EIBError& e) {
        error = e.Message();
    } catch (const EMessageError& e) {
        error = e.Message();
    }
    // The cursor is restored before the message box.
    busy.End();
    ShowMessage(UnableToIssueText + QStringLiteral("\r\n") + error);
    return false;
}
