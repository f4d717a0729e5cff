// The shared highlighter takes the keyword list of the server kind from the data module.
#include <gtest/gtest.h>

#include "SqlToolsFixture.h"

namespace {

QString Cut(TSynKestrinSyn& s, const QString& line)
{
    QStringList out;
    s.ResetRange();
    s.SetLine(line, 0);
    while (!s.GetEol()) {
        out << QString("%1(%2)").arg(s.GetTokenKind()).arg(s.GetToken());
        s.Next();
    }
    return out.join(' ');
}

TEST(SharedSyntax, KeywordsOfTheServerAndLinkWordsAfterSwitch)
{
    sqltoolstest::RegisteredDatabase r({"create table EMPLOYEE (EMPLOYEE integer, NAME varchar(20))"});
    TSynKestrinSyn* s = SharedSyntax();
    ASSERT_NE(s, nullptr);
    // Before any database: the list of kind 6 that the data module starts with.
    EXPECT_EQ(s->InternalKeywords().size(), GetServerKeywords(6).split("\r\n", Qt::SkipEmptyParts).size());

    r.Select();
    // Firebird 3 reports itself as Firebird: kind 7, 296 words.
    EXPECT_EQ(r.dm->DetectServerKind(), 7);
    EXPECT_EQ(s->InternalKeywords().size(), 296);
    EXPECT_TRUE(s->IsKeyword("coalesce"));
    EXPECT_TRUE(s->IsKeyword("current_timestamp"));
    EXPECT_FALSE(s->IsKeyword("employee"));

    // The SQL editor hands the highlighter the names of the database's objects.
    QStringList tables;
    tables << "EMPLOYEE";
    s->SetLinkwords(tables);
    // kinds: 6 reserved word, 9 space, 13 symbol, 16 link word, 5 identifier
    EXPECT_EQ(Cut(*s, "select * from employee e where e.employee = :employee"),
              "6(select) 9( ) 13(*) 9( ) 6(from) 9( ) 16(employee) 9( ) 5(e) 9( ) 6(where) 9( ) 5(e) 13(.) "
              "5(employee) 9( ) 13(=) 9( ) 13(:) 5(employee)");
}

} // namespace
