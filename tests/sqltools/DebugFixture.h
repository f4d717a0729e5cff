#pragma once
// For the debugger engine's tests: an answering interface that answers by what is asked, and helpers
// that set an engine up on a procedure given by its parts.
#include <QList>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "core/Dialogs.h"
#include "QtPrint.h"
#include "sqltools/DebugEngine.h"
#include "sqltools/DebugVars.h"
#include "platform/ibx/IBSQL.h"
#include "support/DbFixture.h"

namespace debugtest {

// The question after an unhandled error gets ErrorEndAnswer; error boxes are acknowledged.
// Everything is recorded.
class Answers : public TUserDialogs {
public:
    Answers() { m_previous = SetUserDialogs(this); }
    ~Answers() override { SetUserDialogs(m_previous); }
    int ErrorEndAnswer = mrNo;
    QList<TMessageRequest> Messages;
    int Count(const QString& part) const
    {
        int n = 0;
        for (const TMessageRequest& m : Messages)
            n += m.Text.contains(part) ? 1 : 0;
        return n;
    }
    QStringList Errors() const
    {
        QStringList e;
        for (const TMessageRequest& m : Messages)
            if (m.Type == TMsgDlgType::Error)
                e << m.Text;
        return e;
    }
    int Message(const TMessageRequest& r) override
    {
        Messages << r;
        if (r.Text.contains(QLatin1String("no WHEN handles")))
            return ErrorEndAnswer;
        return mrOk;
    }
    bool Password(TPasswordRequest&) override { return false; }

private:
    TUserDialogs* m_previous = nullptr;
};

// A procedure by its parts: "A integer, B varchar(10)" lists, locals as "NAME type [= expression]",
// and the body from its BEGIN to its END.
struct Procedure {
    QString name = "P";
    QString inputs;
    QString outputs;
    QStringList locals;
    QString body;

    QString CreateText() const
    {
        QString s = "create procedure " + name;
        if (!inputs.isEmpty())
            s += " (" + inputs + ")";
        if (!outputs.isEmpty())
            s += " returns (" + outputs + ")";
        s += " as\n";
        for (const QString& l : locals)
            s += "declare variable " + l + ";\n";
        return s + body;
    }

    // Variables (inputs, outputs, locals) and the parsed body into the engine.
    void SetUp(TDebugEngine& e) const
    {
        auto add = [&e](const QString& list, unsigned char kind) {
            for (const QString& item : SplitArgumentList(list)) {
                const QString t = item.trimmed();
                if (t.isEmpty())
                    continue;
                const int blank = t.indexOf(' ');
                e.Vars.AddDebugVariable(t.left(blank), t.mid(blank + 1), kind);
            }
        };
        add(inputs, vkInput);
        add(outputs, vkOutput);
        for (const QString& l : locals) {
            const int blank = l.indexOf(' ');
            QString type = l.mid(blank + 1);
            QString start;
            const int eq = type.indexOf('=');
            if (eq > 0) {
                start = type.mid(eq);
                type = type.left(eq).trimmed();
            }
            e.Vars.AddDebugVariable(l.left(blank), type, vkLocal, start);
        }
        e.ParseProcedureBody(body.split('\n'));
    }

    // The engine in dialect 3 and the mode, set up with the procedure and the arguments.
    void Prepare(TDebugEngine& e, int mode, const QString& arguments) const
    {
        e.SetSQLDialect(3);
        e.ExecMode = mode;
        SetUp(e);
        SetArguments(e, arguments);
    }

