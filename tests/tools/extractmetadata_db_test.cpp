// The metadata extraction engine against real databases: the script's header for the option sets,
// stopping, and convergence (a script extracted from A and run into an empty B gives B = A).
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>

#include "core/Keywords.h"
#include "platform/ibx/IBDatabase.h"
#include "platform/ibx/IBSQL.h"
#include <ibase.h>
#include "support/DbFixture.h"
#include "tools/ExtractClass.h"

namespace {

// exitCode stays -1 when the program crashed or could not be started.
struct RunResult {
    int exitCode = -1;
    QByteArray out;
};

RunResult RunProgram(const QString& program, const QStringList& args)
{
    QProcess p;
    // Merged channels put error output in the same text that failure messages print.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // A program waiting on standard input sees its end at once instead of blocking.
    p.closeWriteChannel();
    // Waits up to 600000 ms, that is ten minutes, for large restores and scripts.
    EXPECT_TRUE(p.waitForFinished(600000)) << qPrintable(program);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAll()};
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    // An empty array when the file cannot be opened, for example a log that was never written.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // The ASSERT returns only from this function; the caller goes on and fails on what follows.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TExtractSource SourceOf(TIBDatabase& db, const QString& charset = QStringLiteral("UTF8"))
{
    TExtractSource s;
    s.Alias = QStringLiteral("Fixture");
    s.ConnectionString = db.DatabaseName();
    s.UserName = QStringLiteral("SYSDBA");
    s.Charset = charset;
    return s;
}

QByteArray Extract(TIBDatabase& db, quint16 options, const QString& terminator = QStringLiteral(";"),
                   const std::function<void(TExtractMetadata&)>& setup = {})
{
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    TExtractMetadata e(&out);
    e.ExtractOptions = options;
    // The script's SET NAMES follows the lc_ctype of the attachment, not a fixed UTF8.
    e.SetSource(&db, SourceOf(db, db.ParamValue(QStringLiteral("lc_ctype"))));
    e.LoadObjectList();
    // Runs after LoadObjectList, so setup can replace the object list or hook OnProgress.
    if (setup)
        setup(e);
    // Dialect 3 for every extract made here.
    e.Extract(terminator, 3, TKeywords());
    return out.data();
}

// Firebird's own extract of a database without the line that names the file, byte for byte.
QByteArray IsqlExtract(const QString& path)
{
    const RunResult r = RunProgram(QStringLiteral("isql-fb"), {"-x", path, "-user", "SYSDBA"});
    EXPECT_EQ(r.exitCode, 0) << r.out.constData();
    QList<QByteArray> lines = r.out.split('\n');
    // The line naming the file always differs between A and B, so it is dropped before comparing.
    lines.removeIf([](const QByteArray& l) { return l.contains("CREATE DATABASE"); });
    return lines.join('\n');
}

// Every row of every user table, each value as its bytes (text and BLOBs) or its text; sorted, as a
// restored database need not keep its rows in the order they are read.
QList<QByteArray> TableRows(TIBDatabase& db)
{
    QList<QByteArray> rows;
    TIBTransaction tr(&db);
    tr.StartTransaction();
    TIBSQL tables(&db);
    tables.SetTransaction(&tr);
    // Views and system tables are left out. Relation types 0 and 2 are ordinary and external
    // tables, so global temporary tables, whose rows do not last, do not count.
    tables.SetSQL(QStringLiteral("select trim(rdb$relation_name) from rdb$relations where rdb$view_blr is null"
                                 " and coalesce(rdb$system_flag,0)=0 and coalesce(rdb$relation_type,0) in (0,2)"
                                 " order by 1"));
    QStringList names;
    for (tables.ExecQuery(); !tables.Eof(); tables.Next())
        names << tables.Field(0).AsString();
    for (const QString& table : names) {
        TIBSQL q(&db);
        q.SetTransaction(&tr);
        q.SetParamCheck(false);
        q.SetSQL(QStringLiteral("select * from \"%1\"").arg(table));
        for (q.ExecQuery(); !q.Eof(); q.Next()) {
            // Each row starts with its table name, so rows of different tables never compare as
            // one after sorting.
            QByteArray row = table.toUtf8();
            for (int i = 0; i < q.FieldCount(); ++i) {
                TIBXSQLVAR& f = q.Field(i);
                const int type = f.SQLType();
                row += '|';
                if (type == SQL_ARRAY)
                    row += "<array>";   // left out of the script
                else if (f.IsNull())
                    row += "<null>";
                else if (type == SQL_TEXT || type == SQL_VARYING || type == SQL_BLOB)
                    row += "x" + f.AsBytes().toHex();
                else
                    row += f.AsString().toUtf8();
            }
            rows << row;
        }
    }
    tr.Commit();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Lines with leading blanks removed (views are written with their source indented).
QList<QByteArray> Lines(const QByteArray& script)
{
    // The script ends lines with "\r\n". Splitting at '\n' leaves a '\r' that trimmed() removes
    // along with the indent.
    QList<QByteArray> lines = script.split('\n');
    for (QByteArray& l : lines)
        l = l.trimmed();
    return lines;
}

// The project's own fixture: the Firebird 3 objects that must come out right, names that need quotes,
// descriptions with comment markers, data of every kind and each grant form.
const char* const kFixture[] = {
    "create collation UNICODE_NOPAD for UTF8 from UNICODE no pad case insensitive",
    "create domain D_MONEY as numeric(15,2) default 0 not null check (value >= 0)",
    "create domain \"d_Mixed\" as varchar(20) collate UNICODE_CI",
    "create domain D_CODE as char(3) check (value similar to '[A-Z]+') -- three letters",
    "create table \"ORDER\" (ID bigint not null primary key, \"Name\" varchar(30), AMOUNT D_MONEY,"
    " CREATED timestamp, FLAG boolean, NOTE blob sub_type 1, TWICE computed by (ID * 2),"
    " RAW char(4) character set OCTETS, RATIO double precision, F float, CODE D_CODE, M \"d_Mixed\","
    " D date, T time, N numeric(9,3) default 1.5 -- one and a half\n)",
    "create table T_ID (ID integer generated by default as identity primary key, NAME varchar(10) not null)",
    "create global temporary table TMP1 (X integer) on commit delete rows",
    "create table DETAIL (ID integer not null, ORDER_ID bigint, \"select\" varchar(5) character set WIN1252,"
    " constraint PK_DETAIL primary key (ID), constraint UQ_DETAIL unique (ORDER_ID, \"select\"))",
    "create table ONLY_BLOB (B blob)",
    "alter table DETAIL add constraint FK_DETAIL foreign key (ORDER_ID) references \"ORDER\"(ID) on delete cascade",
    "alter table DETAIL add constraint CK_DETAIL check (ID > 0)",
    "create index IX_NAME_UP on \"ORDER\" computed by (upper(\"Name\"))",
    "create descending index IX_CREATED on \"ORDER\" (CREATED, ID)",
    "create sequence G64",
    "alter sequence G64 restart with 5000000000",
    "create exception E_BAD 'It''s bad'",
    "create procedure P_SUM (A integer, C type of column \"ORDER\".\"Name\", B type of D_MONEY = 1)"
    " returns (S numeric(9,2), TXT blob sub_type 1) as begin S = A + B; TXT = C; suspend; end",
    "create procedure P_NOTHING as begin exit; end",
    "create function F_TWICE (X integer) returns integer as begin return X * 2; -- doubled\nend",
    "create view V_ORDER (ID, TWICE) as select ID, F_TWICE(cast(ID as integer)) from \"ORDER\"",
    "create view A_ON_V (ID) as select ID from V_ORDER -- last line comment",
    "create trigger DETAIL_BIU for DETAIL active before insert or update position 3 as begin"
    " new.\"select\" = upper(new.\"select\"); end",
    "create trigger ON_CONNECT_T active on connect position 0 as begin end",
    "create trigger ANY_DDL inactive after any ddl statement as begin end",
    "create role R_READ",
    "grant select on \"ORDER\" to R_READ",
    "grant select, update (\"Name\") on \"ORDER\" to JOE with grant option",
    "grant references (ID) on \"ORDER\" to MARY",
    "grant all on DETAIL to PUBLIC",
    "grant execute on procedure P_SUM to R_READ",
    "grant select on DETAIL to procedure P_SUM",
    "grant R_READ to ANN with admin option",
    "comment on table DETAIL is 'It''s the detail'",
    "comment on column DETAIL.\"select\" is 'Which one'",
    "comment on domain D_MONEY is 'Money'",
    "comment on procedure P_SUM is 'Adds'",
    "comment on exception E_BAD is 'Bad thing'",
    "insert into \"ORDER\" (ID, \"Name\", AMOUNT, CREATED, FLAG, NOTE, RAW, RATIO, F, CODE, M, D, T)"
    " values (1, 'O''Brien', 12.5, '2003-01-05 14:03:09.1234', true, 'long', x'00FF10AB', 0.1, 0.1, 'ABC',"
    " 'mixed', '2003-01-05', '23:59:59.9')",
    "insert into \"ORDER\" (ID, \"Name\", CREATED) values (2, 'Müller  ', '2003-01-05 00:00:00')",
    "insert into \"ORDER\" (ID) values (5000000000)",
    "insert into T_ID (NAME) values ('first')",
    "insert into T_ID (NAME) values ('second')",
    "insert into DETAIL (ID, ORDER_ID, \"select\") values (1, 1, 'abc')",
    "insert into ONLY_BLOB (B) values ('x')",
};

// Everything except a connection statement: no CREATE DATABASE or CONNECT, so the script runs into
// an already created database.
constexpr quint16 kFullOptions = eoIndices | eoKeys | eoMetadataAndData | eoGrants | eoGeneratorValues | eoNoConnect;

class ExtractMetadataDb : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Built once for the suite and shared. Tests only read it; ExpectConverges closes and
        // reopens its attachment.
        s_a = new ksntest::TempDatabase();
        for (const char* sql : kFixture)
            s_a->Exec(QString::fromUtf8(sql));
    }
    static void TearDownTestSuite()
    {
        delete s_a;
        s_a = nullptr;
    }
    static ksntest::TempDatabase* s_a;
};
ksntest::TempDatabase* ExtractMetadataDb::s_a = nullptr;

