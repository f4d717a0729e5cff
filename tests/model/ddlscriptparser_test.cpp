// The metadata script parser: every statement kind into its record, whole scripts, the stop request
// and the progress hook.
#include "model/CompareShared.h"
#include "model/DDLScriptParser.h"
#include "model/ScriptModel.h"

#include "support/DbFixture.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

namespace {

// Splits on LF only, then chops one trailing CR from each piece. Scripts with CR LF, LF or mixed
// line ends therefore give the same lines; the workbench script below mixes them. A text that ends
// with a line break yields a final empty string: "a\r\nb\n" gives "a", "b" and "".
QStringList Lines(const QString& text)
{
    QStringList lines = text.split(u'\n');
    for (QString& l : lines)
        if (l.endsWith(u'\r'))
            l.chop(1);
    return lines;
}

// Decodes the literal as UTF-8, splits it with Lines and parses it into a new record owned by the
// returned pointer. Nothing is caught here, so an EScriptConvertError from ParseDDLScript reaches
// the caller, which the EXPECT_THROW checks rely on.
std::unique_ptr<TBaseRecord> Parse(const char* text)
{
    auto schema = std::make_unique<TBaseRecord>();
    ParseDDLScript(Lines(QString::fromUtf8(text)), *schema);
    return schema;
}

// Fixture for every parser test. The NamedList test below uses a plain TEST because it never
// parses and touches no shared Compare* value.
class ParserTest : public ::testing::Test
{
protected:
    // Resetting on both sides gives each test the shared state it expects even after an earlier
    // test stopped midway. Tests below assign CompareProgressHook, CompareStopRequested,
    // CompareProgressBase and CompareProgressMax, and their hooks capture test locals by
    // reference.
    void SetUp() override { ResetCompareShared(); }
    void TearDown() override { ResetCompareShared(); }
};

// ---- header statements -------------------------------------------------------------------------------

TEST_F(ParserTest, DialectNamesAndConnectWithoutPassword)
{
    // The CONNECT text keeps its written case up to the user name, while the PASSWORD clause and
    // the terminator are dropped; the last check confirms the password value is gone.
    auto s = Parse("SET SQL DIALECT 3;\n"
                   "SET NAMES WIN1251;\n"
                   "CONNECT 'srv:/data/x.fdb' USER 'SYSDBA' PASSWORD 'masterkey';\n");
    EXPECT_EQ(s->Dialect, 3);
    EXPECT_EQ(s->Names, QStringLiteral("WIN1251"));
    EXPECT_EQ(s->Connect, QStringLiteral("CONNECT 'srv:/data/x.fdb' USER 'SYSDBA'"));
    EXPECT_FALSE(s->Connect.contains(QStringLiteral("masterkey")));
}

TEST_F(ParserTest, CreateDatabaseKeepsPathAndUserOnly)
{
    // CREATE DATABASE is turned into a lower-case connect text holding only the quoted path and
    // the user; PASSWORD, PAGE_SIZE and the character set are dropped. With no USER clause, as in
    // the second script, only the path remains.
    auto s = Parse("CREATE DATABASE '/data/x.fdb' USER 'SYSDBA' PASSWORD 'secret'\n"
                   "  PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8;\n");
    EXPECT_EQ(s->Connect, QStringLiteral("connect '/data/x.fdb' user 'SYSDBA'"));
    auto t = Parse("create database 'employee.fdb';");
    EXPECT_EQ(t->Connect, QStringLiteral("connect 'employee.fdb'"));
}

TEST_F(ParserTest, DialectThatIsNotANumberIsAnError)
{
    // A dialect word that is not a number makes the whole parse throw rather than leaving Dialect
    // as it was.
    EXPECT_THROW(Parse("SET SQL DIALECT three;"), EScriptConvertError);
}

TEST_F(ParserTest, ParsingStartsWithDialectOneAndNoNames)
{
    // The record starts with values a script could set, and this script sets neither. After
    // parsing, Dialect is back at 1 and Names is empty, so no header value carries over from what
    // the record held before.
    TBaseRecord s;
    s.Dialect = 3;
    s.Names = QStringLiteral("UTF8");
    ParseDDLScript({QStringLiteral("COMMIT;")}, s);
    EXPECT_EQ(s.Dialect, 1);
    EXPECT_TRUE(s.Names.isEmpty());
}

// ---- generators, exceptions, roles -------------------------------------------------------------------

TEST_F(ParserTest, Generators)
{
    // Trace: G1, Seq, G3 and S4 are created in that order, and SET GENERATOR and ALTER SEQUENCE
    // RESTART set values. The SET on the never-created MISSING adds nothing, and DROP removes G3,
    // so S4 moves up to index 2. S4's value comes from START WITH, not INCREMENT BY, and the
    // quoted "Seq" keeps its case.
    auto s = Parse("CREATE GENERATOR G1;\n"
                   "CREATE SEQUENCE \"Seq\";\n"
                   "CREATE GENERATOR G3;\n"
                   "CREATE SEQUENCE S4 START WITH 12 INCREMENT BY 2;\n"
                   "SET GENERATOR G1 TO 100;\n"
                   "ALTER SEQUENCE \"Seq\" RESTART WITH 7;\n"
                   "SET GENERATOR MISSING TO 5;\n"
                   "DROP GENERATOR G3;\n");
    ASSERT_EQ(s->Generators.Count(), 3);
    EXPECT_EQ(GeneratorEntry(*s, 0), QStringLiteral("G1=100"));
    EXPECT_EQ(GeneratorEntry(*s, 1), QStringLiteral("Seq=7"));
    EXPECT_EQ(GeneratorEntry(*s, 2), QStringLiteral("S4=12"));
}

TEST_F(ParserTest, ExceptionsCreateAlterDrop)
{
    // The block comment in front of CREATE EXCEPTION becomes E1's description and survives the
    // ALTER, which replaces only the message. The "--" inside E2's quoted message is not read as a
    // line comment. E3 is created and dropped, and dropping the unknown NOTTHERE is ignored,
    // leaving two exceptions.
    auto s = Parse("/* Raised when a customer is on hold */\n"
                   "CREATE EXCEPTION E1 'old';\n"
                   "CREATE EXCEPTION E2 'Overdue balance -- can not ship.';\n"
                   "ALTER EXCEPTION E1 'new';\n"
                   "CREATE EXCEPTION E3 'x';\n"
                   "DROP EXCEPTION E3;\n"
                   "DROP EXCEPTION NOTTHERE;\n");
    ASSERT_EQ(s->Exceptions.Count(), 2);
    EXPECT_EQ(s->Exceptions.Name(0), QStringLiteral("E1"));
    // Messages are stored with their surrounding single quotes.
    EXPECT_EQ(s->Exceptions[0].Message, QStringLiteral("'new'"));
    EXPECT_EQ(s->Exceptions[0].Description, QStringLiteral("/* Raised when a customer is on hold */"));
    EXPECT_EQ(s->Exceptions[1].Message, QStringLiteral("'Overdue balance -- can not ship.'"));
}

TEST_F(ParserTest, Roles)
{
    // Four statements share one line. The quoted "r2" keeps its lower case, while the unquoted r1
    // names the same role as R1. After DROP ROLE R1 no role of that name is left, so only r2
    // remains.
    auto s = Parse("CREATE ROLE R1; CREATE ROLE \"r2\"; CREATE ROLE r1; DROP ROLE R1;");
    EXPECT_EQ(s->Roles, QStringList{QStringLiteral("r2")});
}

// ---- domains -----------------------------------------------------------------------------------------

TEST_F(ParserTest, DomainWithEveryClause)
{
    // TypeText is the NormalizeStatement form used for comparing, and TypeWritten keeps the text
    // as spelt; both stop before DEFAULT. COLLATE is still found although it follows the CHECK
    // clause, and the comment in front becomes the description.
    auto s = Parse("/* Names in Cyrillic */\n"
                   "CREATE DOMAIN D AS VARCHAR(10) CHARACTER SET WIN1251 DEFAULT 'x' NOT NULL\n"
                   "  CHECK (VALUE <> '') COLLATE PXW_CYRL;");
    ASSERT_EQ(s->Domains.Count(), 1);
    const Domain_Rec& d = s->Domains[0];
    EXPECT_EQ(d.TypeText, NormalizeStatement(QStringLiteral("VARCHAR(10) CHARACTER SET WIN1251")));
    EXPECT_EQ(d.TypeWritten, QStringLiteral("VARCHAR(10) CHARACTER SET WIN1251"));
    EXPECT_EQ(d.DefaultText, QStringLiteral("'x'"));
    EXPECT_TRUE(d.NotNull);
    EXPECT_EQ(d.CheckText, QStringLiteral("(VALUE <> '')"));
    EXPECT_EQ(d.Collation, QStringLiteral("PXW_CYRL"));
    EXPECT_EQ(d.Description, QStringLiteral("/* Names in Cyrillic */"));
}

TEST_F(ParserTest, DomainCheckKeepsLineBreaksAndCase)
{
    // The unquoted name deptno is stored upper-cased. The check keeps its case and its line break,
    // rejoined as CR LF. Its inline block comment is removed but the blank before it stays, giving
    // "NULL )". The second domain has no AS and no clauses, so TypeText is just INTEGER and the
    // other fields stay unset.
    auto s = Parse("CREATE DOMAIN deptno\n"
                   "    AS CHAR(3)\n"
                   "    CHECK (VALUE = '000' OR\n"
                   "           VALUE IS NULL /* none */);\n"
                   "CREATE DOMAIN plain INTEGER;");
    ASSERT_EQ(s->Domains.Count(), 2);
    EXPECT_EQ(s->Domains.Name(0), QStringLiteral("DEPTNO"));
    EXPECT_EQ(s->Domains[0].CheckText, QStringLiteral("(VALUE = '000' OR\r\n           VALUE IS NULL )"));
    EXPECT_FALSE(s->Domains[0].NotNull);
    EXPECT_TRUE(s->Domains[0].DefaultText.isEmpty());
    EXPECT_EQ(s->Domains[1].TypeText, QStringLiteral("INTEGER"));
}

TEST_F(ParserTest, AlterDomainClauses)
{
    // Each ALTER DOMAIN changes one part of the record. SET DEFAULT replaces the default, and DROP
    // CONSTRAINT followed by ADD CONSTRAINT CHECK leaves only the new check. TYPE replaces
    // TypeText, and altering the unknown NOTTHERE is ignored.
    auto s = Parse("CREATE DOMAIN D AS INTEGER DEFAULT 1 CHECK (VALUE > 0);\n"
                   "ALTER DOMAIN D SET DEFAULT 5;\n"
                   "ALTER DOMAIN D DROP CONSTRAINT;\n"
                   "ALTER DOMAIN D ADD CONSTRAINT CHECK (VALUE < 10);\n"
                   "ALTER DOMAIN D TYPE BIGINT;\n"
                   "ALTER DOMAIN NOTTHERE SET DEFAULT 1;\n");
    const Domain_Rec& d = s->Domains[0];
    EXPECT_EQ(d.DefaultText, QStringLiteral("5"));
    EXPECT_EQ(d.CheckText, QStringLiteral("(VALUE < 10)"));
    EXPECT_EQ(d.TypeText, QStringLiteral("BIGINT"));
    // One ALTER DOMAIN may carry several clauses: DROP DEFAULT empties DefaultText, and ADD CHECK
    // without the CONSTRAINT word replaces the check. Dropping an unknown domain leaves D alone.
    auto t = Parse("CREATE DOMAIN D AS INTEGER DEFAULT 1 CHECK (VALUE > 0);\n"
                   "ALTER DOMAIN D DROP DEFAULT ADD CHECK (VALUE > 1);\n"
                   "DROP DOMAIN NOTTHERE;\n");
    EXPECT_TRUE(t->Domains[0].DefaultText.isEmpty());
    EXPECT_EQ(t->Domains[0].CheckText, QStringLiteral("(VALUE > 1)"));
    // DROP DOMAIN of a known domain removes its entry entirely.
    auto u = Parse("CREATE DOMAIN D AS INTEGER; DROP DOMAIN D;");
    EXPECT_EQ(u->Domains.Count(), 0);
}

// ---- indices -----------------------------------------------------------------------------------------

TEST_F(ParserTest, Indices)
{
    // IX1 takes both UNIQUE and DESCENDING, and IX2 is ASCENDING and later made inactive by ALTER
    // INDEX. IX3 is an expression index, and IX4 is created and dropped on one line, leaving three
    // indices. An index never altered stays active.
    auto s = Parse("/* Fast lookup */\n"
                   "CREATE UNIQUE DESCENDING INDEX IX1 ON T (A, \"Mixed\");\n"
                   "CREATE ASCENDING INDEX IX2 ON T(B);\n"
                   "CREATE INDEX IX3 ON T COMPUTED BY (UPPER(B));\n"
                   "ALTER INDEX IX2 INACTIVE;\n"
                   "CREATE INDEX IX4 ON T (C); DROP INDEX IX4;\n");
    ASSERT_EQ(s->Indices.Count(), 3);
    const Index_Rec& a = s->Indices[0];
    EXPECT_TRUE(a.Unique);
    EXPECT_TRUE(a.Descending);
    EXPECT_TRUE(a.Active);
    // The normal form joins the table name to its parenthesis, writes " , " between columns and
    // lower-cases the quoted name inside its quotes. OnWritten keeps the text exactly as written.
    EXPECT_EQ(a.OnText, QStringLiteral("T(A , \"mixed\")"));
    EXPECT_EQ(a.OnWritten, QStringLiteral("T (A, \"Mixed\")"));
    EXPECT_EQ(a.Description, QStringLiteral("/* Fast lookup */"));
    EXPECT_FALSE(s->Indices[1].Unique);
    EXPECT_FALSE(s->Indices[1].Descending);
    EXPECT_FALSE(s->Indices[1].Active);
    // For COMPUTED BY the normal form also drops the blank before the parenthesised expression.
    EXPECT_EQ(s->Indices[2].OnText, QStringLiteral("T COMPUTED BY(UPPER(B))"));
}

// ---- tables ------------------------------------------------------------------------------------------

TEST_F(ParserTest, TableColumnsAndConstraints)
{
    // One table exercising every column form: a domain type, a character set with collation, a
    // quoted name, DEFAULT NULL with an inline CHECK, and a comment before the comma. It also has
    // a computed column and four table constraints, one named and one with referential actions.
    auto s = Parse(
        "/* Customers */\n"
        "CREATE TABLE customer (\n"
        "  cust_no   CUSTNO NOT NULL, /* Customer number */\n"
        "  name      VARCHAR(25) CHARACTER SET WIN1251 COLLATE PXW_CYRL,\n"
        "  \"Note\"    VARCHAR(10) DEFAULT 'n/a',\n"
        "  on_hold   CHAR(1) DEFAULT NULL CHECK (on_hold IS NULL OR on_hold = '*'),\n"
        "  total     NUMERIC(10,2) /* Sum of orders */,\n"
        "  full_name COMPUTED BY (name || ', ' || \"Note\"),\n"
        "  PRIMARY KEY (cust_no),\n"
        "  CONSTRAINT uq_name UNIQUE (name), /* One customer per name */\n"
        "  FOREIGN KEY (name) REFERENCES other (\"Name\") ON DELETE CASCADE ON UPDATE SET NULL,\n"
        "  CHECK (total >= 0)\n"
        ");");
    ASSERT_EQ(s->Tables.Count(), 1);
    const Table_Rec& t = s->Tables[0];
    EXPECT_EQ(s->Tables.Name(0), QStringLiteral("CUSTOMER"));
    EXPECT_EQ(t.Description, QStringLiteral("/* Customers */"));

    // The constraints at the end are not counted as columns. Unquoted names are upper-cased, and
    // the quoted Note keeps its case.
    ASSERT_EQ(t.Columns.Count(), 6);
    const QStringList names = {QStringLiteral("CUST_NO"), QStringLiteral("NAME"), QStringLiteral("Note"),
                               QStringLiteral("ON_HOLD"), QStringLiteral("TOTAL"), QStringLiteral("FULL_NAME")};
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(t.Columns.Name(i), names[i]);
    EXPECT_EQ(t.Columns[0].TypeText, QStringLiteral("CUSTNO"));
    EXPECT_TRUE(t.Columns[0].NotNull);
    // The comment after cust_no's comma belongs to cust_no, just as the comment before total's
    // comma belongs to total.
    EXPECT_EQ(t.Columns[0].Description, QStringLiteral("/* Customer number */"));
    EXPECT_EQ(t.Columns[1].TypeWritten, QStringLiteral("VARCHAR(25) CHARACTER SET WIN1251"));
    EXPECT_EQ(t.Columns[1].Collation, QStringLiteral("PXW_CYRL"));
    EXPECT_EQ(t.Columns[2].DefaultText, QStringLiteral("'n/a'"));
    EXPECT_EQ(t.Columns[3].DefaultText, QStringLiteral("NULL"));
    EXPECT_EQ(t.Columns[4].Description, QStringLiteral("/* Sum of orders */"));
    // A computed column has no separate type: TypeWritten holds the whole COMPUTED BY clause as
    // written, lower case included.
    EXPECT_EQ(t.Columns[5].TypeWritten, QStringLiteral("COMPUTED BY (name || ', ' || \"Note\")"));

    // The lookup key depends on the form: an unnamed check uses its normalized expression and an
    // unnamed primary key its column list. A named constraint uses its name, and an unnamed
    // foreign key uses "FK" followed by its columns. The five entries are the inline check plus
    // the four table constraints.
    ASSERT_EQ(t.Constraints.Count(), 5);
    // inline check of ON_HOLD, then the table constraints in order
    const Constr_Rec* check = t.Constraints.Find(QStringLiteral("(ON_HOLD IS NULL OR ON_HOLD = '*')"));
    ASSERT_TRUE(check);
    EXPECT_EQ(check->Kind, ckCheck);
    EXPECT_EQ(check->ColumnsWritten, QStringLiteral("(on_hold IS NULL OR on_hold = '*')"));
    const Constr_Rec* pk = t.Constraints.Find(QStringLiteral("(CUST_NO)"));
    ASSERT_TRUE(pk);
    EXPECT_EQ(pk->Kind, ckPrimaryKey);
    // "(CUST_NO)" is only the lookup key; an unnamed primary key keeps Name empty.
    EXPECT_TRUE(pk->Name.isEmpty());
    // The lower-case lookup finds the constraint stored as UQ_NAME, and the comment after its
    // comma becomes its description.
    const Constr_Rec* uq = t.Constraints.Find(QStringLiteral("uq_name"));
    ASSERT_TRUE(uq);
    EXPECT_EQ(uq->Name, QStringLiteral("UQ_NAME"));
    EXPECT_EQ(uq->Kind, ckUnique);
    EXPECT_EQ(uq->Description, QStringLiteral("/* One customer per name */"));
    const Constr_Rec* fk = t.Constraints.Find(QStringLiteral("FK(NAME)"));
    ASSERT_TRUE(fk);
    EXPECT_EQ(fk->Kind, ckForeignKey);
    // The referenced table and columns are normalized like other keys, with the quoted column
    // lower-cased inside its quotes. The referential actions are stored in lower case whatever
    // case the script used.
    EXPECT_EQ(fk->RefTable, QStringLiteral("OTHER(\"name\")"));
    EXPECT_EQ(fk->RefTableWritten, QStringLiteral("other (\"Name\")"));
    EXPECT_EQ(fk->OnDelete, QStringLiteral("cascade"));
    EXPECT_EQ(fk->OnUpdate, QStringLiteral("set null"));
    const Constr_Rec* ck = t.Constraints.Find(QStringLiteral("(TOTAL >= 0)"));
    ASSERT_TRUE(ck);
    EXPECT_EQ(ck->Kind, ckCheck);
}

// The script engine gives a comment after an item's comma to the item before it, whatever its first
// word: here the parser takes it the same, although a comment beginning so would be a section header
// in front of a statement.
TEST_F(ParserTest, CommentsAfterAnItemsCommaAreItsDescriptionWhateverTheirFirstWord)
{
    // Trace: last_name has no comment. full_name, with a comma inside its expression, and phone
    // each have a comment after their comma, and id has one before its comma. Each comment
    // attaches to the column it follows, and last_name's description stays empty.
    auto s = Parse(
        "CREATE TABLE emp (\n"
        "  last_name VARCHAR(20),\n"
        "  full_name COMPUTED BY (last_name || ', x'),          /*Computed: last, x*/\n"
        "  phone     VARCHAR(4),          /*Check digit last*/\n"
        "  id        INTEGER          /*Tables: none*/,\n"
        "  PRIMARY KEY (id)\n"
        ");");
    ASSERT_EQ(s->Tables.Count(), 1);
    const Table_Rec& t = s->Tables[0];
    EXPECT_EQ(t.Columns.Find(QStringLiteral("LAST_NAME"))->Description, QString());
    EXPECT_EQ(t.Columns.Find(QStringLiteral("FULL_NAME"))->Description, QStringLiteral("/*Computed: last, x*/"));
    EXPECT_EQ(t.Columns.Find(QStringLiteral("PHONE"))->Description, QStringLiteral("/*Check digit last*/"));
    EXPECT_EQ(t.Columns.Find(QStringLiteral("ID"))->Description, QStringLiteral("/*Tables: none*/"));
}

TEST_F(ParserTest, InlineColumnConstraintsAndIdentity)
{
    // ID combines an identity clause, NOT NULL and an inline PRIMARY KEY, and CODE has a named
    // inline UNIQUE. PARENT has an inline REFERENCES with an action, and AMOUNT has a default and
    // an inline check.
    auto s = Parse("CREATE TABLE T (\n"
                   "  ID INTEGER GENERATED BY DEFAULT AS IDENTITY (START WITH 10) NOT NULL PRIMARY KEY,\n"
                   "  CODE CHAR(3) CONSTRAINT UQ_CODE UNIQUE,\n"
                   "  PARENT INTEGER REFERENCES T (ID) ON DELETE SET NULL,\n"
                   "  AMOUNT NUMERIC(10, 2) DEFAULT 0 CHECK (AMOUNT >= 0)\n"
                   ");");
    const Table_Rec& t = s->Tables[0];
    ASSERT_EQ(t.Columns.Count(), 4);
    EXPECT_EQ(t.Columns[0].TypeText, QStringLiteral("INTEGER"));
    // The identity clause goes to IdentityText, not into the type or the default, which stays
    // empty.
    EXPECT_EQ(t.Columns[0].IdentityText, QStringLiteral("GENERATED BY DEFAULT AS IDENTITY (START WITH 10)"));
    EXPECT_TRUE(t.Columns[0].DefaultText.isEmpty());
    EXPECT_TRUE(t.Columns[0].NotNull);
    // Normalizing puts " , " between precision and scale, so "NUMERIC(10, 2)" becomes "NUMERIC(10
    // , 2)".
    EXPECT_EQ(t.Columns[3].TypeText, QStringLiteral("NUMERIC(10 , 2)"));
    EXPECT_EQ(t.Columns[3].DefaultText, QStringLiteral("0"));

    // Each inline constraint becomes a table constraint in column order, keyed as its table-level
    // form would be. That gives "(ID)" for the unnamed key, UQ_CODE by name with "(CODE)" as its
    // columns, FK(PARENT) for the unnamed reference, and the expression for the check.
    ASSERT_EQ(t.Constraints.Count(), 4);
    EXPECT_EQ(t.Constraints.Name(0), QStringLiteral("(ID)"));
    EXPECT_EQ(t.Constraints[0].Kind, ckPrimaryKey);
    EXPECT_EQ(t.Constraints.Name(1), QStringLiteral("UQ_CODE"));
    EXPECT_EQ(t.Constraints[1].Kind, ckUnique);
    EXPECT_EQ(t.Constraints[1].Columns, QStringLiteral("(CODE)"));
    EXPECT_EQ(t.Constraints.Name(2), QStringLiteral("FK(PARENT)"));
    EXPECT_EQ(t.Constraints[2].RefTable, QStringLiteral("T(ID)"));
    EXPECT_EQ(t.Constraints[2].OnDelete, QStringLiteral("set null"));
    EXPECT_EQ(t.Constraints.Name(3), QStringLiteral("(AMOUNT >= 0)"));
}

TEST_F(ParserTest, ExternalTable)
{
    // The parenthesis inside the quoted file name does not open the column list, and the file name
    // is stored with its quotes.
    auto s = Parse("CREATE TABLE EXT EXTERNAL FILE '/tmp/ext (1).dat' (A CHAR(10), B CHAR(2));");
    const Table_Rec& t = s->Tables[0];
    EXPECT_EQ(t.ExternalFile, QStringLiteral("'/tmp/ext (1).dat'"));
    ASSERT_EQ(t.Columns.Count(), 2);
    EXPECT_EQ(t.Columns.Name(1), QStringLiteral("B"));
}

TEST_F(ParserTest, AlterTable)
{
    // Trace: columns A, B, C; ADD D gives A, B, C, D, and DROP C gives A, B, D. A then changes
    // type and B is renamed B2 in place, and D gets a default. For constraints, PK_T and FK(B) are
    // added after CK, and DROP CONSTRAINT ck removes CK ignoring case. Altering the unknown table
    // creates nothing.
    auto s = Parse("CREATE TABLE T (A INTEGER, B INTEGER, C VARCHAR(5), CONSTRAINT CK CHECK (A > 0));\n"
                   "ALTER TABLE T ADD D DATE NOT NULL, ADD CONSTRAINT PK_T PRIMARY KEY (A);\n"
                   "ALTER TABLE T ADD FOREIGN KEY (B) REFERENCES U (X) ON UPDATE CASCADE;\n"
                   "ALTER TABLE T DROP C, DROP CONSTRAINT ck;\n"
                   "ALTER TABLE T ALTER COLUMN A TYPE BIGINT, ALTER B TO B2;\n"
                   "ALTER TABLE T ALTER D SET DEFAULT CURRENT_DATE;\n"
                   "ALTER TABLE NOTTHERE ADD X INTEGER;\n");
    const Table_Rec& t = s->Tables[0];
    ASSERT_EQ(t.Columns.Count(), 3);
    EXPECT_EQ(t.Columns.Name(0), QStringLiteral("A"));
    EXPECT_EQ(t.Columns[0].TypeText, QStringLiteral("BIGINT"));
    EXPECT_EQ(t.Columns.Name(1), QStringLiteral("B2"));
    EXPECT_EQ(t.Columns.Name(2), QStringLiteral("D"));
    EXPECT_TRUE(t.Columns[2].NotNull);
    EXPECT_EQ(t.Columns[2].DefaultText, QStringLiteral("CURRENT_DATE"));
    ASSERT_EQ(t.Constraints.Count(), 2);
    EXPECT_EQ(t.Constraints.Name(0), QStringLiteral("PK_T"));
    EXPECT_EQ(t.Constraints.Name(1), QStringLiteral("FK(B)"));
    EXPECT_EQ(t.Constraints[1].OnUpdate, QStringLiteral("cascade"));
    EXPECT_EQ(s->Tables.Count(), 1);
}

TEST_F(ParserTest, ReplacingFormsKeepThePositionOfTheObject)
{
    // Trace: V1 and V2 are created, then CREATE OR ALTER replaces V1 in place at index 0, column
    // list included. RECREATE of the new V3 appends it, ALTER V2 replaces only its select, and
    // altering NOTTHERE is ignored. For exceptions, RECREATE E replaces the message and CREATE OR
    // ALTER of the new E2 appends it.
    auto s = Parse("CREATE VIEW V1 AS SELECT 1 FROM RDB$DATABASE;\n"
                   "CREATE VIEW V2 AS SELECT 2 FROM RDB$DATABASE;\n"
                   "CREATE OR ALTER VIEW V1 (X) AS SELECT 3 FROM RDB$DATABASE;\n"
                   "RECREATE VIEW V3 AS SELECT 4 FROM RDB$DATABASE;\n"
                   "ALTER VIEW V2 AS SELECT 5 FROM RDB$DATABASE;\n"
                   "ALTER VIEW NOTTHERE AS SELECT 6 FROM RDB$DATABASE;\n"
                   "CREATE EXCEPTION E 'a';\n"
                   "RECREATE EXCEPTION E 'b';\n"
                   "CREATE OR ALTER EXCEPTION E2 'c';\n");
    ASSERT_EQ(s->Views.Count(), 3);
    EXPECT_EQ(s->Views.Name(0), QStringLiteral("V1"));
    // A view's column list is lower-cased in its normal form, so (X) is stored as (x).
    EXPECT_EQ(s->Views[0].ColumnList, QStringLiteral("(x)"));
    EXPECT_EQ(s->Views[0].SelectText, QStringLiteral("SELECT 3 FROM RDB$DATABASE"));
    EXPECT_EQ(s->Views[1].SelectText, QStringLiteral("SELECT 5 FROM RDB$DATABASE"));
    EXPECT_EQ(s->Views.Name(2), QStringLiteral("V3"));
    ASSERT_EQ(s->Exceptions.Count(), 2);
    EXPECT_EQ(s->Exceptions[0].Message, QStringLiteral("'b'"));
    EXPECT_EQ(s->Exceptions[1].Message, QStringLiteral("'c'"));
}

TEST_F(ParserTest, RecreateAndDropTable)
{
    // RECREATE TABLE A replaces A's columns with Y and Z instead of adding a second A, and DROP
    // TABLE B removes B, leaving one table.
    auto s = Parse("CREATE TABLE A (X INTEGER);\n"
                   "CREATE TABLE B (X INTEGER);\n"
                   "RECREATE TABLE A (Y INTEGER, Z INTEGER);\n"
                   "DROP TABLE B;\n");
    ASSERT_EQ(s->Tables.Count(), 1);
    EXPECT_EQ(s->Tables[0].Columns.Count(), 2);
    EXPECT_EQ(s->Tables[0].Columns.Name(0), QStringLiteral("Y"));
}

TEST_F(ParserTest, QuotedNamesKeepCaseAndUndoubleQuotes)
{
    // Inside the quoted table name each doubled quote stands for one quote character, so the
    // stored name is My "Table".
    auto s = Parse("CREATE TABLE \"My \"\"Table\"\"\" (\"MyCol\" INTEGER CHECK (\"MyCol\" <> 'A'));");
    ASSERT_EQ(s->Tables.Count(), 1);
    EXPECT_EQ(s->Tables.Name(0), QStringLiteral("My \"Table\""));
    EXPECT_TRUE(s->Tables.Find(QStringLiteral("my \"table\"")));  // lookups ignore case
    const Table_Rec& t = s->Tables[0];
    EXPECT_EQ(t.Columns.Name(0), QStringLiteral("MyCol"));
    // The normal form is for comparing only; the text as written keeps the quoted name and the literal.
    EXPECT_EQ(t.Constraints[0].Columns, QStringLiteral("(\"mycol\" <> 'a')"));
    EXPECT_EQ(t.Constraints[0].ColumnsWritten, QStringLiteral("(\"MyCol\" <> 'A')"));
}

// ---- views, procedures, triggers, external functions -------------------------------------------------

TEST_F(ParserTest, Views)
{
    // The select text starts after AS, keeps its case and loses the terminator. The column list is
    // lower-cased for comparing, quoted names included, and kept as written in ColumnListWritten.
    // v3 is created and dropped on one line.
    auto s = Parse("/* Phones */\n"
                   "CREATE VIEW phone_list (Emp, \"Phone\") AS\n"
                   "SELECT emp_no, phone_ext FROM employee;\n"
                   "CREATE VIEW v2 AS SELECT 1 AS one FROM rdb$database;\n"
                   "CREATE VIEW v3 AS SELECT 1 FROM rdb$database; DROP VIEW v3;\n");
    ASSERT_EQ(s->Views.Count(), 2);
    const View_Rec& v = s->Views[0];
    EXPECT_EQ(v.ColumnList, QStringLiteral("(emp, \"phone\")"));
    EXPECT_EQ(v.ColumnListWritten, QStringLiteral("(Emp, \"Phone\")"));
    EXPECT_EQ(v.SelectText, QStringLiteral("SELECT emp_no, phone_ext FROM employee"));
    EXPECT_EQ(v.Description, QStringLiteral("/* Phones */"));
    EXPECT_TRUE(s->Views[1].ColumnList.isEmpty());
    EXPECT_EQ(s->Views[1].SelectText, QStringLiteral("SELECT 1 AS one FROM rdb$database"));
}

TEST_F(ParserTest, ProceduresWithSetTerm)
{
    // After SET TERM ^ only ^ ends a statement, so semicolons in bodies, even inside a comment, do
    // not. Trace: ADD_IT and NOARGS are created, ALTER gives NOARGS an input, and CREATE OR ALTER
    // replaces ADD_IT at index 0 with no inputs and a new body. GONE is created and dropped, and
    // NOTTHERE is ignored. SET TERM ; ^ restores the semicolon, so the final generator is read.
    auto s = Parse("SET TERM ^ ;\n"
                   "/* Adds */\n"
                   "CREATE PROCEDURE ADD_IT (A INTEGER, B INTEGER)\n"
                   "RETURNS (C INTEGER)\n"
                   "AS\n"
                   "BEGIN\n"
                   "  C = A + B; /* ; */\n"
                   "  SUSPEND;\n"
                   "END^\n"
                   "CREATE PROCEDURE NOARGS AS BEGIN EXIT; END^\n"
                   "ALTER PROCEDURE NOARGS (X INTEGER) AS BEGIN EXIT; END^\n"
                   "CREATE OR ALTER PROCEDURE ADD_IT RETURNS (C INTEGER) AS BEGIN C = 1; END^\n"
                   "CREATE PROCEDURE GONE AS BEGIN EXIT; END^\n"
                   "DROP PROCEDURE GONE^\n"
                   "ALTER PROCEDURE NOTTHERE AS BEGIN EXIT; END^\n"
                   "SET TERM ; ^\n"
                   "CREATE GENERATOR AFTER_TERM;\n");
    ASSERT_EQ(s->Procedures.Count(), 2);
    const Proc_Rec& p = s->Procedures[0];
    EXPECT_EQ(s->Procedures.Name(0), QStringLiteral("ADD_IT"));
    EXPECT_TRUE(p.InputParams.isEmpty());
    EXPECT_EQ(p.OutputParams, QStringLiteral("(C INTEGER)"));
    EXPECT_EQ(p.Body, QStringLiteral("BEGIN C = 1; END"));
    const Proc_Rec& q = s->Procedures[1];
    EXPECT_EQ(q.InputParams, QStringLiteral("(X INTEGER)"));
    EXPECT_EQ(q.Body, QStringLiteral("BEGIN EXIT; END"));
    EXPECT_EQ(s->Generators.Count(), 1);

    // The first ADD_IT parsed alone, to check the parts the replacing form above overwrote.
    auto t = Parse("SET TERM ^ ;\n"
                   "/* Adds */\n"
                   "CREATE PROCEDURE ADD_IT (A INTEGER, B INTEGER)\n"
                   "RETURNS (C INTEGER)\n"
                   "AS\n"
                   "BEGIN\n"
                   "  C = A + B; /* ; */\n"
                   "END^\n");
    const Proc_Rec& r = t->Procedures[0];
    EXPECT_EQ(r.InputParams, QStringLiteral("(A INTEGER, B INTEGER)"));
    EXPECT_EQ(r.OutputParams, QStringLiteral("(C INTEGER)"));
    // Unlike a domain check, a procedure body keeps its block comment, and its lines are rejoined
    // with CR LF.
    EXPECT_EQ(r.Body, QStringLiteral("BEGIN\r\n  C = A + B; /* ; */\r\nEND"));
    EXPECT_EQ(r.Description, QStringLiteral("/* Adds */"));
}

TEST_F(ParserTest, TriggerForms)
{
    // T1 uses FOR table with POSITION after the event, while T2 puts POSITION and ON table after
    // the event. T3 is a database trigger, and T4 has neither ACTIVE nor INACTIVE. The ALTER
    // statements then change T1's state and T4's position, and DROP removes T2, leaving T1, T3 and
    // T4.
    auto s = Parse("SET TERM ^ ;\n"
                   "CREATE TRIGGER T1 FOR EMPLOYEE ACTIVE BEFORE INSERT OR UPDATE POSITION 5 AS\n"
                   "BEGIN NEW.X = 1; END^\n"
                   "CREATE TRIGGER T2 INACTIVE AFTER DELETE POSITION 1 ON \"Sales\" AS BEGIN END^\n"
                   "CREATE TRIGGER T3 ON CONNECT AS BEGIN END^\n"
                   "CREATE TRIGGER T4 FOR \"Sales\" BEFORE UPDATE AS BEGIN END^\n"
                   "SET TERM ; ^\n"
                   "ALTER TRIGGER T1 INACTIVE;\n"
                   "ALTER TRIGGER T4 POSITION 3;\n"
                   "DROP TRIGGER T2;\n");
    ASSERT_EQ(s->Triggers.Count(), 3);
    const Trigger_Rec& a = s->Triggers[0];
    EXPECT_EQ(a.TableName, QStringLiteral("EMPLOYEE"));
    // Events are stored in lower case, with OR kept between them.
    EXPECT_EQ(a.Event, QStringLiteral("before insert or update"));
    EXPECT_EQ(a.Position, 5);
    EXPECT_FALSE(a.Active);  // altered
    EXPECT_EQ(a.Body, QStringLiteral("BEGIN NEW.X = 1; END"));  // ALTER TRIGGER ... INACTIVE keeps the body
    const Trigger_Rec& c = s->Triggers[1];
    EXPECT_TRUE(c.TableName.isEmpty());
    EXPECT_EQ(c.Event, QStringLiteral("on connect"));
    const Trigger_Rec& d = s->Triggers[2];
    EXPECT_EQ(d.TableName, QStringLiteral("Sales"));
    EXPECT_EQ(d.Position, 3);
    EXPECT_EQ(d.Event, QStringLiteral("before update"));

    // Without SET TERM this trigger still parses, because its body holds no semicolon and the
    // first semicolon ends the statement.
    auto t = Parse("CREATE TRIGGER T2 INACTIVE AFTER DELETE POSITION 1 ON \"Sales\" AS BEGIN END;");
    EXPECT_EQ(t->Triggers[0].TableName, QStringLiteral("Sales"));
    EXPECT_EQ(t->Triggers[0].Event, QStringLiteral("after delete"));
    EXPECT_FALSE(t->Triggers[0].Active);
    EXPECT_EQ(t->Triggers[0].Position, 1);

    // A position that is not a number throws, just as a non-numeric dialect does.
    EXPECT_THROW(Parse("CREATE TRIGGER T FOR X BEFORE INSERT POSITION first AS BEGIN END;"), EScriptConvertError);
}

TEST_F(ParserTest, ExternalFunctions)
{
    // The text between the name and RETURNS becomes Params, and the text from RETURNS up to
    // ENTRY_POINT becomes Returns. The entry point and module keep their quotes. The unquoted name
    // abs is upper-cased, and gone is declared and then dropped.
    auto s = Parse("/* Absolute value */\n"
                   "DECLARE EXTERNAL FUNCTION abs\n"
                   "  DOUBLE PRECISION\n"
                   "  RETURNS DOUBLE PRECISION BY VALUE\n"
                   "  ENTRY_POINT 'IB_UDF_abs' MODULE_NAME 'ib_udf';\n"
                   "DECLARE EXTERNAL FUNCTION nothing ENTRY_POINT 'x' MODULE_NAME 'y';\n"
                   "DECLARE EXTERNAL FUNCTION gone INTEGER RETURNS INTEGER ENTRY_POINT 'g' MODULE_NAME 'm';\n"
                   "DROP EXTERNAL FUNCTION gone;\n");
    ASSERT_EQ(s->UDFs.Count(), 2);
    const Udf_Rec& u = s->UDFs[0];
    EXPECT_EQ(s->UDFs.Name(0), QStringLiteral("ABS"));
    EXPECT_EQ(u.Params, QStringLiteral("DOUBLE PRECISION"));
    EXPECT_EQ(u.Returns, QStringLiteral("DOUBLE PRECISION BY VALUE"));
    EXPECT_EQ(u.EntryPoint, QStringLiteral("'IB_UDF_abs'"));
    EXPECT_EQ(u.ModuleName, QStringLiteral("'ib_udf'"));
    EXPECT_EQ(u.Description, QStringLiteral("/* Absolute value */"));
    // Without RETURNS the rest stays with the arguments and the later texts are empty.
    EXPECT_EQ(s->UDFs[1].Params, QStringLiteral("ENTRY_POINT 'x' MODULE_NAME 'y'"));
    EXPECT_TRUE(s->UDFs[1].ModuleName.isEmpty());
}

// ---- grants ------------------------------------------------------------------------------------------

TEST_F(ParserTest, GrantsAndRevokes)
{
    // Privileges are kept per grantee and object as flags, and grants of one object to one grantee
    // merge: JOE's two grants on T OR their flags together. PUBLIC receives SELECT, UPDATE and the
    // grant option, then REVOKE SELECT leaves UPDATE and the option. TR gets ALL on V and loses it
    // again, so TR has no entry.
    auto s = Parse("GRANT SELECT, UPDATE (A, \"b\") ON TABLE T TO USER JOE, PUBLIC WITH GRANT OPTION;\n"
                   "GRANT INSERT, REFERENCES (C) ON T TO USER JOE;\n"
                   "GRANT EXECUTE ON PROCEDURE P TO PROCEDURE Q;\n"
                   "GRANT ALL ON V TO TRIGGER TR;\n"
                   "GRANT R1 TO JOE WITH ADMIN OPTION;\n"
                   "CREATE TABLE AFTER_GRANTS (A INTEGER);\n"
                   "REVOKE SELECT ON T FROM PUBLIC;\n"
                   "REVOKE ALL ON V FROM TRIGGER TR;\n");
    ASSERT_EQ(s->Tables.Count(), 1);  // a GRANT does not disturb what follows
    const GrantUser* joe = s->Grants.Find(QStringLiteral("joe"));
    ASSERT_TRUE(joe);
    EXPECT_EQ(joe->GranteeType, QStringLiteral("USER"));
    const Grant_Rec* t = joe->Objects.Find(QStringLiteral("T"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->ObjectKind, gkTable);
    EXPECT_EQ(t->Privileges, gpSelect | gpUpdate | gpInsert | gpReference | gpWithGrantOption);
    // Update columns are joined by a comma without blanks, and the quoted "b" keeps its case.
    EXPECT_EQ(t->UpdateColumns, QStringLiteral("A,b"));
    EXPECT_EQ(t->ReferenceColumns, QStringLiteral("C"));
    const Grant_Rec* role = joe->Objects.Find(QStringLiteral("R1"));
    ASSERT_TRUE(role);
    // Granting a role gives an object of role kind whose only flag is the admin option.
    EXPECT_EQ(role->ObjectKind, gkRole);
    EXPECT_EQ(role->Privileges, gpWithAdminOption);

    const GrantUser* pub = s->Grants.Find(QStringLiteral("PUBLIC"));
    ASSERT_TRUE(pub);
    // PUBLIC is named without USER or another grantee word, so its type is empty. JOE's USER type
    // comes from the first GRANT.
    EXPECT_TRUE(pub->GranteeType.isEmpty());
    EXPECT_EQ(pub->Objects[0].Privileges, gpUpdate | gpWithGrantOption);

    const GrantUser* q = s->Grants.Find(QStringLiteral("Q"));
    ASSERT_TRUE(q);
    EXPECT_EQ(q->Objects[0].ObjectKind, gkProcedure);
    EXPECT_EQ(q->Objects[0].Privileges, gpExecute);
    EXPECT_FALSE(s->Grants.Find(QStringLiteral("TR")));  // everything revoked

    // REVOKE GRANT OPTION FOR SELECT clears the grant option flag of T while SELECT stays. REVOKE
    // UPDATE (A) takes only column A, so UPDATE stays with B.
    auto r = Parse("GRANT SELECT, UPDATE (A, B) ON T TO JOE WITH GRANT OPTION;\n"
                   "GRANT SELECT ON U TO JOE;\n"
                   "REVOKE GRANT OPTION FOR SELECT ON T FROM JOE;\n"
                   "REVOKE UPDATE (A) ON T FROM JOE;\n");
    const Grant_Rec* g = r->Grants.Find(QStringLiteral("JOE"))->Objects.Find(QStringLiteral("T"));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Privileges, gpSelect | gpUpdate);  // the grant option went, UPDATE keeps column B
    EXPECT_EQ(g->UpdateColumns, QStringLiteral("B"));
    // REVOKE ALL ON ALL removes every object of JOE, and a grantee with nothing left is removed,
    // so no grantee remains.
    auto u = Parse("GRANT SELECT ON T TO JOE; GRANT ALL ON U TO JOE; REVOKE ALL ON ALL FROM JOE;");
    EXPECT_EQ(u->Grants.Count(), 0);
}

// ---- unknown statements, stop and progress -----------------------------------------------------------

TEST_F(ParserTest, UnknownStatementsAreListedDataStatementsAreNot)
{
    // Statements the record has no place for are listed in Unknown without their terminator.
    // INSERT, UPDATE, COMMIT, SET AUTODDL, SET TERM and EXECUTE BLOCK are skipped. CREATE USER is
    // listed without its password clause, and the function with EXTERNAL NAME is listed instead of
    // stored. No table T exists here, and the COMMENT ON it is listed as well.
    auto s = Parse("COMMENT ON TABLE T IS 'Customers';\n"
                   "INSERT INTO T VALUES (1);\n"
                   "COMMIT WORK;\n"
                   "SET AUTODDL ON;\n"
                   "CREATE USER JOE PASSWORD 'secret';\n"
                   "UPDATE T SET A = 2;\n"
                   "SET TERM ^ ;\n"
                   "CREATE FUNCTION X (A INTEGER) RETURNS INTEGER EXTERNAL NAME 'm!f' ENGINE UDR^\n"
                   "EXECUTE BLOCK AS BEGIN END^\n"
                   "SET TERM ; ^\n");
    const QStringList expected = {QStringLiteral("COMMENT ON TABLE T IS 'Customers'"),
                                  QStringLiteral("CREATE USER JOE"),
                                  QStringLiteral("CREATE FUNCTION X (A INTEGER) RETURNS INTEGER EXTERNAL NAME 'm!f' ENGINE UDR")};
    EXPECT_EQ(s->Unknown, expected);
    EXPECT_EQ(s->Tables.Count(), 0);
    EXPECT_EQ(s->Functions.Count(), 0);
}

// Global temporary tables are tables with their ON COMMIT clause; stored functions are read as
// procedures are; collations are kept as written.
TEST_F(ParserTest, TemporaryTablesFunctionsCollations)
{
    // Trace: G keeps its ON COMMIT clause and "g2" has none, and the ALTER TABLE adds a primary
    // key to G. The collation spans two lines, and F is created, then replaced by ALTER. GONE is
    // created, SET TERM restores the semicolon and GONE is dropped, and the COMMENT ON names the
    // existing F.
    auto s = Parse("CREATE GLOBAL TEMPORARY TABLE G (A INTEGER, B VARCHAR(5)) ON COMMIT PRESERVE ROWS;\n"
                   "CREATE GLOBAL TEMPORARY TABLE \"g2\" (A INTEGER);\n"
                   "ALTER TABLE G ADD PRIMARY KEY (A);\n"
                   "CREATE COLLATION CI FOR UTF8 FROM UNICODE\n  CASE INSENSITIVE;\n"
                   "SET TERM ^ ;\n"
                   "/* doubles */\n"
                   "CREATE FUNCTION F (A INTEGER) RETURNS INTEGER DETERMINISTIC AS BEGIN RETURN 1; END^\n"
                   "ALTER FUNCTION F (A INTEGER) RETURNS INTEGER DETERMINISTIC AS\nBEGIN RETURN A * 2; END^\n"
                   "CREATE FUNCTION GONE RETURNS INTEGER AS BEGIN RETURN 1; END^\n"
                   "SET TERM ; ^\n"
                   "DROP FUNCTION GONE;\n"
                   "COMMENT ON FUNCTION F IS 'twice';\n");
    ASSERT_EQ(s->Tables.Count(), 2);
    EXPECT_EQ(s->Tables.Name(0), QStringLiteral("G"));
    // The clause is compared in lower case here. A temporary table without ON COMMIT gets "on
    // commit delete rows".
    EXPECT_EQ(s->Tables[0].Temporary.toLower(), QStringLiteral("on commit preserve rows"));
    EXPECT_EQ(s->Tables[0].Columns.Count(), 2);
    EXPECT_EQ(s->Tables[0].Constraints.Count(), 1);
    EXPECT_EQ(s->Tables.Name(1), QStringLiteral("g2"));
    EXPECT_EQ(s->Tables[1].Temporary, QStringLiteral("on commit delete rows"));
    ASSERT_EQ(s->Collations.Count(), 1);
    // The collation is stored as its whole statement text without the terminator, its line break
    // rejoined as CR LF; replace turns that back into LF for the comparison.
    EXPECT_EQ(QString(s->Collations[0]).replace("\r\n", "\n"), QStringLiteral("CREATE COLLATION CI FOR UTF8 FROM UNICODE\n  CASE INSENSITIVE"));
    ASSERT_EQ(s->Functions.Count(), 1);
    EXPECT_EQ(s->Functions.Name(0), QStringLiteral("F"));
    EXPECT_EQ(s->Functions[0].InputParams, QStringLiteral("(A INTEGER)"));
    // Everything between RETURNS and AS, DETERMINISTIC included, becomes OutputParams.
    EXPECT_EQ(s->Functions[0].OutputParams, QStringLiteral("INTEGER DETERMINISTIC"));
    EXPECT_EQ(s->Functions[0].Body, QStringLiteral("BEGIN RETURN A * 2; END"));
    EXPECT_EQ(s->Functions[0].Description, QStringLiteral("/* twice */"));
    EXPECT_TRUE(s->Unknown.isEmpty()) << qPrintable(s->Unknown.join('\n'));
}

TEST_F(ParserTest, StopRequestEndsBetweenStatements)
{
    // The hook runs once for each statement read. On its second call it sets CompareStopRequested,
    // so B is still completed, C is never read and the hook is not called a third time.
    int calls = 0;
    CompareProgressHook = [&](int, int) {
        if (++calls == 2)
            CompareStopRequested = true;  // set while the second statement is being read
    };
    auto s = Parse("CREATE GENERATOR A;\nCREATE GENERATOR B;\nCREATE GENERATOR C;\n");
    EXPECT_EQ(s->Generators.Count(), 2);  // the statement in hand is finished, the next is not started
    EXPECT_EQ(calls, 2);
}

TEST_F(ParserTest, ProgressReportsBasePlusLineAndMax)
{
    // The hook receives CompareProgressBase plus the number of lines read so far, with
    // CompareProgressMax passed unchanged. The generator ends on line one, giving 101, and the
    // table ends on line three, giving 103. The empty line after the final break reports nothing.
    QList<QPair<int, int>> seen;
    CompareProgressBase = 100;
    CompareProgressMax = 500;
    CompareProgressHook = [&](int pos, int max) { seen.append({pos, max}); };
    Parse("CREATE GENERATOR A;\nCREATE TABLE T (\nX INTEGER);\n");
    const QList<QPair<int, int>> expected = {{101, 500}, {103, 500}};
    EXPECT_EQ(seen, expected);
}

TEST_F(ParserTest, StatementsSharingTheLastLineAreAllRead)
{
    // All three statements on the script's only line are read before the lines run out.
    auto s = Parse("CREATE GENERATOR A; CREATE GENERATOR B; CREATE GENERATOR C;");
    EXPECT_EQ(s->Generators.Count(), 3);
    auto t = Parse("CREATE GENERATOR A; CREATE GENERATOR B");
    EXPECT_EQ(t->Generators.Count(), 1);  // an unterminated last statement is dropped
}

TEST_F(ParserTest, BytesInsideQuotesAndCommentsPassUnchanged)
{
    // A UTF-8 script read as 8-bit text: "Р" is the bytes D0 A0, and byte 160 must not become a blank.
    const QByteArray utf8 = "/* \xD0\xA0\xD0\xB0\xD0\xB7 */\n"
                            "CREATE EXCEPTION E '\xD0\xA0\xD1\x83\xD0\xB1\tx';\n"
                            "CREATE\tDOMAIN\tD\tAS\tINTEGER;\n";
    TBaseRecord s;
    // Latin-1 maps each byte to one character, so toLatin1 gives the same bytes back only if the
    // parser leaves quoted and commented text untouched. The tab inside the message stays a tab.
    ParseDDLScript(Lines(QString::fromLatin1(utf8)), s);
    ASSERT_EQ(s.Exceptions.Count(), 1);
    EXPECT_EQ(s.Exceptions[0].Message.toLatin1(), QByteArray("'\xD0\xA0\xD1\x83\xD0\xB1\tx'"));
    EXPECT_EQ(s.Exceptions[0].Description.toLatin1(), QByteArray("/* \xD0\xA0\xD0\xB0\xD0\xB7 */"));
    ASSERT_EQ(s.Domains.Count(), 1);  // tabs between words still separate them
    EXPECT_EQ(s.Domains[0].TypeText, QStringLiteral("INTEGER"));
}

TEST_F(ParserTest, LineCommentsNeitherHideClausesNorEndUpInWrittenTexts)
{
    // A "--" comment runs only to the end of its line, so DEFAULT and NOT NULL on the following
    // lines still belong to the domain. The exception's terminator comes on the line after its
    // comment. The table's comments, one holding a comma and parentheses, neither add a column nor
    // appear in TypeWritten.
    auto s = Parse("CREATE DOMAIN D AS INTEGER -- the type\n"
                   "  DEFAULT 0 -- the default\n"
                   "  NOT NULL;\n"
                   "CREATE EXCEPTION E 'x' -- a note\n"
                   ";\n"
                   "CREATE TABLE T (\n"
                   "  A INTEGER, -- first\n"
                   "  B VARCHAR(10) -- last, (really)\n"
                   ") -- end of table\n"
                   ";\n"
                   "SET TERM ^ ;\n"
                   "CREATE PROCEDURE P AS\n"
                   "BEGIN\n"
                   "  EXIT; -- leave\n"
                   "END -- done\n"
                   "^\n");
    ASSERT_EQ(s->Domains.Count(), 1);
    EXPECT_EQ(s->Domains[0].TypeText, QStringLiteral("INTEGER"));
    EXPECT_EQ(s->Domains[0].DefaultText, QStringLiteral("0"));
    EXPECT_TRUE(s->Domains[0].NotNull);
    ASSERT_EQ(s->Exceptions.Count(), 1);
    EXPECT_EQ(s->Exceptions[0].Message, QStringLiteral("'x'"));
    ASSERT_EQ(s->Tables.Count(), 1);
    const Table_Rec& t = s->Tables[0];
    ASSERT_EQ(t.Columns.Count(), 2);
    EXPECT_EQ(t.Columns[1].TypeWritten, QStringLiteral("VARCHAR(10)"));
    ASSERT_EQ(s->Procedures.Count(), 1);
    // The body as the server stores it, closing comment included; the generators end its line.
    EXPECT_EQ(s->Procedures[0].Body, QStringLiteral("BEGIN\r\n  EXIT; -- leave\r\nEND -- done"));
    // CloseLineComment appends CR LF when the text ends inside a line comment, so text joined
    // after it is not commented out. A text whose comment is already followed by a line break, and
    // a "--" inside quotes, are returned unchanged.
    EXPECT_EQ(CloseLineComment(s->Procedures[0].Body), s->Procedures[0].Body + QStringLiteral("\r\n"));
    EXPECT_EQ(CloseLineComment(QStringLiteral("a -- b\r\nc")), QStringLiteral("a -- b\r\nc"));
    EXPECT_EQ(CloseLineComment(QStringLiteral("'--'")), QStringLiteral("'--'"));
}

TEST(NamedList, LookupsIgnoreCaseAndFindTheFirstOfEqualNames)
{
    // TNamedList keeps insertion order and matches names ignoring case. Trace: IX, Other, ix, with
    // IndexOf finding the first ix at 0. Delete(0) leaves Other, ix, so IX is now at 1. After
    // renaming it, "ix" gives -1 and "renamed" gives 1, and Remove of an absent name returns
    // false.
    TNamedList<Index_Rec> list;
    // Add returns a pointer to the new item so its fields can be set at once. Find then returns
    // this first item rather than the later "ix".
    list.Add(QStringLiteral("IX"))->Unique = true;
    list.Add(QStringLiteral("Other"));
    list.Add(QStringLiteral("ix"));  // a second index of the same name is kept
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.IndexOf(QStringLiteral("iX")), 0);
    EXPECT_TRUE(list.Find(QStringLiteral("ix"))->Unique);
    EXPECT_EQ(list.IndexOf(QStringLiteral("OTHER")), 1);
    list.Delete(0);
    EXPECT_EQ(list.IndexOf(QStringLiteral("IX")), 1);
    list.Rename(1, QStringLiteral("Renamed"));
    EXPECT_EQ(list.IndexOf(QStringLiteral("ix")), -1);
    EXPECT_EQ(list.IndexOf(QStringLiteral("renamed")), 1);
    EXPECT_FALSE(list.Remove(QStringLiteral("missing")));
}

