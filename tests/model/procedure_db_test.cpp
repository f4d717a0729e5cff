// Procedures and views loaded from real databases, written, run into a fresh database and loaded again.
#include <gtest/gtest.h>

#include "ModelFixture.h"
#include "core/qelXMLTree.h"
#include "model/SQLProcedure.h"
#include "model/SQLView.h"
#include "platform/ibx/IBError.h"

using modeltest::ModelTest;
using modeltest::RunScriptOn;

namespace {

// Run in both databases. The domain d_pos and table t are what the procedures and views need, so
// DDL copied from db1 also runs in db2.
const char* const kProcedureBase = R"(
create domain d_pos as integer not null check (value > 0);
create table t (a integer, b varchar(10));
)";

const char* const kProcedures = R"(
set term ^ ;
/* Adds one */
create procedure p_plain (a integer /* the input */, "lower" varchar(10), note blob sub_type 1)
returns (r integer, s varchar(20) character set win1252)
as
  declare variable x integer /* counter */;
  declare variable y varchar(5) character set utf8;
begin
  x = :a + 1;
  r = x;
  s = :"lower";
  suspend;
end^
create procedure p_fb3 (a integer not null = 5, b varchar(10) default 'x''y')
returns (r integer not null)
as
  declare x integer = 1;
  declare variable y varchar(5) character set utf8;
  declare c cursor for (select a from t where b = 'begin');
  declare procedure sub (i integer) returns (o integer)
  as
    declare variable k integer;
  begin
    k = i * 2;
    o = case when k > 0 then k else 0 end;
    suspend;
  end
  declare function f (i integer) returns integer
  as
  begin
    return i + 1;
  end
begin
  /* end; begin */
  select o from sub(:a) into :r;
  r = f(r) + x;
  suspend;
end^
create procedure p_typed (a d_pos, b type of d_pos, c type of column t.b)
returns (r d_pos)
as
begin
  r = a + b;
  suspend;
end^
create procedure p_keywords ("ORDER" integer, "USER" varchar(10))
returns ("POSITION" integer)
as
begin
  "POSITION" = :"ORDER";
  suspend;
end^
create procedure p_empty
as
begin

end^
create package pk as begin procedure p_pack returns (r integer); end^
create package body pk as begin procedure p_pack returns (r integer) as begin r = 1; suspend; end end^
set term ; ^
create view v_t (va, vb) as select a, b from t where a > 0;
comment on view v_t is 'View */ with ''quotes''';
create view v_plain as
select a
  from t;
)";

// db1 is the source. db2 receives the generated DDL and is read back.
class ProcedureDb : public ModelTest {
protected:
    // Creates an object, names it and reads it from whichever database Use() last selected. The
    // unique_ptr hands ownership to the caller.
    template <class T>
    std::unique_ptr<T> Load(const QString& name)
    {
        auto o = std::make_unique<T>();
        o->SetName(name);
        o->LoadFromDB();
        return o;
    }
    ksntest::TempDatabase db1, db2;
};

// Turns each parameter into one line of seven '|'-separated fields: name, upper-cased type,
// charset, "not null" or empty, default, description and declaration. Whole lists then compare as
// strings. For example, p_plain's A gives "A|INTEGER|||| the input |".
QString Params(const TSQLParamList& list)
{
    QStringList out;
    for (const TSQLParam* p : list)
        out << QStringList{p->ParameterName, p->DataType.toUpper(), p->Charset, p->NotNull ? "not null" : "",
                           p->DefaultSource, p->Description, p->Declaration}
                   .join('|');
    return out.join('\n');
}

