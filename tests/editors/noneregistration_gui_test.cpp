// Over a registration without a character set (NONE) the server keeps the text of objects that comes
// in ASCII only, a "?" for every other character. A compile sends only what the user changed: a change
// in ASCII goes through and every description, source and message it did not touch keeps its bytes.
// Where the object's own text beyond ASCII would have to go along (a source, a message, a description
// the Keep-data script writes again), the compile is refused before anything is sent, saying which
// character and what to do, and the database is as it was, the procedure still giving the same bytes.
// The same changes under a WIN1252 registration of a UTF8 database, which can carry every character,
// go through and keep every byte.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <functional>
#include <gtest/gtest.h>

#include "EditorsFixture.h"
#include "WizardDriver.h"
#include "editors/EditDomain.h"
#include "editors/EditException.h"
#include "editors/EditGenerator.h"
#include "editors/EditProcedure.h"
#include "editors/EditTable.h"
#include "editors/EditTrigger.h"
#include "editors/EditView.h"
#include "editors/TableCompile.h"
#include "editors/TableChanges.h"
#include "platform/synedit/SynEdit.h"
#include "sqltools/SynEditKestrin.h"
#include "support/CaseName.h"

namespace none_registration_tests {

using editorstest::EditorDatabases;
using editorstest::OpenEditor;

// Objects whose text lies beyond ASCII where the changes below do not reach it (the _A objects, and T's
// descriptions), and objects whose source or message holds such a character (the _U objects).
const QStringList kObjects = {
    QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, N INTEGER)"),
    QStringLiteral("COMMENT ON TABLE T IS 'Tabelle f\u00FCr Caf\u00E9 \u20AC'"),
    QStringLiteral("COMMENT ON COLUMN T.N IS 'Z\u00E4hler \u20AC'"),
    QStringLiteral("INSERT INTO T VALUES (1, 7)"),
    QStringLiteral("CREATE TABLE TA (ID INTEGER NOT NULL PRIMARY KEY, N INTEGER)"),
    QStringLiteral("COMMENT ON TABLE TA IS 'plain'"),
    QStringLiteral("COMMENT ON COLUMN TA.N IS 'count'"),
    QStringLiteral("INSERT INTO TA VALUES (1, 7)"),
    QStringLiteral("CREATE EXCEPTION E_A 'failed'"),
    QStringLiteral("COMMENT ON EXCEPTION E_A IS 'Ausnahme \u00FC'"),
    QStringLiteral("CREATE EXCEPTION E_U 'Fehler \u00E4'"),
    QStringLiteral("CREATE VIEW V_A (ID) AS SELECT ID FROM T"),
    QStringLiteral("COMMENT ON VIEW V_A IS 'Sicht \u00E9'"),
    QStringLiteral("CREATE VIEW V_U (ID, TXT) AS SELECT ID, 'x \u00E9' FROM T"),
    QStringLiteral("CREATE PROCEDURE P_A (A VARCHAR(10)) RETURNS (R VARCHAR(10)) AS BEGIN R = A; SUSPEND; END"),
    QStringLiteral("COMMENT ON PROCEDURE P_A IS 'Prozedur \u00F6'"),
    QStringLiteral("COMMENT ON PARAMETER P_A.A IS 'Eingabe \u00FC'"),
    QStringLiteral("COMMENT ON PARAMETER P_A.R IS 'Ausgabe \u20AC'"),
    QStringLiteral("CREATE PROCEDURE P_U (A VARCHAR(10)) RETURNS (R VARCHAR(20)) AS BEGIN R = A || '\u00E9 \u20AC "
                   "\u00FC'; SUSPEND; END"),
    QStringLiteral("CREATE TRIGGER TR_A FOR T ACTIVE BEFORE INSERT POSITION 0 AS BEGIN NEW.N = COALESCE(NEW.N, 0); END"),
    QStringLiteral("COMMENT ON TRIGGER TR_A IS 'Ausl\u00F6ser \u00FC'"),
    QStringLiteral("CREATE TRIGGER TR_U FOR T ACTIVE BEFORE UPDATE POSITION 0 AS DECLARE S VARCHAR(5) = '\u00FC'; "
                   "BEGIN END"),
    QStringLiteral("CREATE DOMAIN D_A AS INTEGER DEFAULT 1"),
    QStringLiteral("COMMENT ON DOMAIN D_A IS 'Bereich \u00E4'"),
    QStringLiteral("CREATE GENERATOR G_A"),
    QStringLiteral("COMMENT ON GENERATOR G_A IS 'Z\u00E4hler \u00F6'"),
};