TEST_F(ExtractMetadataDb, HeadersOfTheOptionSets)
{
    // The page size the fixture database is created with, as written after PAGE_SIZE.
    const QByteArray pageSize = QByteArray::number(8192);
    const QByteArray path = s_a->Path().toUtf8();
    struct Case {
        const char* label;
        quint16 options;
        const char* terminator;
        QByteArray head;
    } cases[] = {
        {"default 0x2636", DefaultExtractOptions, ";",
         "SET NAMES UTF8;\r\nSET SQL DIALECT 3;\r\n/* Create database : Fixture       */\r\n"
         "CREATE DATABASE '" + path + "' USER 'SYSDBA' PASSWORD '' PAGE_SIZE " + pageSize
             + "  DEFAULT CHARACTER SET UTF8;\r\n\r\n"},
        {"single terminator", quint16(DefaultExtractOptions | eoSingleTerminator), "^",
         "SET TERM ^ ;\r\nSET NAMES UTF8^\r\nSET SQL DIALECT 3^\r\n/* Create database : Fixture       */\r\n"},
        {"no connect", quint16(eoMetadata | eoNoConnect), ";", "SET NAMES UTF8;\r\nSET SQL DIALECT 3;\r\nCREATE COLLATION"},
        {"connect", quint16(eoMetadata | eoConnect), ";",
         "SET NAMES UTF8;\r\nSET SQL DIALECT 3;\r\n/* Create database : Fixture       */\r\nCONNECT '" + path + "' ;\r\n\r\n"},
        {"data only", quint16(eoDataOnly | eoNoConnect | eoGrants), ";",
         "SET NAMES UTF8;\r\nSET SQL DIALECT 3;\r\n/*  Table Data: DETAIL    */\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QByteArray script = Extract(s_a->Db(), c.options, QString::fromLatin1(c.terminator));
        EXPECT_TRUE(script.startsWith(c.head)) << script.left(400).constData();
        if (c.options & eoSingleTerminator)
            EXPECT_EQ(script.count("SET TERM"), 1) << script.constData();
        if (c.options & eoDataOnly) {
            EXPECT_FALSE(script.contains("GRANT ")) << script.constData();
            EXPECT_FALSE(script.contains("CREATE TABLE")) << script.constData();
        }
    }
}

TEST_F(ExtractMetadataDb, StatementFormsOfFirebird3Objects)
{
    const QByteArray s = Extract(s_a->Db(), kFullOptions);
    // Procedures and the function are first created with stub bodies and later altered to their
    // sources. Dates come as month/day/year and times with four decimals. OCTETS and BLOB bytes
    // come as X'..' literals. A view ending in a "--" comment has its terminator on the next line.
    const char* expected[] = {
        "CREATE COLLATION UNICODE_NOPAD FOR UTF8 FROM UNICODE NO PAD CASE INSENSITIVE ACCENT SENSITIVE",
        "CREATE TABLE \"ORDER\" (",
        "       ID BIGINT NOT NULL,",
        "       TWICE COMPUTED BY (ID * 2),",
        "       RAW CHAR(4) CHARACTER SET OCTETS,",
        "       ID INTEGER GENERATED BY DEFAULT AS IDENTITY NOT NULL,",
        "CREATE GLOBAL TEMPORARY TABLE TMP1 (",
        ") ON COMMIT DELETE ROWS;",
        "CREATE INDEX IX_NAME_UP ON \"ORDER\" COMPUTED BY (upper(\"Name\"));",
        "CREATE DESCENDING INDEX IX_CREATED ON \"ORDER\"(CREATED, ID);",
        "SET GENERATOR G64 TO 5000000000;",
        "ALTER TABLE T_ID ALTER COLUMN ID RESTART WITH 2;",
        "CREATE EXCEPTION E_BAD 'It''s bad';",
        "CREATE PROCEDURE P_SUM(A INTEGER, C TYPE OF COLUMN \"ORDER\".\"Name\", B TYPE OF D_MONEY = 1) RETURNS (S NUMERIC(9,2), TXT BLOB SUB_TYPE 1) AS BEGIN SUSPEND; END ^",
        "CREATE PROCEDURE P_NOTHING AS BEGIN EXIT; END ^",
        "CREATE FUNCTION F_TWICE(X INTEGER) RETURNS INTEGER AS BEGIN RETURN NULL; END ^",
        "ALTER FUNCTION F_TWICE(X INTEGER)",
        "/* It's the detail  */",
        "ALTER TABLE DETAIL ADD CONSTRAINT FK_DETAIL FOREIGN KEY (ORDER_ID) REFERENCES \"ORDER\"(ID) ON DELETE CASCADE;",
        "ALTER TABLE DETAIL ADD CONSTRAINT CK_DETAIL CHECK (ID > 0);",
        "CREATE TRIGGER ON_CONNECT_T\r\nACTIVE ON CONNECT POSITION 0",
        "CREATE TRIGGER ANY_DDL\r\nINACTIVE AFTER ANY DDL STATEMENT POSITION 0",
        "CREATE TRIGGER DETAIL_BIU FOR DETAIL\r\nACTIVE BEFORE INSERT OR UPDATE POSITION 3",
        "CREATE ROLE R_READ;",
        "GRANT SELECT ON \"ORDER\" TO JOE WITH GRANT OPTION;",
        "GRANT UPDATE (\"Name\") ON \"ORDER\" TO JOE WITH GRANT OPTION;",
        "GRANT REFERENCES (ID) ON \"ORDER\" TO MARY;",
        "GRANT DELETE,INSERT,REFERENCES,SELECT,UPDATE ON DETAIL TO PUBLIC;",
        "GRANT EXECUTE ON PROCEDURE P_SUM TO ROLE R_READ;",
        "GRANT SELECT ON DETAIL TO PROCEDURE P_SUM;",
        "GRANT R_READ TO ANN WITH ADMIN OPTION;",
        "'1/5/2003 14:03:09.1234'",
        "'O''Brien'",
        "X'00FF10AB'",
        "0.1,0.1,'ABC'",
        "'Müller  '",
        "'1/5/2003',NULL",
        "'23:59:59.9000'",
        "INSERT INTO ONLY_BLOB(B) VALUES(X'78');",
        "-- last line comment\r\n;",
    };
    // Keywords and type names follow the user's letter case: compared in upper case.
    const QByteArray upper = QString::fromUtf8(s).toUpper().toUtf8();
    for (const char* e : expected)
        EXPECT_TRUE(upper.contains(QString::fromUtf8(e).toUpper().toUtf8())) << e << "\n----\n" << s.constData();
    // Views after the views they read; no index of a constraint; no identity generator.
    EXPECT_LT(s.indexOf("CREATE VIEW V_ORDER"), s.indexOf("CREATE VIEW A_ON_V"));
    // The index of a primary key comes with its constraint and is not written as an index of its
    // own.
    EXPECT_FALSE(s.contains("INDEX PK_DETAIL")) << s.constData();
    // No system name reaches the script, such as the generator behind an identity column.
    EXPECT_FALSE(s.contains("RDB$")) << s.constData();
    // The global temporary table gets its definition but no rows.
    EXPECT_FALSE(s.contains("INSERT INTO TMP1")) << s.constData();
    // Rows go in before the keys and triggers.
    EXPECT_LT(s.indexOf("INSERT INTO DETAIL"), s.indexOf("FOREIGN KEY"));
}

TEST_F(ExtractMetadataDb, AbortEndsAfterTheRunningSection)
{
    // The length every stopped script must stay under.
    const QByteArray full = Extract(s_a->Db(), kFullOptions);
    for (int stopAt : {0, 5, 10, 30, 35, 55, 60, 80, 95}) {
        SCOPED_TRACE(stopAt);
        const QByteArray s = Extract(s_a->Db(), kFullOptions, QStringLiteral(";"), [stopAt](TExtractMetadata& e) {
            // Progress comes as a position out of max. With max 100, setting abort at or after
            // stopAt ends the extraction at the section that is running.
            e.OnProgress = [stopAt](int max, int position, bool& abort) {
                if (max == 100 && position >= stopAt)
                    abort = true;
            };
        });
        EXPECT_LT(s.size(), full.size());
        if (stopAt < 95)
            EXPECT_FALSE(s.contains("COMMIT WORK^")) << s.constData();
        EXPECT_FALSE(s.contains("/* Grant permissions")) << s.constData();
        if (stopAt <= 35)
            EXPECT_FALSE(s.contains("/*  Table Data")) << s.constData();
    }
}

TEST_F(ExtractMetadataDb, SelectionAndIndexOfSelected)
{
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    TExtractMetadata e(&out);
    e.SetSource(&s_a->Db(), SourceOf(s_a->Db()));
    e.LoadObjectList();
    // IndexOfSelected gives a position when the name is listed under that kind and -1 otherwise.
    // Names are kept as stored, so "d_Mixed" keeps its case.
    EXPECT_GE(e.IndexOfSelected(QStringLiteral("ORDER"), ekTable), 0);
    EXPECT_GE(e.IndexOfSelected(QStringLiteral("F_TWICE"), ekFunction), 0);
    EXPECT_GE(e.IndexOfSelected(QStringLiteral("d_Mixed"), ekDomain), 0);
    EXPECT_EQ(e.IndexOfSelected(QStringLiteral("ORDER"), ekView), -1);
    // The trigger behind the CHECK constraint is not a user trigger and is not listed.
    EXPECT_EQ(e.IndexOfSelected(QStringLiteral("CK_DETAIL"), ekTrigger), -1);
    for (const TExtractObject& o : e.ObjectList)
        EXPECT_FALSE(o.Name.startsWith(QLatin1String("RDB$")) || o.Name.startsWith(QLatin1String("SEC$"))
                     || o.Name.startsWith(QLatin1String("MON$")))
            << qPrintable(o.Name);

    // A one-entry list, sorted for extraction, limits the script to DETAIL. Tables it references,
    // such as ORDER, are not added.
    e.ObjectList = {{QStringLiteral("DETAIL"), ekTable}};
    e.SortObjectList();
    e.ExtractOptions = eoMetadata | eoNoConnect | eoKeys | eoIndices;
    e.Extract(QStringLiteral(";"), 3, TKeywords());
    const QByteArray s = out.data();
    EXPECT_TRUE(s.contains("CREATE TABLE DETAIL")) << s.constData();
    EXPECT_FALSE(s.contains("CREATE TABLE \"ORDER\"")) << s.constData();
    EXPECT_FALSE(s.contains("CREATE PROCEDURE")) << s.constData();
}

// Runs `script` into a fresh database like `like` through ksnscript; returns the new database.
std::unique_ptr<ksntest::TempDatabase> RunInto(const QByteArray& script, const ksntest::DbOptions& options)
{
    auto b = std::make_unique<ksntest::TempDatabase>(options);
    // The fixture's attachment is dropped while ksnscript runs and taken again afterward.
    b->Detach();
    const QString file = b->Folder() + QStringLiteral("/a.sql");
    const QString log = b->Folder() + QStringLiteral("/a.log");
    WriteFile(file, script);
    const RunResult r = RunProgram(QStringLiteral(KSN_BINARY_DIR "/src/ksnscript"), {"-d", b->Path(), "-l", log, file});
    const QByteArray logText = ReadFile(log);
    EXPECT_EQ(r.exitCode, 0) << r.out.constData() << logText.constData();
    // ksnscript marks failed statements with "********  ERROR". Checked in the log and in the
    // output as well as the exit code.
    EXPECT_FALSE(logText.contains("********  ERROR")) << logText.constData();
    EXPECT_FALSE(r.out.contains("********  ERROR")) << r.out.constData();
    b->Attach();
    return b;
}

void ExpectConverges(TIBDatabase& a, const ksntest::DbOptions& options)
{
    // Three checks: the extract of B equals that of A line for line, the rows are equal, and
    // isql's own extracts are equal.
    const QByteArray scriptA = Extract(a, kFullOptions);
    auto b = RunInto(scriptA, options);
    const QByteArray scriptB = Extract(b->Db(), kFullOptions);
    const QList<QByteArray> la = Lines(scriptA), lb = Lines(scriptB);
    for (int i = 0; i < std::min(la.size(), lb.size()); ++i)
        if (la[i] != lb[i]) {
            ADD_FAILURE() << "line " << i + 1 << "\nA: " << la[i].constData() << "\nB: " << lb[i].constData();
            break;
        }
    EXPECT_EQ(la.size(), lb.size());
    const QList<QByteArray> rowsA = TableRows(a), rowsB = TableRows(b->Db());
    EXPECT_EQ(rowsA.size(), rowsB.size());
    for (int i = 0; i < std::min(rowsA.size(), rowsB.size()); ++i)
        if (rowsA[i] != rowsB[i]) {
            ADD_FAILURE() << "row " << i + 1 << "\nA: " << rowsA[i].left(300).constData() << "\nB: " << rowsB[i].left(300).constData();
            break;
        }
    // Both databases are released before isql opens their files. A is reopened at the end because
    // callers go on using it.
    a.Close();
    b->Detach();
    EXPECT_EQ(IsqlExtract(a.DatabaseName()).toStdString(), IsqlExtract(b->Path()).toStdString());
    a.Open();
}

// A single terminator still gives a script that runs: ";" (the dialog's initial text) cannot end PSQL
// bodies, so it keeps the SET TERM switches around them.
TEST_F(ExtractMetadataDb, SingleTerminatorScriptsRun)
{
    for (const char* term : {";", "^", "!!"}) {
        SCOPED_TRACE(term);
        const QByteArray script = Extract(s_a->Db(), quint16(kFullOptions | eoSingleTerminator), QString::fromLatin1(term));
        ASSERT_TRUE(script.contains("CREATE PROCEDURE")) << script.constData();
        // With ";" the script keeps SET TERM around each PSQL body, so the count is checked only
        // for other terminators.
        if (QByteArray(term) != ";")
            EXPECT_EQ(script.count("SET TERM"), 1) << script.constData();
        // RunInto fails the test if any statement of the script fails.
        RunInto(script, ksntest::DbOptions());
    }
}

TEST_F(ExtractMetadataDb, ScriptRunIntoAnEmptyDatabaseGivesTheSameDatabase)
{
    ExpectConverges(s_a->Db(), ksntest::DbOptions());
}

TEST(ExtractMetadataEmployee, RestoredEmployeeConverges)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/employee.fdb");
    // gbak -c restores the backup into a new file.
    const RunResult r = RunProgram(QStringLiteral("gbak"), {"-c", ksntest::TestDataFile(QStringLiteral("employee30.fbk")), path,
                                                            "-user", "SYSDBA"});
    ASSERT_EQ(r.exitCode, 0) << r.out.constData();
    TIBDatabase a;
    a.SetDatabaseName(path);
    a.SetParams(ksntest::EmbeddedParams(QString()));
    a.SetLoginPrompt(false);
    a.Open();
    // The rebuilt database is created as dialect 3 with character set NONE.
    ExpectConverges(a, ksntest::DbOptions{3, QStringLiteral("NONE"), QString(), 4096});
    a.Close();
}

