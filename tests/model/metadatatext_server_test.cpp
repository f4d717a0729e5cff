// Metadata text under a registration whose character set cannot hold it: a UTF8 database registered
// WIN1252, whose descriptions and view source hold characters WIN1252 has no place for. The definitions
// and the object lists read that text whole, and again on a second try (a failed read once left the
// shared query's cursor to a transaction that had ended). Over the loopback server and through the
// embedded engine.
#include <gtest/gtest.h>

#include "CacheFixture.h"
#include "model/MetadataCache.h"
#include "model/ModelSupport.h"
#include "model/SQLTable.h"
#include "model/SQLView.h"

namespace {

class ForeignMetadataText : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (GetParam()) {
            m_index = m_env.AddServedDatabase(QStringLiteral("served"), ksntest::ForeignMetadataFixture(),
                                              QStringLiteral("WIN1252"));
        } else {
            m_index = m_env.AddDatabase(QStringLiteral("embedded"));
            m_env.Db(m_index).ExecAll(ksntest::ForeignMetadataFixture());
            m_env.List().SetCharset(m_index, QStringLiteral("WIN1252"));
        }
        if (m_index < 0)
            return;
        m_env.Select(m_index);
        m_env.Objects().OpenDatabase(m_index);
        m_env.Objects().SetCurrentDatabase(m_index);
    }
    TSQLObject* Load(const QString& name, int kind) { return MetadataCache()->GetObject(m_index, name, kind); }

    modeltest::Environment m_env;
    int m_index = -1;
};

TEST_P(ForeignMetadataText, TheTableLoadsWithItsDescriptionsTwice)
{
    ASSERT_GE(m_index, 0);
    for (int attempt = 0; attempt < 2; ++attempt) {
        MetadataCache()->SetStale(true);
        auto* table = dynamic_cast<TSQLTable*>(Load(QStringLiteral("T"), okTable));
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->Description, QStringLiteral("Omega \u00e9"));
        ASSERT_EQ(table->Fields.Count(), 3);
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
        EXPECT_EQ(m_env.Objects().GetKindList(okTable).Count(), 1);
        EXPECT_EQ(m_env.Objects().GetKindList(okView).Count(), 1);
        QString info;
        m_env.Objects().GetObjectInfo(okTable, QStringLiteral("T"), info);
        EXPECT_TRUE(info.contains(QStringLiteral("Omega \u00e9"))) << info.toStdString();
        m_env.Objects().GetObjectInfo(okView, QStringLiteral("V"), info);
        EXPECT_TRUE(info.contains(QStringLiteral("Sicht \u03a9"))) << info.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Where, ForeignMetadataText, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Server" : "Embedded"); });

} // namespace