TEST_F(ParserTest, DisposeSchemaEmptiesEverything)
{
    // The two COMMENT ON statements leave one entry in Descriptions. DisposeSchema empties it
    // along with the object lists, the roles and the unknown list.
    auto s = Parse("CREATE TABLE T (A INTEGER); CREATE GENERATOR G; CREATE ROLE R; COMMENT ON TABLE T IS 'x'; COMMENT ON ROLE R IS 'y';");
    EXPECT_EQ(s->Descriptions.Count(), 1);
    DisposeSchema(*s);
    EXPECT_EQ(s->Descriptions.Count(), 0);
    EXPECT_EQ(s->Tables.Count(), 0);
    EXPECT_EQ(s->Generators.Count(), 0);
    EXPECT_TRUE(s->Roles.isEmpty());
    EXPECT_TRUE(s->Unknown.isEmpty());
}

// ---- whole scripts -----------------------------------------------------------------------------------

QStringList ReadLines(const QString& path, bool gzipped)
{
    // data stays empty when gzip fails or the file cannot be opened; Lines then gives a single
    // empty line and the parse finds nothing.
    QByteArray data;
    if (gzipped) {
        QProcess gz;
        // gzip -dc writes the decompressed script to standard output, which is read once the
        // process ends or the 30000 ms wait runs out.
        gz.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), path});
        gz.waitForFinished(30000);
        data = gz.readAllStandardOutput();
    } else {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            data = f.readAll();
    }
    // Script files are 8-bit text: Latin-1 keeps every byte.
    return Lines(QString::fromLatin1(data));
}

