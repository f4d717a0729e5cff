#pragma once
// TGrantManagerEngine: the model behind the grant manager window, without widgets. For one registered
// database it holds who can receive privileges (roles, users and PUBLIC, and the views, procedures and
// triggers that hold privileges themselves), the objects privileges are granted on, the privilege word
// of every grantee on every object (and on each column of a table) and the role memberships. It reads
// all of it from the server, builds the GRANT and REVOKE statements of the user's commands, runs them
// in a transaction of its own and, once the server accepted them, reads back what the server then holds
// for the grantees and objects they name.
//
// Privilege word: bit c (1 << c) for type code c. Codes 0..5 are SELECT, UPDATE, INSERT, DELETE,
// REFERENCES, EXECUTE; 6..11 the same privileges held with grant option. A privilege held with grant
// option has only its grant-option bit set.
//
// Users come through a TGrantUsersSource (the security service's list); messages go through core's
// dialog functions and the busy cursor through the SetBusyCursor hook.
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "platform/clx/MessageError.h"
#include "core/DBList.h"

class TIBDatabase;
class TIBSQL;

// Privilege type codes.
enum TPrivilegeCode : int {
    pcSelect = 0, pcUpdate = 1, pcInsert = 2, pcDelete = 3, pcReferences = 4, pcExecute = 5,
    pcGrantOption = 6,   // added to a code: the same privilege with grant option
    pcLastCode = 11,
};

// Grantee kinds of Grant and Revoke: -1 a user, role or PUBLIC; otherwise the object kind of a
// grantee object.
enum TGranteeKind : int { gkUser = -1, gkView = 1, gkProcedure = 2, gkTrigger = 3 };

// Object kinds of the lists (the tags of Objects and GranteeObjects).
enum TGrantObjectKind : int { gokTable = 0, gokView = 1, gokProcedure = 2, gokTrigger = 3 };

// Tags of Grantees.
enum TGranteeTag : int { gtUser = 0, gtRole = 1 };

// Role membership values.
enum TRoleMember : quint8 { rmNone = 0, rmMember = 1, rmAdmin = 2 };

// The bits of a letter of rdb$privilege ("S", "U", "I", "D", "R", "X"; "A" for all of the table
// privileges), without or with grant option; 0 for any other letter.
quint16 PrivilegeBit(const QString& letter, bool grantOption);
inline constexpr quint16 CodeBit(int code) { return quint16(1u << code); }

// The privileges of one column.
class TFieldPrivilege {
public:
    QString FieldName;
    quint16 Privileges = 0;
};

// The privileges of one grantee on one object, and on the object's columns.
class TPrivilegeClass {
public:
    quint16 Privileges = 0;
    std::vector<std::unique_ptr<TFieldPrivilege>> Columns;

    // The column's entry, found by exact name; created when missing and `create` is set.
    TFieldPrivilege* Column(const QString& fieldName, bool create);
    quint16 ColumnPrivileges(const QString& fieldName) const;
};

// [grantee][object]; an empty cell means there is no privilege record.
using TPrivilegeArray = std::vector<std::vector<std::unique_ptr<TPrivilegeClass>>>;

// A list of names with a tag each and a lookup by hash (the load looks up a name per privilege row).
class TGrantNameList {
public:
    int Count() const { return int(m_names.size()); }
    const QString& Name(int index) const { return m_names.at(index); }
    int Tag(int index) const { return m_tags.at(index); }
    const QStringList& Names() const { return m_names; }
    // Exact comparison; -1 when absent.
    int IndexOf(const QString& name) const { return m_index.value(name, -1); }
    bool Contains(const QString& name) const { return m_index.contains(name); }

    void Add(const QString& name, int tag);
    void Insert(int index, const QString& name, int tag);
    void Clear();
    // Sorts with a comparison of (name, tag) pairs that says whether the first goes before the second.
    void Sort(const std::function<bool(const QString&, int, const QString&, int)>& less);

private:
    void Reindex();

