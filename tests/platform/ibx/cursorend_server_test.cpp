// A query's cursor never outlives the transaction or the attachment it is open in: after a fetch fails and
// the transaction ends (in any of the ways it can end), the same query object is closed and used again.
// Over the loopback server and through the embedded engine.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/ibx/IBSQL.h"
#include "support/CaseName.h"
#include "support/DbFixture.h"

namespace {

constexpr int kRows = 30;
constexpr int kBad = 20;

// A UTF8 database with ksntest::UngivenRowTable, attached with lc_ctype WIN1252 (embedded or over the server).
struct WrongSetConnection {
    ksntest::TempDatabase file;
    TIBDatabase db;
    std::unique_ptr<TIBTransaction> tr;

    explicit WrongSetConnection(bool overServer)
    {
        file.ExecAll(ksntest::UngivenRowTable(kRows, kBad));
        file.Exec(QStringLiteral("comment on column T.VC is 'Feld \u03a9'"));
        if (overServer) {
            const ksntest::ServerInfo s = ksntest::RequireServer();
            db.SetDatabaseName(ksntest::ServedName(file, s));
            db.SetParams({"user_name=" + s.user, "password=" + s.password, "lc_ctype=WIN1252"});
        } else {
            file.Detach();
            db.SetDatabaseName(file.Path());
            db.SetParams(ksntest::EmbeddedParams("WIN1252"));
        }
        db.Open();
        tr = std::make_unique<TIBTransaction>(&db);
        tr->StartTransaction();
    }
    // The transaction to run in after the first one ended: a fresh one when that object went.
    TIBTransaction& Ready()
    {
        if (!tr)
            tr = std::make_unique<TIBTransaction>(&db);
        if (!db.Connected())
            db.Open();
        if (!tr->Active())
            tr->StartTransaction();
        return *tr;
    }
};

// The ways a transaction ends after a read failed, each as the code that runs it does.
struct EndCase {
    const char* name;
    std::function<void(WrongSetConnection&)> end;
};

const EndCase kEnds[] = {
    {"Rollback", [](WrongSetConnection& c) { c.tr->Rollback(); }},
    {"Commit", [](WrongSetConnection& c) { c.tr->Commit(); }},
    {"ROLLBACK sent as SQL by another query",
     [](WrongSetConnection& c) {
         TIBSQL other(&c.db);
         other.SetTransaction(c.tr.get());
         other.SetSQL("rollback");
         other.ExecQuery();
     }},
    {"COMMIT executed immediately", [](WrongSetConnection& c) { TIBSQL::ExecuteImmediate(&c.db, c.tr.get(), "commit"); }},
    {"the transaction object destroyed", [](WrongSetConnection& c) { c.tr.reset(); }},
    {"taken over by another transaction and rolled back",
     [](WrongSetConnection& c) {
         TIBTransaction other(&c.db);
         other.TakeOver(*c.tr);
         other.Rollback();
     }},
    {"the database closed", [](WrongSetConnection& c) { c.db.Close(); }},
    {"the database forced closed", [](WrongSetConnection& c) { c.db.ForceClose(); }},
};

// What fails: a row the connection's set cannot give, a fetch made to fail through TIBSQL::BeforeFetchHook,
// or a text blob (a column's description) the set cannot give, read while the cursor is open.
enum class Fail { Row, Hook, Blob };
struct FailCase {
    const char* name;
    Fail fail;
};

const char* const kReadT = "select ID, VC from T where ID <= :LAST order by ID";

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class CursorAfterTransactionEnd
    : public ::testing::TestWithParam<std::tuple<bool, EndCase, FailCase>> {
};

// Reads T up to its ID `last` on the query, giving the IDs read.
QList<int> ReadUpTo(TIBSQL& q, TIBTransaction& tr, int last)
{
    q.SetTransaction(&tr);
    if (q.SQL() != QLatin1String(kReadT))
        q.SetSQL(kReadT);
    q.ParamByName("LAST").SetAsInteger(last);
    q.ExecQuery();
    QList<int> ids;
    for (; !q.Eof(); q.Next())
        ids << q.Field(0).AsInteger();
    q.Close();
    return ids;
}

TEST_P(CursorAfterTransactionEnd, TheQueryIsClosedAndUsedAgain)
{
    const auto& [overServer, end, fail] = GetParam();
    WrongSetConnection c(overServer);
    if (HasFailure())
        return;
    TIBSQL q(&c.db);
    int fetches = 0;
    if (fail.fail == Fail::Hook)
        TIBSQL::BeforeFetchHook = [&](TIBSQL& query) {
            if (&query == &q && ++fetches == kBad)
                throw EIBError("The row cannot be given");
        };
    try {
        if (fail.fail == Fail::Blob) {
            q.SetTransaction(c.tr.get());
            q.SetSQL("select rdb$description from rdb$relation_fields where rdb$relation_name = 'T'");
            for (q.ExecQuery(); !q.Eof(); q.Next())
                q.Field(0).AsString();
        } else {
            ReadUpTo(q, *c.tr, kRows);
        }
        ADD_FAILURE() << "the text the connection cannot give was read";
    } catch (const EIBError& e) {
        if (fail.fail != Fail::Hook)
            EXPECT_TRUE(e.Message().contains("Cannot transliterate")) << e.Message().toStdString();
    }
    TIBSQL::BeforeFetchHook = nullptr;
    // The error path ends the transaction with the query's cursor still open; then the query is used again.
    end.end(c);
    // The query has learned that its cursor went with the transaction.
    EXPECT_FALSE(q.Open());
    q.Close();
    for (int again = 0; again < 2; ++again) {
        const QList<int> ids = ReadUpTo(q, c.Ready(), kBad - 1);
        ASSERT_EQ(ids.size(), kBad - 1);
        EXPECT_EQ(ids.first(), 1);
        EXPECT_EQ(ids.last(), kBad - 1);
    }
    // And a fresh statement text on the same object, as the loaders do.
    q.SetSQL("select count(*) from T");
    q.ExecQuery();
    EXPECT_EQ(q.Field(0).AsInteger(), kRows);
    q.Close();
    c.tr->Commit();
}

INSTANTIATE_TEST_SUITE_P(
    Ends, CursorAfterTransactionEnd,
    ::testing::Combine(::testing::Values(false, true), ::testing::ValuesIn(kEnds),
                       ::testing::Values(FailCase{"unreadable row", Fail::Row}, FailCase{"fetch hook", Fail::Hook},
                                         FailCase{"unreadable description", Fail::Blob})),
    ksntest::CaseName([](const auto& p) {
        return std::string(std::get<0>(p) ? "server " : "embedded ") + std::get<1>(p).name + " " + std::get<2>(p).name;
    }));

// A query destroyed while its cursor is open leaves the transaction's list: the transaction's end later
// touches nothing of it.
TEST(CursorRegistration, AQueryDestroyedWithItsCursorOpenIsForgotten)
{
    WrongSetConnection c(true);
    if (HasFailure())
        return;
    for (int i = 0; i < 3; ++i) {
        auto q = std::make_unique<TIBSQL>(&c.db);
        q->SetTransaction(c.tr.get());
        q->SetSQL("select ID from T where ID < 5");
        q->ExecQuery();
        EXPECT_TRUE(q->Open());
    }
    c.tr->Rollback();
    EXPECT_FALSE(c.tr->Active());
}

// The retaining forms keep the transaction and, in Firebird 3, its cursors: reading goes on.
TEST(CursorRegistration, RetainingKeepsTheCursorReading)
{
    for (const bool commit : {true, false}) {
        WrongSetConnection c(true);
        if (HasFailure())
            return;
        TIBSQL q(&c.db);
        q.SetTransaction(c.tr.get());
        q.SetSQL("select ID from T where ID < 5 order by ID");
        q.ExecQuery();
        commit ? c.tr->CommitRetaining() : c.tr->RollbackRetaining();
        QList<int> ids;
        for (; !q.Eof(); q.Next())
            ids << q.Field(0).AsInteger();
        EXPECT_EQ(ids, QList<int>({1, 2, 3, 4})) << (commit ? "commit" : "rollback");
        c.tr->Commit();
        EXPECT_FALSE(q.Open());
    }
}

} // namespace