// Fixed system path of a compressed example script; the test below fails, rather than skips, when
// it is absent.
const char kEmployeeScript[] = "/usr/share/doc/firebird3.0-common-doc/examples/employee.sql.gz";

TEST_F(ParserTest, EmployeeExampleScript)
{
    if (!QFile::exists(QString::fromLatin1(kEmployeeScript)))
        GTEST_FAIL() << "missing " << kEmployeeScript << ": install firebird3.0-examples (scripts/setup)";
    TBaseRecord s;
    // The file is read through gzip and decoded as Latin-1 before parsing.
    ParseDDLScript(ReadLines(QString::fromLatin1(kEmployeeScript), true), s);
    EXPECT_EQ(s.Dialect, 3);  // "set sql dialect 3" follows a "--" comment line
    EXPECT_EQ(s.Connect, QStringLiteral("connect 'employee.fdb'"));
    EXPECT_EQ(s.Domains.Count(), 15);
    EXPECT_EQ(s.Generators.Count(), 2);
    EXPECT_EQ(s.Exceptions.Count(), 5);
    EXPECT_EQ(s.Indices.Count(), 12);
    EXPECT_EQ(s.Tables.Count(), 10);
    EXPECT_EQ(s.Views.Count(), 1);
    EXPECT_EQ(s.Procedures.Count(), 10);
    EXPECT_EQ(s.Triggers.Count(), 4);
    EXPECT_EQ(s.UDFs.Count(), 0);
    EXPECT_TRUE(s.Unknown.isEmpty()) << qPrintable(s.Unknown.join(u'\n'));

    // EMP_NO_GEN is the first generator the script creates.
    EXPECT_EQ(s.Generators.IndexOf(QStringLiteral("EMP_NO_GEN")), 0);
    // Generator values are stored as text, not numbers.
    EXPECT_EQ(*s.Generators.Find(QStringLiteral("EMP_NO_GEN")), QStringLiteral("145"));
    EXPECT_EQ(*s.Generators.Find(QStringLiteral("CUST_NO_GEN")), QStringLiteral("1015"));  // the last SET GENERATOR

    const Domain_Rec* prodtype = s.Domains.Find(QStringLiteral("prodtype"));
    ASSERT_TRUE(prodtype);
    EXPECT_EQ(prodtype->TypeText, QStringLiteral("VARCHAR(12)"));
    EXPECT_EQ(prodtype->DefaultText, QStringLiteral("'software'"));
    EXPECT_TRUE(prodtype->NotNull);
    EXPECT_EQ(prodtype->CheckText, QStringLiteral("(VALUE IN ('software', 'hardware', 'other', 'N/A'))"));

    const Table_Rec* job = s.Tables.Find(QStringLiteral("JOB"));
    ASSERT_TRUE(job);
    EXPECT_EQ(job->Columns.Count(), 8);
    // An array column keeps its dimension in TypeText.
    EXPECT_EQ(job->Columns.Find(QStringLiteral("LANGUAGE_REQ"))->TypeText, QStringLiteral("VARCHAR(15)[5]"));
    // The unnamed composite primary key is keyed by its three columns, normalized with " , "
    // between them.
    EXPECT_TRUE(job->Constraints.Find(QStringLiteral("(JOB_CODE , JOB_GRADE , JOB_COUNTRY)")));
    const Constr_Rec* fk = job->Constraints.Find(QStringLiteral("FK(JOB_COUNTRY)"));
    ASSERT_TRUE(fk);
    EXPECT_EQ(fk->RefTable, QStringLiteral("COUNTRY(COUNTRY)"));

    const Table_Rec* department = s.Tables.Find(QStringLiteral("DEPARTMENT"));
    ASSERT_TRUE(department);
    EXPECT_TRUE(department->Constraints.Find(QStringLiteral("FK(MNGR_NO)")));  // added by ALTER TABLE

    const Table_Rec* employee = s.Tables.Find(QStringLiteral("EMPLOYEE"));
    ASSERT_TRUE(employee);
    EXPECT_EQ(employee->Columns.Find(QStringLiteral("FULL_NAME"))->TypeWritten,
              QStringLiteral("COMPUTED BY (last_name || ', ' || first_name)"));

    const Index_Rec* minsalx = s.Indices.Find(QStringLiteral("MINSALX"));
    ASSERT_TRUE(minsalx);
    EXPECT_TRUE(minsalx->Active);  // made inactive for loading the data, active again afterwards
    EXPECT_EQ(minsalx->OnText, QStringLiteral("JOB(JOB_COUNTRY , MIN_SALARY)"));
    EXPECT_TRUE(s.Indices.Find(QStringLiteral("PRODTYPEX"))->Unique);
    EXPECT_TRUE(s.Indices.Find(QStringLiteral("MAXSALX"))->Descending);

    const Trigger_Rec* setEmpNo = s.Triggers.Find(QStringLiteral("SET_EMP_NO"));
    ASSERT_TRUE(setEmpNo);
    EXPECT_EQ(setEmpNo->TableName, QStringLiteral("EMPLOYEE"));
    EXPECT_EQ(setEmpNo->Event, QStringLiteral("before insert"));
    EXPECT_TRUE(setEmpNo->Active);  // ALTER TRIGGER ... INACTIVE, later ACTIVE
    // The stored trigger body starts at BEGIN, after the header and AS.
    EXPECT_TRUE(setEmpNo->Body.startsWith(QStringLiteral("BEGIN"))) << qPrintable(setEmpNo->Body);
    EXPECT_TRUE(s.Triggers.Find(QStringLiteral("SAVE_SALARY_CHANGE"))->Active);

    const Proc_Rec* getEmpProj = s.Procedures.Find(QStringLiteral("GET_EMP_PROJ"));
    ASSERT_TRUE(getEmpProj);
    EXPECT_EQ(getEmpProj->InputParams, QStringLiteral("(emp_no SMALLINT)"));
    EXPECT_EQ(getEmpProj->OutputParams, QStringLiteral("(proj_id CHAR(5))"));

    const Except_Rec* check = s.Exceptions.Find(QStringLiteral("CUSTOMER_CHECK"));
    ASSERT_TRUE(check);
    EXPECT_EQ(check->Message, QStringLiteral("'Overdue balance -- can not ship.'"));

    const GrantUser* pub = s.Grants.Find(QStringLiteral("PUBLIC"));
    ASSERT_TRUE(pub);
    // PUBLIC holds grants on 21 distinct objects, merged per object; COUNTRY carries ALL with the
    // grant option.
    EXPECT_EQ(pub->Objects.Count(), 21);
    EXPECT_EQ(pub->Objects.Find(QStringLiteral("COUNTRY"))->Privileges, gpAll | gpWithGrantOption);
}

