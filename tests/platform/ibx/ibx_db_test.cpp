// The data-access layer against real databases through the embedded engine.
#include <gtest/gtest.h>

#include <QFile>

#include "platform/ibx/IBDataSet.h"
#include "platform/ibx/IBDatabaseInfo.h"
#include "platform/ibx/IBSQL.h"
#include "support/CaseName.h"
#include "support/DbFixture.h"

using ksntest::DbOptions;
using ksntest::TempDatabase;

namespace {

// Runs one statement in the fixture's own transaction and leaves the cursor on the first row.
struct Query {
    TIBSQL q;
    // The constructor starts the fixture's transaction only when it is not active, so a Query made
    // after a Commit runs in a fresh one. It only sets the text; the tests call ExecQuery
    // themselves. With paramCheck false, colons in the text are not turned into parameters.
    explicit Query(TempDatabase& db, const QString& sql, bool paramCheck = true) : q(&db.Db())
    {
        if (!db.Tr().Active())
            db.Tr().StartTransaction();
        q.SetTransaction(&db.Tr());
        q.SetParamCheck(paramCheck);
        q.SetSQL(sql);
    }
};

// Each of dialects 1 and 3 gets its own database with a 16384-byte page and WIN1252 as the default
// set. The info object reads these back from the attachment, and ODS 12 and the version text tie
// the run to a Firebird 3 engine.
TEST(Database, CreateWithDialectPageSizeAndCharset)
{
    for (int dialect : {1, 3}) {
        DbOptions o;
        o.dialect = dialect;
        o.pageSize = 16384;
        o.charset = "WIN1252";
        TempDatabase db(o);
        TIBDatabaseInfo info(&db.Db());
        EXPECT_EQ(info.DBSQLDialect(), dialect);
        EXPECT_EQ(info.PageSize(), 16384);
        EXPECT_EQ(info.ODSMajorVersion(), 12);
        EXPECT_TRUE(info.FirebirdVersion().contains("Firebird 3")) << info.FirebirdVersion().toStdString();
        // rdb$character_set_name is a padded CHAR column, so it is trimmed before comparing.
        EXPECT_EQ(db.Scalar("select rdb$character_set_name from rdb$database").trimmed(), "WIN1252");
        EXPECT_EQ(db.Db().SQLDialect(), dialect);
    }
}

// The database is created in dialect 1. After Detach the connection asks for 3, and Open lowers it
// to 1. DBSQLDialect reports the file's own dialect, and SQLDialect reports the one in use.
TEST(Database, DialectIsLoweredToTheDatabasesOwn)
{
    DbOptions o;
    o.dialect = 1;
    TempDatabase db(o);
    db.Detach();
    db.Db().SetSQLDialect(3);
    db.Db().Open();
    EXPECT_EQ(db.Db().SQLDialect(), 1);
    EXPECT_EQ(db.Db().DBSQLDialect(), 1);
    // While attached, asking for more than the database has still gives its own.
    db.Db().SetSQLDialect(3);
    EXPECT_EQ(db.Db().SQLDialect(), 1);
}

// Three spellings of the same parameters must give the same attachment: short names, names with
// the isc_dpb_ prefix, and mixed case with a lower-case set value. Each must yield role AUDITOR,
// set WIN1252 and user SYSDBA.
TEST(Database, ParameterLinesInBothSpellings)
{
    TempDatabase db;
    // The role is created and granted while the fixture is still attached, so every later Open can
    // take it.
    db.Exec("create role auditor");
    db.Exec("grant auditor to sysdba");
    db.Detach();
    const QList<QStringList> spellings = {
        {"user_name=SYSDBA", "password=anything", "lc_ctype=WIN1252", "sql_role_name=AUDITOR"},
        {"isc_dpb_user_name=SYSDBA", "isc_dpb_password=anything", "isc_dpb_lc_ctype=WIN1252",
         "isc_dpb_sql_role_name=AUDITOR"},
        {"USER_NAME=SYSDBA", "Password=anything", "LC_CTYPE=win1252", "SQL_ROLE_NAME=AUDITOR"},
    };
    for (const QStringList& params : spellings) {
        db.Db().SetParams(params);
        db.Db().Open();
        EXPECT_EQ(db.Scalar("select current_role from rdb$database").trimmed(), "AUDITOR");
        // The set is read from mon$attachments for current_connection, so it is this attachment's
        // lc_ctype and not the database default.
        EXPECT_EQ(db.Scalar("select trim(c.rdb$character_set_name) from mon$attachments a join rdb$character_sets c "
                            "on c.rdb$character_set_id = a.mon$character_set_id "
                            "where a.mon$attachment_id = current_connection"),
                  "WIN1252");
        EXPECT_EQ(db.Scalar("select current_user from rdb$database").trimmed(), "SYSDBA");
        // The connection is closed before each new spelling, so the next SetParams takes effect on
        // the next Open.
        db.Db().Close();
    }
    // An unknown parameter name makes Open raise EIBError rather than be skipped.
    db.Db().SetParams({"no_such_thing=1"});
    EXPECT_THROW(db.Db().Open(), EIBError);
}

// The path is taken before the drop. Afterwards the connection is closed and the file is gone from
// disk.
TEST(Database, DropDatabaseRemovesTheFile)
{
    TempDatabase db;
    const QString path = db.Path();
    ASSERT_TRUE(QFile::exists(path));
    db.Db().DropDatabase();
    EXPECT_FALSE(db.Db().Connected());
    EXPECT_FALSE(QFile::exists(path));
}

// ExecuteCreateDatabase takes a whole CREATE DATABASE statement as bytes plus a dialect. It leaves
// the object attached to the new file, with DatabaseName equal to the path in the text and the
// page size and dialect taken from it.
TEST(Database, CreateFromStatementText)
{
    TempDatabase scratch;  // only for its folder
    const QString path = scratch.Folder() + "/made.fdb";
    TIBDatabase db;
    db.ExecuteCreateDatabase(("create database '" + path + "' user 'SYSDBA' page_size 4096 default character set utf8").toUtf8(), 3);
    EXPECT_TRUE(db.Connected());
    EXPECT_EQ(db.DatabaseName(), path);
    TIBDatabaseInfo info(&db);
    EXPECT_EQ(info.PageSize(), 4096);
    EXPECT_EQ(info.DBSQLDialect(), 3);
    db.DropDatabase();
}

// Closing a connection that has an uncommitted insert ends its transaction and unprepares the
// statement that ran in it.
TEST(Database, CloseRollsBackAndFreesStatements)
{
    TempDatabase db;
    db.Exec("create table t (id integer)");
    {
        Query q(db, "insert into t values (1)");
        q.q.ExecQuery();
        db.Db().Close();  // uncommitted insert is rolled back; the statement handle is released first
        EXPECT_FALSE(db.Tr().Active());
        EXPECT_FALSE(q.q.Prepared());
    }
    // After Attach, a count of 0 shows the insert was rolled back and not committed.
    db.Attach();
    EXPECT_EQ(db.Scalar("select count(*) from t"), "0");
}

// Every Firebird 3 type through a parameter and back, as text and as its own kind of value.
struct TypeCase {
    const char* name;
    // The dialect of the database made for the case. In dialect 1, numeric columns come back as
    // doubles and date columns as timestamps.
    int dialect;
    const char* column;
    QVariant in;       // set with SetAsVariant
    // nullptr marks a case whose value must come back NULL, with AsString giving an empty string.
    const char* text;  // AsString of what comes back
};

void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }

