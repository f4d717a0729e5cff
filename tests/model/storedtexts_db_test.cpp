// Definitions loaded from real schemas: stored texts (defaults, computed columns, checks, parameter
// defaults, procedure, trigger and view sources) come back byte for byte as stored, and loading every
// object of a database at once gives the same definitions as loading them one by one.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "CacheFixture.h"
#include "model/MetadataCache.h"
#include "model/ModelSupport.h"
#include "model/SQLObject.h"
#include "support/CaseName.h"

namespace {

using model::TRowSet;

// Every stored text of a database's user objects: kind, object, what the text belongs to, the text.
struct StoredText {
    // Set by kStoredTextsSQL: 0 for table texts (column defaults, computed sources, check
    // constraints), 1 for a view, 2 for a procedure body or parameter default, 3 for a trigger and
    // 4 for a domain; the DDL test passes it on as the object kind.
    int kind;
    QString object;
    // The column or parameter the text belongs to; it is empty for texts of the whole object,
    // check constraints included, and holds the word default or check for a domain's two texts.
    QString owner;
    QString text;
    // Orders on all four fields, so sorting puts the lists of two databases in the same order,
    // whatever order the union returns; equal entries land side by side.
    bool operator<(const StoredText& o) const
    {
        return std::tie(kind, object, owner, text) < std::tie(o.kind, o.object, o.owner, o.text);
    }
    bool operator==(const StoredText& o) const = default;
};

// coalesce(rdb$system_flag, 0) = 0 lets a null flag count as a user object. rdb$view_blr is null
// keeps view columns out of kind 0, rdb$package_name is null drops packaged procedures, and the
// RDB$ name test drops the server's per-column domains. Only a check constraint's trigger of type
// 1 is taken, so each check gives one row and not one per trigger.
const char* const kStoredTextsSQL =
    "select 0 kind, rf.rdb$relation_name object_name, rf.rdb$field_name owner, rf.rdb$default_source stored "
    "  from rdb$relation_fields rf join rdb$relations r on r.rdb$relation_name = rf.rdb$relation_name "
    "  where rf.rdb$default_source is not null and r.rdb$view_blr is null and coalesce(r.rdb$system_flag, 0) = 0 "
    "union all select 0, rf.rdb$relation_name, rf.rdb$field_name, f.rdb$computed_source "
    "  from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
    "  join rdb$relations r on r.rdb$relation_name = rf.rdb$relation_name "
    "  where f.rdb$computed_source is not null and r.rdb$view_blr is null and coalesce(r.rdb$system_flag, 0) = 0 "
    "union all select 0, c.rdb$relation_name, '', t.rdb$trigger_source from rdb$relation_constraints c "
    "  join rdb$check_constraints k on k.rdb$constraint_name = c.rdb$constraint_name "
    "  join rdb$triggers t on t.rdb$trigger_name = k.rdb$trigger_name "
    "  where c.rdb$constraint_type = 'CHECK' and t.rdb$trigger_type = 1 "
    "union all select 1, rdb$relation_name, '', rdb$view_source from rdb$relations "
    "  where rdb$view_blr is not null and coalesce(rdb$system_flag, 0) = 0 "
    "union all select 2, rdb$procedure_name, '', rdb$procedure_source from rdb$procedures "
    "  where coalesce(rdb$system_flag, 0) = 0 and rdb$package_name is null "
    "union all select 2, rdb$procedure_name, rdb$parameter_name, rdb$default_source from rdb$procedure_parameters "
    "  where rdb$default_source is not null and coalesce(rdb$system_flag, 0) = 0 and rdb$package_name is null "
    "union all select 3, rdb$trigger_name, '', rdb$trigger_source from rdb$triggers "
    "  where coalesce(rdb$system_flag, 0) = 0 "
    "union all select 4, rdb$field_name, 'default', rdb$default_source from rdb$fields "
    "  where rdb$field_name not starting with 'RDB$' and coalesce(rdb$system_flag, 0) = 0 "
    "  and rdb$default_source is not null "
    "union all select 4, rdb$field_name, 'check', rdb$validation_source from rdb$fields "
    "  where rdb$field_name not starting with 'RDB$' and coalesce(rdb$system_flag, 0) = 0 "
    "  and rdb$validation_source is not null";

// Of the data module's current database.
std::vector<StoredText> StoredTexts()
{
    // The rows are used only after the commit, so TRowSet::Run must already have fetched them;
    // committing leaves no transaction open for the next script or load.
    model::LoadTransaction tr(false);
    const TRowSet rows = TRowSet::Run(QString::fromLatin1(kStoredTextsSQL));
    tr.Commit();
    std::vector<StoredText> texts;
    for (int r = 0; r < rows.Count(); ++r)
        texts.push_back({rows.Int(r, "kind"), rows.Text(r, "object_name"), rows.Text(r, "owner"),
                         rows.Raw(r, "stored")});
    std::sort(texts.begin(), texts.end());
    return texts;
}

// Gives one line per text: kind 2, object P, owner X and text t give "2 P.X [t]". A failing
// EXPECT_EQ then prints readable lists, and the brackets show a text's leading and trailing blanks
// and line breaks.
std::string Show(const std::vector<StoredText>& texts)
{
    std::string out;
    for (const StoredText& t : texts)
        out += std::to_string(t.kind) + " " + t.object.toStdString() + "." + t.owner.toStdString() + " ["
               + t.text.toStdString() + "]\n";
    return out;
}

// One object's text as a script statement.
QString Statement(int kind, const QString& ddl)
{
    // Procedure and trigger bodies hold semicolons of their own, so the terminator is switched to
    // ^ around them and back afterwards.
    if (kind == okProcedure || kind == okTrigger)
        return "set term ^ ;\r\n" + ddl + "^\r\nset term ; ^\r\n";
    // Other DDL gets a semicolon and CRLF appended only when its trimmed text does not already end
    // in ';'; a text ending in "; " is kept as it is.
    return ddl.trimmed().endsWith(';') ? ddl : ddl + ";\r\n";
}

struct CarriedObject {
    int kind;
    const char* name;
};

struct StoredTextCase {
    const char* name;
    const char* script;
    std::vector<CarriedObject> objects;  // written in this order into the second database
};

const StoredTextCase kStoredTextCases[] = {
    {"table default computed column and checks",
     "create table T (A integer DeFault   0 -- note\n"
     ", B integer check(b>0) -- c1\n"
     ", C computed by (a  +  b) -- c2\n"
     ", D varchar(5) default 'x', constraint CK_D check(d <>  'y') /* c3 */ -- c4\n"
     ");\n",
     {{okTable, "T"}}},
    {"domain default and check",
     "create domain DM integer Default  1 check(value>1) -- c5\n;\n"
     "create domain DS varchar(10) default 'a' -- c6\n check ( value in ('a',\n 'b') );\n",
     {{okDomain, "DM"}, {okDomain, "DS"}}},
    {"procedure body and parameter default",
     "set term ^;\n"
     "create procedure P (x integer = 5 -- pd\n"
     ", s varchar(10) = 'Q') returns (y integer) as\n"
     "DECLARE variable z integer; -- loc\n"
     "begin\n"
     "  y = x;\n"
     "\n"
     "\n"
     "  SUSPEND;\n"
     "end -- after\n"
     "^\nset term ;^\n",
     {{okProcedure, "P"}}},
    {"trigger and view sources",
     "create table T2 (A integer);\n"
     "set term ^;\n"
     "create trigger TR for T2 before insert as\n"
     "DECLARE VARIABLE n integer;\n"
     "begin\n"
     "  new.a = 1;\n"
     "\n"
     "  n = 2; -- x\n"
     "End^\n"
     "set term ;^\n"
     "create view V as\nSELECT a\n  from T2 -- tail\n;\n",
     {{okTable, "T2"}, {okTrigger, "TR"}, {okView, "V"}}},
};

class StoredTextsRoundTrip : public ::testing::TestWithParam<StoredTextCase> {};

// Each object is loaded, written and run into an empty database: the stored texts of both databases
// are the same, byte for byte.
TEST_P(StoredTextsRoundTrip, WrittenAsStored)
{
    const StoredTextCase& c = GetParam();
    // Both databases are made up front; Select decides which one the following script, queries and
    // loads use.
    modeltest::Environment env;
    const int first = env.AddDatabase(QStringLiteral("first"));
    const int second = env.AddDatabase(QStringLiteral("second"));
    env.Select(first);
    model::RunScript(QString::fromUtf8(c.script));
    const std::vector<StoredText> expected = StoredTexts();
    // Guards against a vacuous pass, since two empty lists would compare equal.
    ASSERT_FALSE(expected.empty());
    QString script;
    // Objects are carried in their listed order, so a table is written before the trigger and view
    // that use it.
    for (const CarriedObject& o : c.objects) {
        auto object = TMetadataCache::CreateObject(o.kind, QString::fromUtf8(o.name));
        // Loads from the first database, which stays selected until every DDL has been built.
        object->LoadFromDB();
        script += Statement(o.kind, object->DDL());
    }
    env.Select(second);
    model::RunScript(script);
    EXPECT_EQ(Show(StoredTexts()), Show(expected)) << script.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kinds, StoredTextsRoundTrip, ::testing::ValuesIn(kStoredTextCases), ksntest::CaseName());

// Real schemas nobody here wrote.
struct StoredRealSchema {
    const char* name;
    const char* file;
    bool backup;
    const char* charset;
};

const StoredRealSchema kStoredRealSchemas[] = {
    {"Employee", "employee30.fbk", true, "NONE"},
    {"Oltp", "oltp-emul-01_initial_DDL.sql", false, "NONE"},
    {"Sample", "sample-DB_-_firebird.sql", false, "UTF8"},
};

// Fails the test if the tool does not finish within 300000 ms (five minutes) or exits with a
// nonzero code, and prints the merged output in that case. These ASSERTs return only from this
// function, so the caller has to check HasFatalFailure.
void RunTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // With its input closed, a tool that reads standard input sees the end at once instead of
    // waiting for the timeout.
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(300000)) << qPrintable(program);
    ASSERT_EQ(p.exitCode(), 0) << p.readAll().constData();
}