    QStringList m_names;
    QList<int> m_tags;
    QHash<QString, int> m_index;
};

// Roles first (higher tag first), then by name in the locale's collation. True when a goes before b.
bool CompareGrantees(const QString& a, int aTag, const QString& b, int bTag);

// Where the user names come from. ReadUsers raises (any std::exception; EIBError with the server's
// text) when the server cannot be reached or refuses the login; it may ask for a password.
class TGrantUsersSource {
public:
    virtual ~TGrantUsersSource() = default;
    virtual QStringList ReadUsers(int dbIndex) = 0;
};

// Reads the users through an attachment of its own to the registered database with the registry's
// user, password (asked for when none is stored) and role: "select sec$user_name from sec$users"
// (Firebird 3). An administrator sees every user, anyone else only themselves.
class TSecUsersSource : public TGrantUsersSource {
public:
    QStringList ReadUsers(int dbIndex) override;
};

class TGrantManagerEngine {
public:
    TGrantManagerEngine();
    ~TGrantManagerEngine();
    TGrantManagerEngine(const TGrantManagerEngine&) = delete;
    TGrantManagerEngine& operator=(const TGrantManagerEngine&) = delete;

    TGrantNameList Grantees;
    TGrantNameList Objects;
    TGrantNameList GranteeObjects;
    TPrivilegeArray UserPrivileges;
    TPrivilegeArray ObjectPrivileges;
    // [role as grantee][user as grantee]
    std::vector<std::vector<quint8>> RoleMembers;
    TDBRef DatabaseIndex;

    // Hooks to the window; all optional.
    std::function<void(bool busy)> SetBusyCursor;

    // The source of the user names; a TSecUsersSource unless another is set.
    void SetUsersSource(std::unique_ptr<TGrantUsersSource> source);

    // Fills everything from the server; false (with the error shown and the model empty) when the users
    // could not be read. Progress goes to the callback as (position, maximum of 100), also while the
    // privileges are read, so that the window can keep answering.
    bool Load(const std::function<void(int position, int maximum)>& progress = {});

    const TGrantNameList& GetGrantees() const { return Grantees; }
    const TGrantNameList& GetObjects() const { return Objects; }
    const TGrantNameList& GetGranteeObjects() const { return GranteeObjects; }

    // The word of the grantee on the object (with a column: that column's word); 0 without a record.
    // Raise EMessageError "User or Object not found." / "Object not found." for names not listed.
    quint16 GetUserPrivileges(const QString& grantee, const QString& object, const QString& column = QString()) const;
    quint16 GetObjectPrivileges(const QString& granteeObject, const QString& object,
                                const QString& column = QString()) const;
    void SetUserPrivileges(const QString& grantee, const QString& object, quint16 privileges,
                           const QString& column = QString());
    void SetObjectPrivileges(const QString& granteeObject, const QString& object, quint16 privileges,
                             const QString& column = QString());
    // 0 when either name is not a grantee.
    int GetRoleMember(const QString& role, const QString& grantee) const;
    void SetRoleMember(const QString& role, const QString& grantee, int value);

    // The commands: true when the server accepted the statement(s); the model then records the change.
    bool Grant(int code, const QString& object, int granteeKind, const QString& grantee,
               const QString& column = QString());
    bool Revoke(int code, const QString& object, int granteeKind, const QString& grantee,
                const QString& column = QString());
    bool GrantRole(const QString& role, const QString& user, bool adminOption);
    bool RevokeRole(const QString& role, const QString& user);
    bool GrantAll(const QString& grantee, const QString& object, bool toUser, bool withGrantOption);
    bool RevokeAll(const QString& grantee, const QString& object, bool fromUser);
    // Either for one object to every grantee (grantee empty), or for one grantee on every object that
    // fits the code (object empty).
    bool GrantToAll(int code, const QString& grantee, bool toUser, const QString& object);
    bool RevokeFromAll(int code, const QString& grantee, bool fromUser, const QString& object);

