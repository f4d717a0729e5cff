// Extraction with data keeps every byte: a database of character set NONE holding 8-bit text, control
// characters and bytes that are not UTF-8, a WIN1252 database holding bytes WIN1252 leaves undefined,
// and a UTF8 database holding characters WIN1252 lacks, extracted through the dialog under NONE, UTF8
// and WIN1252 registrations, the script saved from the preview and run back with isql-fb and with
// ksnscript into new databases: every column of every row reads back as the same bytes.
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>
#include <iterator>
#include <ostream>

#include "ModalHelper.h"
#include "ToolsWorld.h"
#include "platform/eltree/ElTree.h"
#include "platform/ibx/IBSQL.h"
#include "sqltools/ShowProcText.h"
#include "sqltools/SynEditKestrin.h"
#include "tools/ExtractMetadata.h"

namespace {

const char* const kTable =
    "create table T (ID integer primary key, N integer, VC varchar(200), CH char(20), TB blob sub_type text,"
    " BB blob sub_type binary, OC varchar(40) character set octets)";

// Values as bytes in hexadecimal, each put into every column it fits.
const char* const kNoneValues[] = {
    "636166E9",                  // 'caf' || ascii_char(233)
    "",                          // 80 to FF, filled in below
    "ECEDEEEFF0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF",
    "636166C3A920E282ACC3BC",    // valid UTF-8
    "80818D8F909D41",
    "780D0AC3A9",                // CR LF inside
    "41004243",                  // NUL inside
    "0D41",                      // a lone CR first
    "41420A0A",                  // LF at the end
};

// é € ü Œ ‰ ß “ ” ½ « » in WIN1252, the bytes it leaves undefined, and the control characters.
const char* const kWin1252Values[] = {
    "E9 80 FC 8C 89 DF 93 94 BD AB BB",
    "818D8F909D",
    "41818D8F909D42",
    "780D0AE9",
    "41004243",
    "63 61 66 E9 09 27 22",      // tab and quotes
    "63 61 66 E9 20 80 75 72 6F",  // café €uro
    "4C 31 0D 0A 4C 32 0D 4C 33",  // L1 CR LF L2 CR L3
    "",                          // empty, an empty binary BLOB too
    "706C61696E",                // plain
};

// In UTF-8; the first row holds characters WIN1252 lacks, as do rows after ones it holds.
const char* const kUtf8Values[] = {
    "636166C3A920E282AC75726F20CEA920E697A5E69CAC",            // café €uro Ω 日本
    "636166C3A9",                                              // café
    "636166C3A920E282AC20CEA920626C6F6220F09F9880",            // café € Ω blob 😀
    "41004243",                                                // NUL inside
    "4C310D0A4C320D4C33",                                      // L1 CR LF L2 CR L3
    "",                                                        // empty, an empty binary BLOB too
    "706C61696E",                                              // plain
    "C2A0C2AD",                                                // no-break space, soft hyphen
};

QByteArray AllHigh()
{
    QByteArray b;
    for (int c = 0x80; c <= 0xFF; ++c)
        b += char(c);
    return b;
}

QStringList FixtureStatements(const char* const* values, int count, bool utf8 = false)
{
    QStringList sql{QString::fromLatin1(kTable)};
    for (int i = 0; i < count; ++i) {
        QByteArray bytes = QByteArray::fromHex(QByteArray(values[i]).replace(' ', ""));
        if (i == 1 && bytes.isEmpty() && !utf8)
            bytes = AllHigh();
        const QString x = QStringLiteral("x'%1'").arg(QString::fromLatin1(bytes.toHex()));
        sql << QStringLiteral("insert into T values (%1, %2, %3, %4, %3, %3, %5)")
                   .arg(i + 1)
                   .arg((i + 1) * 100)
                   .arg(x, bytes.size() <= 20 ? x : QStringLiteral("null"), bytes.size() <= 40 ? x : QStringLiteral("null"));
    }
    // A text BLOB longer than one literal may be, of bytes that are not UTF-8 (nor all WIN1252); in a
    // UTF8 database, of characters WIN1252 lacks among ones it has.
    QByteArray half;
    while (half.size() < 10000)
        half += utf8 ? QByteArray::fromHex("C3A9CEA9E697A5F09F988041") : AllHigh();
    const QString x = QStringLiteral("x'%1'").arg(QString::fromLatin1(half.toHex()));
    sql << QStringLiteral("insert into T (ID, N, TB) values (%1, 0, cast(%2 as blob sub_type binary) || %2)").arg(count + 1).arg(x);
    return sql;
}

// Every row, every column as the bytes it holds, read through an attachment without conversion.
QStringList HexRows(const QString& path)
{
    QStringList rows;
    TIBDatabase db;
    db.SetDatabaseName(path);
    db.SetParams(ksntest::EmbeddedParams(QString()));
    db.Open();
    {
        TIBTransaction tr(&db);
        tr.StartTransaction();
        TIBSQL q(&db);
        q.SetTransaction(&tr);
        q.SetSQL(QStringLiteral(
            "select ID, N, cast(VC as varchar(800) character set octets), cast(CH as varchar(80) character set octets),"
            " cast(TB as blob sub_type binary), BB, OC from T order by ID"));
        for (q.ExecQuery(); !q.Eof(); q.Next()) {
            QStringList row;
            for (int i = 0; i < q.FieldCount(); ++i) {
                TIBXSQLVAR& f = q.Field(i);
                row << (f.IsNull() ? QStringLiteral("null") : i < 2 ? f.AsString() : QString::fromLatin1(f.AsBytes().toHex()));
            }
            rows << row.join(QLatin1Char('|'));
        }
        q.Close();
        tr.Commit();
    }
    db.Close();
    return rows;
}

struct BytesCase {
    const char* name;
    const char* dbCharset;        // the database's default character set
    const char* registration;     // the registration's connection character set
};

const BytesCase kCases[] = {
    {"NONE database, NONE registration", "NONE", "NONE"},
    {"NONE database, UTF8 registration", "NONE", "UTF8"},
    {"NONE database, WIN1252 registration", "NONE", "WIN1252"},
    {"WIN1252 database, WIN1252 registration", "WIN1252", "WIN1252"},
    {"WIN1252 database, UTF8 registration", "WIN1252", "UTF8"},
    {"WIN1252 database, NONE registration", "WIN1252", "NONE"},
    {"UTF8 database, WIN1252 registration", "UTF8", "WIN1252"},
    {"UTF8 database, UTF8 registration", "UTF8", "UTF8"},
    {"UTF8 database, NONE registration", "UTF8", "NONE"},
};

void PrintTo(const BytesCase& c, std::ostream* os) { *os << c.name; }

class ExtractBytes : public ::testing::TestWithParam<BytesCase> {
protected:
    // Generate Script with "Metadata and Data" and every object; the preview saves the script to `file`.
    void ExtractAndSave(int index, const QString& file)
    {
        TMetadataExtractor dlg;
        dlg.DBIndex = index;
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        dlg.Tree()->topLevelItem(0)->setCheckState(0, Qt::Checked);
        QTest::mouseClick(dlg.findChild<QRadioButton*>("ExtractWhat1"), Qt::LeftButton);
        bool saved = false;
        QString preview;
        TSQLTextPreview::SetSaveFileNameHook([&](QWidget*) { return file; });
        auto watch = toolstest::OnNextModal<TSQLTextPreview>([&](TSQLTextPreview* p) {
            preview = p->SQLText()->Text();
            saved = p->SaveAsClick();
            p->accept();
        });
        QTest::mouseClick(dlg.findChild<QPushButton*>("GenerateBtn"), Qt::LeftButton);
        TSQLTextPreview::SetSaveFileNameHook({});
        ASSERT_TRUE(saved);
        // The preview is the whole script, up to its last COMMIT.
        EXPECT_TRUE(preview.trimmed().endsWith(QStringLiteral("COMMIT WORK;"))) << preview.right(400).toStdString();
        EXPECT_FALSE(preview.contains(QChar(0)));
    }
};

TEST_P(ExtractBytes, SavedScriptRunBackGivesTheSameBytes)
{
    const BytesCase& c = GetParam();
    const QString dbCharset = QString::fromLatin1(c.dbCharset);
    const bool win = dbCharset == QLatin1String("WIN1252"), utf8 = dbCharset == QLatin1String("UTF8");
    toolstest::World world;
    ksntest::DbOptions options;
    options.charset = dbCharset;
    options.lcCtype = QString();
    ksntest::TempDatabase source(options);
    const QStringList fixture = win    ? FixtureStatements(kWin1252Values, int(std::size(kWin1252Values)))
                                : utf8 ? FixtureStatements(kUtf8Values, int(std::size(kUtf8Values)), true)
                                       : FixtureStatements(kNoneValues, int(std::size(kNoneValues)));
    source.ExecAll(fixture);
    source.Detach();
    const QStringList expected = HexRows(source.Path());
    ASSERT_EQ(expected.size(), fixture.size() - 1);

    const int index = world.Register(QStringLiteral("bytes"), source.Path());
    world.dbList->SetCharset(index, QString::fromLatin1(c.registration));
    ASSERT_TRUE(world.objects->OpenDatabase(index));
    const QString file = world.Folder() + QStringLiteral("/extract.sql");
    ExtractAndSave(index, file);
    world.Disconnect(index);
    EXPECT_TRUE(world.answers.Messages().isEmpty()) << world.answers.Messages().value(0).Text.toStdString();
    const QByteArray script = toolstest::ReadFile(file);
    const QByteArray names = QStringLiteral("SET NAMES %1;").arg(QString::fromLatin1(c.registration)).toLatin1();
    EXPECT_EQ(script.contains(names), QByteArray(c.registration) != "NONE") << script.left(200).constData();

    // The script creates its database where the source is: each runner gets a path of its own.
    const QByteArray from = "'" + source.Path().toUtf8() + "'";
    for (const char* runner : {"isql-fb", "ksnscript"}) {
        SCOPED_TRACE(runner);
        const QString target = world.Folder() + QStringLiteral("/%1.fdb").arg(QString::fromLatin1(runner));
        const QString runFile = world.Folder() + QStringLiteral("/%1.sql").arg(QString::fromLatin1(runner));
        QByteArray run = script;
        ASSERT_TRUE(run.contains(from));
        run.replace(from, "'" + target.toUtf8() + "'");
        toolstest::WriteFile(runFile, run);
        toolstest::RunResult r;
        if (QByteArray(runner) == "isql-fb") {
            r = toolstest::RunProgram(QStringLiteral("isql-fb"), {"-q", "-user", "SYSDBA", "-i", runFile});
            EXPECT_FALSE(r.out.contains("Statement failed")) << r.out.constData();
        } else {
            const QString log = world.Folder() + QStringLiteral("/ksnscript.log");
            r = toolstest::RunProgram(QStringLiteral(KSN_BINARY_DIR "/src/ksnscript"), {"-l", log, runFile});
            EXPECT_FALSE(toolstest::ReadFile(log).contains("********  ERROR")) << toolstest::ReadFile(log).constData();
        }
        EXPECT_EQ(r.exitCode, 0) << r.out.constData();
        ASSERT_TRUE(QFile::exists(target)) << r.out.constData();
        const QStringList back = HexRows(target);
        EXPECT_EQ(back.size(), expected.size());
        // Rows are long (a BLOB of 20 KB): a difference is shown around where it begins.
        for (int i = 0; i < std::min(back.size(), expected.size()); ++i) {
            if (back[i] == expected[i])
                continue;
            qsizetype at = 0;
            while (at < back[i].size() && at < expected[i].size() && back[i][at] == expected[i][at])
                ++at;
            const qsizetype from = qMax<qsizetype>(0, back[i].lastIndexOf(QLatin1Char('|'), at));
            ADD_FAILURE() << "row " << i + 1 << " differs from offset " << at << "\n  read back: "
                          << back[i].mid(from, 80).toStdString() << "\n  expected:  " << expected[i].mid(from, 80).toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Registrations, ExtractBytes, ::testing::ValuesIn(kCases), [](const auto& info) {
    QString n = QString::fromLatin1(info.param.name);
    n.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
    return n.toStdString();
});

// The preview writes the file in the script's character set; a character typed into it that the set
// does not have is refused with a message, and no file is written.
TEST(ExtractPreviewFile, WrittenInItsCharacterSetOrRefused)
{
    toolstest::World world;
    const QString file = world.Folder() + QStringLiteral("/preview.sql");
    TSQLTextPreview::SetSaveFileNameHook([&](QWidget*) { return file; });
    TSQLTextPreview preview;
    preview.SetFileCharset(QStringLiteral("WIN1252"));
    preview.SQLText()->SetText(QString::fromUtf8("SET NAMES WIN1252;\r\nINSERT INTO T VALUES('caf\u00e9 \u20ac');\r\n"));
    EXPECT_TRUE(preview.SaveAsClick());
    EXPECT_EQ(toolstest::ReadFile(file).toHex().toStdString(),
              QByteArray("SET NAMES WIN1252;\r\nINSERT INTO T VALUES('caf\xE9 \x80');\r\n").toHex().toStdString());
    EXPECT_TRUE(world.answers.Messages().isEmpty());

    QFile::remove(file);
    preview.SQLText()->SetText(QString::fromUtf8("INSERT INTO T VALUES('a\u03a9b');"));
    EXPECT_FALSE(preview.SaveAsClick());
    EXPECT_FALSE(QFile::exists(file));
    ASSERT_EQ(world.answers.Messages().size(), 1);
    EXPECT_TRUE(world.answers.Messages()[0].Text.contains(QStringLiteral("WIN1252"))) << world.answers.Messages()[0].Text.toStdString();
    TSQLTextPreview::SetSaveFileNameHook({});
}

// Data only through the dialog; the preview's text.
QString ExtractDataOnly(int index)
{
    TMetadataExtractor dlg;
    dlg.DBIndex = index;
    dlg.show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
    dlg.Tree()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    QTest::mouseClick(dlg.findChild<QRadioButton*>("ExtractWhat2"), Qt::LeftButton);
    QString preview;
    auto watch = toolstest::OnNextModal<TSQLTextPreview>([&](TSQLTextPreview* p) {
        preview = p->SQLText()->Text();
        p->accept();
    });
    QTest::mouseClick(dlg.findChild<QPushButton*>("GenerateBtn"), Qt::LeftButton);
    return preview;
}

// A row holding a character the registration's set lacks (Ω under WIN1252), first or later in its
// table, is written with that column's bytes in hexadecimal, and so are the rows after it.
TEST(ExtractUngivenRow, IsWrittenAsStoredBytes)
{
    toolstest::World world;
    const int index = world.AddDatabase(QStringLiteral("utf8"),
                                        {"create table T (ID integer primary key, VC varchar(20))", "create table U (ID integer)",
                                         QString::fromUtf8("insert into T values (1, '\u65e5')"), "insert into T values (2, 'a')",
                                         QString::fromUtf8("insert into T values (3, 'a\u03a9b')"),
                                         QString::fromUtf8("insert into T values (4, 'caf\u00e9')"), "insert into U values (7)"});
    world.dbList->SetCharset(index, QStringLiteral("WIN1252"));
    ASSERT_TRUE(world.objects->OpenDatabase(index));
    const QString preview = ExtractDataOnly(index);
    for (const char* row : {"VALUES(1,X'E697A5');", "VALUES(2,'a');", "VALUES(3,X'61CEA962');", "VALUES(4,'caf\u00e9');", "VALUES(7);"})
        EXPECT_TRUE(preview.contains(QString::fromUtf8(row))) << row << "\n" << preview.toStdString();
    EXPECT_FALSE(preview.contains(QStringLiteral("Can't extract row"))) << preview.toStdString();
    EXPECT_TRUE(world.answers.Messages().isEmpty()) << world.answers.Messages().value(0).Text.toStdString();
}

// A row the server cannot give at all ends its cursor: the script and a message name it, the rows
// after it and the other tables follow.
TEST(ExtractUnreadableRow, IsNamedAndTheRestOfTheTableFollows)
{
    toolstest::World world;
    const int index = world.AddDatabase(QStringLiteral("utf8"),
                                        {"create table T (ID integer primary key, VC varchar(20))", "create table U (ID integer)",
                                         "insert into T values (1, 'a')", "insert into T values (2, 'b')",
                                         "insert into T values (3, 'c')", "insert into U values (7)"});
    ASSERT_TRUE(world.objects->OpenDatabase(index));
    int fetches = 0;
    TIBSQL::BeforeFetchHook = [&](TIBSQL& q) {
        if (q.SQL().compare(QStringLiteral("select ID,VC from T"), Qt::CaseInsensitive) == 0 && ++fetches == 2)
            throw EIBError(QStringLiteral("Cannot transliterate character between character sets"));
    };
    const QString preview = ExtractDataOnly(index);
    TIBSQL::BeforeFetchHook = {};
    EXPECT_TRUE(preview.contains(QStringLiteral("VALUES(1,'a');\r\n/* Can't extract row */\r\n/* Table T, row 2: Cannot transliterate"))) << preview.toStdString();
    EXPECT_FALSE(preview.contains(QStringLiteral("VALUES(2,"))) << preview.toStdString();
    EXPECT_TRUE(preview.contains(QStringLiteral("VALUES(3,'c');\r\n\r\nCOMMIT WORK;"))) << preview.toStdString();
    EXPECT_TRUE(preview.contains(QStringLiteral("VALUES(7);"))) << preview.toStdString();
    ASSERT_EQ(world.answers.Messages().size(), 1);
    EXPECT_EQ(world.answers.Messages()[0].Type, TMsgDlgType::Warning);
    EXPECT_TRUE(world.answers.Messages()[0].Text.contains(QStringLiteral("Table T, row 2: "))) << world.answers.Messages()[0].Text.toStdString();
}

} // namespace
