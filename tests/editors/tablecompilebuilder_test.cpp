// The table statement and the constraint work a compile builds from the editor's rows.
#include <gtest/gtest.h>

#include "CompileFixture.h"
#include "editors/TableCompileBuilder.h"
#include "model/SQLTable.h"
#include "support/CaseName.h"

using compiletest::EditorData;

namespace {

// What one Build produced: the statement text, plus the field names of the rows the builder listed
// as uncarriable.
struct Built {
    QString statement;
    QStringList uncarriable;
};

// One table T, loaded with the columns the rows name, domains D_CHARGE (CHAR(1)) and D_INT (INTEGER).
struct Fixture {
    ksntest::TempHome home;
    EditorData data;
    TSQLTable table{"T"};
    TSQLFieldList domains;
    // Holds only pointers into data, table and domains, which are declared before it, so they are
    // built first and outlive it.
    TTableCompileBuilder builder;

    Fixture(int dialect, bool isNew = false)
    {
        domains.AddField("D_CHARGE", "CHAR(1)", 14, 0);
        domains.AddField("D_INT", "INTEGER", 8, 0);
        builder.MT = &data.MT;
        builder.FKTable = &data.FKTable;
        builder.ITable = &data.ITable;
        builder.UTable = &data.UTable;
        builder.CTable = &data.CTable;
        builder.Table = &table;
        builder.Domains = &domains;
        builder.TableName = "T";
        builder.IsNew = isNew;
        builder.SQLDialect = dialect;
    }
    // Adds an INTEGER column to the loaded table with the given computed and check sources. This
    // is the before state that the builder compares an editor row against.
    void Loaded(const QString& name, const QString& computed = QString(), const QString& check = QString())
    {
        const int i = table.Fields.AddField(name, "INTEGER", 8, 0);
        table.Fields[i]->ComputedSource = computed;
        table.Fields[i]->CheckSource = check;
    }
    // Runs the builder and copies its statement and the names from its Uncarriable list.
    Built Build()
    {
        builder.Build();
        Built b{builder.Statement, {}};
        for (const auto& u : builder.Uncarriable)
            b.uncarriable.append(u.FieldName);
        return b;
    }
};

// statement is the full expected text; an empty string means the row must produce no ALTER at all.
struct ColumnCase {
    const char* name;
    int dialect;
    EditorData::Column column;
    const char* loadedComputed;
    const char* loadedCheck;
    const char* statement;
};

// Builds a row in state 2 with the same old and new name and the given old and new types. In the
// cases below, state 1 yields an add clause and state 3 a drop clause, while 4 and 5 yield
// nothing.
EditorData::Column Changed(const char* name, const char* oldType, const char* type)
{
    EditorData::Column c;
    c.state = 2;
    c.name = c.oldName = name;
    c.oldType = oldType;
    c.type = type;
    return c;
}

// Takes the row by value, applies the tweak and returns the copy, so each table entry can adjust a
// field inline without changing a shared row.
EditorData::Column With(EditorData::Column c, const std::function<void(EditorData::Column&)>& f)
{
    f(c);
    return c;
}

// Rows to note: a type differing only in letter case writes nothing. In rename-and-widen, the TO
// clause comes last because the earlier clauses still name B. A keyword or a stored mixed-case
// name is quoted. The loaded form "D_CHARGE <char(1)>" counts as equal to D_CHARGE. A column added
// on a domain gets no CHARACTER SET or COLLATE, even though the row carries them.
const ColumnCase kColumnCases[] = {
    {"type widened", 3, Changed("B", "SMALLINT", "INTEGER"), "", "", "ALTER TABLE T\r\nALTER COLUMN B TYPE INTEGER"},
    {"type widened dialect 1", 1, Changed("B", "SMALLINT", "INTEGER"), "", "", "ALTER TABLE T\r\nALTER COLUMN B TYPE INTEGER"},
    {"type letter case only", 3, Changed("B", "integer", "INTEGER"), "", "", ""},
    {"default set", 3, With(Changed("B", "INTEGER", "INTEGER"), [](auto& c) { c.def = "7"; c.oldDef = ""; }), "", "",
     "ALTER TABLE T\r\nALTER COLUMN B SET DEFAULT 7"},
    {"default set dialect 1", 1, With(Changed("B", "INTEGER", "INTEGER"), [](auto& c) { c.def = "7"; c.oldDef = ""; }), "", "",
     "ALTER TABLE T\r\nALTER COLUMN B SET DEFAULT 7"},
    {"default dropped", 3, With(Changed("B", "INTEGER", "INTEGER"), [](auto& c) { c.oldDef = "7"; c.def = ""; }), "", "",
     "ALTER TABLE T\r\nALTER COLUMN B DROP DEFAULT"},
    {"not null set", 3, With(Changed("B", "INTEGER", "INTEGER"), [](auto& c) { c.isNull = false; c.oldNotNull = false; }), "", "",
     "ALTER TABLE T\r\nALTER COLUMN B SET NOT NULL"},
    {"not null dropped", 3, With(Changed("B", "INTEGER", "INTEGER"), [](auto& c) { c.isNull = true; c.oldNotNull = true; }), "", "",
     "ALTER TABLE T\r\nALTER COLUMN B DROP NOT NULL"},
    {"renamed", 3, With(Changed("B", "INTEGER", "INTEGER"), [](auto& c) { c.name = "BB"; }), "", "",
     "ALTER TABLE T\r\nALTER COLUMN B TO BB"},
    {"renamed to a keyword", 3, With(Changed("B", "INTEGER", "INTEGER"), [](auto& c) { c.name = "order"; }), "", "",
     "ALTER TABLE T\r\nALTER COLUMN B TO \"ORDER\""},
    {"renamed and widened: the new name last", 3,
     With(Changed("B", "SMALLINT", "BIGINT"), [](auto& c) { c.name = "BB"; c.def = "0"; c.oldDef = ""; }), "", "",
     "ALTER TABLE T\r\nALTER COLUMN B TYPE BIGINT,\r\nALTER COLUMN B SET DEFAULT 0,\r\nALTER COLUMN B TO BB"},
    {"stored mixed-case name under NoQuotes", 3, Changed("Foo", "INTEGER", "BIGINT"), "", "",
     "ALTER TABLE T\r\nALTER COLUMN \"Foo\" TYPE BIGINT"},
    {"domain unchanged equals its loaded form", 3, Changed("F", "D_CHARGE <char(1)>", "D_CHARGE"), "", "", ""},
    {"built-in type to a domain", 3, Changed("F", "SMALLINT", "D_INT"), "", "", "ALTER TABLE T\r\nALTER COLUMN F TYPE D_INT"},
    {"domain to a built-in type by its base type", 3, Changed("F", "D_CHARGE <char(1)>", "VARCHAR(5)"), "", "",
     "ALTER TABLE T\r\nALTER COLUMN F TYPE VARCHAR(5)"},
    {"computed expression changed", 3,
     With(Changed("C", "", ""), [](auto& c) { c.computed = "(B + 2)"; }), "(B + 1)", "",
     "ALTER TABLE T\r\nALTER COLUMN C COMPUTED BY (B + 2)"},
    {"only the check unchanged writes nothing", 3, With(Changed("B", "INTEGER", "INTEGER"), [](auto& c) { c.check = "B > 0"; }), "",
     "B > 0", ""},
    {"dropped", 3, With(Changed("B", "INTEGER", "INTEGER"), [](auto& c) { c.state = 3; }), "", "", "ALTER TABLE T\r\ndrop B"},
    {"dropped dialect 1", 1, With(Changed("B", "INTEGER", "INTEGER"), [](auto& c) { c.state = 3; }), "", "",
     "ALTER TABLE T\r\ndrop B"},
    {"added", 3,
     With(Changed("N", "", "VARCHAR(10)"), [](auto& c) { c.state = 1; c.oldName = ""; c.def = "'x'"; c.isNull = false; c.charset = "UTF8"; c.collation = "UNICODE_CI"; }),
     "", "", "ALTER TABLE T\r\nadd N VARCHAR(10) CHARACTER SET UTF8 DEFAULT 'x' NOT NULL COLLATE UNICODE_CI"},
    {"added on a domain whose name holds CHAR: no character set", 3,
     With(Changed("N", "", "D_CHARGE"), [](auto& c) { c.state = 1; c.oldName = ""; c.charset = "UTF8"; c.collation = "UNICODE_CI"; }),
     "", "", "ALTER TABLE T\r\nadd N D_CHARGE"},
    {"keep data and description-only rows write nothing", 3,
     With(Changed("B", "INTEGER", "BIGINT"), [](auto& c) { c.state = 4; }), "", "", ""},
    {"description only", 3, With(Changed("B", "INTEGER", "BIGINT"), [](auto& c) { c.state = 5; }), "", "", ""},
};

class BuilderColumns : public ::testing::TestWithParam<ColumnCase> {};

// Added rows have an empty oldName, so the loaded column takes the new name instead. Both dialects
// are expected to give the same text here, and no case may be left uncarriable.
TEST_P(BuilderColumns, Statement)
{
    const ColumnCase& c = GetParam();
    Fixture f(c.dialect);
    f.Loaded(c.column.oldName.isEmpty() ? c.column.name : c.column.oldName, c.loadedComputed, c.loadedCheck);
    f.data.AddColumn(c.column);
    const Built b = f.Build();
    EXPECT_EQ(b.statement.toStdString(), std::string(c.statement));
    EXPECT_TRUE(b.uncarriable.isEmpty()) << b.uncarriable.join(",").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, BuilderColumns, ::testing::ValuesIn(kColumnCases), ksntest::CaseName());

struct RefusedCase {
    const char* name;
    EditorData::Column column;
    const char* loadedCheck;
    const char* reason;
};

// Each case changes something a plain ALTER does not carry: the type, character set, collation, a
// check differing from the loaded one, or an array's type. reason is a substring the Reason text
// must contain.
const RefusedCase kRefused[] = {
    {"type the rule refuses", Changed("B", "VARCHAR(10)", "INTEGER"), "", "the type VARCHAR(10) to INTEGER"},
    {"character set", With(Changed("B", "VARCHAR(10)", "VARCHAR(10)"), [](auto& c) { c.oldCharset = "UTF8"; c.charset = "WIN1252"; }),
     "", "the character set"},
    {"collation", With(Changed("B", "VARCHAR(10)", "VARCHAR(10)"), [](auto& c) { c.charset = "UTF8"; c.oldCollation = ""; c.collation = "UNICODE_CI"; }),
     "", "the collation"},
    {"column check", With(Changed("B", "INTEGER", "INTEGER"), [](auto& c) { c.check = "B > 1"; }), "B > 0", "the check"},
    {"array type", With(Changed("B", "INTEGER", "BIGINT"), [](auto& c) { c.array = "[1:5]"; }), "", "the type of an array"},
};

class BuilderRefused : public ::testing::TestWithParam<RefusedCase> {};

// First without DropAndReAdd: the statement stays empty and B is listed exactly once, with its
// reason. Then with B in DropAndReAdd: nothing is listed, and one ALTER TABLE drops B before
// adding it again.
TEST_P(BuilderRefused, IsListedNotSkippedAndDropAndAddOnlyWhenAccepted)
{
    const RefusedCase& c = GetParam();
    {
        Fixture f(3);
        f.Loaded("B", "", c.loadedCheck);
        f.data.AddColumn(c.column);
        f.builder.Build();
        EXPECT_TRUE(f.builder.Statement.isEmpty()) << f.builder.Statement.toStdString();
        ASSERT_EQ(f.builder.Uncarriable.size(), 1);
        EXPECT_EQ(f.builder.Uncarriable[0].FieldName, "B");
        EXPECT_TRUE(f.builder.Uncarriable[0].Reason.contains(c.reason)) << f.builder.Uncarriable[0].Reason.toStdString();
    }
    Fixture f(3);
    f.Loaded("B", "", c.loadedCheck);
    f.data.AddColumn(c.column);
    f.builder.DropAndReAdd.insert("B");
    f.builder.Build();
    EXPECT_TRUE(f.builder.Uncarriable.isEmpty());
    EXPECT_TRUE(f.builder.Statement.startsWith("ALTER TABLE T\r\ndrop B,\r\nadd B ")) << f.builder.Statement.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, BuilderRefused, ::testing::ValuesIn(kRefused), ksntest::CaseName());

} // namespace

