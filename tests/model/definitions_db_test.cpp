// Triggers, domains, generators, exceptions and external functions: each is loaded from a fresh
// database, written, and its text run into a second fresh database, where it loads to the same
// definition again.
#include <gtest/gtest.h>
#include <memory>

#include "CacheFixture.h"
#include "model/ModelSupport.h"
#include "support/CaseName.h"
#include "core/qelXMLTree.h"
#include "model/MetadataCache.h"
#include "model/SQLDomain.h"
#include "model/SQLException.h"
#include "model/SQLGenerator.h"
#include "model/SQLTrigger.h"
#include "model/SQLUDF.h"
#include "platform/ibx/IBError.h"
#include "platform/ibx/IBSQL.h"

namespace {

// The objects every case builds on, in both databases.
const QStringList kBase = {
    QStringLiteral("create table T1 (A integer, B varchar(10))"),
};

// One round-trip row: `setup` creates the object in the first database, and `objectName` is looked
// up in both databases. `kind` goes to `TMetadataCache::CreateObject` and also decides whether the
// test runs the extra trigger checks.
struct RoundTripCase {
    const char* name;
    int kind;
    const char* objectName;
    QStringList setup;       // run in the first database only
};

// This trigger is reused by TriggerMembersAsStored and XmlFormsRoundTrip. Those tests depend on
// its position 3, its two local variables (one with a character set) and the line comment inside
// the body, so editing the text changes what they expect.
const QStringList kTrigger = {QStringLiteral(
    "create trigger TBI for T1 active before insert position 3 as\n"
    "declare variable v varchar(10) character set win1252;\n"
    "declare variable n integer;\n"
    "begin\n  v = 'x'; -- a comment\n  n = 1;\nend")};

// The second database gets only kBase plus the written DDL. Any table a case refers to must
// therefore come from kBase (here T1), not from `setup`. F_ADD's module name 'my''lib' checks that
// a quote inside a string survives the write-and-run cycle.
const RoundTripCase kRoundTripCases[] = {
    {"table trigger with locals and a charset", okTrigger, "TBI", kTrigger},
    {"multi-event trigger", okTrigger, "TMULTI",
     {QStringLiteral("create trigger TMULTI for T1 after insert or update or delete as begin end")}},
    {"inactive trigger", okTrigger, "TOFF",
     {QStringLiteral("create trigger TOFF for T1 inactive before delete position 0 as begin end")}},
    {"database trigger on connect", okTrigger, "TCONN",
     {QStringLiteral("create trigger TCONN active on connect position 0 as begin end")}},
    {"database trigger on transaction commit", okTrigger, "TCOMMIT",
     {QStringLiteral("create trigger TCOMMIT on transaction commit as declare x integer; begin x = 1; end")}},
    {"ddl trigger on two events", okTrigger, "TDDL",
     {QStringLiteral("create trigger TDDL before create table or alter table as begin end")}},
    {"ddl trigger on any statement", okTrigger, "TANY",
     {QStringLiteral("create trigger TANY after any ddl statement as begin end")}},
    {"mixed-case trigger name", okTrigger, "Trig low",
     {QStringLiteral("create trigger \"Trig low\" for T1 before update as begin end")}},
    {"varchar domain with charset, collation, default, check", okDomain, "D_NAME",
     {QStringLiteral("create domain D_NAME varchar(20) character set WIN1252 default 'a' not null "
                     "check (value > '') collate PXW_INTL")}},
    {"numeric domain", okDomain, "D_MONEY", {QStringLiteral("create domain D_MONEY numeric(15,2) default 0")}},
    {"bigint domain", okDomain, "D_BIG", {QStringLiteral("create domain D_BIG bigint check (value >= 0)")}},
    {"boolean domain", okDomain, "D_FLAG", {QStringLiteral("create domain D_FLAG boolean default true")}},
    {"array domain", okDomain, "D_ARR", {QStringLiteral("create domain D_ARR integer[1:3,0:4]")}},
    {"text blob domain", okDomain, "D_MEMO", {QStringLiteral("create domain D_MEMO blob sub_type text")}},
    {"utf8 domain with unicode collation", okDomain, "D_CI",
     {QStringLiteral("create domain D_CI varchar(10) character set UTF8 collate UNICODE_CI")}},
    {"generator", okGenerator, "G_SIMPLE", {QStringLiteral("create generator G_SIMPLE")}},
    {"exception with a quote", okException, "E_QUOTE",
     {QStringLiteral("create exception E_QUOTE 'it''s gone'")}},
    {"external function by reference, null and free_it", okUDF, "F_LTRIM",
     {QStringLiteral("declare external function F_LTRIM cstring(255) null returns cstring(255) free_it "
                     "entry_point 'IB_UDF_ltrim' module_name 'ib_udf'")}},
    {"external function by descriptor returning a parameter", okUDF, "F_RIGHT",
     {QStringLiteral("declare external function F_RIGHT varchar(100) by descriptor, smallint, "
                     "varchar(100) by descriptor returns parameter 3 entry_point 'right' module_name 'fbudf'")}},
    {"external function by value with several arguments", okUDF, "F_ADD",
     {QStringLiteral("declare external function F_ADD integer, double precision, numeric(9,2) by descriptor, "
                     "blob, varchar(8) character set win1252 "
                     "returns double precision by value entry_point 'add' module_name 'my''lib'")}},
};

// The fixture has no state of its own; each test builds its own Environment and databases.
class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Builds an object of the given kind and name through the cache factory and loads it from
// whichever database is selected at the time. The caller must call Select first. The load throws
// EIBError on failure, as the Missing cases show, and the caller owns the returned object.
std::unique_ptr<TSQLObject> Load(int kind, const QString& name)
{
    auto object = TMetadataCache::CreateObject(kind, name);
    object->LoadFromDB();
    return object;
}

TEST_P(RoundTrip, TextRunIntoASecondDatabaseGivesTheSameDefinition)
{
    const RoundTripCase& c = GetParam();
    // The Environment holds both temporary databases for this case.
    modeltest::Environment env;
    const int first = env.AddDatabase(QStringLiteral("first"));
    const int second = env.AddDatabase(QStringLiteral("second"));
    // Both databases get the base table so that a trigger written `FOR T1` can be run in the
    // second one.
    env.Db(first).ExecAll(kBase);
    env.Db(second).ExecAll(kBase);
    env.Db(first).ExecAll(c.setup);

    // Load reads from the selected database, so the first one must be selected before the original
    // is read.
    env.Select(first);
    auto original = Load(c.kind, QString::fromUtf8(c.objectName));
    EXPECT_TRUE(original->Loaded);
    const QString ddl = original->DDL();

    // `Exec` targets the second database directly, whichever database is selected.
    env.Db(second).Exec(ddl);
    // Selecting the second database makes the next Load read the copy instead of the original.
    env.Select(second);
    auto copy = Load(c.kind, QString::fromUtf8(c.objectName));
    // Equal texts show the writer's output is stable: reading back what it wrote gives the same
    // text. The DDL is streamed so a failure shows what was written.
    EXPECT_EQ(copy->DDL(), ddl) << ddl.toStdString();
    // Equal DDL text alone would not show that the server stored the same event mask. Triggers
    // therefore also compare the raw `rdb$trigger_type` of both databases. This covers
    // multi-event, database and DDL triggers.
    if (c.kind == okTrigger) {
        // The name goes between single quotes exactly as stored, so "Trig low" matches with its
        // case and space intact.
        const QString type = QStringLiteral("select rdb$trigger_type from rdb$triggers where rdb$trigger_name = '%1'")
                                 .arg(QString::fromUtf8(c.objectName));
        EXPECT_EQ(env.Db(second).Scalar(type), env.Db(first).Scalar(type));
        // The ALTER form is accepted for every kind of trigger too.
        QString alter;
        // The cast relies on `CreateObject` returning a `TSQLTrigger` for okTrigger.
        TSQLTrigger::BuildTriggerDDL(static_cast<TSQLTrigger*>(copy.get()), false, alter);
        env.Db(second).Exec(alter);
        // After the ALTER runs, the stored type must still equal the first database's, so the
        // ALTER text must not change the events.
        EXPECT_EQ(env.Db(second).Scalar(type), env.Db(first).Scalar(type));
    }
}

INSTANTIATE_TEST_SUITE_P(Definitions, RoundTrip, ::testing::ValuesIn(kRoundTripCases), ksntest::CaseName());

// Stored texts that end in a "--" comment, keys whose indices were named apart from them or are
// descending, a parameter of a system domain, an index description and a sequence's START WITH: each
// object is loaded, written, and the text run into a second database loads to the same text again.
TEST(RoundTripOfStoredTexts, KeysCommentsDomainsAndSequences)
{
    // RunScript takes no database argument, so the current selection decides where each script
    // runs.
    modeltest::Environment env;
    const int first = env.AddDatabase(QStringLiteral("first"));
    const int second = env.AddDatabase(QStringLiteral("second"));
    env.Select(first);
    // Each `--` comment ends a line in the middle of a column list. Index names differ from their
    // constraints, some indices are descending, and PR has a parameter of the system domain
    // rdb$message. `set term` is needed because the procedure body contains semicolons.
    model::RunScript(QStringLiteral(
        "create table P (ID integer not null, constraint PK_P primary key (ID) using index IX_P_KEY);\n"
        "create table T (ID integer not null, A integer default 0 -- note\n"
        "  , B varchar(10) default 'x' -- other\n"
        "  , PID integer,\n"
        "  constraint PK_T primary key (ID) using index IX_T,\n"
        "  constraint UQ_T unique (B) using index IX_T_B,\n"
        "  constraint FK_T foreign key (PID) references P (ID) using index IX_T_FK,\n"
        "  unique (A, B) using index IX_T_AB);\n"
        "create index IX_T_A on T (A);\n"
        "create table D (ID integer not null, R integer,\n"
        "  constraint PK_D primary key (ID) using desc index PK_D,\n"
        "  constraint UQ_D unique (R) using descending index IX_D_R,\n"
        "  constraint FK_D foreign key (R) references P (ID) using desc index IX_D_FK);\n"
        "comment on index IX_T_A is 'index note';\n"
        "create sequence G start with 100 increment by 5;\n"
        "set term ^ ;\n"
        "create procedure PR (M rdb$message, X integer = 1 -- default note\n"
        ") returns (Y integer) as begin y = x; suspend; end^\n"
        "set term ; ^\n"));
    // The entries of `expected` are substrings that must each appear somewhere in the written
    // text, not the whole text.
    struct Item {
        int kind;
        const char* name;
        QStringList expected;  // parts of the text
    };
    // The expected parts use `\r\n` because the writer ends lines that way. For example, "default
    // 0 -- note\r\n," only matches if the comma comes after the line break, outside the comment.
    const Item items[] = {
        {okTable, "P", {"PRIMARY KEY (ID) USING INDEX IX_P_KEY"}},
        {okTable, "T",
         {"default 0 -- note\r\n,", "default 'x' -- other\r\n,", "PRIMARY KEY (ID) USING INDEX IX_T,",
          "UNIQUE (B) USING INDEX IX_T_B", "UNIQUE (A,B) USING INDEX IX_T_AB", "REFERENCES P(ID) USING INDEX IX_T_FK",
          "COMMENT ON INDEX IX_T_A IS 'index note'"}},
        {okTable, "D",
         {"PRIMARY KEY (ID) USING DESC INDEX PK_D,", "UNIQUE (R) USING DESC INDEX IX_D_R",
          "REFERENCES P(ID) USING DESC INDEX IX_D_FK"}},
        {okGenerator, "G", {"START WITH 100 INCREMENT BY 5"}},
        {okProcedure, "PR", {"RDB$MESSAGE", "= 1 -- default note\r\n"}},
    };
    // The script collects the texts in the order of `items`, so P is created before T and D, whose
    // foreign keys reference it.
    QString script;
    QStringList texts;
    for (const Item& item : items) {
        auto object = Load(item.kind, QString::fromUtf8(item.name));
        const QString ddl = object->DDL();
        for (const QString& part : item.expected)
            EXPECT_TRUE(ddl.contains(part)) << part.toStdString() << "\n" << ddl.toStdString();
        // Every text is also checked not to contain a zero-length VARCHAR.
        EXPECT_FALSE(ddl.contains("VARCHAR(0)")) << ddl.toStdString();
        texts.append(ddl);
        // The procedure is wrapped in `set term ^` because its body holds semicolons. Other texts
        // get ";\r\n" unless they already end in one. For example, "CREATE GENERATOR G START WITH
        // 100 INCREMENT BY 5" gains ";\r\n", while a text ending ";\r\n\r\n" is used as is.
        script += item.kind == okProcedure ? "set term ^ ;\r\n" + ddl + "^\r\nset term ; ^\r\n"
                                           : ddl.endsWith(";\r\n\r\n") || ddl.endsWith(";\r\n") ? ddl : ddl + ";\r\n";
    }
    env.Select(second);
    model::RunScript(script);
    // Each reloaded text is compared with `texts[i]`, which works because `texts` was filled in
    // the same order as `items`.
    for (int i = 0; i < int(std::size(items)); ++i)
        EXPECT_EQ(Load(items[i].kind, QString::fromUtf8(items[i].name))->DDL(), texts[i]);
}

// Shared fixture: one database holding kBase. Tests create objects through `Db()` and must call
// `Use()` before any load.
class Definitions : public ::testing::Test {
protected:
    void SetUp() override
    {
        // `m_index` stays -1 until this SetUp stores the new database's index.
        m_index = m_env.AddDatabase(QStringLiteral("db"));
        m_env.Db(m_index).ExecAll(kBase);
    }
    // Selects this fixture's database. DomainWithoutASelectedDatabaseRaises leaves this out on
    // purpose.
    void Use() { m_env.Select(m_index); }
    ksntest::TempDatabase& Db() { return m_env.Db(m_index); }

