// Definitions built in memory: lists, the DDL texts of every builder, taking routine sources apart.
#include <gtest/gtest.h>

#include "ModelFixture.h"
#include "model/SQLConstraints.h"
#include "model/SQLDomainList.h"
#include "model/SQLProcedure.h"
#include "model/SQLTable.h"
#include "model/SQLView.h"

using modeltest::ModelTest;

namespace {

class ModelText : public ModelTest {};

// AddField trims blanks from the name and type, cuts the name to 31 characters (40 N's plus
// padding become 31 N's) and returns the new entry's index, 0 for the first. IndexOfName matches
// case exactly, so "name" gives -1. AddFieldWithDescription sets no type codes: IBDataTypeCode
// stays -1 and BDEDataTypeCode 0.
TEST_F(ModelText, FieldListCutsTrimsAndFindsExactNames)
{
    TSQLFieldList list;
    const QString longName = QString(40, 'N');
    EXPECT_EQ(list.AddField("  " + longName + "  ", " INTEGER ", 8, 3), 0);
    EXPECT_EQ(list[0]->FieldName, QString(31, 'N'));
    EXPECT_EQ(list[0]->DataType, "INTEGER");
    list.AddField("NAME", "VARCHAR(10)", 37, 3);
    EXPECT_EQ(list.IndexOfName("NAME"), 1);
    EXPECT_EQ(list.IndexOfName("name"), -1);
    const int d = list.AddFieldWithDescription("X", "T", "desc");
    EXPECT_EQ(list[d]->IBDataTypeCode, -1);
    EXPECT_EQ(list[d]->BDEDataTypeCode, 0);
    EXPECT_EQ(list[d]->Description, "desc");

    list[1]->CharacterLength = 10;
    list[1]->CollationName = "UNICODE_CI";
    TSQLFieldList copy;
    copy.AddField("OLD", "X", 0, 0);
    // Assign replaces what the target held, so the "OLD" entry is gone and three entries remain;
    // the collation comes across while CharacterLength reads 0.
    copy.Assign(list);
    ASSERT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy[1]->CollationName, "UNICODE_CI");
    EXPECT_EQ(copy[1]->CharacterLength, 0);  // not copied
}

// Parameter names and types are cut to 31 characters and descriptions to 1024, so 2000 d's keep
// 1024. The description variant leaves DataTypeCode at -1.
TEST_F(ModelText, ParamListCutsNamesTypesAndDescriptions)
{
    TSQLParamList list;
    list.AddParam(QString(40, 'P'), QString(40, 'T'), 8);
    EXPECT_EQ(list[0]->ParameterName.size(), 31);
    EXPECT_EQ(list[0]->DataType.size(), 31);
    list.AddParamWithDescription("D", "INTEGER", QString(2000, 'd'));
    EXPECT_EQ(list[1]->Description.size(), 1024);
    EXPECT_EQ(list[1]->DataTypeCode, -1);
}

// Table, view and procedure report kinds 0, 1 and 2; indices, every constraint type and the domain
// list all report 8.
TEST_F(ModelText, ObjectKinds)
{
    EXPECT_EQ(TSQLTable().GetObjectKind(), 0);
    EXPECT_EQ(TSQLView().GetObjectKind(), 1);
    EXPECT_EQ(TSQLProcedure().GetObjectKind(), 2);
    EXPECT_EQ(TSQLIndex().GetObjectKind(), 8);
    EXPECT_EQ(TSQLCheck().GetObjectKind(), 8);
    EXPECT_EQ(TSQLUnique().GetObjectKind(), 8);
    EXPECT_EQ(TSQLForeignKey().GetObjectKind(), 8);
    EXPECT_EQ(TSQLDomainList().GetObjectKind(), 8);
}

TEST_F(ModelText, CommentsCannotBeClosedByTheirText)
{
    EXPECT_EQ(CommentSafe("plain 'quoted' text"), "plain 'quoted' text");
    EXPECT_EQ(CommentSafe("a */ drop table t; /*"), "a * / drop table t; /*");
    EXPECT_EQ(CommentSafe("**//"), "** //");
    EXPECT_FALSE(SQLComment("/*", "x*/*/y", "*/").mid(2).chopped(2).contains("*/"));
}