class RealSchemaLoad : public ::testing::TestWithParam<StoredRealSchema> {
protected:
    void SetUp() override
    {
        const StoredRealSchema& s = GetParam();
        m_index = m_env.AddDatabase(QStringLiteral("real"), ksntest::DbOptions{3, QString::fromLatin1(s.charset), "UTF8", 8192});
        ksntest::TempDatabase& db = m_env.Db(m_index);
        // Detached before gbak, whose -rep replaces the file, or isql-fb writes the database file.
        db.Detach();
        if (s.backup)
            RunTool(QStringLiteral("gbak"), {"-rep", ksntest::TestDataFile(s.file), db.Path(), "-user", "SYSDBA"});
        else
            RunTool(QStringLiteral("isql-fb"), {"-q", "-nod", "-user", "SYSDBA", "-ch", "UTF8", "-i",
                                                ksntest::TestDataFile(s.file), db.Path()});
        // A failed ASSERT in RunTool ends only RunTool; this stops SetUp as well, so the test body
        // never runs on a database that failed to load.
        ASSERT_FALSE(HasFatalFailure());
        m_env.Select(m_index);
    }

    modeltest::Environment m_env;
    int m_index = -1;
};

// Every object loaded at once through the cache gives the DDL that loading it on its own gives.
TEST_P(RealSchemaLoad, AllAtOnceEqualsOneByOne)
{
    // Sized by the number of databases in the environment and addressed by m_index; LoadAll reads
    // every object of that database in one pass.
    TMetadataCache all(m_env.List().Count());
    all.LoadAll(m_index);
    ASSERT_GT(all.EntryCount(m_index), 20);
    // Gets no LoadAll; its DDL comes from asking for each object on its own.
    TMetadataCache single(m_env.List().Count());
    int tables = 0;
    model::LoadTransaction tr(false);
    // These kind numbers are handed to the cache as object kinds, and the same filters as
    // kStoredTextsSQL keep system and packaged objects out.
    const TRowSet names = TRowSet::Run(QStringLiteral(
        "select 0 kind, rdb$relation_name object_name from rdb$relations where rdb$view_blr is null "
        "and coalesce(rdb$system_flag,0)=0 "
        "union all select 1, rdb$relation_name from rdb$relations where rdb$view_blr is not null "
        "and coalesce(rdb$system_flag,0)=0 "
        "union all select 2, rdb$procedure_name from rdb$procedures where coalesce(rdb$system_flag,0)=0 "
        "and rdb$package_name is null "
        "union all select 3, rdb$trigger_name from rdb$triggers where coalesce(rdb$system_flag,0)=0 "
        "union all select 4, rdb$field_name from rdb$fields where coalesce(rdb$system_flag,0)=0 "
        "and rdb$field_name not starting with 'RDB$' "
        "union all select 5, rdb$generator_name from rdb$generators where coalesce(rdb$system_flag,0)=0 "
        "union all select 7, rdb$exception_name from rdb$exceptions where coalesce(rdb$system_flag,0)=0"));
    tr.Commit();
    ASSERT_GT(names.Count(), 20);
    for (int r = 0; r < names.Count(); ++r) {
        const int kind = names.Int(r, "kind");
        const QString name = names.Text(r, "object_name");
        SCOPED_TRACE(std::to_string(kind) + " " + name.toStdString());
        // An object missing from the bulk load stops the test here, before any DDL comparison.
        ASSERT_GE(all.IndexOfObject(m_index, name, kind), 0);
        QString bulk, one;
        all.GetObjectDDL(m_index, name, bulk, kind);
        single.GetObjectDDL(m_index, name, one, kind);
        EXPECT_EQ(bulk.toStdString(), one.toStdString());
        tables += kind == okTable;
    }
    // Shows that the schema really brought tables, not only other objects.
    EXPECT_GT(tables, 5);
}