// A trigger named like a NOT NULL column of its table is the user's own, although the server keeps the
// column's NOT NULL constraint in rdb$check_constraints under the same name; the CHECK constraint's
// triggers and those of a cascading foreign key stay out.
TEST(ExtractMetadataTriggers, TriggerNamedLikeANotNullColumn)
{
    ksntest::TempDatabase a;
    a.ExecAll({"create table T (ID integer not null primary key, X integer check (X > 0))",
               "create table LINES (T_ID integer references T (ID) on delete cascade on update cascade)",
               "create trigger ID for T after insert as begin end"});
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    TExtractMetadata e(&out);
    e.SetSource(&a.Db(), SourceOf(a.Db()));
    e.LoadObjectList();
    // The user's trigger ID is listed although a NOT NULL constraint of T has the same name.
    EXPECT_GE(e.IndexOfSelected(QStringLiteral("ID"), ekTrigger), 0);
    int triggers = 0;
    for (const TExtractObject& o : e.ObjectList)
        triggers += o.Kind == ekTrigger;
    // One trigger in all: neither the CHECK constraint's triggers nor the cascading foreign key's
    // are listed.
    EXPECT_EQ(triggers, 1);
    const QByteArray script = Extract(a.Db(), kFullOptions);
    EXPECT_TRUE(script.contains("CREATE TRIGGER ID FOR T")) << script.constData();
    ExpectConverges(a.Db(), ksntest::DbOptions());
}

} // namespace