class TypeRoundTrip : public ::testing::TestWithParam<TypeCase> {};

// Each case gets a fresh database in its dialect with a one-column table. The value goes in
// through SetAsVariant and is committed, and the second Query then reads it back in a newly
// started transaction.
TEST_P(TypeRoundTrip, ThroughParameterAndBack)
{
    const TypeCase& c = GetParam();
    DbOptions o;
    o.dialect = c.dialect;
    TempDatabase db(o);
    db.Exec(QStringLiteral("create table t (v %1)").arg(c.column));
    {
        Query ins(db, "insert into t (v) values (:v)");
        ins.q.Params().ByName("v").SetAsVariant(c.in);
        ins.q.ExecQuery();
        EXPECT_EQ(ins.q.RowsAffected(), 1);
        db.Tr().Commit();
    }
    Query sel(db, "select v from t");
    sel.q.ExecQuery();
    ASSERT_FALSE(sel.q.Eof());
    // A NULL still reads as an empty string through AsString, so IsNull is the only way to tell it
    // apart from an empty varchar.
    if (c.text == nullptr) {
        EXPECT_TRUE(sel.q.FieldByName("V").IsNull());
        EXPECT_EQ(sel.q.FieldByName("V").AsString(), "");
    } else {
        EXPECT_FALSE(sel.q.FieldByName("V").IsNull());
        // Compared as std::string so that a mismatch prints readable text.
        EXPECT_EQ(sel.q.FieldByName("V").AsString().toStdString(), std::string(c.text));
    }
    // Exactly one row comes back: Next returns false and sets Eof.
    EXPECT_FALSE(sel.q.Next());
    EXPECT_TRUE(sel.q.Eof());
}