// Every text of the objects as the bytes the database keeps, and what the procedure with literals beyond
// ASCII gives; a case names the ones its change may alter.
struct Watched {
    // The label a case lists in its changes to exempt this text from the byte-for-byte comparison;
    // it must match those strings exactly, or the exemption silently fails to apply.
    const char* key;
    // Read through ksntest::BytesIn as bytes; the message and procedure-result queries cast to
    // octets so that no character-set conversion alters the bytes on their way out.
    const char* sql;
};
// Besides texts, this also watches TR_U's position, N's field type and T's column list, so a
// refused compile is shown to leave those unchanged as well.
const Watched kWatched[] = {
    {"T", "select rdb$description from rdb$relations where rdb$relation_name = 'T'"},
    {"T.N", "select rdb$description from rdb$relation_fields where rdb$relation_name = 'T' and rdb$field_name = 'N'"},
    {"TA", "select rdb$description from rdb$relations where rdb$relation_name = 'TA'"},
    {"TA.N", "select rdb$description from rdb$relation_fields where rdb$relation_name = 'TA' and rdb$field_name = 'N'"},
    {"E_A", "select rdb$description from rdb$exceptions where rdb$exception_name = 'E_A'"},
    {"E_A message", "select cast(rdb$message as varchar(1021) character set octets) from rdb$exceptions "
                    "where rdb$exception_name = 'E_A'"},
    {"E_U message", "select cast(rdb$message as varchar(1021) character set octets) from rdb$exceptions "
                    "where rdb$exception_name = 'E_U'"},
    {"V_A", "select rdb$description from rdb$relations where rdb$relation_name = 'V_A'"},
    {"V_A source", "select rdb$view_source from rdb$relations where rdb$relation_name = 'V_A'"},
    {"V_U source", "select rdb$view_source from rdb$relations where rdb$relation_name = 'V_U'"},
    {"P_A", "select rdb$description from rdb$procedures where rdb$procedure_name = 'P_A'"},
    {"P_A.A", "select rdb$description from rdb$procedure_parameters where rdb$procedure_name = 'P_A' and "
              "rdb$parameter_name = 'A'"},
    {"P_A.R", "select rdb$description from rdb$procedure_parameters where rdb$procedure_name = 'P_A' and "
              "rdb$parameter_name = 'R'"},
    {"P_A source", "select rdb$procedure_source from rdb$procedures where rdb$procedure_name = 'P_A'"},
    {"P_U source", "select rdb$procedure_source from rdb$procedures where rdb$procedure_name = 'P_U'"},
    {"P_U gives", "select cast(R as varchar(20) character set octets) from P_U('a')"},
    {"TR_A", "select rdb$description from rdb$triggers where rdb$trigger_name = 'TR_A'"},
    {"TR_A source", "select rdb$trigger_source from rdb$triggers where rdb$trigger_name = 'TR_A'"},
    {"TR_U source", "select rdb$trigger_source from rdb$triggers where rdb$trigger_name = 'TR_U'"},
    {"TR_U position", "select rdb$trigger_sequence from rdb$triggers where rdb$trigger_name = 'TR_U'"},
    {"D_A", "select rdb$description from rdb$fields where rdb$field_name = 'D_A'"},
    {"G_A", "select rdb$description from rdb$generators where rdb$generator_name = 'G_A'"},
    {"N type", "select f.rdb$field_type from rdb$relation_fields r join rdb$fields f on f.rdb$field_name = "
               "r.rdb$field_source where r.rdb$relation_name = 'T' and r.rdb$field_name = 'N'"},
    {"T columns", "select list(f) from (select trim(rdb$field_name) f from rdb$relation_fields where "
                  "rdb$relation_name = 'T' order by rdb$field_position)"},
};