// One domain case: a label shown on failure, the type code, declared type, character set,
// collation, nullability, CHECK text and the exact expected DDL.
struct DomainCase {
    const char* name;
    int code;
    const char* type;
    const char* charset;
    const char* collation;
    bool isNull;
    const char* check;
    const char* expected;
};

TEST_F(ModelText, FieldDomainText)
{
    // Rules traced here: a collation equal to the set's name is dropped for ISO8859_1 and UTF8
    // alike, any other collation is written last after CHECK, a NONE or empty set writes no
    // CHARACTER SET, and IsNull false adds NOT NULL.
    const DomainCase cases[] = {
        {"listed default collation", 37, "VARCHAR(10)", "ISO8859_1", "ISO8859_1", false, "",
         "CREATE DOMAIN F VARCHAR(10) CHARACTER SET ISO8859_1 NOT NULL"},
        {"other collation of the set, CHECK before COLLATE", 37, "VARCHAR(10)", "ISO8859_1", "DE_DE", false,
         "VALUE > ''", "CREATE DOMAIN F VARCHAR(10) CHARACTER SET ISO8859_1 NOT NULL CHECK (VALUE > '') COLLATE DE_DE"},
        {"unlisted set, its own collation", 14, "CHAR(3)", "UTF8", "UTF8", true, "",
         "CREATE DOMAIN F CHAR(3) CHARACTER SET UTF8"},
        {"unlisted set, another collation", 14, "CHAR(3)", "UTF8", "UNICODE_CI", true, "",
         "CREATE DOMAIN F CHAR(3) CHARACTER SET UTF8 COLLATE UNICODE_CI"},
        {"character set NONE", 37, "VARCHAR(5)", "NONE", "NONE", true, "", "CREATE DOMAIN F VARCHAR(5)"},
        {"number", 8, "INTEGER", "", "", true, "VALUE > 0", "CREATE DOMAIN F INTEGER CHECK (VALUE > 0)"},
    };
    for (const DomainCase& c : cases) {
        TSQLField f;
        f.FieldName = "F";
        f.IBDataTypeCode = c.code;
        f.DataType = c.type;
        f.CharsetName = c.charset;
        f.CollationName = c.collation;
        f.IsNull = c.isNull;
        f.CheckSource = c.check;
        QString text;
        // The exact equality at the end of the second block shows this call replaces the text
        // rather than appending to it.
        BuildFieldDomainDDL(&f, text);
        EXPECT_EQ(text, c.expected) << c.name;
    }

    // Without a base type the domain is declared with the domain name as its type, and the
    // lower-case field name is quoted.
    TSQLField f;
    f.FieldName = "lower";
    f.DataType = "D_NAME";
    f.IsDomainBased = true;
    f.IBDataTypeCode = 37;
    QString text;
    BuildFieldDomainDDL(&f, text);
    EXPECT_EQ(text, "CREATE DOMAIN \"lower\" D_NAME");
    // With the base type known, Firebird 3's refusal of a domain as a domain's type is avoided.
    f.BaseDataType = "VARCHAR(20)";
    f.CharsetName = "UTF8";
    f.DefaultSource = "'x'";
    f.IsNull = false;
    // Order of the clauses: type, CHARACTER SET, DEFAULT, then NOT NULL.
    BuildFieldDomainDDL(&f, text);
    EXPECT_EQ(text, "CREATE DOMAIN \"lower\" VARCHAR(20) CHARACTER SET UTF8 DEFAULT 'x' NOT NULL");
}