namespace {

// The shared real scripts, run by isql-fb: the OLTP emulation schema (PSQL functions used everywhere,
// sources ending in "--" comments, views that read later-named views; default character set NONE),
// and two schemas with their rows (domains, procedures, a CI collation, hundreds of INSERTs).
struct RealScript {
    const char* name;
    const char* file;
    ksntest::DbOptions options;
};

// Each script is a file from the shared test data, with the options its database is created with.
const RealScript kRealScripts[] = {
    {"Oltp", "oltp-emul-01_initial_DDL.sql", ksntest::DbOptions{3, QStringLiteral("NONE"), QString(), 8192}},
    {"Sample", "sample-DB_-_firebird.sql", ksntest::DbOptions{3, QStringLiteral("UTF8"), QString(), 8192}},
    {"SqlEx", "sql-ex-open-data.sql", ksntest::DbOptions{3, QStringLiteral("UTF8"), QString(), 8192}},
};

class ExtractRealScript : public ::testing::TestWithParam<RealScript> {};

TEST_P(ExtractRealScript, Converges)
{
    const RealScript& c = GetParam();
    ksntest::TempDatabase a(c.options);
    a.Detach();
    // isql runs the whole script into A while A's own attachment is detached; it is attached again
    // afterward.
    const RunResult r = RunProgram(QStringLiteral("isql-fb"), {"-q", "-nod", "-user", "SYSDBA", "-i",
                                                               ksntest::TestDataFile(QString::fromLatin1(c.file)),
                                                               a.Path()});
    ASSERT_EQ(r.exitCode, 0) << r.out.constData();
    a.Attach();
    ExpectConverges(a.Db(), c.options);
}

INSTANTIATE_TEST_SUITE_P(Shared, ExtractRealScript, ::testing::ValuesIn(kRealScripts),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// Runs a statement with values bound as parameters (texts as text, byte arrays as bytes), committed.
void ExecWith(ksntest::TempDatabase& db, const QString& sql, const QList<QVariant>& values)
{
    TIBTransaction tr(&db.Db());
    tr.StartTransaction();
    TIBSQL q(&db.Db());
    q.SetTransaction(&tr);
    q.SetSQL(sql);
    for (int i = 0; i < values.size(); ++i) {
        // Byte arrays are bound as raw bytes and everything else as text, so binary BLOBs never
        // pass through a text conversion.
        if (values[i].typeId() == QMetaType::QByteArray)
            q.Params()[i].SetAsBytes(values[i].toByteArray());
        else
            q.Params()[i].SetAsString(values[i].toString());
    }
    q.ExecQuery();
    tr.Commit();
}

QByteArray SomeBytes(int size)
{
    QByteArray b(size, '\0');
    // Deterministic and not all zeros: byte 0 is 0, byte 1 is 7919 & 0xFF = 239, and from i = 251
    // on, i / 251 shifts the pattern.
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 7919 + i / 251) & 0xFF);
    return b;
}

