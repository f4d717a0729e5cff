// Metadata text under a registration whose character set cannot hold it: a UTF8 database registered
// WIN1252, whose descriptions and view source hold characters WIN1252 has no place for. The definitions
// and the object lists read that text whole, and again on a second try (a failed read once left the
// shared query's cursor to a transaction that had ended). Over the loopback server and through the
// embedded engine.
#include <gtest/gtest.h>

#include "CacheFixture.h"
#include "model/MetadataCache.h"
#include "model/ModelSupport.h"
#include "model/SQLConstraints.h"
#include "model/SQLDomain.h"
#include "model/SQLDomainList.h"
#include "model/SQLException.h"
#include "model/SQLGenerator.h"
#include "model/SQLProcedure.h"
#include "model/SQLTable.h"
#include "model/SQLTrigger.h"
#include "model/SQLUDF.h"
#include "model/SQLView.h"
#include "model/TableParts.h"

namespace {

// Every other kind of object with text WIN1252 has no place for: its description, and its message, check,
// default or source where it has one.
QStringList EveryKindFixture()
{
    // The statements run in list order after the base fixture's. They refer to table T and its
    // column C, so the base fixture must create those first.
    return ksntest::ForeignMetadataFixture()
           + QStringList{
               QStringLiteral("create domain D_OMEGA varchar(10) default '\u03a9' check (value <> '\u03a9\u03a9')"),
               QStringLiteral("comment on domain D_OMEGA is 'Dom\u00e4ne \u03a9'"),
               QStringLiteral("create exception E_OMEGA 'Meldung \u03a9 \u65e5'"),
               QStringLiteral("comment on exception E_OMEGA is 'Ausnahme \u03a9'"),
               QStringLiteral("create sequence G_OMEGA"),
               QStringLiteral("comment on sequence G_OMEGA is 'Z\u00e4hler \u03a9'"),
               QStringLiteral("declare external function F_OMEGA integer returns integer by value "
                              "entry_point 'e' module_name 'm'"),
               QStringLiteral("comment on external function F_OMEGA is 'Funktion \u03a9'"),
               QStringLiteral("create index IX_OMEGA on T (C)"),
               QStringLiteral("comment on index IX_OMEGA is 'Index \u03a9'"),
               QStringLiteral("alter table T add constraint CK_OMEGA check (c <> '\u03a9')"),
               QStringLiteral("alter table T add d D_OMEGA"),
               QStringLiteral("create procedure P_OMEGA (a varchar(10)) returns (r varchar(10)) as "
                              "begin r = a || '\u03a9'; suspend; end"),
               QStringLiteral("comment on procedure P_OMEGA is 'Prozedur \u03a9'"),
               QStringLiteral("comment on parameter P_OMEGA.A is 'Eingabe \u03a9'"),
               QStringLiteral("create trigger TR_OMEGA for T before insert as begin new.c = '\u03a9'; end"),
               QStringLiteral("comment on trigger TR_OMEGA is 'Ausl\u00f6ser \u03a9'")};
}

// One object of the fixture: its kind, name and description, and what its definition holds besides.
struct KindCase {
    // Label passed to SCOPED_TRACE, so that a failure names the kind.
    const char* name;
    // Kind code passed to GetKindList, GetObjectInfo, GetObjectDescription and the cache alike.
    int kind;
    QString object;
    QString description;
    // Further checks on the loaded object. It is nullptr where the description is all there is to
    // check.
    std::function<void(TSQLObject&)> check;
};

// Downcasts a loaded object and throws std::bad_cast on a mismatch. The exception fails the test
// instead of letting a check dereference null.
template <class T>
T& As(TSQLObject& o)
{
    auto* t = dynamic_cast<T*>(&o);
    if (!t)
        throw std::bad_cast();
    return *t;
}

const QList<KindCase>& KindCases()
{
    // Function-local static: it is built on first use and shared by both instantiations. The
    // lambdas hold no per-test state.
    static const QList<KindCase> cases{
        {"Table", okTable, QStringLiteral("T"), QStringLiteral("Omega \u00e9"),
         [](TSQLObject& o) {
             auto& t = As<TSQLTable>(o);
             bool check = false, index = false;
             // Any one check constraint or index that matches is enough, so the loops OR their
             // results rather than assume a position.
             for (int i = 0; i < t.CheckConstraints.Count(); ++i)
                 check = check || t.CheckConstraints[i]->CheckSource.contains(QStringLiteral("'\u03a9'"));
             for (int i = 0; i < t.Indices.Count(); ++i)
                 index = index || t.Indices[i]->IndexDescription == QStringLiteral("Index \u03a9");
             EXPECT_TRUE(check) << "the check constraint's source";
             EXPECT_TRUE(index) << "the index's description";
         }},
        {"View", okView, QStringLiteral("V"), QStringLiteral("Sicht \u03a9"),
         [](TSQLObject& o) { EXPECT_TRUE(o.Source.contains(QStringLiteral("'x \u03a9'"))) << o.Source.toStdString(); }},
        {"Procedure", okProcedure, QStringLiteral("P_OMEGA"), QStringLiteral("Prozedur \u03a9"),
         [](TSQLObject& o) {
             auto& p = As<TSQLProcedure>(o);
             EXPECT_TRUE(p.Source.contains(QStringLiteral("'\u03a9'"))) << p.Source.toStdString();
             // ASSERT ends the lambda before it indexes an empty parameter list.
             ASSERT_EQ(p.InputParameters.Count(), 1);
             EXPECT_EQ(p.InputParameters[0]->Description, QStringLiteral("Eingabe \u03a9"));
         }},
        {"Trigger", okTrigger, QStringLiteral("TR_OMEGA"), QStringLiteral("Ausl\u00f6ser \u03a9"),
         [](TSQLObject& o) { EXPECT_TRUE(o.Source.contains(QStringLiteral("'\u03a9'"))) << o.Source.toStdString(); }},
        {"Domain", okDomain, QStringLiteral("D_OMEGA"), QStringLiteral("Dom\u00e4ne \u03a9"),
         [](TSQLObject& o) {
             auto& d = As<TSQLDomain>(o);
             EXPECT_EQ(d.DomainField.DefaultSource, QStringLiteral("'\u03a9'"));
             EXPECT_TRUE(d.DomainField.CheckSource.contains(QStringLiteral("'\u03a9\u03a9'")))
                 << d.DomainField.CheckSource.toStdString();
         }},
        {"Generator", okGenerator, QStringLiteral("G_OMEGA"), QStringLiteral("Z\u00e4hler \u03a9"), nullptr},
        {"ExternalFunction", okUDF, QStringLiteral("F_OMEGA"), QStringLiteral("Funktion \u03a9"), nullptr},
        {"Exception", okException, QStringLiteral("E_OMEGA"), QStringLiteral("Ausnahme \u03a9"),
         [](TSQLObject& o) { EXPECT_EQ(o.Source, QStringLiteral("Meldung \u03a9 \u65e5")); }},
    };
    return cases;
}

// With true, the database is served through the server and registered as WIN1252. With false, an
// embedded database first receives the statements and only then gets WIN1252 as its registered
// charset. Either way, the text is stored in the database's own charset and read through WIN1252.
class ForeignMetadataText : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (GetParam()) {
            m_index = m_env.AddServedDatabase(QStringLiteral("served"), EveryKindFixture(), QStringLiteral("WIN1252"));
        } else {
            m_index = m_env.AddDatabase(QStringLiteral("embedded"));
            m_env.Db(m_index).ExecAll(EveryKindFixture());
            m_env.List().SetCharset(m_index, QStringLiteral("WIN1252"));
        }
        // On a negative index SetUp opens nothing, and the ASSERT_GE at the start of each test
        // then fails it.
        if (m_index < 0)
            return;
        // Selected, opened and made current. GetObjectInfo, GetObjectDescription and the
        // table-part loaders take no database index, and they work on this database.
        m_env.Select(m_index);
        m_env.Objects().OpenDatabase(m_index);
        m_env.Objects().SetCurrentDatabase(m_index);
    }
    // Goes through the shared cache, so an earlier load is returned unless the cache has been
    // marked stale.
    TSQLObject* Load(const QString& name, int kind) { return MetadataCache()->GetObject(m_index, name, kind); }

    modeltest::Environment m_env;
    int m_index = -1;
};