// Index DDL takes its table name from Description, writes UNIQUE and DESCENDING from the flags,
// and quotes field names that are not upper case, here "b".
TEST_F(ModelText, IndexAndForeignKeyTexts)
{
    TSQLIndex i;
    i.SetName("IX_A");
    i.Description = "T";
    i.Fields = {"A", "b"};
    i.Unique = true;
    i.Ascending = false;
    EXPECT_EQ(i.DDL(), "CREATE UNIQUE DESCENDING INDEX IX_A ON T(A,\"b\")");
    i.Fields.clear();
    i.Unique = false;
    i.Ascending = true;
    // With no fields and an expression, COMPUTED BY takes the place of the column list.
    i.ExpressionSource = "(UPPER(NAME))";
    EXPECT_EQ(i.DDL(), "CREATE INDEX IX_A ON T COMPUTED BY (UPPER(NAME))");

    // The server-style name INTEG_12 drops the CONSTRAINT clause. RESTRICT and NO ACTION are not
    // written, while CASCADE and SET NULL are. RefFields is a comma-separated string whose items
    // get the same quoting as Fields, so "y" is quoted.
    TSQLForeignKey f;
    f.SetName("INTEG_12");
    f.TableName = "T";
    f.Fields = {"A", "B C"};
    f.ReferencedTable = "R";
    f.RefFields = "X,y";
    f.UpdateAction = "RESTRICT";
    f.DeleteAction = "CASCADE";
    EXPECT_EQ(f.DDL(), "ALTER TABLE T ADD FOREIGN KEY (A,\"B C\") REFERENCES R(X,\"y\") ON DELETE CASCADE");
    f.SetName("FK_T_A");
    f.UpdateAction = "SET NULL";
    f.DeleteAction = "NO ACTION";
    EXPECT_EQ(f.DDL(), "ALTER TABLE T ADD CONSTRAINT FK_T_A FOREIGN KEY (A,\"B C\") REFERENCES R(X,\"y\") ON UPDATE SET NULL");
    // Only "INTEG_" and digits is a name the server made.
    f.SetName("PK_INTEGRATION");
    EXPECT_TRUE(f.DDL().contains("ADD CONSTRAINT PK_INTEGRATION FOREIGN KEY"));
}

// AddUnique splits its field text on CRLF or LF alike, giving three fields. Deleting an index past
// the end throws std::out_of_range.
TEST_F(ModelText, ListsAddDeleteAndFind)
{
    TSQLUniqueList u;
    u.AddUnique("UQ", "A\r\nB\nC");
    ASSERT_EQ(u[0]->Fields, QStringList({"A", "B", "C"}));
    EXPECT_EQ(u.IndexOfName("UQ"), 0);
    EXPECT_EQ(u.IndexOfName("uq"), -1);
    EXPECT_THROW(u.Delete(5), std::out_of_range);
    u.Delete(0);
    EXPECT_EQ(u.Count(), 0);

    TSQLFKList fk;
    // Argument order as the checks below show: name, fields, table, referenced table, referenced
    // fields, update action, delete action. ReferencedConstraint is not set by this call and stays
    // empty after Assign.
    fk.AddForeignKey("F", "A", "T", "R", "X", "CASCADE", "");
    TSQLFKList copy;
    copy.Assign(fk);
    EXPECT_EQ(copy[0]->ReferencedTable, "R");
    EXPECT_EQ(copy[0]->UpdateAction, "CASCADE");
    EXPECT_TRUE(copy[0]->ReferencedConstraint.isEmpty());

    TSQLCheckList ck;
    ck.AddCheck("C1", "(A > 0)");
    TSQLCheckList ck2;
    ck2.Assign(ck);
    EXPECT_EQ(ck2[0]->CheckSource, "(A > 0)");
}

TSQLTable* SmallTable()
{
    auto* t = new TSQLTable("T");
    t->Fields.AddField("ID", "INTEGER", 8, 3);
    t->Fields[0]->IsNull = false;
    t->Fields.AddField("NAME", "VARCHAR(10)", 37, 3);
    t->Fields[1]->IsNull = true;
    t->Fields[1]->CharsetName = "UTF8";
    t->Fields[1]->Description = "the */ name";
    return t;
}

TEST_F(ModelText, CreateTableTextWithoutKeys)
{
    std::unique_ptr<TSQLTable> t(SmallTable());
    QString text;
    t->GetCreateTableDDL(text);
    EXPECT_EQ(text, "CREATE TABLE T (\r\n"
                    "       ID INTEGER NOT NULL,\r\n"
                    "       NAME VARCHAR(10)    /*the * / name*/\r\n"
                    ");\r\n\r\n");
}