// The cases cover range limits (smallint -32768 and the bigint minimum), large numbers given as
// text, and scale padding: 12.5 into numeric(9,2) reads 12.50 and 7 into decimal(4,1) reads 7.0.
// They also cover dialect 1, time with four fraction digits (250 ms reads .2500), char(5) padding
// 'ab' with three spaces, and NULL for a plain and a blob column.
const TypeCase kTypes[] = {
    {"smallint", 3, "smallint", QVariant(qint64(-32768)), "-32768"},
    {"integer", 3, "integer", QVariant(qint64(2147483647)), "2147483647"},
    {"bigint", 3, "bigint", QVariant(qint64(-9223372036854775807LL - 1)), "-9223372036854775808"},
    {"bigint from text", 3, "bigint", QVariant(QString("9007199254740993")), "9007199254740993"},
    {"numeric 18,4", 3, "numeric(18,4)", QVariant(QString("-12345678901234.5678")), "-12345678901234.5678"},
    {"numeric 9,2 from double", 3, "numeric(9,2)", QVariant(12.5), "12.50"},
    {"numeric below one", 3, "numeric(9,3)", QVariant(QString("-0.005")), "-0.005"},
    {"decimal 4,1", 3, "decimal(4,1)", QVariant(qint64(7)), "7.0"},
    {"numeric dialect 1 is double", 1, "numeric(15,2)", QVariant(QString("12.25")), "12.25"},
    {"numeric 4,2 dialect 1", 1, "numeric(4,2)", QVariant(QString("1.5")), "1.50"},
    {"float", 3, "float", QVariant(0.5), "0.5"},
    {"double", 3, "double precision", QVariant(3.141592653589793), "3.141592653589793"},
    {"date", 3, "date", QVariant(QDate(2024, 2, 29)), "2024-02-29"},
    {"date from text", 3, "date", QVariant(QString("1858-11-17")), "1858-11-17"},
    {"time", 3, "time", QVariant(QTime(23, 59, 58, 250)), "23:59:58.2500"},
    {"timestamp", 3, "timestamp", QVariant(QDateTime(QDate(1999, 12, 31), QTime(1, 2, 3))), "1999-12-31 01:02:03"},
    {"dialect 1 date is a timestamp", 1, "date", QVariant(QDateTime(QDate(2001, 1, 2), QTime(3, 4, 5))), "2001-01-02 03:04:05"},
    {"char pads", 3, "char(5)", QVariant(QString("ab")), "ab   "},
    {"varchar utf8", 3, "varchar(10) character set utf8", QVariant(QString::fromUtf8("Grüße €")), "Grüße €"},
    {"varchar win1252", 3, "varchar(10) character set win1252", QVariant(QString::fromUtf8("Grüße €")), "Grüße €"},
    {"varchar none", 3, "varchar(10) character set none", QVariant(QString("plain")), "plain"},
    {"empty string is not null", 3, "varchar(10)", QVariant(QString("")), ""},
    {"blob text", 3, "blob sub_type text", QVariant(QString::fromUtf8("line 1\nline 2 – ü")), "line 1\nline 2 – ü"},
    {"boolean true", 3, "boolean", QVariant(true), "TRUE"},
    {"boolean from text", 3, "boolean", QVariant(QString("false")), "FALSE"},
    {"null integer", 3, "integer", QVariant(), nullptr},
    {"null blob", 3, "blob sub_type text", QVariant(), nullptr},
};