// Every stored text of the schema stands in its object's DDL as stored.
TEST_P(RealSchemaLoad, StoredTextsStandInTheDDLAsStored)
{
    const std::vector<StoredText> texts = StoredTexts();
    ASSERT_GT(texts.size(), 10u);
    TMetadataCache cache(m_env.List().Count());
    cache.LoadAll(m_index);
    for (const StoredText& t : texts) {
        QString ddl;
        // Column, parameter and check texts are searched for in the DDL of their table, procedure
        // or domain, which the kind and object name pick out.
        cache.GetObjectDDL(m_index, t.object, ddl, t.kind);
        EXPECT_TRUE(ddl.contains(t.text)) << t.object.toStdString() << "." << t.owner.toStdString() << ": ["
                                          << t.text.toStdString() << "]\n" << ddl.toStdString();
        // A text that ends in a line comment is followed by a line break, not by "," ")" or ";".
        const int at = ddl.indexOf(t.text);
        // Only the text's last line decides. With "0 -- note" it holds "--", so the next two DDL
        // characters must be CRLF. A quote on that line skips the check, because the "--" may sit
        // inside a string literal. When at < 0, the failure has already been reported above.
        const QString last = t.text.section(QLatin1Char('\n'), -1);
        if (at >= 0 && last.contains(QLatin1String("--")) && !last.contains(QLatin1Char('\'')))
            EXPECT_TRUE(ddl.mid(at + t.text.size(), 2) == QLatin1String("\r\n")) << ddl.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Schemas, RealSchemaLoad, ::testing::ValuesIn(kStoredRealSchemas), ksntest::CaseName());

} // namespace