// Schemas whose every object and row must come back unchanged from an extract run into an empty
// database: Firebird 3 objects the script used to lose, descriptions a comment cannot hold, BLOBs
// longer than a literal, and 8-bit text in a database of character set NONE.
struct FidelityCase {
    const char* name;
    ksntest::DbOptions options;
    QStringList schema;
    std::function<void(ksntest::TempDatabase&)> rows;
};

const FidelityCase kFidelityCases[] = {
    {"firebird 3 objects, descriptions and blobs",
     ksntest::DbOptions(),
     {
         "create collation CI_COLL for UTF8 from UNICODE case insensitive",
         "alter character set UTF8 set default collation CI_COLL",
         "create domain DNN varchar(10) not null",
         "create table T (ID integer not null primary key, A DNN not null, B RDB$RELATION_NAME, C varchar(20),"
         " TXT blob sub_type 1, BIN blob sub_type 0, ARR integer [3])",
         "create index T_C on T (C)",
         "create sequence S1",
         "create exception E1 'oops'",
         "create view V1 (ID, C) as\n  select ID,\n         C\n    from T -- the last line\n",
         "create package PK as\nbegin\n  function TWICE(X integer) returns integer;\nend",
         "create package body PK as\nbegin\n  function TWICE(X integer) returns integer as\n  begin\n    return X * 2;\n  end\nend",
         "create procedure P1 (X integer) returns (Y integer) as\nbegin\n  Y = PK.TWICE(X);\n  suspend;\nend",
         "declare filter FLT input_type 1 output_type -4 entry_point 'desc_filter' module_name 'filterlib'",
         "create role R1",
         "create mapping M1 using plugin SRP from user JOE to user JOE2",
         "create mapping M2 using any plugin from any user to role R1",
         "grant create table to user JOE",
         "grant alter any table to JOE",
         "grant drop any procedure to JOE",
         "grant RDB$ADMIN to JOE",
         "grant R1 to ANN with admin option",
         "grant usage on sequence S1 to JOE",
         "grant usage on exception E1 to JOE",
         "grant execute on package PK to JOE",
         "grant select on V1 to R1",
         "comment on table T is '*starts with a star'",
         "comment on column T.C is 'has /* and */ in it'",
         "comment on view V1 is 'two\nlines'",
         "comment on procedure P1 is 'Create is the first word'",
         "comment on parameter P1.X is ' padded '",
         "comment on sequence S1 is 'a sequence'",
         "comment on index T_C is 'an index'",
         "comment on role R1 is 'a role'",
         "comment on package PK is 'a package'",
         "comment on domain DNN is '$set X = 1'",
     },
     [](ksntest::TempDatabase& db) {
         // 4286 of the 30000 steps (i = 0, 7, ..., 29995) add "ä€", so the text has 34286
         // characters. That is 4286 × 5 + 25714 = 47144 bytes in UTF-8.
         QString longText;
         for (int i = 0; i < 30000; ++i)
             longText += (i % 7 == 0) ? QStringLiteral("ä€") : QStringLiteral("x");
         // A 70000-byte binary BLOB beside the long text, both bound as parameters.
         ExecWith(db, QStringLiteral("insert into T (ID, A, B, C, TXT, BIN) values (1, 'a', 'RDB$X', 'It''s', ?, ?)"),
                  {longText, SomeBytes(70000)});
         // CR LF, a bare LF and quotes inside a text BLOB.
         ExecWith(db, QStringLiteral("insert into T (ID, A, C, TXT, BIN) values (2, 'b', 'short', ?, ?)"),
                  {QStringLiteral("line 1\r\nline 2 'quoted'\nline 3\n"), QByteArray("\x00\x01\xFF", 3)});
         // An empty text BLOB and an empty binary BLOB, as literals.
         db.Exec(QStringLiteral("insert into T (ID, A, TXT, BIN) values (3, 'c', '', x'')"));
         ExecWith(db, QStringLiteral("insert into T (ID, A, C) values (4, 'd', ?)"), {QStringLiteral("two\nlines")});
     }},
    {"8-bit text in a database of character set NONE",
     ksntest::DbOptions{3, QStringLiteral("NONE"), QString(), 8192},
     {
         "create table M (K varchar(4) not null primary key, S char(3), TXT blob sub_type 1)",
         "create table D (ID integer not null primary key, K varchar(4) references M (K))",
     },
     [](ksntest::TempDatabase& db) {
         // Latin-1 bytes: not UTF-8, and U+FFFD for each would not fit the column.
         db.Exec(QStringLiteral("insert into M values (x'FCE4F6DF', x'E9E8E7', x'4DFC6C6C6572')"));
         db.Exec(QStringLiteral("insert into M values ('abc', 'xyz', 'plain')"));
         // The foreign key matches on the same four Latin-1 bytes, so they must come back
         // unchanged for the key to hold.
         db.Exec(QStringLiteral("insert into D values (1, x'FCE4F6DF')"));
         db.Exec(QStringLiteral("insert into D values (2, 'abc')"));
     }},
};