// ksntest::CaseName builds each instance's name from the case's name field.
INSTANTIATE_TEST_SUITE_P(Types, TypeRoundTrip, ::testing::ValuesIn(kTypes), ksntest::CaseName());

// Two columns share the name N, and both FieldByName and FieldIndex find the first, the numeric
// 12.345, whatever the letter case. AsInteger truncates it to 12, and a NULL integer reads 0. The
// duplicate still counts among the 6 fields, and an unknown name raises.
TEST(Types, TypedAccessors)
{
    TempDatabase db;
    Query q(db, "select cast(12.345 as numeric(9,3)) n, cast(-7 as bigint) b, true bo, "
                "cast('2020-05-06 07:08:09' as timestamp) ts, cast(null as integer) z, 1 n from rdb$database");
    q.q.ExecQuery();
    EXPECT_EQ(q.q.FieldByName("N").AsInteger(), 12);  // first of the two columns named N
    EXPECT_DOUBLE_EQ(q.q.FieldByName("n").AsDouble(), 12.345);
    EXPECT_EQ(q.q.FieldByName("B").AsInt64(), -7);
    EXPECT_TRUE(q.q.FieldByName("BO").AsBoolean());
    EXPECT_EQ(q.q.FieldByName("TS").AsDateTime(), QDateTime(QDate(2020, 5, 6), QTime(7, 8, 9)));
    EXPECT_TRUE(q.q.FieldByName("Z").IsNull());
    EXPECT_EQ(q.q.FieldByName("Z").AsInteger(), 0);
    EXPECT_EQ(q.q.FieldIndex("N"), 0);
    EXPECT_EQ(q.q.Fields().Count(), 6);
    EXPECT_THROW(q.q.FieldByName("MISSING"), EIBError);
}

TEST(Types, BinaryBlobBytesUnchanged)
{
    TempDatabase db;
    db.Exec("create table b (data blob sub_type binary)");
    QByteArray bytes;
    // i*7 mod 256 runs through all 256 byte values, zero included, so 100000 bytes exercise every
    // value in a blob read back whole.
    for (int i = 0; i < 100000; ++i)
        bytes.append(char(i * 7 % 256));
    {
        Query ins(db, "insert into b values (:d)");
        // The parameter is addressed by position, index 0 for :d.
        ins.q.Params()[0].SetAsBytes(bytes);
        ins.q.ExecQuery();
        db.Tr().Commit();
    }
    Query sel(db, "select data from b");
    sel.q.ExecQuery();
    EXPECT_EQ(sel.q.Field(0).AsBytes(), bytes);
}

TEST(Params, NameUsedTwiceSharesOneValue)
{
    TempDatabase db;
    // :a and :A are one name, since letter case is ignored, but each marker keeps its own slot,
    // giving 2. Setting the value by name fills both, as reading slot 1 shows. The quoted ':a'
    // pair are literals, not markers.
    Query q(db, "select 1 from rdb$database where :a = 5 and :A + 1 = 6 and ':a' = ':a'");
    EXPECT_EQ(q.q.Params().Count(), 2);
    q.q.Params().ByName("a").SetAsInteger(5);
    q.q.ExecQuery();
    EXPECT_FALSE(q.q.Eof());
    EXPECT_EQ(q.q.Params()[1].AsInteger(), 5);
}