TEST_F(ModelText, ExternalTableText)
{
    std::unique_ptr<TSQLTable> t(SmallTable());
    // The path is given in double quotes. It comes out as a single-quoted literal with the
    // apostrophe doubled and two spaces before the parenthesis.
    t->ExternalFile = "\"/data/o'brien.dat\"";
    QString text;
    t->GetCreateTableDDL(text);
    EXPECT_TRUE(text.startsWith("CREATE TABLE T EXTERNAL FILE '/data/o''brien.dat'  (\r\n")) << qPrintable(text);
}

// The key line is indented six spaces. While ShowSystemConstraintName is true the INTEG_7 name is
// not printed; setting it false writes CONSTRAINT INTEG_7. The later UNIQUE line follows after a
// comma and, with an INTEG_ name and the flag true again, is also unnamed.
TEST_F(ModelText, CreateTableTextKeysAndNames)
{
    std::unique_ptr<TSQLTable> t(SmallTable());
    t->PrimaryKeyFields = {"ID"};
    t->PrimaryKeyName = "INTEG_7";
    QString text;
    t->GetCreateTableDDL(text);
    EXPECT_TRUE(text.contains("/*the * / name*/\r\n      PRIMARY KEY (ID)\r\n);")) << qPrintable(text);
    t->ShowSystemConstraintName = false;
    t->GetCreateTableDDL(text);
    EXPECT_TRUE(text.contains("      CONSTRAINT INTEG_7 PRIMARY KEY (ID)\r\n);")) << qPrintable(text);
    t->UniqueConstraints.AddUnique("INTEG_8", "NAME");
    t->ShowSystemConstraintName = true;
    t->GetCreateTableDDL(text);
    EXPECT_TRUE(text.contains("      PRIMARY KEY (ID),\r\n      UNIQUE (NAME)\r\n);")) << qPrintable(text);
}

TEST_F(ModelText, CreateTableTextColumnForms)
{
    // A table name with a blank or lower-case letters is quoted in the header.
    TSQLTable t("Mixed Case");
    // Adds a field and returns a pointer to it through the index AddField returns.
    auto add = [&](const char* name, const char* type, int code) -> TSQLField* {
        return t.Fields[t.Fields.AddField(name, type, code, 3)];
    };
    TSQLField* c = add("C", "CHAR(3)", 14);  // no character set known: the database default
    c->IsNull = true;
    TSQLField* d = add("D", "DCHAR", 14);     // a domain whose name contains CHAR
    d->IsDomainBased = true;
    d->IsNull = false;
    d->ArrayString = "[1:2]";
    TSQLField* b = add("B", "BLOB SUB_TYPE 1 SEGMENT SIZE 100", 261);
    b->IsNull = true;
    b->CharsetName = "WIN1252";
    TSQLField* k = add("K", "INTEGER", 8);
    k->IsNull = true;
    k->ComputedSource = "(1 + 1)";
    TSQLField* g = add("G", "BIGINT", 16);
    g->IsIdentity = true;
    g->IsNull = false;

    QString text;
    t.GetCreateTableDDL(text);
    // Traced forms: the domain-based D gets no character set despite CHAR in its name, the
    // computed K loses its type and nullability, and the identity clause comes before NOT NULL.
    EXPECT_EQ(text, "CREATE TABLE \"Mixed Case\" (\r\n"
                    "       C CHAR(3) CHARACTER SET UTF8,\r\n"
                    "       D DCHAR NOT NULL,\r\n"
                    "       B BLOB SUB_TYPE 1 SEGMENT SIZE 100 CHARACTER SET WIN1252,\r\n"
                    "       K COMPUTED BY (1 + 1),\r\n"
                    "       G BIGINT GENERATED BY DEFAULT AS IDENTITY NOT NULL\r\n"
                    ");\r\n\r\n");

    // With the domain list, a NOT NULL domain is not repeated.
    TSQLFieldList domains;
    // Once the table can see this list and DCHAR is NOT NULL there, the column no longer repeats
    // NOT NULL. DomainList points at a local, so the list must outlive every DDL call that reads
    // it.
    domains.AddField("DCHAR", "CHAR(10)", 14, 0);
    domains[0]->IsNull = false;
    t.DomainList = &domains;
    t.GetCreateTableDDL(text);
    EXPECT_TRUE(text.contains("       D DCHAR,\r\n")) << qPrintable(text);

    // With relation type 5 GetDDL writes a global temporary table with ON COMMIT DELETE ROWS,
    // headed by the description comment with one leading space; OnlyTableDDL is set for this call.
    t.RelationType = 5;
    t.OnlyTableDDL = true;
    t.Description = "temp";
    t.GetDDL(text);
    EXPECT_TRUE(text.startsWith("/* temp*/\r\nCREATE GLOBAL TEMPORARY TABLE \"Mixed Case\" (")) << qPrintable(text);
    EXPECT_TRUE(text.endsWith("\r\n) ON COMMIT DELETE ROWS;\r\n\r\n")) << qPrintable(text);
}