class ExtractFidelity : public ::testing::TestWithParam<FidelityCase> {};

TEST_P(ExtractFidelity, RoundTripKeepsEveryObjectAndByte)
{
    const FidelityCase& c = GetParam();
    ksntest::TempDatabase a(c.options);
    // The schema first, then the rows, then the round trip.
    for (const QString& sql : c.schema)
        a.Exec(sql);
    c.rows(a);
    ExpectConverges(a.Db(), c.options);
}

INSTANTIATE_TEST_SUITE_P(Schemas, ExtractFidelity, ::testing::ValuesIn(kFidelityCases),
                         [](const auto& info) {
                             QString n = QString::fromLatin1(info.param.name);
                             // Each run of other characters becomes one "_": "8-bit text in a
                             // database of character set NONE" becomes
                             // "8_bit_text_in_a_database_of_character_set_NONE".
                             n.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
                             return n.toStdString();
                         });

// A few selected objects bring their own grants, and the roles those name, and nothing of the
// rest of the database.
TEST_F(ExtractMetadataDb, SelectionWritesOnlyTheSelectedObjectsGrants)
{
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    TExtractMetadata e(&out);
    e.SetSource(&s_a->Db(), SourceOf(s_a->Db()));
    // The list is set directly without LoadObjectList, so P_SUM alone is selected.
    e.ObjectList = {{QStringLiteral("P_SUM"), ekProcedure}};
    e.SortObjectList();
    e.ExtractOptions = eoMetadata | eoNoConnect | eoGrants;
    e.Extract(QStringLiteral(";"), 3, TKeywords());
    const QByteArray s = out.data();
    EXPECT_TRUE(s.contains("GRANT EXECUTE ON PROCEDURE P_SUM TO ROLE R_READ;")) << s.constData();
    // The role named in the procedure's grant is created with it.
    EXPECT_TRUE(s.contains("CREATE ROLE R_READ;")) << s.constData();
    // The tables' grants stay out, including the one made to the procedure.
    EXPECT_FALSE(s.contains("ON \"ORDER\"")) << s.constData();
    EXPECT_FALSE(s.contains("ON DETAIL")) << s.constData();
    // The role the script creates keeps its members.
    EXPECT_TRUE(s.contains("GRANT R_READ TO ANN WITH ADMIN OPTION;")) << s.constData();
}