TEST(Params, ParamCheckOffLeavesColonsAlone)
{
    TempDatabase db;
    // A procedure body refers to its variables with a colon: those must reach the server as written.
    Query q(db,
            "create procedure p returns (r integer) as declare x integer; begin x = 2; select :x + 1 from "
            "rdb$database into :r; suspend; end",
            false);
    // With the check off no parameters are made, and the body reaches the server as written.
    // Selecting from p after the commit gives 3, that is x = 2 plus 1.
    EXPECT_EQ(q.q.Params().Count(), 0);
    q.q.ExecQuery();
    db.Tr().Commit();
    EXPECT_EQ(db.Scalar("select r from p"), "3");
}

// A marker that is never set is sent as NULL, so coalesce picks -1.
TEST(Params, UnsetParameterIsNull)
{
    TempDatabase db;
    Query q(db, "select coalesce(cast(:x as integer), -1) from rdb$database");
    q.q.ExecQuery();
    EXPECT_EQ(q.q.Field(0).AsInteger(), -1);
}

TEST(Errors, PrimaryKeyViolationCarriesTheWholeMessage)
{
    TempDatabase db;
    db.Exec("create table t (id integer not null constraint pk_t primary key)");
    db.Exec("insert into t values (1)");
    Query q(db, "insert into t values (1)");
    try {
        q.q.ExecQuery();
        FAIL() << "no error";
    } catch (const EIBError& e) {
        // The server's text arrives as several lines joined by newlines: the constraint first,
        // then the key value. The codes come with it: SQLCode -803 and SQLState 23000.
        const QStringList lines = e.Message().split('\n');
        ASSERT_GE(lines.size(), 2) << e.Message().toStdString();
        EXPECT_EQ(lines[0], "violation of PRIMARY or UNIQUE KEY constraint \"PK_T\" on table \"T\"");
        EXPECT_EQ(lines[1], "Problematic key value is (\"ID\" = 1)");
        EXPECT_EQ(e.SQLCode(), -803);
        EXPECT_EQ(e.IBErrorCode(), 335544665L);  // isc_unique_key_violation
        EXPECT_EQ(e.SQLState(), "23000");
    }
}

// A parse error raises with SQLCode -104 and SQLState 42000. After the Commit the transaction is
// inactive, and a query set on it raises instead of starting a transaction itself.
TEST(Errors, SyntaxErrorAndNoTransaction)
{
    TempDatabase db;
    Query q(db, "selec 1 from rdb$database");
    try {
        q.q.ExecQuery();
        FAIL();
    } catch (const EIBError& e) {
        EXPECT_EQ(e.SQLCode(), -104);
        EXPECT_EQ(e.SQLState(), "42000");
        EXPECT_TRUE(e.Message().contains("Token unknown")) << e.Message().toStdString();
    }
    db.Tr().Commit();
    TIBSQL no(&db.Db());
    no.SetTransaction(&db.Tr());
    no.SetSQL("select 1 from rdb$database");
    EXPECT_THROW(no.ExecQuery(), EIBError);
}

// SQLType and Plan are known right after SetSQL, before any ExecQuery. The where on the primary
// key makes the plan use its index, whose name begins RDB$PRIMARY. The update has no where, so it
// touches both rows, and the DDL statement is only classified, never run.
TEST(Statements, PlanTypeAndRowsAffected)
{
    TempDatabase db;
    db.Exec("create table t (id integer not null primary key, name varchar(10))");
    db.Exec("insert into t values (1, 'a')");
    db.Exec("insert into t values (2, 'b')");
    Query sel(db, "select name from t where id = 1");
    EXPECT_EQ(sel.q.SQLType(), SQLSelect);
    EXPECT_TRUE(sel.q.Plan().startsWith("PLAN (T INDEX (RDB$PRIMARY")) << sel.q.Plan().toStdString();
    Query upd(db, "update t set name = 'c'");
    EXPECT_EQ(upd.q.SQLType(), SQLUpdate);
    upd.q.ExecQuery();
    EXPECT_EQ(upd.q.RowsAffected(), 2);
    Query ddl(db, "create table u (x integer)");
    EXPECT_EQ(ddl.q.SQLType(), SQLDDL);
}