    // The argument list (SQL literals) as the inputs' initial values.
    void SetArguments(TDebugEngine& e, const QString& arguments) const
    {
        const QStringList items = SplitArgumentList(arguments);
        int p = 0;
        for (int i = 0; i < e.Vars.Count(); ++i) {
            if (e.Vars[i].Kind != vkInput)
                continue;
            QString v = p < items.size() ? items[p].trimmed() : QString("null");
            ++p;
            const bool isNull = v.compare("null", Qt::CaseInsensitive) == 0;
            if (v.startsWith('\''))
                v = v.mid(1, v.size() - 2).replace("''", "'");
            e.SetInitialValue(e.Vars[i].Name, v, isNull);
        }
    }
};

// A second attachment through the loopback server, to watch a debug session from outside.
class ServerAttachment {
public:
    ServerAttachment(const ksntest::ServerInfo& s, const QString& path)
    {
        db.SetDatabaseName(s.ConnectionString(path));
        db.SetParams({"user_name=" + s.user, "password=" + s.password, "lc_ctype=UTF8"});
        db.Open();
    }
    ~ServerAttachment() { db.ForceClose(); }
    QString Scalar(const QString& sql)
    {
        TIBTransaction tr(&db);
        tr.StartTransaction();
        TIBSQL q(&db);
        q.SetTransaction(&tr);
        q.SetSQL(sql);
        q.ExecQuery();
        const QString v = q.Eof() ? QString() : q.Field(0).AsString();
        q.Close();
        tr.Commit();
        return v;
    }
    void Exec(const QString& sql)
    {
        TIBTransaction tr(&db);
        tr.StartTransaction();
        TIBSQL::ExecuteImmediate(&db, &tr, sql.toUtf8());
        tr.Commit();
    }
    TIBDatabase db;
};

// The rows of a query, each as its columns joined by "|" (NULL as "<null>").
inline QStringList QueryRows(ksntest::TempDatabase& db, const QString& sql)
{
    QStringList rows;
    TIBTransaction tr(&db.Db());
    tr.StartTransaction();
    TIBSQL q(&db.Db());
    q.SetTransaction(&tr);
    q.SetSQL(sql);
    for (q.ExecQuery(); !q.Eof(); q.Next()) {
        QStringList cells;
        for (int i = 0; i < q.FieldCount(); ++i)
            cells << (q.Field(i).IsNull() ? "<null>" : q.Field(i).AsString());
        rows << cells.join("|");
    }
    q.Close();
    tr.Commit();
    return rows;
}

// The debugger's helper procedures still in the database: "MMM$..." and the loops' "F<node>$...".
inline QStringList LeftoverProcedures(ksntest::TempDatabase& db)
{
    return QueryRows(db, "select trim(rdb$procedure_name) from rdb$procedures where rdb$procedure_name starting "
                         "with 'MMM$' or rdb$procedure_name similar to 'F[0-9]+$%' escape '!'");
}

// The rows of LOG (N, K, V, S), where a procedure writes what it saw, ordered by N.
inline QStringList LogRows(ksntest::TempDatabase& db) { return QueryRows(db, "select N, K, V, S from LOG order by N"); }

// A procedure without parameters that writes to LOG, run by the server on one twin database and as a
// whole debug session in `mode` on the other: LOG's rows of both, and what the session left.
struct TwinLogRuns {
    QStringList server, debugger, leftovers;
    bool sessionActive = false;
};

inline TwinLogRuns RunOnTwins(const Procedure& p, const QStringList& schema, int mode, Answers& answers)
{
    TwinLogRuns runs;
    ksntest::TempDatabase server, debug;
    for (ksntest::TempDatabase* db : {&server, &debug}) {
        db->ExecAll(schema);
        db->Exec(p.CreateText());
    }
    server.Exec("execute procedure " + p.name);
    runs.server = LogRows(server);
    TDebugEngine e(&debug.Db());
    p.Prepare(e, mode, "");
    e.LoadExceptionList();
    EXPECT_EQ(e.ParseResult(), TParseResult::Ok);
    e.Run();
    runs.sessionActive = e.SessionActive;
    runs.debugger = LogRows(debug);
    runs.leftovers = LeftoverProcedures(debug);
    return runs;
}

// Each case of a table in every mode, named "<case> <mode>".
template <class Case>
struct InMode {
    Case c;
    int mode;
};

template <class Case, size_t N>
std::vector<InMode<Case>> InEveryMode(const Case (&cases)[N])
{
    std::vector<InMode<Case>> v;
    for (const Case& c : cases)
        for (int mode : {emSlow, emFast, emAutomatic})
            v.push_back({c, mode});
    return v;
}

template <class Case>
std::string InModeName(const InMode<Case>& row)
{
    static const char* const modes[] = {"slow", "fast", "automatic"};
    return std::string(row.c.name) + " " + modes[row.mode];
}

} // namespace debugtest