TEST_F(ProcedureDb, ProceduresComeBackTheSame)
{
    RunScriptOn(db1, kProcedureBase);
    RunScriptOn(db1, kProcedures);
    RunScriptOn(db2, kProcedureBase);
    // Each procedure is loaded from db1, and its DDL is run in db2 and loaded again. Equal DDL,
    // body and parameter lists show that the DDL carries everything the loader reads.
    for (const char* name : {"P_PLAIN", "P_FB3", "P_TYPED", "P_KEYWORDS", "P_EMPTY"}) {
        Use(db1);
        auto first = Load<TSQLProcedure>(name);
        const QString text = first->DDL();
        // The body contains semicolons, so the DDL is run with ^ as terminator.
        RunScriptOn(db2, "set term ^ ;\n" + text + "^\nset term ; ^\n");
        Use(db2);
        auto second = Load<TSQLProcedure>(name);
        EXPECT_EQ(second->DDL(), text) << name;
        EXPECT_EQ(second->Source, first->Source) << name;
        EXPECT_EQ(Params(second->InputParameters), Params(first->InputParameters)) << name;
        EXPECT_EQ(Params(second->OutputParameters), Params(first->OutputParameters)) << name;
        EXPECT_EQ(Params(second->LocalParameters), Params(first->LocalParameters)) << name;
    }

    Use(db1);
    auto plain = Load<TSQLProcedure>("P_PLAIN");
    EXPECT_EQ(plain->Description, "Adds one");
    // The inline comment keeps its surrounding spaces as A's description, and the quoted "lower"
    // keeps its case. Text parameters declared without a charset report UTF8.
    EXPECT_EQ(Params(plain->InputParameters), "A|INTEGER|||| the input |\nlower|VARCHAR(10)|UTF8||||\nNOTE|BLOB SUB_TYPE 1|UTF8||||");
    EXPECT_EQ(Params(plain->OutputParameters), "R|INTEGER|||||\nS|VARCHAR(20)|WIN1252||||");
    // Locals keep their declared case and the charset as written (lower-case utf8). The comment
    // after x comes out trimmed, as "counter".
    EXPECT_EQ(Params(plain->LocalParameters), "x|INTEGER||||counter|\ny|VARCHAR(5)|utf8||||");
    // Source is the body between begin and end, without those words.
    EXPECT_EQ(plain->Source, "  x = :a + 1;\n  r = x;\n  s = :\"lower\";\n  suspend;\n");
    EXPECT_TRUE(plain->DDL().contains("S VARCHAR(20) CHARACTER SET WIN1252)", Qt::CaseInsensitive)) << qPrintable(plain->DDL());

    auto fb3 = Load<TSQLProcedure>("P_FB3");
    // Defaults keep their written form, "= 5" and "default 'x''y'" with the quote still doubled.
    EXPECT_EQ(Params(fb3->InputParameters), "A|INTEGER||not null|= 5||\nB|VARCHAR(10)|UTF8||default 'x''y'||");
    EXPECT_EQ(Params(fb3->OutputParameters), "R|INTEGER||not null|||");
    // Five locals in declaration order: x, y, cursor c, procedure sub and function f. Index 3 is
    // sub, and its declaration runs through the end of its body.
    ASSERT_EQ(fb3->LocalParameters.Count(), 5);
    EXPECT_EQ(fb3->LocalParameters[0]->Declaration, "declare x integer = 1;");
    EXPECT_TRUE(fb3->LocalParameters[3]->Declaration.startsWith("declare procedure sub (i integer)"));
    EXPECT_TRUE(fb3->LocalParameters[3]->Declaration.endsWith("suspend;\n  end"));
    // The comment containing "end; begin" does not cut the body short.
    EXPECT_EQ(fb3->Source, "  /* end; begin */\n  select o from sub(:a) into :r;\n  r = f(r) + x;\n  suspend;\n");

    EXPECT_EQ(Load<TSQLProcedure>("P_EMPTY")->Source, "");
    // Parameters named with keywords are refused bare.
    const QString keywords = Load<TSQLProcedure>("P_KEYWORDS")->DDL();
    // Parameter names are padded to line up their types. "ORDER" with quotes is 7 characters, so
    // the 6-character "USER" gets two spaces before its type where "ORDER" gets one. The second
    // parameter starts on a new line after CR LF.
    EXPECT_TRUE(keywords.contains("(\"ORDER\" INTEGER,\r\n         \"USER\"  VARCHAR(10))")) << qPrintable(keywords);
    EXPECT_TRUE(keywords.contains("returns (\"POSITION\" INTEGER)")) << qPrintable(keywords);
    auto typed = Load<TSQLProcedure>("P_TYPED");
    // Domain and TYPE OF types come back as written, upper-cased by Params.
    EXPECT_EQ(Params(typed->InputParameters), "A|D_POS|||||\nB|TYPE OF D_POS|||||\nC|TYPE OF COLUMN T.B|||||");
    EXPECT_EQ(Params(typed->OutputParameters), "R|D_POS|||||");
}