    // Statement texts. Names are quoted by the rule for stored names; PUBLIC stays bare.
    static QString PrivilegeKeyword(int code);
    static QString BuildGrantStatement(int code, const QString& object, int granteeKind, const QString& grantee,
                                       const QString& columns = QString());
    static QString BuildRevokeStatement(int code, const QString& object, int granteeKind,
                                        const QString& grantee, const QString& columns = QString());

    // Runs the statements in one transaction of the engine's own on the registered database: committed
    // when all succeeded, rolled back whole at the first failure, which is shown as
    // "Unable to issue GRANT/REVOKE comamnd:" and the server's message.
    bool ExecuteStatement(const QString& text);
    bool ExecuteStatements(const QStringList& statements);
    // Makes DatabaseIndex the current database of the object lists and the data module (the quoting
    // dialect follows it).
    void UseDatabase();
    // The statements of the last command, as sent (for the curious and for tests).
    const QStringList& LastStatements() const { return m_lastStatements; }

private:
    class Busy;
    void Clear();
    bool LoadUsers(const std::function<void(int, int)>& progress);
    void LoadRoles();
    void LoadObjects(const std::function<void(int, int)>& progress);
    void LoadRoleMembers();
    void LoadPrivileges(const std::function<void(int, int)>& progress);

    int GranteeIndex(const QString& grantee) const;
    int ObjectIndex(const QString& object) const;
    int GranteeObjectIndex(const QString& granteeObject) const;
    TPrivilegeClass* Record(TPrivilegeArray& array, int row, int object, bool create);
    quint16 Word(const TPrivilegeArray& array, int row, int object, const QString& column) const;
    void Store(TPrivilegeArray& array, int row, int object, const QString& column, quint16 value);
    // Adds the bits of one row of rdb$user_privileges, selected as PrivilegeRowColumns, to the model;
    // rows of grantees or objects not listed are left out.
    void StorePrivilegeRow(TIBSQL& q);
    // Reads from the server what each (grantee, object) pair holds now and makes it the pair's words, of
    // the object and of its columns: a statement can change more than it names (a REVOKE on a table
    // takes the grantee's column grants of that privilege with it).
    void ReadBack(bool userGrantee, const QList<QPair<QString, QString>>& pairs);
    // After statements the server accepted: the pairs are read back from the server; only when that
    // read fails, `record` applies to each pair what the statements name.
    void ReadBackOrRecord(bool userGrantee, const QList<QPair<QString, QString>>& pairs,
                           const std::function<void(const QString& grantee, const QString& object)>& record);
    // The registered database's connection; raises EMessageError when it is not connected.
    TIBDatabase* RegisteredDatabase() const;
    // Applies a granted or revoked code to the word of a pair.
    void RecordGrant(bool userGrantee, const QString& grantee, const QString& object, const QString& column,
                     int code);
    void RecordRevoke(bool userGrantee, const QString& grantee, const QString& object, const QString& column,
                      int code);
    // The grantee part of a per-object statement (" TO ROLE R", " TO USER U", " TO VIEW V" ...), or an
    // empty text when the grantee is unknown.
    QString GranteeClause(const QString& word, const QString& grantee, bool toUser) const;
    // The objects a privilege code fits: procedures for EXECUTE, tables and views otherwise.
    bool ObjectFits(int objectIndex, int code) const;
    // Raises the lookup error when the grantee (a user or a grantee object) or the object is not listed.
    void CheckPair(bool userGrantee, const QString& grantee, const QString& object) const;
    bool ChangeAllOnObject(bool grant, const QString& grantee, const QString& object, bool toUser,
                           bool withGrantOption);
    bool ChangeForAll(bool grant, int code, const QString& grantee, bool toUser, const QString& object);

    std::unique_ptr<TGrantUsersSource> m_users;
    QStringList m_lastStatements;
};

// Quoting of a grantee or object name in GRANT and REVOKE: the stored-name rule; PUBLIC bare.
QString GrantName(const QString& name);