// EXECUTE PROCEDURE gives its outputs as a single row: b is 41 + 1 = 42, and Next then returns
// false.
TEST(Statements, ExecuteProcedureGivesOneRow)
{
    TempDatabase db;
    db.Exec("create procedure add1 (a integer) returns (b integer) as begin b = a + 1; end");
    Query q(db, "execute procedure add1 :a");
    q.q.Params()[0].SetAsInteger(41);
    q.q.ExecQuery();
    ASSERT_FALSE(q.q.Eof());
    EXPECT_EQ(q.q.FieldByName("B").AsInteger(), 42);
    EXPECT_FALSE(q.q.Next());
}

// The same prepared insert runs 50 times with only the parameter changed. The sum 0 + 1 + ... + 49
// comes to 1225.
TEST(Statements, ReexecuteWithNewParameters)
{
    TempDatabase db;
    db.Exec("create table t (id integer)");
    Query ins(db, "insert into t values (:id)");
    for (int i = 0; i < 50; ++i) {
        ins.q.Params()[0].SetAsInteger(i);
        ins.q.ExecQuery();
    }
    db.Tr().Commit();
    EXPECT_EQ(db.Scalar("select sum(id) from t"), "1225");
}

// A field or parameter held by reference stays the same entry, with its value, while the code asks
// for later ones (the extraction holds a column while it asks for the column's stored bytes beyond it).
TEST(Statements, AHeldFieldStaysValidWhileLaterOnesAreAskedFor)
{
    // Forty columns and forty markers make long field and parameter lists. The address of entry 0
    // is kept in each list and checked again after entries 1 to 39 have been used.
    TempDatabase db;
    QStringList columns, markers;
    for (int i = 0; i < 40; ++i) {
        columns << QStringLiteral("'v%1' as c%1").arg(i);
        markers << QStringLiteral(":p%1").arg(i);
    }
    Query q(db, "select " + columns.join(',') + " from rdb$database where 1 in (" + markers.join(',') + ")");
    TIBXSQLVAR& param = q.q.Params()[0];
    const TIBXSQLVAR* paramAt = &param;
    for (int i = 1; i < 40; ++i)
        q.q.Params()[i].SetAsInteger(i);
    // p0 is set to 1 last, which makes the where clause 1 in (...) true, so the single row is
    // returned.
    param.SetAsInteger(1);
    EXPECT_EQ(&q.q.Params()[0], paramAt);
    q.q.ExecQuery();
    ASSERT_FALSE(q.q.Eof());
    TIBXSQLVAR& first = q.q.Field(0);
    const TIBXSQLVAR* firstAt = &first;
    for (int i = 1; i < 40; ++i)
        EXPECT_EQ(q.q.Field(i).AsString(), QStringLiteral("v%1").arg(i));
    EXPECT_EQ(&q.q.Field(0), firstAt);
    EXPECT_EQ(first.Name(), "C0");
    EXPECT_EQ(first.AsString(), "v0");
    // Another text on the same object: the held entry is its first column.
    q.q.SetSQL("select 'w' as d0 from rdb$database");
    q.q.ExecQuery();
    EXPECT_EQ(&q.q.Field(0), firstAt);
    EXPECT_EQ(first.AsString(), "w");
}