TEST_P(ForeignMetadataText, TheTableLoadsWithItsDescriptionsTwice)
{
    ASSERT_GE(m_index, 0);
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Marking stale before each attempt makes the second attempt read the database again
        // instead of returning the first result.
        MetadataCache()->SetStale(true);
        auto* table = dynamic_cast<TSQLTable*>(Load(QStringLiteral("T"), okTable));
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->Description, QStringLiteral("Omega \u00e9"));
        // Four columns. The one at index 1 is N, and its description holds text WIN1252 cannot
        // hold.
        ASSERT_EQ(table->Fields.Count(), 4);
        EXPECT_EQ(table->Fields[1]->FieldName, QStringLiteral("N"));
        EXPECT_EQ(table->Fields[1]->Description, QStringLiteral("Feld \u03a9"));
    }
}

TEST_P(ForeignMetadataText, TheViewSourceIsWhole)
{
    ASSERT_GE(m_index, 0);
    auto* view = dynamic_cast<TSQLView*>(Load(QStringLiteral("V"), okView));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->Source.contains(QStringLiteral("'x \u03a9'"))) << view->Source.toStdString();
}

TEST_P(ForeignMetadataText, ListsAndSummariesGiveEveryObjectWithItsDescription)
{
    ASSERT_GE(m_index, 0);
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The lists are read twice with no stale mark, and each read must find exactly one table
        // and one view.
        EXPECT_EQ(m_env.Objects().GetKindList(okTable).Count(), 1);
        EXPECT_EQ(m_env.Objects().GetKindList(okView).Count(), 1);
        QString info;
        m_env.Objects().GetObjectInfo(okTable, QStringLiteral("T"), info);
        EXPECT_TRUE(info.contains(QStringLiteral("Omega \u00e9"))) << info.toStdString();
        m_env.Objects().GetObjectInfo(okView, QStringLiteral("V"), info);
        EXPECT_TRUE(info.contains(QStringLiteral("Sicht \u03a9"))) << info.toStdString();
    }
}

