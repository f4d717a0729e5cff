/*
 * Tests for the data module and its helpers. Version text is mapped to an integer server kind, and
 * each kind selects a CRLF-separated reserved-word list. A TDM instance is the global DM() for its
 * lifetime and passes its keyword list to a syntax hook. TKeywords respells keywords from a file,
 * but only while acquired, with Acquire and Release keeping a count. The fallback test creates a
 * TDM before Acquire, so that a highlighter list is there to fall back to.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/DataM.h"
#include "core/Keywords.h"
#include "support/CaseName.h"

namespace {

// One row of the parameterised table: name labels the case, version is the raw server version
// text, and kind is the integer that ServerKindFromVersion must return for it.
struct KindCase {
    const char* name;
    const char* version;
    int kind;
};

class ServerKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(ServerKind, FromVersionText)
{
    EXPECT_EQ(ServerKindFromVersion(QString::fromLatin1(GetParam().version)), GetParam().kind);
}

// The kind depends on the text after the platform prefix. "Firebird 1.10" reads its minor number
// as 10, so it ranks with 1.5 (7), while 1.4 stays with 1.0 (6). Empty text, or a prefix without
// V, gives 0, while an unreadable number after a valid prefix gives 3.
const KindCase kKindCases[] = {
    {"Firebird10OnLinux", "LI-V6.2.972 Firebird 1.0", 6},
    {"Firebird15OnLinux", "LI-V6.3.4.4910 Firebird 1.5", 7},
    {"Firebird3AsMeasured", "LI-V6.3.11.33637 Firebird 3.0", 7},
    {"Firebird3InfoForm", "LI-V3.0.11.33637 Firebird 3.0", 7},
    {"Firebird1Minor10IsAbove15", "LI-V6.3 Firebird 1.10", 7},
    {"Firebird1Minor4", "LI-V6.2 Firebird 1.4", 6},
    {"Firebird09", "WI-V6.2 Firebird 0.9", 6},
    {"InterBase6", "WI-V6.0.1.6", 3},
    {"InterBase7", "WI-V7.0.1.1", 5},
    {"InterBase56", "WI-V5.6.0.29", 2},
    {"InterBase50", "WI-V5.0", 1},
    {"InterBase4", "LI-V4.2.1", 1},
    {"InterBase65", "LI-V6.5.0.28", 3},
    {"InterBase7Minor10", "WI-V7.10.0", 5},
    {"Yaffil", "WI-V1.0 Yaffil 1.1", 8},
    {"Empty", "", 0},
    {"OtherText", "something else", 0},
    {"LinuxWithoutV", "LI-X6.0", 0},
    {"UnreadableInterBaseNumber", "WI-Vx.y", 3},
    {"UnreadableFirebirdNumber", "LI-V6.3 Firebird x", 3},
};

INSTANTIATE_TEST_SUITE_P(Cases, ServerKind, ::testing::ValuesIn(kKindCases), ksntest::CaseName());

// Splits on CRLF and drops empty parts, so the line break after the last word adds no extra entry.
int WordCount(const QString& list)
{
    return int(list.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).size());
}

TEST(ServerKeywords, CountsPerKind)
{
    EXPECT_EQ(WordCount(GetServerKeywords(7)), 296);
    EXPECT_EQ(WordCount(GetServerKeywords(6)), 296);
    EXPECT_EQ(WordCount(GetServerKeywords(3)), 280);
    EXPECT_EQ(WordCount(GetServerKeywords(4)), 283);
    EXPECT_EQ(WordCount(GetServerKeywords(5)), 287);
    // Kinds without a list of their own, including an unknown value such as 99, all get the same
    // 266-word list.
    for (int kind : {0, 1, 2, 8, 99})
        EXPECT_EQ(WordCount(GetServerKeywords(kind)), 266) << kind;
}

TEST(ServerKeywords, OneWordPerCrLfLine)
{
    const QString list = GetServerKeywords(5);
    // Each entry is a bare word ending in CRLF, with no '*' markers; kind 7 contains RECREATE and
    // kind 3 does not.
    EXPECT_TRUE(list.startsWith(QLatin1String("ACTION\r\nACTIVE\r\n")));
    EXPECT_TRUE(list.endsWith(QLatin1String("UNKNOWN\r\n")));
    EXPECT_FALSE(list.contains(u'*'));
    EXPECT_TRUE(GetServerKeywords(7).contains(QLatin1String("\r\nRECREATE\r\n")));
    EXPECT_FALSE(GetServerKeywords(3).contains(QLatin1String("\r\nRECREATE\r\n")));
}

TEST(DataModule, TablesAndHighlighterHook)
{
    TDM dm;
    // Constructing TDM makes it the global DM() with no database selected, and fills its charset
    // and collation lists at once.
    EXPECT_EQ(DM(), &dm);
    EXPECT_EQ(dm.CurrentIndex(), -1);
    EXPECT_EQ(dm.CharsetList.size(), 26);
    EXPECT_EQ(dm.CharsetList.first(), QLatin1String("Database Default"));
    EXPECT_EQ(dm.CollationsList.size(), 95);
    EXPECT_EQ(dm.DefaultCollation("win1252"), QLatin1String("WIN1252"));
    // CollationsList keeps charset=collation pairs in order, so FR_CA comes right after the
    // ISO8859_1 default entry.
    EXPECT_EQ(dm.CollationsList.at(dm.CollationsList.indexOf("ISO8859_1=ISO8859_1") + 1),
              QLatin1String("ISO8859_1=FR_CA"));
    EXPECT_TRUE(dm.DefaultCollation("UTF8").isEmpty());

    // Created with the list of kind 6, without trailing line breaks.
    QString given;
    // Setting the hook calls it at once with the current list, so the test can capture the list
    // without selecting a database.
    dm.SetSyntaxKeywordsHook([&](const QString& k) { given = k; });
    EXPECT_EQ(given, GetServerKeywords(6).chopped(2));
    EXPECT_EQ(dm.SyntaxKeywords(), given);

    // Releasing with nothing selected is harmless.
    dm.ReleaseDatabase();
    dm.SelectDatabase(-1);
    EXPECT_EQ(dm.CurrentIndex(), -1);
}

TEST(DataModule, GoneAfterDestruction)
{
    { TDM dm; }
    // Destruction resets the global pointer, so later code never sees a destroyed data module.
    EXPECT_EQ(DM(), nullptr);
}

class KeywordCaseTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Balances any Acquire that the test body left open.
        while (kw.UsageCount() > 0)
            kw.Release();
    }
    QString WriteFile(const QByteArray& content)
    {
        // Written into the fixture's own temporary directory, so each test reads its own keyword
        // file.
        const QString path = dir.filePath("keywords.dat");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    QTemporaryDir dir;
    TKeywords kw;
};

TEST_F(KeywordCaseTest, SpellingFromFile)
{
    // Lines ending in CRLF and in LF are both accepted. Lookup ignores case and returns the file's
    // spelling. KeywordCaseText changes whole words only: "a.x" and "where" stay as they are,
    // INTEGER inside parentheses becomes Integer, and the line break is kept.
    kw.SetFileName(WriteFile("Select\r\nfrom\nInteger\n"));
    kw.Acquire();
    EXPECT_EQ(kw.KeywordCase("SELECT"), QLatin1String("Select"));
    EXPECT_EQ(kw.KeywordCase("select"), QLatin1String("Select"));
    EXPECT_EQ(kw.KeywordCase("FROM"), QLatin1String("from"));
    EXPECT_EQ(kw.KeywordCase("Where"), QLatin1String("Where"));  // not in the file: unchanged
    EXPECT_EQ(kw.KeywordCaseText("SELECT a.x FROM t where (x=INTEGER)"),
              QLatin1String("Select a.x from t where (x=Integer)"));
    EXPECT_EQ(kw.KeywordCaseText("select\r\nfrom"), QLatin1String("Select\r\nfrom"));
}

TEST_F(KeywordCaseTest, AcquireCountsAndReleaseEmpties)
{
    kw.SetFileName(WriteFile("Select\n"));
    // The file is read only on Acquire, and two Acquires need two Releases before the set is
    // empty.
    EXPECT_EQ(kw.KeywordCase("select"), QLatin1String("select"));  // not acquired: unchanged
    kw.Acquire();
    kw.Acquire();
    kw.Release();
    EXPECT_EQ(kw.KeywordCase("SELECT"), QLatin1String("Select"));
    kw.Release();
    EXPECT_TRUE(kw.IsEmpty());
    EXPECT_EQ(kw.KeywordCase("SELECT"), QLatin1String("SELECT"));
    kw.Release();  // one too many does no harm
    EXPECT_EQ(kw.UsageCount(), 0);
}

TEST_F(KeywordCaseTest, MissingFileFallsBackToHighlighterList)
{
    kw.SetFileName(dir.filePath("no-such-file.dat"));
    TDM dm;
    kw.Acquire();
    // With the file missing, words come from the data module's highlighter list and are returned
    // in upper case.
    EXPECT_EQ(kw.KeywordCase("recreate"), QLatin1String("RECREATE"));
    EXPECT_EQ(kw.KeywordCase("Foo"), QLatin1String("Foo"));
}

TEST_F(KeywordCaseTest, FirstOfTwoSpellingsWins)
{
    // When a word appears twice, the first spelling in the file is the one kept.
    kw.SetFileName(WriteFile("Varchar\nVARCHAR\nblob\n"));
    kw.Acquire();
    EXPECT_EQ(kw.KeywordCase("varchar"), QLatin1String("Varchar"));
    EXPECT_EQ(kw.KeywordCase("BLOB"), QLatin1String("blob"));
}

} // namespace