// Takes one snapshot of every watched query, keyed by label; two snapshots compared with == check
// all the labels at once, so a refused compile must leave every stored byte and the procedure's
// result exactly as they were.
QMap<QString, QByteArray> Stored(const QString& path)
{
    QMap<QString, QByteArray> out;
    // One query per kWatched entry; the QMap orders the entries by label, not by their order in
    // the array.
    for (const Watched& w : kWatched)
        out.insert(QLatin1String(w.key), ksntest::BytesIn(path, QLatin1String(w.sql)));
    return out;
}

// One change made as the user makes it, then Compile; gives whether the editor took it (unmodified).
using Change = std::function<bool()>;

// A template, so that every editor type that offers CompileAction() and a Modified member shares
// one compile step.
template <class Editor>
bool CompileIn(Editor& e)
{
    e.CompileAction()->trigger();
    // A compile that goes through leaves the editor unmodified; a refused one keeps Modified set,
    // and that is reported as false.
    return !e.Modified;
}

// Adds the integer column Z to T through the editor's change list rather than its grid, so the
// editor is marked modified by hand before the compile.
bool AddColumnZ()
{
    auto e = OpenEditor<TTableEditor>("T");
    TFieldValues z;
    z.FieldName = "Z";
    z.DataType = "INTEGER";
    e->Changes->NewField(z);
    e->MarkModified();
    return CompileIn(*e);
}

// Changes column N of the given table to SMALLINT with KeepData set; if N cannot be located, it
// returns false without compiling, and the case's expectation fails.
bool KeepDataOnN(const char* table)
{
    auto e = OpenEditor<TTableEditor>(table);
    if (!e->Changes->MT->Locate("FieldName", "N"))
        return false;
    // Starts from N's current values, so the stored column and the edit differ only in type and
    // KeepData.
    TFieldValues n = e->Changes->FieldValues();
    n.DataType = "SMALLINT";
    n.KeepData = true;
    e->Changes->EditField(n, true, false);
    e->MarkModified();
    return CompileIn(*e);
}

// Appends " x" to the message text, so E_A's 'failed' becomes 'failed x', which that case's check
// query looks for.
bool ExceptionMessage(const char* name)
{
    auto e = OpenEditor<TExceptionEditor>(name);
    e->ExText()->setPlainText(e->ExText()->toPlainText() + " x");
    return CompileIn(*e);
}

bool ViewComment(const char* name)
{
    auto e = OpenEditor<TViewEditor>(name);
    e->SQLText()->SetText(e->SQLText()->Text() + " /*x*/");
    return CompileIn(*e);
}

// Same change for a procedure, with a line break after the comment so the body still ends on a new
// line.
bool ProcedureComment(const char* name)
{
    auto e = OpenEditor<TProcedureEditor>(name);
    e->SQLText->SetText(e->SQLText->Text() + "/*x*/\r\n");
    return CompileIn(*e);
}

// Changes only the position, to 5; TR_U's body, which holds a literal beyond ASCII, is untouched,
// yet that case expects a refusal under NONE.
bool TriggerPosition(const char* name)
{
    auto e = OpenEditor<TTriggerEditor>(name);
    e->Position()->setValue(5);
    return CompileIn(*e);
}

// Sets the default to 2 through the combo's edit text; the case's check looks for '2' in the
// stored default source.
bool DomainDefault()
{
    auto e = OpenEditor<TDomainEditor>("D_A");
    e->findChild<QComboBox*>("DefaultValue")->setEditText("2");
    return CompileIn(*e);
}

// Sets the generator's value to 5, which the check reads back with gen_id(G_A, 0).
bool GeneratorValue()
{
    auto e = OpenEditor<TGeneratorEditor>("G_A");
    e->GenValue()->setText("5");
    return CompileIn(*e);
}