TEST_F(ProcedureDb, PackagedAndMissingProceduresAreNotFound)
{
    RunScriptOn(db1, kProcedureBase);
    RunScriptOn(db1, kProcedures);
    Use(db1);
    TSQLProcedure p;
    p.SetName("P_PACK");
    // A procedure inside a package is not found by name. The failed load throws EIBError, leaves
    // Loaded false and the outputs empty, and ends the transaction.
    EXPECT_THROW(p.LoadFromDB(), EIBError);
    EXPECT_FALSE(p.Loaded);
    EXPECT_TRUE(p.OutputParameters.IsEmpty());
    EXPECT_FALSE(dm->IBTran->Active());
}

TEST_F(ProcedureDb, ViewsComeBackTheSame)
{
    RunScriptOn(db1, kProcedureBase);
    RunScriptOn(db1, kProcedures);
    RunScriptOn(db2, kProcedureBase);
    for (const char* name : {"V_T", "V_PLAIN"}) {
        Use(db1);
        auto first = Load<TSQLView>(name);
        const QString text = first->DDL();
        // View DDL carries no terminator, so ";" is appended for the script.
        RunScriptOn(db2, text + ";");
        Use(db2);
        auto second = Load<TSQLView>(name);
        EXPECT_EQ(second->DDL(), text) << name;
    }
    Use(db1);
    auto v = Load<TSQLView>("V_T");
    EXPECT_EQ(v->Description, "View */ with 'quotes'");
    EXPECT_TRUE(v->DDL().startsWith("/*View * / with 'quotes'*/\r\nCREATE VIEW V_T(VA,VB)\r\nAS\r\nselect a, b from t where a > 0"));
    ASSERT_EQ(v->ViewFields.Count(), 2);
    EXPECT_EQ(v->ViewFields[1]->FieldName, "VB");
    EXPECT_EQ(v->ViewFields[1]->DataType.toUpper(), "VARCHAR(10)");
    EXPECT_EQ(Load<TSQLView>("V_PLAIN")->Source, "select a\n  from t");

    // Loading table T through TSQLView throws EIBError.
    TSQLView table;
    table.SetName("T");
    EXPECT_THROW(table.LoadFromDB(), EIBError);
}

// The explorer's preview and Object Metadata give descriptions a comment cannot carry with COMMENT ON,
// so that the text run into another database gives them back whole.
TEST_F(ProcedureDb, ScriptTextCarriesDescriptionsACommentCannot)
{
    RunScriptOn(db1, kProcedureBase);
    RunScriptOn(db1, kProcedures);
    RunScriptOn(db1, "comment on procedure p_typed is 'ends */ early';\n"
                     "comment on procedure parameter p_typed.b is 'b */ too';\n");
    RunScriptOn(db2, kProcedureBase);
    Use(db1);
    auto view = Load<TSQLView>("V_T");
    auto procedure = Load<TSQLProcedure>("P_TYPED");
    QString viewText, procedureText;
    view->GetScriptDDL(viewText);
    procedure->GetScriptDDL(procedureText);
    // GetScriptDDL gives the descriptions as COMMENT ON statements with quote-doubled literals, so
    // no "* /" is needed anywhere.
    EXPECT_FALSE(viewText.contains("* /")) << qPrintable(viewText);
    EXPECT_TRUE(viewText.endsWith(";\r\n\r\nCOMMENT ON VIEW V_T IS 'View */ with ''quotes'''")) << qPrintable(viewText);
    EXPECT_FALSE(procedureText.contains("* /")) << qPrintable(procedureText);
    EXPECT_TRUE(procedureText.contains("^\r\n\r\nCOMMENT ON PROCEDURE PARAMETER P_TYPED.B IS 'b */ too'"))
        << qPrintable(procedureText);
    // Once run in db2, the descriptions come back exactly, and the copy's script equals the
    // original's.
    RunScriptOn(db2, viewText + ";");
    RunScriptOn(db2, "set term ^ ;\n" + procedureText + "^\nset term ; ^\n");
    Use(db2);
    EXPECT_EQ(Load<TSQLView>("V_T")->Description, view->Description);
    auto copy = Load<TSQLProcedure>("P_TYPED");
    EXPECT_EQ(copy->Description, "ends */ early");
    EXPECT_EQ(copy->InputParameters[1]->Description, "b */ too");
    QString copyText;
    copy->GetScriptDDL(copyText);
    EXPECT_EQ(copyText, procedureText);
}