TEST_F(ModelText, FullTableTextNormalisesReferencedColumns)
{
    std::unique_ptr<TSQLTable> t(SmallTable());
    // Columns given one per line are written comma-separated. Foreign keys come first, then
    // checks, then indices; INTEG_3 loses its name, and the RESTRICT delete action is not written.
    t->ForeignKeys.AddForeignKey("FK_1", "ID\r\nNAME", "T", "R", "A\r\nB", "CASCADE", "RESTRICT");
    t->CheckConstraints.AddCheck("INTEG_3", "(ID > 0)");
    t->CheckConstraints.AddCheck("CK_NAME", "(NAME <> '')");
    t->Indices.AddIndex("IX_NAME", "NAME", false, false, true);
    QString text;
    t->GetDDL(text);
    EXPECT_TRUE(text.contains("\r\n);\r\n\r\n"
                              "ALTER TABLE T ADD CONSTRAINT FK_1 FOREIGN KEY (ID,NAME) REFERENCES R(A,B) ON UPDATE CASCADE;\r\n"
                              "ALTER TABLE T ADD CHECK (ID > 0);\r\n"
                              "ALTER TABLE T ADD CONSTRAINT CK_NAME CHECK (NAME <> '');\r\n"
                              "CREATE DESCENDING INDEX IX_NAME ON T(NAME);\r\n"))
        << qPrintable(text);
    // GetDDL also rewrites RefFields in the object itself, not only in the text.
    EXPECT_EQ(t->ForeignKeys[0]->RefFields, "A,B");
}

TEST_F(ModelText, TableRenamesAndPrimaryKeyName)
{
    std::unique_ptr<TSQLTable> t(SmallTable());
    t->PrimaryKeyFields = {"ID"};
    t->UniqueConstraints.AddUnique("U", "ID\r\nNAME");
    t->ForeignKeys.AddForeignKey("F", "ID", "T", "R", "X", "", "");
    t->Indices.AddIndex("I", "ID", true, false, true);
    // Renaming reaches the primary key, unique and foreign-key lists, while index fields and the
    // field's own name stay as they were.
    t->RenameField("ID", "NEW_ID");
    EXPECT_EQ(t->PrimaryKeyFields, QStringList({"NEW_ID"}));
    EXPECT_EQ(t->UniqueConstraints[0]->Fields, QStringList({"NEW_ID", "NAME"}));
    EXPECT_EQ(t->ForeignKeys[0]->Fields, QStringList({"NEW_ID"}));
    EXPECT_EQ(t->Indices[0]->Fields, QStringList({"ID"}));
    EXPECT_EQ(t->Fields[0]->FieldName, "ID");

    // After PK_A and then PK_B, Old_PrimaryKeyName holds PK_A, and clearing the name leaves it at
    // PK_A.
    t->SetPrimaryKeyName("PK_A");
    t->SetPrimaryKeyName("PK_B");
    EXPECT_EQ(t->Old_PrimaryKeyName, "PK_A");
    t->SetPrimaryKeyName("");
    EXPECT_EQ(t->PrimaryKeyName, "");
    EXPECT_EQ(t->Old_PrimaryKeyName, "PK_A");

    TSQLTable copy;
    // Assign copies the name, fields and constraint lists, including the renamed unique fields.
    copy.Assign(t.get());
    EXPECT_EQ(copy.Name, "T");
    EXPECT_EQ(copy.Fields.Count(), 2);
    EXPECT_EQ(copy.UniqueConstraints[0]->Fields, QStringList({"NEW_ID", "NAME"}));
}