// Each kind: its folder lists it, its summary and description page give its description, and it loads
// through the metadata cache with its texts whole, twice.
TEST_P(ForeignMetadataText, EveryKindListsAndLoadsWithItsText)
{
    ASSERT_GE(m_index, 0);
    for (const KindCase& c : KindCases()) {
        SCOPED_TRACE(c.name);
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_TRUE(m_env.Objects().GetKindList(c.kind).Contains(c.object));
            // The summary is checked only for kind codes up to okGenerator, so which kinds are
            // covered depends on the order of the kind constants.
            if (c.kind <= okGenerator) {
                QString info;
                m_env.Objects().GetObjectInfo(c.kind, c.object, info);
                EXPECT_TRUE(info.contains(c.description)) << info.toStdString();
            }
            QString description;
            // Reads the description for the current database that SetUp selected, and must give
            // the whole text.
            GetObjectDescription(c.object, c.kind, description);
            EXPECT_EQ(description, c.description);
            // Stale before each load, so that both attempts go to the database rather than to the
            // cache.
            MetadataCache()->SetStale(true);
            TSQLObject* object = Load(c.object, c.kind);
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(object->Description, c.description);
            // Kinds without a check stop at the description.
            if (c.check)
                c.check(*object);
        }
    }
}

// The parts the explorer and the table editor read beside the definitions: the table's columns, indices
// and triggers, the list of domains, a single index and the unique keys.
TEST_P(ForeignMetadataText, TablePartsDomainListAndIndexRead)
{
    ASSERT_GE(m_index, 0);
    // The table has four columns, at least the index IX_OMEGA, and the single trigger TR_OMEGA.
    EXPECT_EQ(model::LoadTableFields(QStringLiteral("T")).size(), 4);
    EXPECT_TRUE(model::LoadTableIndices(QStringLiteral("T")).size() >= 1);
    EXPECT_EQ(model::LoadTableTriggers(QStringLiteral("T")).size(), 1);
    TSQLDomainList domains;
    QString error;
    // error is not checked after this load. Finding D_OMEGA with its whole description below is
    // the check.
    domains.LoadFromDB(error);
    bool found = false;
    for (const TSQLField* f : domains.Fields)
        if (f->FieldName == QLatin1String("D_OMEGA")) {
            found = true;
            EXPECT_EQ(f->Description, QStringLiteral("Dom\u00e4ne \u03a9"));
            EXPECT_TRUE(f->StoredCheck.contains(QStringLiteral("\u03a9\u03a9")));
        }
    EXPECT_TRUE(found);
    // The index is read inside an explicitly started LoadTransaction, which is committed once the
    // read is done.
    model::LoadTransaction tr(false);
    TSQLIndex index;
    index.SetName(QStringLiteral("IX_OMEGA"));
    index.LoadFromDB(error);
    tr.Commit();
    // An empty error string is how LoadFromDB reports success here.
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(index.IndexDescription, QStringLiteral("Index \u03a9"));
    EXPECT_EQ(index.Fields, QStringList{QStringLiteral("C")});
}

// Runs each test twice. The name generator labels the false run Embedded and the true run Server.
INSTANTIATE_TEST_SUITE_P(Where, ForeignMetadataText, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Server" : "Embedded"); });

} // namespace