// A new table gets CREATE TABLE with its name unquoted as typed. The key column (NewColumn's third
// argument true) gets NOT NULL, and the text column gets its character set. The key name is
// derived as TableName plus "_PK", giving New_Table_PK, and the key goes into Creates, not into
// the statement.
TEST(TableCompileBuilder, ANewTableGetsCreateTableAndItsKeyName)
{
    Fixture f(3, true);
    f.builder.TableName = "New_Table";
    f.table.PrimaryKeyFields = QStringList{"ID"};
    f.table.PrimaryKeyChanged = true;
    f.data.AddColumn(EditorData::NewColumn("ID", "INTEGER", true));
    EditorData::Column name = EditorData::NewColumn("Name", "VARCHAR(20)", false);
    name.charset = "UTF8";
    f.data.AddColumn(name);
    f.builder.Build();
    EXPECT_EQ(f.builder.Statement.toStdString(), "CREATE TABLE New_Table(\r\nID INTEGER NOT NULL,\r\nName VARCHAR(20) CHARACTER SET UTF8)");
    EXPECT_EQ(f.table.PrimaryKeyName, "New_Table_PK");
    ASSERT_EQ(f.builder.Creates.size(), 1);
    EXPECT_EQ(f.builder.Creates[0].CType, "PRIMARY KEY");
}