// ---------------------------------------------------------------------------------------------------
// Procedures

TSQLProcedure* Proc()
{
    // Returns a heap procedure owned by the caller.
    auto* p = new TSQLProcedure;
    p->SetName("P");
    return p;
}

TEST_F(ModelText, ProcedureTextAlignsParameters)
{
    std::unique_ptr<TSQLProcedure> p(Proc());
    p->InputParameters.AddParam("A", "INTEGER", 8);
    p->InputParameters.AddParam("LONGNAME", "VARCHAR(10)", 37);
    p->OutputParameters.AddParam("R", "BLOB ", 261);
    p->OutputParameters[0]->Description = "out";
    p->Source = "  R = NULL;\n  suspend;\n";
    QString text;
    p->GetDDL(text);
    // Names are padded to the longest one: LONGNAME has 8 letters, so A gets 7 spaces plus one
    // separator. Later lines are indented nine spaces. The type keeps its trailing blank, the
    // description follows as a comment, and Source is wrapped in begin/end with its own LF endings
    // kept.
    EXPECT_EQ(text, "CREATE PROCEDURE P (A        INTEGER,\r\n"
                    "         LONGNAME VARCHAR(10))\r\n"
                    "returns (R BLOB  /*out*/)\r\n"
                    "AS \r\n"
                    "\r\nbegin\r\n  R = NULL;\n  suspend;\nend");
}

// In dialect 3 a lower-case name stays bare unless the body writes it quoted, and a name with a
// blank is always quoted. Padding counts the bare name, so "total" gets six spaces whether quoted
// or not. Dialect 1 quotes nothing.
TEST_F(ModelText, ProcedureParameterNamesInDialect3)
{
    std::unique_ptr<TSQLProcedure> p(Proc());
    p->InputParameters.AddParam("total", "INTEGER", 8);
    p->InputParameters.AddParam("with blank", "INTEGER", 8);
    p->Source = "  x = 1;\n";
    QString text = p->DDL();
    EXPECT_TRUE(text.contains("(total      INTEGER,\r\n         \"with blank\" INTEGER)")) << qPrintable(text);
    p->Source = "  x = \"total\";\n";
    text = p->DDL();
    EXPECT_TRUE(text.contains("(\"total\"      INTEGER")) << qPrintable(text);
    CurrentSQLDialect = 1;
    text = p->DDL();
    EXPECT_TRUE(text.contains("(total      INTEGER,\r\n         with blank INTEGER)")) << qPrintable(text);
}

TEST_F(ModelText, ProcedureWithoutParametersAndLocals)
{
    std::unique_ptr<TSQLProcedure> p(Proc());
    p->Source = "  exit;\n";
    p->Description = "it's */ here";
    EXPECT_EQ(p->DDL(), "/* it's * / here */\r\nCREATE PROCEDURE P \r\nAS \r\n\r\nbegin\r\n  exit;\nend");
    QString stub;
    p->InputParameters.AddParam("A", "INTEGER", 8);
    p->InputParameters.AddParam("b", "INTEGER", 8);
    p->OutputParameters.AddParam("R", "INTEGER", 8);
    // The stub uses ALTER, indents later parameters five spaces, quotes "b" and replaces the body
    // with an empty EXIT block.
    TSQLProcedure::BuildProcedureStubDDL(p.get(), stub);
    EXPECT_EQ(stub, "ALTER PROCEDURE P (A INTEGER,\r\n     \"b\" INTEGER)\r\nreturns (R INTEGER)\r\nAS BEGIN EXIT; END\r\n");
    QString alter;
    // With false the full text uses ALTER; it still begins with the description comment and CRLF.
    TSQLProcedure::BuildProcedureDDL(p.get(), false, alter);
    EXPECT_TRUE(alter.contains("\r\nALTER PROCEDURE P (A INTEGER,"));
}

