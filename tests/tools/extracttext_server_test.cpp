// The extraction of a UTF8 database registered WIN1252, whose descriptions and view source hold characters
// WIN1252 has no place for: the system tables' text is read as stored, so the script is written whole (in
// the registration's set, as every script is), and again on a second run. Through the embedded engine and
// over the loopback server.
#include <QBuffer>
#include <gtest/gtest.h>

#include "core/Keywords.h"
#include "platform/ibx/IBCharset.h"
#include "platform/ibx/IBDatabase.h"
#include "support/DbFixture.h"
#include "tools/ExtractClass.h"

namespace {

QByteArray ExtractForeignText(TIBDatabase& db)
{
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    TExtractMetadata e(&out);
    e.ExtractOptions = eoMetadata;
    TExtractSource s;
    s.Alias = QStringLiteral("Foreign");
    s.ConnectionString = db.DatabaseName();
    s.UserName = QStringLiteral("SYSDBA");
    s.Charset = QStringLiteral("WIN1252");
    e.SetSource(&db, s);
    e.LoadObjectList();
    e.Extract(QStringLiteral(";"), 3, TKeywords());
    return out.data();
}

struct ForeignTextCase {
    const char* name;
    bool server;
};

TEST(ExtractForeignText, DescriptionsAndViewSourceComeWholeUnderAnotherSet)
{
    const ForeignTextCase cases[] = {{"embedded", false}, {"server", true}};
    for (const ForeignTextCase& c : cases) {
        SCOPED_TRACE(c.name);
        ksntest::TempDatabase fixture;
        fixture.ExecAll(ksntest::ForeignMetadataFixture());
        TIBDatabase db;
        if (c.server) {
            const ksntest::ServerInfo server = ksntest::RequireServer();
            if (!server.valid())
                return;
            db.SetDatabaseName(ksntest::ServedName(fixture, server));
            db.SetParams({"user_name=" + server.user, "password=" + server.password, "lc_ctype=WIN1252"});
        } else {
            fixture.Detach();
            db.SetDatabaseName(fixture.Path());
            db.SetParams(ksntest::EmbeddedParams(QStringLiteral("WIN1252")));
        }
        db.Open();
        QByteArray first;
        for (int run = 0; run < 2; ++run) {
            QByteArray script;
            try {
                script = ExtractForeignText(db);
            } catch (const std::exception& e) {
                FAIL() << "run " << run << ": " << e.what();
            }
            // The script is in the registration's set: each text as that set writes it.
            for (const QString& text : {QStringLiteral("Omega \u00e9"), QStringLiteral("Feld \u03a9"),
                                        QStringLiteral("Sicht \u03a9"), QStringLiteral("'x \u03a9'")})
                EXPECT_TRUE(script.contains(IBCharset::Encode(text, QStringLiteral("WIN1252"))))
                    << qPrintable(text) << "\n"
                    << script.constData();
            EXPECT_TRUE(script.contains("CREATE TABLE T")) << script.constData();
            EXPECT_TRUE(script.contains("CREATE VIEW V")) << script.constData();
            if (run == 0)
                first = script;
            else
                EXPECT_EQ(script, first);
        }
        db.Close();
    }
}

} // namespace