// The arguments are the table, the state, the new name and the old name. Changed (2) FK_OLD is
// dropped by its old name and created as FK_NEW; dropped (3) IX_GONE is only dropped; new (1)
// UQ_NEW is only created; unchanged (0) CK_SAME is untouched. The lists are compared in order, and
// no column row means an empty statement.
TEST(TableCompileBuilder, ChangedConstraintsAreDroppedByOldNameAndCreatedByNewName)
{
    Fixture f(3);
    EditorData::AddConstraint(f.data.FKTable, 2, "FK_NEW", "FK_OLD");
    EditorData::AddConstraint(f.data.ITable, 3, "IX_GONE", "IX_GONE");
    EditorData::AddConstraint(f.data.UTable, 1, "UQ_NEW", "");
    EditorData::AddConstraint(f.data.CTable, 0, "CK_SAME", "CK_SAME");
    f.builder.Build();
    QStringList drops, creates;
    for (const auto& c : f.builder.Drops)
        drops.append(c.CType + ":" + c.CName);
    for (const auto& c : f.builder.Creates)
        creates.append(c.CType + ":" + c.CName);
    EXPECT_EQ(drops, QStringList({"FOREIGN KEY:FK_OLD", "INDEX:IX_GONE"}));
    EXPECT_EQ(creates, QStringList({"FOREIGN KEY:FK_NEW", "UNIQUE:UQ_NEW"}));
    EXPECT_TRUE(f.builder.Statement.isEmpty());
}

// Two refusals, each thrown as ETableCompileError. The first is a key over a column made nullable
// (NewColumn's third argument false). The second is a derived key name, table name plus "_PK",
// longer than 31 characters, whose message must mention 31.
TEST(TableCompileBuilder, RefusesAKeyOnANullableColumnAndAKeyNameOver31Characters)
{
    {
        Fixture f(3, true);
        f.table.PrimaryKeyFields = QStringList{"ID"};
        f.table.PrimaryKeyChanged = true;
        f.data.AddColumn(EditorData::NewColumn("ID", "INTEGER", false));
        EXPECT_THROW(f.builder.Build(), ETableCompileError);
    }
    Fixture f(3, true);
    f.builder.TableName = "A_TABLE_NAME_OF_TWENTY_NINE_CH";   // + "_PK" = 33 characters
    f.table.PrimaryKeyFields = QStringList{"ID"};
    f.table.PrimaryKeyChanged = true;
    f.data.AddColumn(EditorData::NewColumn("ID", "INTEGER", true));
    try {
        f.builder.Build();
        FAIL() << "no error";
    } catch (const ETableCompileError& e) {
        EXPECT_TRUE(e.Message().contains("31")) << e.Message().toStdString();
    }
}