TEST_F(ModelText, LocalDeclarationsText)
{
    TSQLParamList locals;
    locals.AddParam("V", "VARCHAR(5)", -1);
    locals[0]->Charset = "NONE";
    locals[0]->Description = "line\r\nbreak";
    locals.AddParam("W", "VARCHAR(5)", -1);
    locals[1]->Charset = "WIN1252";
    locals.AddParam("X", "INTEGER", -1);
    locals[2]->Declaration = "declare x integer = 1;";
    // A NONE set is not written, another set is written in lower case, and a description loses its
    // line breaks and goes before the semicolon. A local with Declaration is written exactly as
    // held, without indent.
    EXPECT_EQ(LocalDeclarationsText(locals, QString()),
              "     declare variable V VARCHAR(5)   /*linebreak */;\r\n"
              "     declare variable W VARCHAR(5) character set WIN1252;\r\n"
              "declare x integer = 1;");
}

// One split case: a label shown on failure, the routine source, the expected body and the expected
// locals.
struct SourceCase {
    const char* name;
    const char* source;
    const char* body;
    // name|type|charset|declaration-kept per local, separated by ";"
    const char* locals;
};

// Joins each local as name|type|charset|kept with ";", so an empty list gives an empty string.
QString Describe(const TSQLParamList& list)
{
    QStringList out;
    for (const TSQLParam* p : list)
        out << p->ParameterName + "|" + p->DataType + "|" + p->Charset + "|" + (p->Declaration.isEmpty() ? "" : "kept");
    return out.join(';');
}

TEST_F(ModelText, RoutineSourcesTakenApart)
{
    // Traced rules: the body is every line between the outer begin and its end; begin or end
    // inside quotes, comments, CASE or nested blocks do not count. A trailing comment becomes the
    // description, and initial values, cursors, sub-routines, NOT NULL and COLLATE keep the
    // declaration as written, with cursor, procedure or function as the type.
    const SourceCase cases[] = {
        {"plain declarations", "\n  declare variable A integer;\n  declare variable B varchar(5) character set utf8;\nbegin\n  a = 1;\nend",
         "  a = 1;\n", "A|integer||;B|varchar(5)|utf8|"},
        {"comment becomes the description", "declare variable A integer /* counter */;\nbegin\nend", "", "A|integer||"},
        {"initial value kept as written", "declare x integer = 1;\ndeclare variable y varchar(5) character set utf8;\nbegin\n  x = x + 1;\nend",
         "  x = x + 1;\n", "x|integer||kept;y|varchar(5)|utf8|"},
        {"cursor kept", "declare c cursor for (select 1 from rdb$database where 'begin' = 'end');\nbegin\n  open c;\n  close c;\nend",
         "  open c;\n  close c;\n", "c|CURSOR||kept"},
        {"sub-routine with its own begin and end",
         "declare procedure sub (a int) returns (b int)\nas\n  declare variable t int;\nbegin\n  b = a; suspend;\nend\n"
         "declare function f returns int as begin return case when 1=1 then 1 else 2 end; end\n"
         "begin\n  for select b from sub(1) into :x do suspend;\nend",
         "  for select b from sub(1) into :x do suspend;\n", "sub|PROCEDURE||kept;f|FUNCTION||kept"},
        {"not null and collate kept",
         "declare variable n varchar(10) not null collate unicode_ci;\nbegin\nend", "", "n|varchar(10)||kept"},
        {"blank lines only in the body", "begin\n\n   \n\nend", "", ""},
        {"begin in a comment of the header", "/* begin */ declare variable A integer;\nbegin\n  exit;\nend", "  exit;\n", "A|integer||"},
        {"case expressions and nested blocks", "begin\n  x = case when a then 1 end;\n  begin\n    y = 2;\n  end\nend",
         "  x = case when a then 1 end;\n  begin\n    y = 2;\n  end\n", ""},
    };
    for (const SourceCase& c : cases) {
        TSQLParamList locals;
        QString body;
        ASSERT_TRUE(SplitRoutineSource(c.source, locals, body)) << c.name;
        EXPECT_EQ(body, c.body) << c.name;
        EXPECT_EQ(Describe(locals), c.locals) << c.name;

        // Written and taken apart again: the same declarations and body.
        TSQLProcedure p;
        p.SetName("P");
        p.SetSourceText(c.source);
        const QString ddl = p.DDL();
        TSQLProcedure again;
        again.SetSourceText(ddl.mid(ddl.indexOf("AS \r\n") + 5));
        EXPECT_EQ(again.Source, p.Source) << c.name;
        EXPECT_EQ(Describe(again.LocalParameters), Describe(p.LocalParameters)) << c.name;
        for (int i = 0; i < p.LocalParameters.Count() && i < again.LocalParameters.Count(); ++i) {
            EXPECT_EQ(again.LocalParameters[i]->Declaration, p.LocalParameters[i]->Declaration) << c.name;
            EXPECT_EQ(again.LocalParameters[i]->Description, p.LocalParameters[i]->Description) << c.name;
        }
    }
}

