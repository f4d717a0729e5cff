// Real scripts that no one here wrote: the reader keeps every character, the engine runs them.
#include <QFile>
#include <gtest/gtest.h>

#include "ScriptHarness.h"
#include "script/ScriptReader.h"

using namespace ksntest;

namespace {

QByteArray LoadTestData(const QString& name)
{
    QFile f(TestDataFile(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

QByteArray WithoutWhitespace(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (char c : text)
        if (static_cast<unsigned char>(c) > 32)
            out.append(c);
    return out;
}

} // namespace

// Reading the whole script loses and repeats nothing: the statements with their end marks, put
// together, are the script (line breaks, blanks and "--" comments aside: comment lines between
// statements belong to none). SET TERM is followed as the engine would.
TEST(RealScripts, ReaderKeepsEveryCharacter)
{
    for (const char* name : {"oltp-emul-01_initial_DDL.sql", "sample-DB_-_firebird.sql", "sql-ex-open-data.sql"}) {
        const QByteArray text = LoadTestData(name);
        TScriptReader reader;
        reader.Reset(TScriptReader::SplitLines(text));
        QByteArray all, withEnd, stmt;
        int statements = 0;
        for (;;) {
            reader.GetNextStatement(withEnd, stmt);
            if (withEnd.isEmpty())
                break;
            ++statements;
            all += withEnd;
            const QByteArray t = stmt.trimmed().toLower().simplified();
            if (t.startsWith("set term ")) {
                reader.SetTerminator(t.mid(9).trimmed());
            }
        }
        // A last statement without its terminator is reported with one.
        QByteArray read = WithoutWhitespace(TScriptReader::WithoutLineComments(all));
        const QByteArray original = WithoutWhitespace(TScriptReader::WithoutLineComments(text));
        if (read.size() == original.size() + 1 && read.endsWith(';'))
            read.chop(1);
        EXPECT_TRUE(read == original) << name;
        EXPECT_EQ(reader.LineCounter(), TScriptReader::SplitLines(text).size()) << name;
        EXPECT_GT(statements, 20) << name;
    }
}

TEST(RealScripts, EngineRunsAnIsqlScript)
{
    TempDatabase db;
    ScriptHarness h;
    h.RunOn(db, LoadTestData("sql-ex-open-data.sql"));
    // "set bail on" is no client command: the server refuses it; the rest, "--" comments inside and
    // between statements included, runs.
    ASSERT_EQ(h.errors.size(), 1) << h.errors.join('\n').toStdString();
    EXPECT_TRUE(h.errors[0].contains("bail"));
    const QString sum = db.Scalar(
        "select (select count(*) from pc) + (select count(*) from printer) + (select count(*) from laptop) + "
        "(select count(*) from product) from rdb$database");
    EXPECT_GT(sum.toInt(), 0);
}