// A script in the form the workbench's own DDL texts take (dialect 3, quoted names, descriptions
// before objects, CR LF line ends, SET TERM around procedures and triggers).
const char kWorkbenchScript[] =
    "SET SQL DIALECT 3;\r\n"
    "SET NAMES UTF8;\r\n"
    "CONNECT 'localhost:/db/shop.fdb' USER 'SYSDBA' PASSWORD 'pw';\r\n"
    "\r\n"
    "/* Domains */\r\n"
    "CREATE DOMAIN \"D_Money\" AS NUMERIC(15,2) DEFAULT 0 NOT NULL CHECK (VALUE >= 0);\r\n"
    "\r\n"
    "/* Generators, exceptions */\r\n"
    "CREATE GENERATOR \"Gen_Orders\";\r\n"
    "SET GENERATOR \"Gen_Orders\" TO 42;\r\n"
    "CREATE EXCEPTION \"E_Stock\" 'Not enough ''stock''';\r\n"
    "\r\n"
    "/* Tables */\r\n"
    "/* Orders of the shop */\r\n"
    "CREATE TABLE \"Orders\" (\r\n"
    "  \"Id\" INTEGER NOT NULL, /* Order number */\r\n"
    "  \"Total\" \"D_Money\",\r\n"
    "  \"Customer\" VARCHAR(40) CHARACTER SET UTF8 COLLATE UNICODE_CI,\r\n"
    "  CONSTRAINT \"PK_Orders\" PRIMARY KEY (\"Id\"));\r\n"
    "\r\n"
    "CREATE TABLE \"Lines\" (\r\n"
    "  \"Order\" INTEGER NOT NULL,\r\n"
    "  \"Qty\" SMALLINT DEFAULT 1);\r\n"
    "\r\n"
    "/*  Foreign Key Definitions  */\r\n"
    "ALTER TABLE \"Lines\" ADD CONSTRAINT \"FK_Lines\" FOREIGN KEY (\"Order\") REFERENCES \"Orders\" (\"Id\") ON DELETE CASCADE;\r\n"
    "\r\n"
    "CREATE DESCENDING INDEX \"IX_Total\" ON \"Orders\" (\"Total\");\r\n"
    "\r\n"
    "/*              Views              */\r\n"
    "CREATE VIEW \"Big_Orders\" (\"Id\") AS\r\n"
    "SELECT \"Id\" FROM \"Orders\" WHERE \"Total\" > 1000;\r\n"
    "\r\n"
    "SET TERM ^ ;\r\n"
    "/* Stored procedures */\r\n"
    "CREATE PROCEDURE \"Order_Total\" (\"Id\" INTEGER)\r\n"
    "RETURNS (\"Total\" NUMERIC(15,2))\r\n"
    "AS\r\n"
    "BEGIN\n"
    "  SELECT \"Total\" FROM \"Orders\" WHERE \"Id\" = :\"Id\" INTO :\"Total\";\n"
    "  SUSPEND;\n"
    "END^\r\n"
    "/* Triggers */\r\n"
    "CREATE TRIGGER \"Orders_BI\" FOR \"Orders\" ACTIVE BEFORE INSERT POSITION 0\r\n"
    "AS\r\n"
    "BEGIN\n"
    "  NEW.\"Id\" = GEN_ID(\"Gen_Orders\", 1);\n"
    "END^\r\n"
    "SET TERM ; ^\r\n"
    "\r\n"
    "CREATE ROLE \"Clerk\";\r\n"
    "GRANT SELECT ON \"Orders\" TO ROLE \"Clerk\";\r\n"
    "COMMIT WORK;\r\n";