    modeltest::Environment m_env;
    int m_index = -1;
};

TEST_F(Definitions, TriggerMembersAsStored)
{
    Db().ExecAll(kTrigger);
    Db().Exec(QStringLiteral("comment on trigger TBI is 'fires first'"));
    Use();
    // The trigger is built directly and named before loading, instead of going through the
    // factory.
    TSQLTrigger t;
    t.SetName(QStringLiteral("TBI"));
    t.LoadFromDB();
    EXPECT_TRUE(t.IsActive);
    EXPECT_EQ(t.TriggerSequence, 3);
    // A single-event trigger keeps its event in `TriggerStyle` and leaves `UTStyles` empty; a
    // multi-event trigger fills `UTStyles`, as the next test shows.
    EXPECT_EQ(t.TriggerStyle, tsBeforeInsert);
    EXPECT_TRUE(t.UTStyles.isEmpty());
    EXPECT_EQ(t.TableName, QStringLiteral("T1"));
    EXPECT_EQ(t.Description, QStringLiteral("fires first"));
    ASSERT_EQ(t.LocalParameters.Count(), 2);
    EXPECT_EQ(t.LocalParameters.GetParam(0)->ParameterName.toUpper(), QStringLiteral("V"));
    EXPECT_TRUE(t.DDL().toUpper().contains(QStringLiteral("CHARACTER SET WIN1252")));
    // `QString::contains` is case-sensitive by default, so the second check looks for the
    // lowercase word only.
    EXPECT_TRUE(t.Source.contains(QStringLiteral("v = 'x'; -- a comment")));
    EXPECT_FALSE(t.Source.contains(QStringLiteral("end")));
    // The source as stored, its AS included.
    EXPECT_TRUE(t.DDL().startsWith(QStringLiteral("/* fires first */\r\nCREATE TRIGGER TBI FOR T1\r\n"
                                                  "ACTIVE BEFORE INSERT POSITION 3\r\nas\n")))
        << t.DDL().toStdString();
}

// The same object is loaded twice. The second load must replace the `{0, 2}` event set with an
// empty one, not keep what the first load left behind.
TEST_F(Definitions, ReloadingAMultiEventTriggerThatBecameSingleEvent)
{
    Db().Exec(QStringLiteral("create trigger TM for T1 before insert or update as begin end"));
    Use();
    TSQLTrigger t;
    t.SetName(QStringLiteral("TM"));
    t.LoadFromDB();
    EXPECT_EQ(t.UTStyles, (QSet<int>{0, 2}));
    // The trigger changes from two events to one, so the reload must switch to the single
    // `TriggerStyle`.
    Db().Exec(QStringLiteral("alter trigger TM after update"));
    t.LoadFromDB();
    EXPECT_TRUE(t.UTStyles.isEmpty());
    EXPECT_EQ(t.TriggerStyle, tsAfterUpdate);
}

// `CheckSource` and `DefaultSource` hold only the expressions ("value > 0", "1"), without their
// keywords. `DDL()` adds the keywords back, and puts the check clause on its own line after NOT
// NULL.
TEST_F(Definitions, DomainMembersAsStored)
{
    Db().Exec(QStringLiteral("create domain D_POS integer default 1 not null check (value > 0)"));
    Db().Exec(QStringLiteral("comment on domain D_POS is 'positive'"));
    Use();
    TSQLDomain d;
    d.SetName(QStringLiteral("D_POS"));
    d.LoadFromDB();
    EXPECT_EQ(d.DomainField.FieldName, QStringLiteral("D_POS"));
    EXPECT_EQ(d.DomainField.CheckSource, QStringLiteral("value > 0"));
    EXPECT_EQ(d.DomainField.DefaultSource, QStringLiteral("1"));
    EXPECT_FALSE(d.DomainField.IsNull);
    EXPECT_EQ(d.Description, QStringLiteral("positive"));
    EXPECT_EQ(d.DomainField.DataType.toUpper(), QStringLiteral("INTEGER"));
    // The default and check clauses as stored; the rest as the writer puts it.
    EXPECT_EQ(d.DDL(), QStringLiteral("/* positive */\r\nCREATE DOMAIN D_POS AS ") + d.DomainField.DataType
                           + QStringLiteral(" default 1 NOT NULL\r\n check (value > 0)"));
}

TEST_F(Definitions, DomainWithoutASelectedDatabaseRaises)
{
    // `Use()` is never called, so no database is selected. The load throws EIBError, and `Loaded`
    // stays false.
    TSQLDomain d;
    d.SetName(QStringLiteral("D_ANY"));
    EXPECT_THROW(d.LoadFromDB(), EIBError);
    EXPECT_FALSE(d.Loaded);
}

TEST_F(Definitions, GeneratorKeepsA64BitValueAndItsDescription)
{
    Db().Exec(QStringLiteral("create sequence G_BIG"));
    // 5000000000 is above 2147483647, the largest signed 32-bit value, so `Value` only matches if
    // it is read as 64 bits.
    Db().Exec(QStringLiteral("alter sequence G_BIG restart with 5000000000"));
    Db().Exec(QStringLiteral("comment on sequence G_BIG is 'large'"));
    Use();
    TSQLGenerator g;
    g.SetName(QStringLiteral("G_BIG"));
    g.LoadFromDB();
    EXPECT_EQ(g.Value, 5000000000LL);
    EXPECT_EQ(g.Description, QStringLiteral("large"));
    // Firebird 3 keeps the value of RESTART WITH as the sequence's initial value.
    EXPECT_EQ(g.DDL(), QStringLiteral("/* large */\r\nCREATE GENERATOR G_BIG START WITH 5000000000"));
    QString set;
    // Writes the SET GENERATOR text into `set`.
    TSQLGenerator::GeneratorSetValueDDL(&g, set);
    EXPECT_EQ(set, QStringLiteral("SET GENERATOR G_BIG TO 5000000000"));

    // A fresh Environment with its own database shows that running the two written statements
    // reproduces the 64-bit value.
    modeltest::Environment other;
    const int i = other.AddDatabase(QStringLiteral("other"));
    other.Db(i).Exec(g.DDL());
    other.Db(i).Exec(set);
    other.Select(i);
    TSQLGenerator copy;
    copy.SetName(QStringLiteral("G_BIG"));
    copy.LoadFromDB();
    EXPECT_EQ(copy.Value, 5000000000LL);
}

TEST_F(Definitions, DuplicatingAGeneratorStartsTheCopyAtItsValue)
{
    Db().Exec(QStringLiteral("create generator G_SRC"));
    Db().Exec(QStringLiteral("set generator G_SRC to 42"));
    Use();
    m_env.Objects();   // the macro recorder the duplicate reports to
    // The test starts and commits the module's transaction itself. `CallerOwnsTransaction` tells
    // the generator to work inside that transaction.
    TIBTransaction& tr = *m_env.Module().IBTran;
    tr.StartTransaction();
    TSQLGenerator g;
    g.CallerOwnsTransaction = true;
    g.SetName(QStringLiteral("G_SRC"));
    g.DuplicateAs(QStringLiteral("G_COPY"));
    tr.Commit();
    // `gen_id(G_COPY, 0)` reads the current value without advancing it, so 42 shows that the copy
    // starts at the source's value.
    EXPECT_EQ(Db().Scalar(QStringLiteral("select gen_id(G_COPY, 0) from rdb$database")), QStringLiteral("42"));
}

TEST_F(Definitions, ExceptionMessageQuotesAreDoubledOnce)
{
    // The literal stores the message `don't 'quote'`. `Source` doubles each quote once, and
    // `DDL()` then wraps it in one more pair of quotes, which gives the trailing `'''`.
    Db().Exec(QStringLiteral("create exception E_Q 'don''t ''quote'''"));
    Use();
    TSQLException e;
    e.SetName(QStringLiteral("E_Q"));
    e.LoadFromDB();
    EXPECT_EQ(e.Source, QStringLiteral("don''t ''quote''"));
    EXPECT_EQ(e.DDL(), QStringLiteral("CREATE EXCEPTION E_Q 'don''t ''quote'''"));
}

// The server refuses to convert the stored message into the connection's character set; a
// connection without one reads it.
void RefuseMessagesWithCharset()
{
    // `BeforeExecuteHook` is static, so it affects every later query until set back to nullptr. It
    // refuses only queries that read `rdb$exceptions`, and only on a connection whose lc_ctype is
    // not empty.
    TIBSQL::BeforeExecuteHook = [](TIBSQL& q) {
        if (q.SQL().contains(QStringLiteral("rdb$exceptions")) && q.Database()
            && !q.Database()->ParamValue(QStringLiteral("lc_ctype")).isEmpty())
            throw EIBError(QStringLiteral("Cannot transliterate character between character sets"));
    };
}

TEST_F(Definitions, ExceptionMessageReadAgainWithoutTheConnectionCharset)
{
    Db().Exec(QStringLiteral("create exception E_T 'caf\u00e9 ''ok'''"));
    Db().Exec(QStringLiteral("comment on exception E_T is 'described'"));
    Use();
    // The hook is installed after `Use()`, so it only affects the load below.
    RefuseMessagesWithCharset();
    TSQLException e;
    e.SetName(QStringLiteral("E_T"));
    e.LoadFromDB();
    // The hook is cleared straight after the load, before any other query, so later queries and
    // tests are not refused.
    TIBSQL::BeforeExecuteHook = nullptr;
    // The load still succeeds even though the first read is refused, and the message keeps its
    // accented character and quotes.
    EXPECT_TRUE(e.Loaded);
    EXPECT_EQ(e.Source, QStringLiteral("caf\u00e9 ''ok''"));
    EXPECT_EQ(e.Description, QStringLiteral("described"));
    // Whatever path the load took, it must leave the module's transaction inactive.
    EXPECT_FALSE(m_env.Module().IBTran->Active());
}

TEST(ExceptionWithoutCharset, ReadErrorStandsWhenTheConnectionHasNoCharset)
{
    modeltest::Environment env;
    ksntest::DbOptions options;
    // Clearing lcCtype gives a connection with no character set to fall back from.
    options.lcCtype.clear();
    const int i = env.AddDatabase(QStringLiteral("db"), options);
    env.Db(i).Exec(QStringLiteral("create exception E_T 'x'"));
    env.Select(i);
    // This hook refuses every `rdb$exceptions` query regardless of character set, so the read
    // error is expected to reach the caller.
    TIBSQL::BeforeExecuteHook = [](TIBSQL& q) {
        if (q.SQL().contains(QStringLiteral("rdb$exceptions")))
            throw EIBError(QStringLiteral("Cannot transliterate character between character sets"));
    };
    TSQLException e;
    e.SetName(QStringLiteral("E_T"));
    EXPECT_THROW(e.LoadFromDB(), EIBError);
    // `EXPECT_THROW` catches the error, so this line always runs and resets the hook.
    TIBSQL::BeforeExecuteHook = nullptr;
    EXPECT_FALSE(e.Loaded);
}

TEST_F(Definitions, ExternalFunctionArgumentsInPositionOrder)
{
    Db().Exec(QStringLiteral("declare external function F3 integer, smallint, double precision by descriptor, "
                             "varchar(8) character set win1252 returns integer by value entry_point 'e' module_name 'm'"));
    Use();
    TSQLUDF f;
    f.SetName(QStringLiteral("F3"));
    f.LoadFromDB();
    ASSERT_EQ(f.UDFParameters.Count(), 4);
    // Arguments are named by their position as strings starting at "1". `DataType` carries the
    // passing mechanism and character set, as in "DOUBLE PRECISION BY DESCRIPTOR".
    EXPECT_EQ(f.UDFParameters.GetParam(0)->ParameterName, QStringLiteral("1"));
    EXPECT_EQ(f.UDFParameters.GetParam(0)->DataType.toUpper(), QStringLiteral("INTEGER"));
    EXPECT_EQ(f.UDFParameters.GetParam(1)->DataType.toUpper(), QStringLiteral("SMALLINT"));
    EXPECT_EQ(f.UDFParameters.GetParam(2)->DataType.toUpper(), QStringLiteral("DOUBLE PRECISION BY DESCRIPTOR"));
    EXPECT_EQ(f.UDFParameters.GetParam(3)->DataType.toUpper(), QStringLiteral("VARCHAR(8) CHARACTER SET WIN1252"));
    // The result declared BY VALUE loads as `CallingMechanizm` 1; the FREE_IT result in the next
    // test loads as 0.
    EXPECT_EQ(f.CallingMechanizm, 1);
    EXPECT_FALSE(f.FreeIt);
    EXPECT_EQ(f.ModuleName, QStringLiteral("m"));
    EXPECT_EQ(f.EntryPoint, QStringLiteral("e"));
}

TEST_F(Definitions, FreeItResultIsNotByValue)
{
    Db().Exec(QStringLiteral("declare external function F_FREE cstring(10) returns cstring(10) free_it "
                             "entry_point 'e' module_name 'm'"));
    Use();
    TSQLUDF f;
    f.SetName(QStringLiteral("F_FREE"));
    f.LoadFromDB();
    EXPECT_TRUE(f.FreeIt);
    EXPECT_EQ(f.CallingMechanizm, 0);
    // FREE_IT must appear as its own word, with BY VALUE absent, in the written text.
    EXPECT_TRUE(f.DDL().contains(QStringLiteral(" FREE_IT ")));
    EXPECT_FALSE(f.DDL().contains(QStringLiteral("BY VALUE")));
}

// Like RoundTripCase but without setup: each run creates the same PSQL and packaged functions.
struct MissingCase {
    const char* name;
    int kind;
    const char* objectName;
};

// PSQL_F and PF exist, but not as external functions. Loading them as okUDF must still report "not
// found", just like the names that do not exist at all.
const MissingCase kMissing[] = {
    {"trigger", okTrigger, "NO_SUCH"},
    {"domain", okDomain, "NO_SUCH"},
    {"generator", okGenerator, "NO_SUCH"},
    {"exception", okException, "NO_SUCH"},
    {"external function", okUDF, "NO_SUCH"},
    {"psql function is no external function", okUDF, "PSQL_F"},
    {"packaged function is no external function", okUDF, "PF"},
};

class Missing : public ::testing::TestWithParam<MissingCase> {};

TEST_P(Missing, RaisesNotFound)
{
    const MissingCase& c = GetParam();
    modeltest::Environment env;
    const int i = env.AddDatabase(QStringLiteral("db"));
    env.Db(i).Exec(QStringLiteral("create function PSQL_F(x integer) returns integer as begin return x; end"));
    // The package header and body are created by separate statements, header first.
    env.Db(i).Exec(QStringLiteral("create package P as begin function PF(x integer) returns integer; end"));
    env.Db(i).Exec(QStringLiteral(
        "create package body P as begin function PF(x integer) returns integer as begin return x; end end"));
    env.Select(i);
    auto object = TMetadataCache::CreateObject(c.kind, QString::fromUtf8(c.objectName));
    // `try`/`catch` is used instead of `EXPECT_THROW` so the message text can be checked. `FAIL()`
    // ends the test at once if no error is raised.
    try {
        object->LoadFromDB();
        FAIL() << "no error";
    } catch (const EIBError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("not found"))) << e.Message().toStdString();
    }
    EXPECT_FALSE(object->Loaded);
    // A failed load must not leave the module's transaction open.
    EXPECT_FALSE(env.Module().IBTran->Active());
}