TEST(Info, OperationCountsOfTheAttachment)
{
    TempDatabase db;
    db.Exec("create table t (id integer not null primary key, v integer)");
    const QString relId = db.Scalar("select rdb$relation_id from rdb$relations where rdb$relation_name = 'T'");
    // countOf finds the line whose part before '=' is T's relation id and returns the number after
    // it. It returns 0 when T has no line.
    auto countOf = [&](const QStringList& lines) {
        for (const QString& l : lines)
            if (l.section('=', 0, 0) == relId)
                return l.section('=', 1).toInt();
        return 0;
    };
    // The counters belong to the attachment, so they are read after the statements that raise
    // them.
    TIBDatabaseInfo info(&db.Db());
    for (int i = 1; i <= 3; ++i)
        db.Exec(QStringLiteral("insert into t values (%1, 0)").arg(i));
    db.Exec("update t set v = 1 where id = 2");
    db.Exec("delete from t where id = 3");
    db.Scalar("select count(*) from t where v = 0");  // a natural scan
    EXPECT_EQ(countOf(info.InsertCount()), 3);
    EXPECT_EQ(countOf(info.UpdateCount()), 1);
    EXPECT_EQ(countOf(info.DeleteCount()), 1);
    EXPECT_GE(countOf(info.ReadSeqCount()), 2);
    EXPECT_GE(countOf(info.ReadIdxCount()), 2);  // the update and the delete find their row by key
}

// Open reads the whole result at once, so RecordCount is already 2. Values can be taken by row and
// column name or by index. A NULL is a null QVariant, while the model's data shows "<null>".
// Walking First and Next adds the IDs, 1 + 2 = 3.
TEST(DataSet, BuffersTheWholeResult)
{
    TempDatabase db;
    db.Exec("create table t (id integer, name varchar(10))");
    db.Exec("insert into t values (1, 'one')");
    db.Exec("insert into t values (2, null)");
    // The transaction is started before Open, since the data set is only handed it.
    db.Tr().StartTransaction();
    TIBDataSet ds;
    ds.SetDatabase(&db.Db());
    ds.SetTransaction(&db.Tr());
    ds.SetSelectSQL("select id, name from t order by id");
    ds.Open();
    ASSERT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.FieldNames(), QStringList({"ID", "NAME"}));
    EXPECT_EQ(ds.Value(0, "name").toString(), "one");
    EXPECT_TRUE(ds.Value(1, 1).isNull());
    EXPECT_EQ(ds.data(ds.index(1, 1)).toString(), "<null>");
    int seen = 0;
    for (ds.First(); !ds.Eof(); ds.Next())
        seen += ds.FieldByName("ID").toInt();
    EXPECT_EQ(seen, 3);
}

} // namespace

namespace {

// Making a transaction on a database sets it as the default, and destroying it resets the default
// to nullptr. A query without a transaction of its own then raises, and once a new transaction
// starts the same query uses it.
TEST(Transactions, ADestroyedDefaultTransactionIsForgotten)
{
    TempDatabase db;
    TIBDatabase other;
    other.SetDatabaseName(db.Path());
    other.SetParams(ksntest::EmbeddedParams());
    // The fixture's own attachment is closed before other opens the same file.
    db.Detach();
    other.Open();
    {
        TIBTransaction tr(&other);
        EXPECT_EQ(other.DefaultTransaction(), &tr);
    }
    EXPECT_EQ(other.DefaultTransaction(), nullptr);
    TIBSQL q(&other);
    q.SetSQL("select 1 from rdb$database");
    EXPECT_THROW(q.ExecQuery(), EIBError);  // no transaction: a clear error, not a stale pointer
    TIBTransaction later(&other);
    later.StartTransaction();
    q.ExecQuery();  // the statement follows the database's default of the moment
    EXPECT_EQ(q.Field(0).AsInteger(), 1);
}

} // namespace

namespace {

// Destroying the database object closes it. The query's and the transaction's links become
// nullptr, the transaction is inactive, and running the query again raises EIBError.
TEST(Lifetime, StatementsAndTransactionsMayOutliveTheirDatabase)
{
    TempDatabase scratch;
    scratch.Detach();
    auto db = std::make_unique<TIBDatabase>();
    db->SetDatabaseName(scratch.Path());
    db->SetParams(ksntest::EmbeddedParams());
    db->Open();
    TIBTransaction tr(db.get());
    tr.StartTransaction();
    TIBSQL q(db.get());
    q.SetSQL("select 1 from rdb$database");
    q.ExecQuery();
    db.reset();  // closes: the cursor and the transaction end with it
    EXPECT_EQ(q.Database(), nullptr);
    EXPECT_EQ(tr.DefaultDatabase(), nullptr);
    EXPECT_FALSE(tr.Active());
    EXPECT_THROW(q.ExecQuery(), EIBError);
}

} // namespace

