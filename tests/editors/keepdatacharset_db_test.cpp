// A Keep-data run re-creates the objects that depend on the changed column from their loaded text: it
// must send that text in the registration's character set, as the object editors' own compile does.
// A WIN1252 database whose check, view, trigger, procedure and descriptions hold characters beyond
// ASCII goes through a run under WIN1252 and UTF8 registrations; every source and description is read
// back as bytes from a second attachment and must be as before. Under a NONE registration, where the
// server would keep them in ASCII only, the run is refused and changes nothing. The recovery of a
// cut-off run sends its statements the same way.
#include <gtest/gtest.h>

#include "MigrationFixture.h"
#include "editors/MigrationJournal.h"
#include "support/CaseName.h"

namespace keepdata_charset_tests {

using compiletest::Migration;
using compiletest::RegisteredDatabase;

const QStringList kObjects = {
    "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, N INTEGER, S VARCHAR(20), "
    "CONSTRAINT CK_T_N CHECK (N IS NULL OR S IS NULL OR S <> '\u00FF' || N))",
    "CREATE VIEW V_T (ID, N, TXT) AS SELECT ID, N, '\u00E9' || '\u20AC' FROM T",
    "CREATE TRIGGER T_BI FOR T ACTIVE BEFORE INSERT AS BEGIN IF (NEW.N IS NOT NULL) THEN NEW.S = '\u00FC'; END",
    "CREATE PROCEDURE P_T RETURNS (R VARCHAR(20)) AS DECLARE X INTEGER; BEGIN SELECT MAX(N) FROM T INTO :X; "
    "R = '\u00E9' || '\u20AC'; SUSPEND; END",
    "COMMENT ON VIEW V_T IS 'Sicht \u00E9'",
    "COMMENT ON PROCEDURE P_T IS 'Z\u00E4hler \u20AC'",
    "COMMENT ON TRIGGER T_BI IS 'Ausl\u00F6ser \u00FC'",
    "INSERT INTO T (ID, N) VALUES (1, 7)",
};

// Each source and description, as the bytes the server keeps.
const QList<const char*> kStored = {
    "select rdb$view_source from rdb$relations where rdb$relation_name = 'V_T'",
    "select rdb$description from rdb$relations where rdb$relation_name = 'V_T'",
    "select rdb$trigger_source from rdb$triggers where rdb$trigger_name = 'T_BI'",
    "select rdb$description from rdb$triggers where rdb$trigger_name = 'T_BI'",
    "select rdb$procedure_source from rdb$procedures where rdb$procedure_name = 'P_T'",
    "select rdb$description from rdb$procedures where rdb$procedure_name = 'P_T'",
    "select first 1 t.rdb$trigger_source from rdb$check_constraints c join rdb$triggers t on "
    "t.rdb$trigger_name = c.rdb$trigger_name where c.rdb$constraint_name = 'CK_T_N'",
};

// What the compiled literals give, as WIN1252: the view's and the procedure's two characters, and the
// character the trigger writes.
const QList<const char*> kBehaviour = {
    "select cast(TXT as varchar(10) character set win1252) from V_T",
    "select R from P_T",
    "select S from T where ID = 2",
};

const char* const kDependencies = "select count(*) from rdb$dependencies where rdb$depended_on_name = 'T' and "
                                  "rdb$field_name = 'N'";

// The fixture database, made once and copied for each run.
ksntest::DbOptions Fixture()
{
    static std::unique_ptr<ksntest::TempDatabase> made;
    ksntest::DbOptions options;
    options.charset = "WIN1252";
    options.lcCtype = "WIN1252";
    if (!made) {
        made = std::make_unique<ksntest::TempDatabase>(options);
        made->ExecAll(kObjects);
        made->Detach();
    }
    options.copyOf = made->Path();
    return options;
}

// The bytes of each query's first column, in hexadecimal, read by an attachment of its own.
QStringList Hex(const QString& path, const QList<const char*>& queries)
{
    QStringList out;
    for (const char* sql : queries) {
        const QString bytes = ksntest::ScalarIn(
            path, QStringLiteral("select cast(c as varchar(8000) character set octets) from (%1) q (c)").arg(QLatin1String(sql)));
        out.append(QString::fromLatin1(bytes.toLatin1().toHex().toUpper()));
    }
    return out;
}

struct RegistrationCase {
    const char* name;
    const char* charset;   // of the registration
    // Without a character set the server would keep the sources in ASCII, a "?" for every other
    // byte: the run is refused before anything changes.
    bool refused;
};

const RegistrationCase kRegistrations[] = {
    {"WIN1252 registration", "WIN1252", false},
    {"UTF8 registration", "UTF8", false},
    {"NONE registration", "NONE", true},
};

class KeepDataCharsetTest : public ::testing::TestWithParam<RegistrationCase> {};

TEST_P(KeepDataCharsetTest, ReCreatedObjectsKeepEveryByte)
{
    const RegistrationCase& c = GetParam();
    RegisteredDatabase rdb({}, Fixture(), c.charset);
    const QString path = rdb.db.Path();
    const QStringList storedBefore = Hex(path, kStored);
    ASSERT_TRUE(storedBefore[0].contains("C3A9")) << "the view's source holds the e acute in UTF-8";
    ASSERT_TRUE(storedBefore[1].endsWith("C3A9"));

    const QString dependencies = ksntest::ScalarIn(path, kDependencies);

    Migration m(rdb, "T");
    m.Keep("N", "INTEGER", "SMALLINT", false);
    const auto result = m.Run();
    if (c.refused) {
        EXPECT_GT(result.Errors, 0);
        EXPECT_TRUE(result.Log.contains(QStringLiteral("(U+00"))) << result.Log.toStdString();
        EXPECT_TRUE(result.Log.contains("ASCII only")) << result.Log.toStdString();
        EXPECT_EQ(ksntest::ScalarIn(path, "select rdb$field_type from rdb$relation_fields r join rdb$fields f on "
                                          "f.rdb$field_name = r.rdb$field_source where r.rdb$relation_name = 'T' and "
                                          "r.rdb$field_name = 'N'"),
                  "8")
            << "N is still an INTEGER";
    } else {
        ASSERT_EQ(result.Errors, 0) << m.errors.join("\n").toStdString() << result.Log.toStdString();
    }
    EXPECT_EQ(ksntest::ScalarIn(path, kDependencies), dependencies) << "the view, trigger, procedure and check are back";
    EXPECT_EQ(Hex(path, kStored), storedBefore);
    ksntest::ExecIn(path, "insert into T (ID, N) values (2, 1)");
    EXPECT_EQ(Hex(path, kBehaviour), QStringList({"E980", "E980", "FC"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, KeepDataCharsetTest, ::testing::ValuesIn(kRegistrations), ksntest::CaseName());

// Text the registration's character set cannot hold is refused before anything runs, naming the
// character: a substitute byte would be compiled into the object re-created.
TEST(KeepDataCharset, ACharacterTheRegistrationCannotHoldIsRefusedBeforeAnythingRuns)
{
    RegisteredDatabase rdb({}, Fixture(), "WIN1252");
    Migration m(rdb, "T");
    m.Keep("N", "INTEGER", "SMALLINT", false);
    const QString dependencies = ksntest::ScalarIn(rdb.db.Path(), kDependencies);
    m.steps.PrepareScript(m.migrator);
    // The script holds a character WIN1252 lacks (the text of an object as the model gives it).
    const QString euro = QStringLiteral("\u20AC"), omega = QStringLiteral("\u03A9");
    m.migrator.Script.replace(euro, omega);
    for (TMigrator::TSection& section : m.migrator.Sections)
        for (TMigrator::TPart& part : section.Parts) {
            part.Text.replace(euro, omega);
            part.Undo.replace(euro, omega);
        }
    const auto result = m.steps.RunMigration(m.migrator);
    EXPECT_GT(result.Errors, 0);
    EXPECT_TRUE(result.Log.contains(QStringLiteral("\"\u03A9\" (U+03A9)"))) << result.Log.toStdString();
    EXPECT_TRUE(result.Log.contains("WIN1252")) << result.Log.toStdString();
    EXPECT_EQ(ksntest::ScalarIn(rdb.db.Path(), kDependencies), dependencies) << "nothing was dropped";
    EXPECT_EQ(ksntest::ScalarIn(rdb.db.Path(), "select count(*) from rdb$relation_fields where rdb$relation_name = 'T' "
                                               "and rdb$field_name starting with 'TEMP$'"),
              "0");
}

// The recovery of a cut-off run sends its statements in the registration's character set too; a
// statement holding a character that set lacks is refused with its name, and its step stays.
TEST(KeepDataCharset, TheRecoverySendsItsStatementsInTheRegistrationsCharacterSet)
{
    RegisteredDatabase rdb({}, Fixture(), "WIN1252");
    TMigrationJournal journal;
    journal.Database = rdb.list->GetDBPath(rdb.index);
    journal.Fields = {"T.N"};
    journal.Header = "SET SQL DIALECT 3;\r\nSET TERM ^;\r\n\r\n";
    journal.Steps = {{"V_E (view)", QStringLiteral("CREATE VIEW V_E (TXT) AS SELECT '\u00E9\u20AC' FROM RDB$DATABASE^\r\n"
                                                   "COMMENT ON VIEW V_E IS 'Sicht \u00FC'^\r\n"),
                      false},
                     {"V_O (view)", QStringLiteral("CREATE VIEW V_O (TXT) AS SELECT '\u03A9' FROM RDB$DATABASE^\r\n"), false}};
    journal.Save();
    const TMigrationJournal::TRecovery recovery = journal.Run();
    EXPECT_EQ(recovery.Failed, QStringList{"V_O (view)"}) << recovery.Log.toStdString();
    EXPECT_TRUE(recovery.Log.contains(QStringLiteral("\"\u03A9\" (U+03A9)"))) << recovery.Log.toStdString();
    EXPECT_TRUE(recovery.Log.contains(QStringLiteral("SELECT '\u00E9\u20AC'"))) << recovery.Log.toStdString();
    const QString path = rdb.db.Path();
    EXPECT_EQ(Hex(path, {"select TXT from V_E", "select rdb$description from rdb$relations where rdb$relation_name = 'V_E'"}),
              QStringList({"E980", QString::fromLatin1(QByteArray("Sicht \xC3\xBC").toHex().toUpper())}));
    EXPECT_EQ(ksntest::ScalarIn(path, "select count(*) from rdb$relations where rdb$relation_name = 'V_O'"), "0");
    journal.Steps.clear();
    if (TMigrationJournal::Exists(journal.Database))
        journal.Remove();
}

} // namespace keepdata_charset_tests