TEST_F(ModelText, BlankSourceChangesNothing)
{
    TSQLProcedure p;
    p.Source = "keep\n";
    // A source of only blanks and line breaks leaves the old Source in place.
    p.SetSourceText("  \n \r\n");
    EXPECT_EQ(p.Source, "keep\n");
    TSQLView v;
    // Assign casts its argument to its own class, so a view throws std::bad_cast.
    EXPECT_THROW(p.Assign(&v), std::bad_cast);
}

TEST_F(ModelText, TriggerRulesStartTheHeaderAfterAs)
{
    TSQLParamList locals;
    QString body;
    // The final true is the trigger form: the header starts after the leading AS, and the
    // upper-case BEGIN and END work the same way.
    ASSERT_TRUE(SplitRoutineSource("AS\n  declare variable N integer;\nBEGIN\n  new.id = 1;\nEND", locals, body, true));
    EXPECT_EQ(Describe(locals), "N|integer||");
    EXPECT_EQ(body, "  new.id = 1;\n");
}

// ---------------------------------------------------------------------------------------------------
// Views

TEST_F(ModelText, ViewTextAndCreateStatement)
{
    TSQLView v;
    v.SetName("V");
    v.Source = "select 1 from rdb$database";
    EXPECT_EQ(v.DDL(), "CREATE VIEW V\r\nAS\r\nselect 1 from rdb$database");
    v.ViewFields.AddField("A", "INTEGER", 8, 3);
    v.ViewFields.AddField("b", "INTEGER", 8, 3);
    v.Description = "d */";
    EXPECT_EQ(v.DDL(), "/*d * /*/\r\nCREATE VIEW V(A,\"b\")\r\nAS\r\nselect 1 from rdb$database");

    TSQLView p;
    // A quoted name keeps its quotes, each column may carry a type, and Source starts after the
    // first AS outside a comment.
    p.ParseCreateStatement("CREATE VIEW \"My View\" (A, B integer)\r\nAS /* as */ select a, b from t");
    EXPECT_EQ(p.Name, "\"My View\"");
    ASSERT_EQ(p.ViewFields.Count(), 2);
    EXPECT_EQ(p.ViewFields[1]->FieldName, "B");
    EXPECT_EQ(p.ViewFields[1]->DataType, "integer");
    EXPECT_EQ(p.Source, "/* as */ select a, b from t");
    // Parsing a statement without a column list empties the fields left from the previous parse;
    // the lower-case "create or alter" form is read as well.
    p.ParseCreateStatement("create or alter view W as select 1 from rdb$database");
    EXPECT_EQ(p.Name, "W");
    EXPECT_EQ(p.ViewFields.Count(), 0);

    TSQLView copy;
    // Assign copies the view's fields; a table as argument throws std::bad_cast.
    copy.Assign(&v);
    EXPECT_EQ(copy.ViewFields.Count(), 2);
    TSQLTable t;
    EXPECT_THROW(copy.Assign(&t), std::bad_cast);
}

} // namespace