namespace {

// A commit the server refuses: dropping a generator that a trigger uses passes its statement and is
// refused at the commit ("there are 1 dependencies").
class RefusedCommit : public ::testing::Test {
protected:
    // The fixture's attachment creates the table, the generator and the trigger that uses it. A
    // second attachment, other, opens the same file so the outcome of a refused commit can be seen
    // from outside.
    void SetUp() override
    {
        db.ExecAll({"create table EMP (ID integer, NAME varchar(10))", "create generator G_EMP",
                    "create trigger EMP_BI for EMP before insert as begin new.ID = gen_id(G_EMP, 1); end"});
        other.SetDatabaseName(db.Path());
        other.SetParams(ksntest::EmbeddedParams());
        other.Open();
    }
    // Drops the generator in a transaction of the fixture's attachment and commits; the server's
    // error text, empty when the commit went through.
    QString DropGeneratorAndCommit(TIBTransaction& tr)
    {
        tr.StartTransaction();
        TIBSQL q(&db.Db());
        q.SetTransaction(&tr);
        q.SetSQL("drop generator G_EMP");
        q.ExecQuery();
        try {
            tr.Commit();
        } catch (const EIBError& e) {
            return e.Message();
        }
        return QString();
    }
    // An insert into EMP (its trigger takes the generator's next value) on the other attachment;
    // the error text, empty when it worked.
    QString InsertElsewhere()
    {
        // On error the insert's transaction is rolled back before the message is returned, so it
        // never stays active past the call.
        TIBTransaction tr(&other);
        tr.StartTransaction();
        try {
            TIBSQL q(&other);
            q.SetTransaction(&tr);
            q.SetSQL("insert into EMP (NAME) values ('x')");
            q.ExecQuery();
            tr.Commit();
        } catch (const EIBError& e) {
            tr.Rollback();
            return e.Message();
        }
        return QString();
    }

    TempDatabase db;
    TIBDatabase other;
};

// By default a refused commit rolls back, leaving tr inactive. The generator still exists, so the
// other attachment's insert works and takes G_EMP to 1, and tr can be started again.
TEST_F(RefusedCommit, IsRolledBackAndTheServersReasonRaised)
{
    TIBTransaction tr(&db.Db());
    const QString error = DropGeneratorAndCommit(tr);
    EXPECT_TRUE(error.contains("there are 1 dependencies")) << error.toStdString();
    EXPECT_FALSE(tr.Active());
    // Another attachment goes on using the generator, and this one can start again.
    const QString elsewhere = InsertElsewhere();
    EXPECT_TRUE(elsewhere.isEmpty()) << elsewhere.toStdString();
    // gen_id with step 0 reads the current value without moving it.
    EXPECT_EQ(db.Scalar("select gen_id(G_EMP, 0) from rdb$database"), "1");
    tr.StartTransaction();
    tr.Rollback();
}

// With rollback on a refused commit turned off, tr stays active after the refusal. Dropping the
// trigger in the same transaction removes the dependency, so the second Commit succeeds and G_EMP
// is gone.
TEST_F(RefusedCommit, StaysOpenWhenItsUserDecides)
{
    TIBTransaction tr(&db.Db());
    tr.SetRollbackOnRefusedCommit(false);
    EXPECT_TRUE(DropGeneratorAndCommit(tr).contains("there are 1 dependencies"));
    ASSERT_TRUE(tr.Active());
    // The cause corrected in the same transaction, the commit goes through.
    TIBSQL q(&db.Db());
    q.SetTransaction(&tr);
    q.SetSQL("drop trigger EMP_BI");
    q.ExecQuery();
    tr.Commit();
    EXPECT_EQ(db.Scalar("select count(*) from rdb$generators where rdb$generator_name = 'G_EMP'"), "0");
}

} // namespace