// Every role membership of the user roles, "role > member option", sorted.
QStringList Memberships(TIBDatabase& db)
{
    TIBTransaction tr(&db);
    tr.StartTransaction();
    TIBSQL q(&db);
    q.SetTransaction(&tr);
    // Privilege 'M' with object type 13 is a role membership. The grant option is 2 with the admin
    // option and 0 without, as the expectations below show.
    q.SetSQL(QStringLiteral("select trim(rdb$relation_name) || ' > ' || trim(rdb$user) || ' ' || rdb$grant_option"
                            " from rdb$user_privileges where rdb$privilege = 'M' and rdb$object_type = 13"
                            " and rdb$relation_name not starting with 'RDB$'"));
    QStringList rows;
    for (q.ExecQuery(); !q.Eof(); q.Next())
        rows << q.Field(0).AsString();
    tr.Commit();
    rows.sort();
    return rows;
}

// An extraction of less than the whole database (here: one table more in the database than in the
// selection) still gives each role it creates its members, with and without the admin option.
TEST(ExtractMetadataRoles, ASelectionKeepsTheMembersOfTheRolesItCreates)
{
    ksntest::TempDatabase a;
    a.ExecAll({"create table T_A (X integer)", "create table T_ELSEWHERE (Y integer)", "create role R_TEST",
               "create role R_ADMIN", "create role R_UNUSED", "grant select on T_A to R_TEST",
               "grant insert on T_A to R_ADMIN", "grant R_TEST to JOE", "grant R_ADMIN to ANN with admin option",
               "grant R_UNUSED to MARY"});
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    TExtractMetadata e(&out);
    e.SetSource(&a.Db(), SourceOf(a.Db()));
    // T_ELSEWHERE is left out, so the script covers less than the whole database.
    e.ObjectList = {{QStringLiteral("T_A"), ekTable}};
    e.SortObjectList();
    e.ExtractOptions = eoMetadata | eoNoConnect | eoGrants | eoKeys | eoIndices;
    e.Extract(QStringLiteral(";"), 3, TKeywords());
    const QByteArray script = out.data();
    // R_UNUSED is granted nothing on T_A, so neither the role nor its member MARY is written.
    EXPECT_FALSE(script.contains("R_UNUSED")) << script.constData();
    auto b = RunInto(script, ksntest::DbOptions());
    // Both created roles keep their members in B, R_ADMIN with the admin option.
    EXPECT_EQ(Memberships(b->Db()), QStringList({"R_ADMIN > ANN 2", "R_TEST > JOE 0"})) << script.constData();
}

} // namespace