TEST_F(ParserTest, WorkbenchStyleScript)
{
    TBaseRecord s;
    // Decoded as UTF-8; Lines copes with the bare LF inside the bodies as well as the CR LF
    // elsewhere.
    ParseDDLScript(Lines(QString::fromUtf8(kWorkbenchScript)), s);
    EXPECT_EQ(s.Dialect, 3);
    EXPECT_EQ(s.Names, QStringLiteral("UTF8"));
    EXPECT_EQ(s.Connect, QStringLiteral("CONNECT 'localhost:/db/shop.fdb' USER 'SYSDBA'"));
    EXPECT_EQ(s.Domains.Count(), 1);
    EXPECT_EQ(s.Generators.Count(), 1);
    EXPECT_EQ(GeneratorEntry(s, 0), QStringLiteral("Gen_Orders=42"));
    EXPECT_EQ(s.Exceptions.Count(), 1);
    // Doubled quotes inside a message stay doubled; only quoted names are undoubled.
    EXPECT_EQ(s.Exceptions[0].Message, QStringLiteral("'Not enough ''stock'''"));
    EXPECT_EQ(s.Tables.Count(), 2);
    EXPECT_EQ(s.Indices.Count(), 1);
    EXPECT_EQ(s.Views.Count(), 1);
    EXPECT_EQ(s.Procedures.Count(), 1);
    EXPECT_EQ(s.Triggers.Count(), 1);
    EXPECT_EQ(s.Roles, QStringList{QStringLiteral("Clerk")});
    EXPECT_TRUE(s.Unknown.isEmpty());

    const Domain_Rec& money = s.Domains[0];
    EXPECT_EQ(s.Domains.Name(0), QStringLiteral("D_Money"));
    EXPECT_TRUE(money.Description.isEmpty());  // "/* Domains */" is a section header

    const Table_Rec* orders = s.Tables.Find(QStringLiteral("Orders"));
    ASSERT_TRUE(orders);
    EXPECT_EQ(orders->Description, QStringLiteral("/* Orders of the shop */"));
    EXPECT_EQ(orders->Columns.Name(0), QStringLiteral("Id"));
    EXPECT_EQ(orders->Columns[0].Description, QStringLiteral("/* Order number */"));
    // A column typed by a quoted domain keeps the quotes in TypeWritten.
    EXPECT_EQ(orders->Columns[1].TypeWritten, QStringLiteral("\"D_Money\""));
    EXPECT_EQ(orders->Columns[2].Collation, QStringLiteral("UNICODE_CI"));
    // The named key constraint is found by its name, written in mixed case.
    EXPECT_TRUE(orders->Constraints.Find(QStringLiteral("PK_Orders")));

    const Table_Rec* lines = s.Tables.Find(QStringLiteral("Lines"));
    ASSERT_TRUE(lines);
    const Constr_Rec* fk = lines->Constraints.Find(QStringLiteral("FK_Lines"));
    ASSERT_TRUE(fk);
    EXPECT_EQ(fk->ColumnsWritten, QStringLiteral("(\"Order\")"));
    // RefTableWritten keeps the quotes and the blank before the parenthesis, as the ALTER TABLE
    // spelt them.
    EXPECT_EQ(fk->RefTableWritten, QStringLiteral("\"Orders\" (\"Id\")"));
    EXPECT_EQ(fk->OnDelete, QStringLiteral("cascade"));

    // The extractor's view header is a section header too: no description.
    EXPECT_EQ(s.Views[0].Description, QString());
    EXPECT_EQ(s.Views[0].ColumnListWritten, QStringLiteral("(\"Id\")"));

    const Trigger_Rec& bi = s.Triggers[0];
    EXPECT_EQ(bi.TableName, QStringLiteral("Orders"));
    EXPECT_EQ(bi.Event, QStringLiteral("before insert"));
    // The trigger body keeps quoted names and spacing as written.
    EXPECT_TRUE(bi.Body.contains(QStringLiteral("GEN_ID(\"Gen_Orders\", 1)")));

    const Proc_Rec& total = s.Procedures[0];
    EXPECT_EQ(total.InputParams, QStringLiteral("(\"Id\" INTEGER)"));
    EXPECT_EQ(total.OutputParams, QStringLiteral("(\"Total\" NUMERIC(15,2))"));

    const GrantUser* clerk = s.Grants.Find(QStringLiteral("Clerk"));
    ASSERT_TRUE(clerk);
    // TO ROLE sets the grantee type to ROLE.
    EXPECT_EQ(clerk->GranteeType, QStringLiteral("ROLE"));
}