// One user change plus what it is expected to do to the watched texts under each registration.
struct EditorCase {
    const char* name;
    Change change;
    // The object's own text beyond ASCII has to go along: a NONE registration refuses the compile.
    bool sendsTextBeyondAscii;
    // Only these labels may differ after a successful compile; every other watched value must keep
    // every byte.
    QStringList changes;   // watched texts the compile alters
    // Null for the cases that are refused under NONE; when no check is given, a successful compile
    // checks only the untouched labels.
    const char* check;     // a query that gives "1" once the change is in (none: nothing to read)
};

// Thirteen changes; the ones on TA and on the _A objects, plus adding a column to T, expect
// success under every setup, while Keep data on T and the _U changes set sendsTextBeyondAscii.
const EditorCase kEditors[] = {
    {"table add column keeps the descriptions", AddColumnZ, false, {"T columns"},
     "select count(*) from rdb$relation_fields where rdb$relation_name = 'T' and rdb$field_name = 'Z'"},
    {"table Keep data writes the column description again", [] { return KeepDataOnN("T"); }, true, {"N type"},
     "select count(*) from rdb$relation_fields r join rdb$fields f on f.rdb$field_name = r.rdb$field_source "
     "where r.rdb$relation_name = 'T' and r.rdb$field_name = 'N' and f.rdb$field_type = 7"},
    {"table in ASCII Keep data", [] { return KeepDataOnN("TA"); }, false, {},
     "select count(*) from rdb$relation_fields r join rdb$fields f on f.rdb$field_name = r.rdb$field_source "
     "where r.rdb$relation_name = 'TA' and r.rdb$field_name = 'N' and f.rdb$field_type = 7"},
    {"exception message keeps the description", [] { return ExceptionMessage("E_A"); }, false, {"E_A message"},
     "select count(*) from rdb$exceptions where rdb$exception_name = 'E_A' and rdb$message = 'failed x'"},
    {"exception message beyond ASCII", [] { return ExceptionMessage("E_U"); }, true, {"E_U message"}, nullptr},
    {"view comment keeps the description", [] { return ViewComment("V_A"); }, false, {"V_A source"},
     "select count(*) from rdb$relations where rdb$relation_name = 'V_A' and rdb$view_source containing '/*x*/'"},
    {"view source beyond ASCII", [] { return ViewComment("V_U"); }, true, {"V_U source"}, nullptr},
    {"procedure body keeps the descriptions", [] { return ProcedureComment("P_A"); }, false, {"P_A source"},
     "select count(*) from rdb$procedures where rdb$procedure_name = 'P_A' and rdb$procedure_source containing '/*x*/'"},
    {"procedure source beyond ASCII", [] { return ProcedureComment("P_U"); }, true, {"P_U source"}, nullptr},
    {"trigger position keeps the description", [] { return TriggerPosition("TR_A"); }, false, {},
     "select count(*) from rdb$triggers where rdb$trigger_name = 'TR_A' and rdb$trigger_sequence = 5"},
    {"trigger source beyond ASCII", [] { return TriggerPosition("TR_U"); }, true, {"TR_U position", "TR_U source"},
     nullptr},
    {"domain default keeps the description", DomainDefault, false, {},
     "select count(*) from rdb$fields where rdb$field_name = 'D_A' and rdb$default_source containing '2'"},
    {"generator value keeps the description", GeneratorValue, false, {},
     "select count(*) from rdb$database where gen_id(G_A, 0) = 5"},
};

// The character set the test database is created with, and the one the connection is registered
// with.
struct Registration {
    const char* name;
    const char* database;
    const char* registration;
};

// Both NONE setups refuse the cases that send text beyond ASCII; the WIN1252 registration of a
// UTF8 database runs every case as a success.
const Registration kSetups[] = {
    {"WIN1252 database NONE registration", "WIN1252", "NONE"},
    {"UTF8 database NONE registration", "UTF8", "NONE"},
    {"UTF8 database WIN1252 registration", "UTF8", "WIN1252"},
};

// One instance: an editor case under a setup, named by joining the two names.
struct Case {
    std::string name;
    const EditorCase* editor;
    const Registration* setup;
};