namespace {

// Every row "ID: double bits / float bits" of table NUMS, by ID.
QStringList NumberBits(TIBDatabase& db)
{
    TIBTransaction tr(&db);
    tr.StartTransaction();
    TIBSQL q(&db);
    q.SetTransaction(&tr);
    q.SetSQL(QStringLiteral("select ID, D, F from NUMS order by ID"));
    QStringList rows;
    for (q.ExecQuery(); !q.Eof(); q.Next()) {
        const double d = q.Field(1).AsDouble();
        // The float column is read as a double and narrowed. This is exact, because every float
        // value is also a double value.
        const float f = float(q.Field(2).AsDouble());
        quint64 db64 = 0;
        quint32 fb32 = 0;
        std::memcpy(&db64, &d, 8);
        std::memcpy(&fb32, &f, 4);
        // The bits in hex, padded to 16 and 8 digits. For example, 1.0 in both columns gives
        // "3ff0000000000000 / 3f800000".
        rows << QStringLiteral("%1: %2 / %3").arg(q.Field(0).AsInteger()).arg(db64, 16, 16, QLatin1Char('0')).arg(fb32, 8, 16, QLatin1Char('0'));
    }
    tr.Commit();
    return rows;
}

// Doubles and floats come back bit for bit from a script run into an empty database: values the
// server reads off or refuses in their shortest text (1.5e-300 as the server stored it, the smallest
// normal and subnormal doubles, the largest), negative zero, and random bit patterns of both types.
TEST(ExtractMetadataDoubles, RowsComeBackBitForBit)
{
    ksntest::TempDatabase a;
    a.Exec(QStringLiteral("create table NUMS (ID integer not null primary key, D double precision, F float)"));
    // Row 0 goes in as typed literals, so its text must appear unchanged in the script.
    a.Exec(QStringLiteral("insert into NUMS values (0, 1.5e-300, 1.5e-30)"));
    QList<double> doubles = {2.2250738585072014e-308, std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::max(), -0.0, 0.1, 1e-307, 1.0606065888101374e+259,
                             -1.1165308551435302e-41, 5e-324 * 3, 1.5e-300};
    QList<float> floats = {std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(), -0.0f,
                           0.1f, std::numeric_limits<float>::min(), 3.4e-39f, 1.0f / 3, 16777217.0f, -2.5f, 1e-45f};
    // A fixed seed gives the same bit patterns on every run.
    std::mt19937_64 rng(50);
    while (doubles.size() < 400) {
        const quint64 b = rng();
        double d = 0;
        std::memcpy(&d, &b, 8);
        // Only finite values: random patterns that are NaN or infinite are drawn again.
        if (std::isfinite(d))
            doubles << d;
    }
    // One float per double, so every row fills both columns.
    while (floats.size() < doubles.size()) {
        const quint32 b = quint32(rng());
        float f = 0;
        std::memcpy(&f, &b, 4);
        if (std::isfinite(f))
            floats << f;
    }
    TIBTransaction tr(&a.Db());
    tr.StartTransaction();
    TIBSQL q(&a.Db());
    q.SetTransaction(&tr);
    q.SetSQL(QStringLiteral("insert into NUMS values (?, ?, ?)"));
    for (int i = 0; i < doubles.size(); ++i) {
        q.Params()[0].SetAsInteger(i + 1);
        q.Params()[1].SetAsDouble(doubles[i]);
        // Widening a float to a double is exact, so the column receives the float unchanged.
        q.Params()[2].SetAsDouble(double(floats[i]));
        q.ExecQuery();
    }
    tr.Commit();

    const QByteArray script = Extract(a.Db(), kFullOptions);
    auto b = RunInto(script, ksntest::DbOptions());
    const QStringList before = NumberBits(a.Db()), after = NumberBits(b->Db());
    // 400 generated rows plus row 0 gives 401.
    ASSERT_EQ(before.size(), doubles.size() + 1);
    EXPECT_EQ(after.size(), before.size());
    for (int i = 0; i < std::min(before.size(), after.size()); ++i)
        EXPECT_EQ(after[i], before[i]);
    // What a user typed comes back as typed.
    EXPECT_TRUE(script.contains("VALUES(0,1.5e-300,1.5e-30);")) << script.left(3000).constData();
}

} // namespace

namespace {

// The script of a dialect-1 database says so: Firebird's own isql, which takes dialect 3 when it is
// not told, rebuilds from it a dialect-1 database with the same column types (a DATE that holds a time
// of day, NUMERIC(15,2) stored as a double) and every row.
TEST(ExtractDialect1, IsqlRebuildsTheSameTypesAndRows)
{
    // The first DbOptions field is the dialect, as the assertion on SQLDialect shows.
    ksntest::TempDatabase a(ksntest::DbOptions{1, QStringLiteral("UTF8"), QStringLiteral("UTF8"), 8192});
    ASSERT_EQ(a.Db().SQLDialect(), 1);
    a.Exec(QStringLiteral("create table T (ID integer not null primary key, D date, N numeric(15,2))"));
    a.Exec(QStringLiteral("insert into T values (1, '2024-02-03 10:11:12', 12345.67)"));
    a.Exec(QStringLiteral("insert into T values (2, '1999-12-31', -0.05)"));
    a.Exec(QStringLiteral("insert into T values (3, null, null)"));

    const QString rebuilt = a.Folder() + QStringLiteral("/rebuilt.fdb");
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    TExtractMetadata e(&out);
    // With eoCreate and passwords, the script creates the database itself. Pointing the connection
    // string at rebuilt makes it create a new file instead of the source.
    e.ExtractOptions = eoCreate | eoPasswords | eoIndices | eoKeys | eoMetadataAndData;
    TExtractSource source = SourceOf(a.Db());
    source.ConnectionString = rebuilt;
    e.SetSource(&a.Db(), source);
    e.LoadObjectList();
    // The dialect comes from the database, so the header says SET SQL DIALECT 1.
    e.Extract(QStringLiteral(";"), a.Db().SQLDialect(), TKeywords());
    const QByteArray script = out.data();
    EXPECT_TRUE(script.startsWith("SET NAMES UTF8;\r\nSET SQL DIALECT 1;\r\n")) << script.left(300).constData();

    const QString file = a.Folder() + QStringLiteral("/a.sql");
    WriteFile(file, script);
    // isql gets no database argument; the CREATE DATABASE in the script makes and opens the file.
    const RunResult r = RunProgram(QStringLiteral("isql-fb"), {"-q", "-user", "SYSDBA", "-i", file});
    EXPECT_EQ(r.exitCode, 0) << r.out.constData();
    // isql warns that a dialect-1 DATE is a TIMESTAMP; nothing of the script may fail.
    EXPECT_FALSE(r.out.contains("Statement failed")) << "isql reported:\n" << r.out.constData() << "\nscript:\n" << script.constData();

    const QString dialect = QStringLiteral("select mon$sql_dialect from mon$database");
    // Field type and scale per column, in column order. A DATE holding a time of day and a
    // NUMERIC(15,2) stored as a double must match A.
    const QString types = QStringLiteral(
        "select list(name || ' ' || ftype || ' ' || scale, ', ') from (select trim(rf.rdb$field_name) name,"
        " f.rdb$field_type ftype, f.rdb$field_scale scale from rdb$relation_fields rf join rdb$fields f"
        " on f.rdb$field_name = rf.rdb$field_source where rf.rdb$relation_name = 'T' order by rf.rdb$field_position)");
    // Nulls appear as "-", so row 3 is compared as well.
    const QString rows = QStringLiteral("select list(ID || '|' || coalesce(D, '-') || '|' || coalesce(N, '-'), ', ')"
                                        " from (select * from T order by ID)");
    EXPECT_EQ(ksntest::ScalarIn(rebuilt, dialect).toStdString(), "1");
    EXPECT_EQ(ksntest::ScalarIn(rebuilt, types).toStdString(), a.Scalar(types).toStdString());
    EXPECT_EQ(ksntest::ScalarIn(rebuilt, rows).toStdString(), a.Scalar(rows).toStdString());
}

} // namespace
