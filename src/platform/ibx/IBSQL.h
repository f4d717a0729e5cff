#pragma once
// TIBSQL: one DSQL statement with named parameters and a forward-only cursor.
//
// Named parameters (":name", or ":"Quoted Name"") are found only when ParamCheck is on, and never inside
// string literals, quoted names or comments; each becomes a "?" marker. A name used twice gives two
// markers that share one value. Params().ByName() is case-insensitive for unquoted names.
//
// ExecQuery prepares when needed, binds, executes; for a statement that returns rows it opens the cursor
// and (unless GoToFirstRecordOnExecute is off) fetches the first row, so that
//     q.ExecQuery(); while (!q.Eof()) { ...; q.Next(); }
// reads every row. An EXECUTE PROCEDURE with outputs gives its one row the same way.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "IBDatabase.h"

namespace Firebird {
class IStatement;
class IResultSet;
class IMessageMetadata;
} // namespace Firebird

class TIBSQL;
struct IBSQLVarData;

// Statement types as the server reports them (isc_info_sql_stmt_type).
enum TIBSQLTypes {
    SQLUnknown = 0, SQLSelect = 1, SQLInsert = 2, SQLUpdate = 3, SQLDelete = 4, SQLDDL = 5,
    SQLGetSegment = 6, SQLPutSegment = 7, SQLExecProcedure = 8, SQLStartTransaction = 9,
    SQLCommit = 10, SQLRollback = 11, SQLSelectForUpdate = 12, SQLSetGenerator = 13, SQLSavePoint = 14
};

// One parameter or one column. Values set on a parameter are kept as given and converted by the server
// to the parameter's type when the statement executes.
class TIBXSQLVAR {
public:
    QString Name() const;            // the parameter name, or the column's alias
    QString FieldName() const;       // the column's own name (sqlname)
    QString RelationName() const;    // the table it comes from, or empty
    int SQLType() const;             // SQL_* without the nullable bit
    int SQLSubtype() const;          // blob subtype, or for text the character-set id in the low byte
    int SQLScale() const;            // negative decimal places of exact numerics
    int SQLLength() const;           // bytes
    int CharsetId() const;
    bool IsNullable() const;
    bool IsBlob() const;

    bool IsNull() const;
    QString AsString() const;        // text; numbers with their scale; dates ISO; blob text decoded
    int AsInteger() const;
    qint64 AsInt64() const;
    double AsDouble() const;
    bool AsBoolean() const;
    QDateTime AsDateTime() const;
    QDate AsDate() const;
    QTime AsTime() const;
    QByteArray AsBytes() const;      // raw: text bytes in the connection character set, blob contents
    // The text AsString gives for these bytes of the value; `exact` tells whether writing that text
    // back sends the same bytes (false when the character set cannot decode them, such as a byte
    // that is not UTF-8 in a column of character set NONE).
    QString TextOf(const QByteArray& bytes, bool* exact = nullptr) const;
    // False for a text value whose bytes the text would not give back (see TextOf).
    bool IsDecodable() const;
    QVariant AsVariant() const;      // typed value, null QVariant for NULL

    void Clear();                    // sets NULL
    void SetIsNull(bool null) { if (null) Clear(); }
    void SetAsString(const QString& v);
    void SetAsBytes(const QByteArray& v);   // text or blob bytes sent unchanged
    void SetAsInteger(int v);
    void SetAsInt64(qint64 v);
    void SetAsDouble(double v);
    void SetAsBoolean(bool v);
    void SetAsDateTime(const QDateTime& v);
    void SetAsDate(const QDate& v);
    void SetAsTime(const QTime& v);
    void SetAsVariant(const QVariant& v);

private:
    friend class TIBSQL;
    friend class TIBXSQLDA;
    TIBXSQLVAR(TIBSQL* owner, int index, bool input);
    void SetValue(const QVariant& v, bool bytes);
    TIBSQL* m_owner;
    int m_index;
    bool m_input;
};

// The parameters or the columns of a statement. An entry, once asked for, stays where it is for the
// statement object's life: code may hold one while it asks for others.
class TIBXSQLDA {
public:
    int Count() const;
    TIBXSQLVAR& operator[](int i);
    TIBXSQLVAR& Vars(int i) { return (*this)[i]; }
    // First entry of that name (case-insensitive unless the name was quoted); nullptr when none.
    TIBXSQLVAR* FindByName(const QString& name);
    // Raises EIBError "Field \"x\" not found" / "Parameter \"x\" not found" when missing.
    TIBXSQLVAR& ByName(const QString& name);
    int IndexOf(const QString& name) const;
    QStringList Names() const;

private:
    friend class TIBSQL;
    TIBXSQLDA(TIBSQL* owner, bool input) : m_owner(owner), m_input(input) {}
    TIBSQL* m_owner;
    bool m_input;
    // Made as they are asked for; a deque does not move what it holds when it grows. An entry names
    // only its position, so it serves every statement text the object is given.
    std::deque<TIBXSQLVAR> m_vars;
};

class TIBSQL {
public:
    explicit TIBSQL(TIBDatabase* db = nullptr);
    virtual ~TIBSQL();
    TIBSQL(const TIBSQL&) = delete;
    TIBSQL& operator=(const TIBSQL&) = delete;