// Builds 3 × 13 = 39 cases, setup by setup, with every editor case under each setup.
std::vector<Case> AllCases()
{
    std::vector<Case> out;
    for (const Registration& s : kSetups)
        for (const EditorCase& e : kEditors) {
            std::string name = std::string(s.name) + " " + e.name;
            // Points into the constant arrays, which outlive every test, so the stored pointers
            // stay valid.
            out.push_back({name, &e, &s});
        }
    return out;
}

class NoneRegistrationTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        // Each time a compile opens the table compilation wizard, compiletest::DriveWizard runs
        // it, so table cases finish without a user answering.
        SetCompileWizardExecHook([](TTableCompilationWizard& w) { return compiletest::DriveWizard(w); });
    }
    // Clears the hook so it does not carry over into other tests.
    void TearDown() override { SetCompileWizardExecHook(nullptr); }
};

TEST_P(NoneRegistrationTest, SendsOnlyTheChangeAndRefusesTextTheRegistrationCannotCarry)
{
    const EditorCase& c = *GetParam().editor;
    const Registration& setup = *GetParam().setup;
    ksntest::DbOptions options;
    options.charset = setup.database;
    options.lcCtype = setup.database;
    // Each instance builds its own databases from kObjects, so no case sees another case's change.
    EditorDatabases dbs(kObjects, options, setup.registration);
    const QString path = dbs.dbs[0]->Path();
    // Taken before any change: a refused attempt must match it completely, and a successful one
    // must match on every label outside c.changes.
    const QMap<QString, QByteArray> before = Stored(path);
    // Guards the premise that T's description holds multi-byte text; without it, the byte
    // comparisons would prove nothing about text beyond ASCII.
    ASSERT_TRUE(before["T"].contains("\xE2\x82\xAC")) << "the euro sign kept in UTF-8";
    // A refusal is expected only when the change sends text beyond ASCII and the registration is
    // NONE.
    const bool refused = c.sendsTextBeyondAscii && QLatin1String(setup.registration) == QLatin1String("NONE");

    // The second try after a refusal meets the same refusal: nothing of the first stays behind.
    for (int attempt = 1; attempt <= (refused ? 2 : 1); ++attempt) {
        // Puts the attempt number into any failure output.
        SCOPED_TRACE(attempt);
        // Clears earlier answers, so that said holds only this attempt's messages.
        dbs.answers.Clear();
        const bool compiled = c.change();
        const QStringList said = editorstest::MessageTexts(dbs.answers);
        if (refused) {
            EXPECT_FALSE(compiled);
            // Exactly one message; the others are printed if there are more.
            ASSERT_EQ(said.size(), 1) << said.join("\n").toStdString();
            // The message names the offending character as a code point and tells the user what to
            // do.
            EXPECT_TRUE(said[0].contains("(U+")) << said[0].toStdString();
            EXPECT_TRUE(said[0].contains("register the database with its character set")) << said[0].toStdString();
            EXPECT_TRUE(said[0].endsWith("Nothing was changed.")) << said[0].toStdString();
            // Both the first attempt and the retry must leave the whole snapshot as it was.
            EXPECT_EQ(Stored(path), before);
        } else {
            // A compile that goes through must raise no message at all.
            EXPECT_TRUE(compiled) << said.join("\n").toStdString();
            EXPECT_TRUE(said.isEmpty()) << said.join("\n").toStdString();
            // Cases without a check query skip this step; the untouched-label comparison below
            // still runs.
            if (c.check)
                EXPECT_EQ(dbs.Scalar(QLatin1String(c.check)), "1");
            const QMap<QString, QByteArray> after = Stored(path);
            // Compares in hex, so a failure shows the differing bytes and, through the streamed
            // key, which label they belong to.
            for (auto it = before.begin(); it != before.end(); ++it)
                if (!c.changes.contains(it.key()))
                    EXPECT_EQ(after.value(it.key()).toHex().toStdString(), it.value().toHex().toStdString()) << it.key().toStdString();
        }
    }
}

// Runs one test per element of AllCases(), named through ksntest::CaseName.
INSTANTIATE_TEST_SUITE_P(Cases, NoneRegistrationTest, ::testing::ValuesIn(AllCases()), ksntest::CaseName());

} // namespace none_registration_tests
