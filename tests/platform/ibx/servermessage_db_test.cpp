// The server's message whole: an error raised inside EXECUTE STATEMENT comes with the place in the
// block or procedure after the statement's own lines, more than the client library's classic status
// vector holds. The message of the data-access layer is compared, line for line, with what isql-fb
// prints for the same statement on the same database.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include "platform/ibx/IBSQL.h"
#include "support/CaseName.h"
#include "support/DbFixture.h"

using ksntest::TempDatabase;

namespace {

enum class Path { Execute, Immediate, Fetch };

struct MessageCase {
    const char* name;
    const char* setup;       // made before, empty for none
    const char* statement;
    Path path;
};

class ServerMessage : public ::testing::TestWithParam<MessageCase> {};

// The message lines isql-fb prints for the statement's failure, without their "-" marks, the SQLSTATE
// line before and the script line after.
QStringList IsqlMessage(const QString& database, const QString& folder, const QByteArray& statement)
{
    const QString script = folder + QStringLiteral("/isql.sql");
    QFile f(script);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("SET TERM ^ ;\n" + statement + "^\n");
    f.close();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("isql-fb"), {"-q", "-user", "SYSDBA", "-ch", "UTF8", "-i", script, database});
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(120000));
    const QStringList out = QString::fromUtf8(p.readAll()).split(QLatin1Char('\n'));
    QStringList lines;
    bool in = false;
    for (const QString& line : out) {
        if (line.startsWith(QLatin1String("Statement failed, SQLSTATE"))) {
            in = true;
            continue;
        }
        if (!in)
            continue;
        if (line.contains(QRegularExpression(QStringLiteral("^(At|After) line \\d+ in file"))) || line.isEmpty())
            break;
        lines << (line.startsWith(QLatin1Char('-')) ? line.mid(1) : line);
    }
    return lines;
}

TEST_P(ServerMessage, EqualsWhatIsqlShows)
{
    const MessageCase& c = GetParam();
    TempDatabase db;
    if (*c.setup)
        db.Exec(QString::fromUtf8(c.setup));
    db.Detach();
    const QStringList expected = IsqlMessage(db.Path(), db.Folder(), c.statement);
    // What makes the classic vector overflow: the place inside the block or procedure, last.
    ASSERT_GE(expected.size(), 5) << expected.join('\n').toStdString();
    EXPECT_TRUE(expected.last().startsWith(QLatin1String("At "))) << expected.join('\n').toStdString();
    db.Attach();
    db.Tr().StartTransaction();
    QString message;
    try {
        if (c.path == Path::Immediate) {
            TIBSQL::ExecuteImmediate(&db.Db(), &db.Tr(), c.statement);
        } else {
            TIBSQL q(&db.Db());
            q.SetTransaction(&db.Tr());
            q.SetParamCheck(false);
            q.SetSQL(QString::fromUtf8(c.statement));
            q.ExecQuery();
            while (c.path == Path::Fetch && q.Next()) {
            }
        }
    } catch (const EIBError& e) {
        message = e.Message();
    }
    EXPECT_EQ(message.split(QLatin1Char('\n')).join('\n').toStdString(), expected.join('\n').toStdString());
    db.Tr().Rollback();
}

const MessageCase kCases[] = {
    {"syntax_error_in_a_block", "", "execute block as begin execute statement 'select from rdb$database'; end",
     Path::Execute},
    {"unknown_table_executed_at_once", "",
     "execute block as begin execute statement 'delete from nowhere where x = 1'; end", Path::Immediate},
    {"procedure_with_outputs",
     "create procedure q returns (a integer) as begin execute statement 'select from rdb$database' into :a; end",
     "execute procedure q", Path::Execute},
    {"selectable_procedure_fetched",
     "create procedure p returns (a integer) as begin execute statement 'select 1 from nowhere' into :a; suspend; end",
     "select a from p", Path::Fetch},
};

INSTANTIATE_TEST_SUITE_P(Ibx, ServerMessage, ::testing::ValuesIn(kCases), ksntest::CaseName());

} // namespace