// A script cut anywhere (an editor's half-typed text, a truncated file) never brings the parser down.
TEST_F(ParserTest, ScriptCutAtEveryPosition)
{
    // The workbench script plus lines exercising more clauses. The loop parses every prefix from
    // the empty text up to the whole script, full.size() + 1 parses in all.
    const QString full = QString::fromUtf8(kWorkbenchScript) + QString::fromUtf8(
        "CREATE DOMAIN X AS INTEGER DEFAULT 1 NOT NULL CHECK (VALUE > 0) COLLATE C;\r\n"
        "ALTER DOMAIN X SET DEFAULT 2 ADD CONSTRAINT CHECK (VALUE > 1) TYPE BIGINT DROP NOT NULL;\r\n"
        "CREATE TABLE Y (A INTEGER GENERATED BY DEFAULT AS IDENTITY (START WITH 1) PRIMARY KEY, "
        "B INTEGER REFERENCES Y (A) ON DELETE SET NULL ON UPDATE CASCADE, C VARCHAR(5) CHECK (C <> ''));\r\n"
        "ALTER TABLE Y ALTER COLUMN B TYPE BIGINT, DROP CONSTRAINT Q, ADD CONSTRAINT Z UNIQUE (C);\r\n"
        "DECLARE EXTERNAL FUNCTION F INTEGER RETURNS INTEGER BY VALUE ENTRY_POINT 'f' MODULE_NAME 'm';\r\n"
        "REVOKE GRANT OPTION FOR UPDATE (A) ON Y FROM USER JOE;\r\n");
    // Only EScriptConvertError is caught, so any other exception fails the test. parsed must
    // exceed half the script length, so at most about half the cuts may throw.
    int parsed = 0;
    for (int cut = 0; cut <= full.size(); ++cut) {
        TBaseRecord s;
        try {
            ParseDDLScript(Lines(full.left(cut)), s);
            ++parsed;
        } catch (const EScriptConvertError&) {
            // a dialect or position cut in the middle of its number
            continue;
        }
        // The whole script gives its objects.
        if (cut == full.size()) {
            EXPECT_TRUE(s.Domains.Find(QStringLiteral("X")));
            EXPECT_TRUE(s.Tables.Find(QStringLiteral("Y")));
        }
    }
    // Only cuts inside a number may be refused; nearly every cut parses.
    EXPECT_GT(parsed, full.size() / 2);
}