INSTANTIATE_TEST_SUITE_P(Definitions, Missing, ::testing::ValuesIn(kMissing), ksntest::CaseName());

TEST_F(Definitions, XmlFormsRoundTrip)
{
    Db().ExecAll(kTrigger);
    Db().Exec(QStringLiteral("create trigger TM for T1 after insert or delete as begin end"));
    Db().Exec(QStringLiteral("create trigger TD before drop table as begin end"));
    Db().Exec(QStringLiteral("create domain D_X varchar(5) character set WIN1252 not null"));
    Db().Exec(QStringLiteral("create sequence G_X"));
    Db().Exec(QStringLiteral("alter sequence G_X restart with 7000000000"));
    Db().Exec(QStringLiteral("declare external function F_X varchar(10) by descriptor returns integer by value "
                             "entry_point 'x' module_name 'y'"));
    Use();
    const struct {
        int kind;
        const char* name;
    } objects[] = {{okTrigger, "TBI"}, {okTrigger, "TM"}, {okTrigger, "TD"}, {okDomain, "D_X"},
                   {okGenerator, "G_X"}, {okUDF, "F_X"}};
    for (const auto& o : objects) {
        auto original = Load(o.kind, QString::fromLatin1(o.name));
        // Each object gets its own fresh root node, so no saved members carry over from one object
        // to the next.
        TqelXMLNode root(QStringLiteral("Object"));
        original->SaveToXML(&root);
        // The copy is created with an empty name, so `Name` must come from the XML alone.
        auto copy = TMetadataCache::CreateObject(o.kind, QString());
        copy->LoadFromXML(&root);
        EXPECT_EQ(copy->Name, original->Name);
        EXPECT_EQ(copy->DDL(), original->DDL()) << o.name;
    }
}

} // namespace

namespace {

TEST(DialectOne, DomainAndGeneratorOfADialectOneDatabase)
{
    modeltest::Environment env;
    ksntest::DbOptions options;
    options.dialect = 1;
    // A dialect 1 database created from scratch for this test.
    const int i = env.AddDatabase(QStringLiteral("old"), options);
    env.Db(i).Exec(QStringLiteral("create domain D_WHEN date default 'NOW'"));
    env.Db(i).Exec(QStringLiteral("create generator G_OLD"));
    env.Db(i).Exec(QStringLiteral("set generator G_OLD to 77"));
    env.Select(i);
    TSQLDomain d;
    d.SetName(QStringLiteral("D_WHEN"));
    d.LoadFromDB();
    EXPECT_EQ(d.DomainField.DataType.toUpper(), QStringLiteral("DATE"));
    // The default keeps its quotes: `'NOW'` is stored as written.
    EXPECT_EQ(d.DomainField.DefaultSource, QStringLiteral("'NOW'"));
    TSQLGenerator g;
    g.SetName(QStringLiteral("G_OLD"));
    g.LoadFromDB();
    // The generator value 77 is read back unchanged from the dialect 1 database.
    EXPECT_EQ(g.Value, 77);
}

} // namespace