    TIBDatabase* Database() const { return m_database; }
    void SetDatabase(TIBDatabase* db);
    // The transaction set for this statement, else the database's default transaction of the moment.
    TIBTransaction* Transaction() const
    {
        return m_transaction ? m_transaction : (m_database ? m_database->DefaultTransaction() : nullptr);
    }
    void SetTransaction(TIBTransaction* tr) { m_transaction = tr; }

    // The statement text. As text it is converted with the connection's character set; as bytes it is
    // sent unchanged. Setting it closes and unprepares the statement.
    QString SQL() const;
    QByteArray SQLBytes() const { return m_sql; }
    void SetSQL(const QString& sql);
    void SetSQLBytes(const QByteArray& sql);

    bool ParamCheck() const { return m_paramCheck; }
    void SetParamCheck(bool on);
    bool GoToFirstRecordOnExecute() const { return m_gotoFirst; }
    void SetGoToFirstRecordOnExecute(bool on) { m_gotoFirst = on; }

    void Prepare();
    bool Prepared() const { return m_statement != nullptr; }
    void Unprepare();
    void ExecQuery();
    // Fetches the next row; returns false (and sets Eof) when there is none.
    bool Next();
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    bool Open() const { return m_open; }
    int RecordCount() const { return m_recordCount; }
    // Closes the cursor; the statement stays prepared.
    void Close();
    // Prepares, executes and closes a statement once, without parameters: like isc_dsql_execute_immediate.
    static void ExecuteImmediate(TIBDatabase* db, TIBTransaction* tr, const QByteArray& sql);

    TIBXSQLDA& Params();
    TIBXSQLDA& Fields();
    TIBXSQLVAR& FieldByName(const QString& name) { return Fields().ByName(name); }
    TIBXSQLVAR& Field(int i) { return Fields()[i]; }
    TIBXSQLVAR& ParamByName(const QString& name) { return Params().ByName(name); }
    int FieldIndex(const QString& name) const;
    int FieldCount();

    TIBSQLTypes SQLType();
    QString Plan();
    // Rows changed by the last INSERT, UPDATE or DELETE (also through EXECUTE PROCEDURE and the like).
    int RowsAffected();

    // A seam for tests: called just before every execution; it may raise EIBError to stand for a server
    // answer that is hard to provoke (an object in use). Process-wide; reset it to nullptr after use.
    static std::function<void(TIBSQL&)> BeforeExecuteHook;
    // The same for every fetch of a row from an open cursor (a row the server cannot give).
    static std::function<void(TIBSQL&)> BeforeFetchHook;

private:
    friend class TIBXSQLVAR;
    friend class TIBXSQLDA;
    friend class TIBTransaction;  // moves an open cursor along with the transaction it takes over
    friend struct IBSQLVarAccess;
    void CheckDatabase() const;
    void CheckTransaction() const;
    void FreeHandle();
    QByteArray InfoRequest(char item);
    void BindParams();
    // Refuses a string value its parameter cannot hold, naming the parameter.
    void CheckStringLength(int index, const QByteArray& bytes) const;
    // The bytes a text value of a parameter is sent as: one byte a character for OCTETS, as such values
    // are read; otherwise the connection's character set. Refuses a character that cannot be written
    // so, naming it and the parameter (its name, else its number), before anything is sent.
    QByteArray ParamBytes(int index, const QString& text) const;
    void DescribeOutput();
    // The input message of the bound parameters (nullptr without parameters): its layout, which the
    // caller releases, and its bytes in `message`.
    Firebird::IMessageMetadata* InputMessage(std::vector<unsigned char>& message) const;
    // Copies the row the client library wrote into the output message to the fields.
    void ReadOutputMessage();
    // The statement ran in the transaction: follows a COMMIT or ROLLBACK sent as SQL.
    void AfterExecute(Firebird::ITransaction* result);

    TIBDatabase* m_database = nullptr;
    TIBTransaction* m_transaction = nullptr;
    QByteArray m_sql;
    QByteArray m_processed;    // the text with named parameters replaced by '?'
    QStringList m_paramNames;  // one per marker
    QList<bool> m_paramQuoted;
    bool m_paramCheck = true;
    bool m_gotoFirst = true;
    Firebird::IStatement* m_statement = nullptr;
    Firebird::IResultSet* m_cursor = nullptr;
    // The transaction the cursor is open in (it closes the cursor before it ends), nullptr when none is open.
    TIBTransaction* m_cursorTransaction = nullptr;
    Firebird::IMessageMetadata* m_outMeta = nullptr;
    TIBSQLTypes m_type = SQLUnknown;
    bool m_open = false;
    bool m_eof = true;
    bool m_bof = true;
    int m_recordCount = 0;
    std::unique_ptr<IBSQLVarData> m_in;
    std::unique_ptr<IBSQLVarData> m_out;
    TIBXSQLDA m_params;
    TIBXSQLDA m_fields;
};

// Splits a statement into the text sent to the server (":name" replaced by "?") and the names of its
// markers in order. Literals, quoted names and comments are left alone. Exposed for tests.
QByteArray IBPreprocessParams(const QByteArray& sql, QStringList* names, QList<bool>* quoted);