// Real scripts written elsewhere: they parse without an error into plausible schemas.
TEST_F(ParserTest, SharedTestScripts)
{
    // Each case names a script from the test data directory with lower bounds on tables and
    // procedures, not exact counts.
    const struct
    {
        const char* file;
        int minTables;
        int minProcedures;
    } cases[] = {
        {"sample-DB_-_firebird.sql", 5, 1},
        {"sql-ex-open-data.sql", 19, 0},
        {"oltp-emul-01_initial_DDL.sql", 20, 20},
    };
    for (const auto& c : cases) {
        // TestDataFile resolves the file name to a path, and the ASSERT stops the test at the
        // first missing file.
        const QString path = ksntest::TestDataFile(QString::fromLatin1(c.file));
        ASSERT_TRUE(QFile::exists(path)) << qPrintable(path);
        TBaseRecord s;
        ASSERT_NO_THROW(ParseDDLScript(ReadLines(path, false), s)) << c.file;
        EXPECT_GE(s.Tables.Count(), c.minTables) << c.file;
        EXPECT_GE(s.Procedures.Count(), c.minProcedures) << c.file;
        // Every parsed table must have a name and at least one column, which a statement split at
        // the wrong place would break.
        for (int i = 0; i < s.Tables.Count(); ++i) {
            EXPECT_FALSE(s.Tables.Name(i).isEmpty()) << c.file;
            EXPECT_GT(s.Tables[i].Columns.Count(), 0) << c.file << " " << qPrintable(s.Tables.Name(i));
        }
    }
}

}  // namespace