TEST_F(ProcedureDb, DuplicateProcedureAndView)
{
    RunScriptOn(db1, kProcedureBase);
    RunScriptOn(db1, kProcedures);
    Use(db1);
    for (auto pair : {std::pair<TSQLObject*, const char*>{new TSQLProcedure, "P_FB3"},
                      std::pair<TSQLObject*, const char*>{new TSQLView, "V_T"}}) {
        // The raw new from the pair is wrapped in unique_ptr at once, so each object is deleted at
        // the end of its iteration.
        std::unique_ptr<TSQLObject> o(pair.first);
        o->SetName(pair.second);
        // The test starts the transaction itself and sets CallerOwnsTransaction, then commits
        // after DuplicateAs.
        dm->IBTran->StartTransaction();
        o->CallerOwnsTransaction = true;
        o->DuplicateAs(QString(pair.second) + "_COPY");
        dm->IBTran->Commit();
    }
    auto p = Load<TSQLProcedure>("P_FB3_COPY");
    auto orig = Load<TSQLProcedure>("P_FB3");
    // The copies have the same body and locals as the originals, and the view copy has the same
    // source.
    EXPECT_EQ(p->Source, orig->Source);
    EXPECT_EQ(Params(p->LocalParameters), Params(orig->LocalParameters));
    EXPECT_EQ(Load<TSQLView>("V_T_COPY")->Source, Load<TSQLView>("V_T")->Source);
}

TEST_F(ProcedureDb, XmlFormsRoundTrip)
{
    RunScriptOn(db1, kProcedureBase);
    RunScriptOn(db1, kProcedures);
    Use(db1);
    auto p = Load<TSQLProcedure>("P_FB3");
    TqelXMLNode root("Procedure");
    // Saves P_FB3 to XML and loads it into a fresh object. Equal DDL shows the XML form holds all
    // the DDL needs.
    p->SaveToXML(&root);
    TSQLProcedure back;
    back.LoadFromXML(&root);
    EXPECT_EQ(back.DDL(), p->DDL());

    auto plain = Load<TSQLProcedure>("P_PLAIN");
    TqelXMLNode root2("Procedure");
    plain->SaveToXML(&root2);
    TSQLProcedure back2;
    back2.LoadFromXML(&root2);
    EXPECT_EQ(Params(back2.LocalParameters), Params(plain->LocalParameters));
    TSQLProcedure copy;
    // Assign copies one procedure object into another, checked here by comparing DDL.
    copy.Assign(plain.get());
    EXPECT_EQ(copy.DDL(), plain->DDL());

    auto v = Load<TSQLView>("V_T");
    TqelXMLNode root3("View");
    v->SaveToXML(&root3);
    // The view's XML has a ViewFields child, which in turn holds a Fields child.
    ASSERT_NE(root3.FindChild("ViewFields"), nullptr);
    EXPECT_NE(root3.FindChild("ViewFields")->FindChild("Fields"), nullptr);
    TSQLView vb;
    vb.LoadFromXML(&root3);
    EXPECT_EQ(vb.DDL(), v->DDL());
}

} // namespace
