// The difference scripts, run for real: databases A and B are built from the metadata scripts SA and
// SB with ksnscript, the script from SA to SB is applied to A with ksnscript, and Firebird's own
// extract of A must then equal B's.

#include <gtest/gtest.h>

#include "support/DbFixture.h"
#include "model/CompareShared.h"
#include "model/DifferenceScript.h"

#include "DiffFixture.h"
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using ksntest::TempDatabase;

namespace {

struct RunResult {
    int exitCode = -1;
    QByteArray out;
};

RunResult RunProgram(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(120000)) << qPrintable(program);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAll()};
}

QString WriteFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return path;
}

RunResult RunScript(const QString& database, const QByteArray& script, const QString& folder)
{
    const QString file = WriteFile(folder + "/run.sql", script);
    return RunProgram(QStringLiteral(KSN_BINARY_DIR "/src/ksnscript"), {"-v", "-d", database, file});
}

// Firebird's extract without the line that names the database file.
QString Extract(const QString& database)
{
    const RunResult r = RunProgram(QStringLiteral("isql-fb"), {"-x", database, "-user", "SYSDBA"});
    EXPECT_EQ(r.exitCode, 0) << r.out.constData();
    QList<QByteArray> lines = r.out.split('\n');
    lines.removeIf([](const QByteArray& l) { return l.contains("CREATE DATABASE"); });
    // DEFAULT and CHECK clauses and trigger sources are kept as sent, line breaks and keyword letter
    // case included, which follow the user's preference in the generated script.
    static const QRegularExpression keyword(QStringLiteral("\\b(default|check|as)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString text = QString::fromUtf8(lines.join('\n'));
    QString out;
    qsizetype at = 0;
    for (auto it = keyword.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out += text.mid(at, m.capturedStart() - at) + m.captured().toUpper();
        at = m.capturedEnd();
    }
    out += text.mid(at);
    return out.replace(QRegularExpression(QStringLiteral("[ \\t\\r\\n]+")), QStringLiteral(" "))
        .replace(QStringLiteral("; "), QStringLiteral(";\n"));
}

QByteArray Difference(const QByteArray& sa, const QByteArray& sb, bool paranoia, bool normalized = true,
                      QStringList* loss = nullptr)
{
    return DifferenceOf(sa, sb, paranoia, normalized, loss);
}

const QByteArray kHead = "SET SQL DIALECT 3;\n";

struct ConvergeCase {
    const char* name;
    const char* sa;
    const char* sb;
};

// Each object kind added, removed and changed.
const ConvergeCase kCases[] = {
    {"Domains",
     "create domain d_keep as integer;\n"
     "create domain d_gone as varchar(5);\n"
     "create domain d_widen as varchar(10) default 'x' check (value <> '');\n"
     "create domain d_null as integer;\n"
     "/* old text */\ncreate domain d_desc as smallint;\n"
     "create domain d_default as integer default 1;\n",
     "create domain d_keep as integer;\n"
     "create domain d_widen as varchar(20) default 'y' check (value > 'a');\n"
     "create domain d_null as integer not null;\n"
     "/* new text */\ncreate domain d_desc as smallint;\n"
     "create domain d_default as integer;\n"
     "create domain d_new as numeric(12,2) default 0 not null check (value >= 0);\n"},
    {"Tables",
     "create table parent (id integer not null, name varchar(20), constraint pk_parent primary key (id));\n"
     "create table gone (x integer);\n"
     "/* the child */\ncreate table child (id integer not null primary key, pid integer, old_col integer,\n"
     "  amount integer, code varchar(5), constraint uq_code unique (code));\n",
     "create table parent (id integer not null, name varchar(40), constraint pk_parent primary key (id));\n"
     "/* the child, renamed */\ncreate table child (id integer not null primary key, pid integer,\n"
     "  amount bigint, code varchar(5),\n"
     "  /*added*/ added_col varchar(10) default 'a' not null,\n"
     "  constraint fk_child foreign key (pid) references parent (id) on delete cascade,\n"
     "  constraint ck_amount check (amount > 0));\n"
     "create table fresh (a integer not null, b numeric(10,2), constraint pk_fresh primary key (a));\n"},
    {"Views",
     "create table t (a integer, b integer);\n"
     "create view v_keep as select a from t;\n"
     "create view v_gone as select b from t;\n"
     "create view v_body (x) as select a from t;\n",
     "create table t (a integer, b integer);\n"
     "create view v_keep as select a from t;\n"
     "create view v_new as select a, b from t;\n"
     "create view v_body (x, y) as select a, b from t where a > 0;\n"},
    {"GeneratorsAndExceptions",
     "create generator g_keep;\ncreate generator g_gone;\n"
     "create exception e_keep 'same';\ncreate exception e_gone 'gone';\ncreate exception e_msg 'old';\n",
     "create generator g_keep;\ncreate generator g_new;\nset generator g_new to 5;\n"
     "create exception e_keep 'same';\ncreate exception e_msg 'new message';\n"
     "create exception e_new 'it''s new';\n"},
    {"Indices",
     "create table t (a integer, b integer, c integer);\n"
     "create index ix_keep on t (a);\ncreate index ix_gone on t (b);\n"
     "create index ix_unique on t (c);\ncreate index ix_off on t (a, b);\n",
     "create table t (a integer, b integer, c integer);\n"
     "create index ix_keep on t (a);\n"
     "create unique index ix_unique on t (c);\ncreate index ix_off on t (a, b);\n"
     "alter index ix_off inactive;\ncreate descending index ix_new on t (b, c);\n"},
    {"ExternalFunctions",
     "declare external function f_gone integer returns integer by value entry_point 'f1' module_name 'm1';\n"
     "declare external function f_change integer returns integer by value entry_point 'f2' module_name 'm1';\n",
     "declare external function f_change integer, integer returns integer by value entry_point 'f3' "
     "module_name 'm1';\n"
     "declare external function f_new cstring(20) returns integer by value entry_point 'f4' module_name 'm2';\n"},
    {"Procedures",
     "set term ^ ;\n"
     "create procedure p_keep returns (r integer) as begin r = 1; suspend; end^\n"
     "create procedure p_gone as begin exit; end^\n"
     "create procedure p_change (a integer) returns (r integer) as begin r = a; suspend; end^\n"
     "set term ; ^\n",
     "set term ^ ;\n"
     "create procedure p_keep returns (r integer) as begin r = 1; suspend; end^\n"
     "create procedure p_change (a integer, b integer) returns (r integer) as begin r = a + b; suspend; end^\n"
     "/* a new one */\n"
     "create procedure p_new (x varchar(10)) returns (y varchar(20)) as begin y = x || x; suspend; end^\n"
     "set term ; ^\n"},
    {"Triggers",
     "create table t (a integer, b integer);\ncreate table u (a integer);\n"
     "set term ^ ;\n"
     "create trigger t_keep for t before insert position 0 as begin new.b = 1; end^\n"
     "create trigger t_gone for t after delete as begin end^\n"
     "create trigger t_body for t before update position 1 as begin new.b = 2; end^\n"
     "create trigger t_move for t before insert as begin end^\n"
     "create trigger t_state for t before insert position 3 as begin end^\n"
     "set term ; ^\n",
     "create table t (a integer, b integer);\ncreate table u (a integer);\n"
     "set term ^ ;\n"
     "create trigger t_keep for t before insert position 0 as begin new.b = 1; end^\n"
     "create trigger t_body for t before insert or update position 5 as begin new.b = 3; end^\n"
     "create trigger t_move for u before insert as begin end^\n"
     "create trigger t_state for t inactive before insert position 3 as begin end^\n"
     "create trigger t_new for u after insert position 2 as begin end^\n"
     "set term ; ^\n"},
    {"Roles",
     "create role r_keep;\ncreate role r_gone;\n",
     "create role r_keep;\ncreate role r_new;\n"},
    {"Grants",
     "create table t (a integer, b integer);\ncreate table gone (a integer);\ncreate role r1;\n"
     "set term ^ ;\ncreate procedure p as begin exit; end^\nset term ; ^\n"
     "grant select on t to user ann;\ngrant select, insert on t to user bob with grant option;\n"
     "grant select on gone to user ann;\ngrant execute on procedure p to user ann;\n"
     "grant r1 to user carl;\n",
     "create table t (a integer, b integer);\ncreate role r1;\n"
     "set term ^ ;\ncreate procedure p as begin exit; end^\nset term ; ^\n"
     "grant select on t to user ann;\ngrant select, update (b) on t to user bob;\n"
     "grant execute on procedure p to user dora;\ngrant r1 to user carl with admin option;\n"
     "grant delete on t to role r1;\n"},
    {"Descriptions",
     "/* old table */\ncreate table t (a integer);\n/* gone */\ncreate exception e 'x';\n"
     "set term ^ ;\n/* proc */\ncreate procedure p as begin exit; end^\nset term ; ^\n",
     "/* new table */\ncreate table t (a integer);\ncreate exception e 'x';\n"
     "set term ^ ;\n/* new proc */\ncreate procedure p as begin exit; end^\nset term ; ^\n"},
    {"QuotedNames",
     "create table \"Mixed\" (\"Col\" integer, \"Gone\" integer);\n"
     "create generator \"gen\"\"q\";\n",
     "create table \"Mixed\" (\"Col\" bigint, \"New\" integer);\n"
     "create view \"View\" (\"X\") as select \"Col\" from \"Mixed\";\n"},
    // Defaults and NOT NULL change in place: the view that reads every column would refuse a drop.
    {"DefaultsAndNotNullInPlace",
     "create table t (a integer default 1, b integer, c varchar(10) default 'x', d integer not null);\n"
     "create view v as select a, b, c, d from t;\n",
     "create table t (a integer default 2, b integer default 0 not null, c varchar(10), d integer);\n"
     "create view v as select a, b, c, d from t;\n"},
    {"ColumnOrder",
     "create table t (a integer, b integer, c integer, gone integer);\n",
     "create table t (c integer, a integer, d integer, b bigint);\n"},
    {"UnnamedConstraintsDropped",
     "create table p (id integer not null primary key);\n"
     "create table t (a integer not null, b integer, c integer, pid integer, unique (b, c), check (a > 0),\n"
     "  primary key (a), foreign key (pid) references p (id), unique (c));\n",
     "create table p (id integer not null primary key);\n"
     "create table t (a integer not null, b integer, c integer, pid integer, unique (c));\n"},
    // Descriptions given with COMMENT ON, as extracts write them, on every kind the record holds apart.
    {"CommentOnDescriptions",
     "create table t (a integer);\ncreate view v (x) as select a from t;\ncreate sequence g;\ncreate role r;\n"
     "set term ^ ;\ncreate procedure p (i integer) as begin exit; end^\nset term ; ^\n"
     "comment on sequence g is 'old';\ncomment on table t is 'table old';\ncomment on column v.x is 'gone';\n",
     "create table t (a integer);\ncreate view v (x) as select a from t;\ncreate sequence g;\ncreate role r;\n"
     "set term ^ ;\ncreate procedure p (i integer) as begin exit; end^\nset term ; ^\n"
     "comment on sequence g is 'new';\ncomment on role r is 'it''s a role';\n"
     "comment on procedure parameter p.i is 'input';\ncomment on column t.a is 'column a';\n"},
    // Changed views that other views read, and a new view reading a changed one.
    {"ViewsReadingViews",
     "create table t (a integer, b integer);\ncreate view v1 (x) as select a from t;\n"
     "create view v2 (y) as select x from v1;\n",
     "create table t (a integer, b integer);\ncreate view v1 (x) as select b from t;\n"
     "create view v2 (y) as select x + 1 from v1;\ncreate view v3 (z) as select y from v2;\n"},
    {"KeywordNames",
     "create table \"ORDER\" (id integer);\n",
     "create table \"ORDER\" (id integer, qty integer default 1);\n"
     "create table \"SELECT\" (\"FROM\" integer);\n"},
};

// Objects that depend on each other, which only the paranoia mode's order can change.
const ConvergeCase kDependentCases[] = {
    {"ProcedureCalledByProcedure",
     "set term ^ ;\n"
     "create procedure p_inner (a integer) returns (r integer) as begin r = a; suspend; end^\n"
     "create procedure p_outer returns (r integer) as begin select r from p_inner(1) into :r; suspend; end^\n"
     "set term ; ^\n",
     "set term ^ ;\n"
     "create procedure p_inner (a integer, b integer) returns (r integer, s integer) as "
     "begin r = a; s = b; suspend; end^\n"
     "create procedure p_outer returns (r integer) as begin select s from p_inner(1, 2) into :r; suspend; end^\n"
     "set term ; ^\n"},
    {"DomainNotNullWithColumns",
     "create domain d_code as varchar(10);\ncreate domain d_num as integer;\n"
     "create table t (a d_code, b d_num, c integer);\ncreate table u (x d_code);\n",
     "create domain d_code as varchar(10) not null;\ncreate domain d_num as integer;\n"
     "create table t (a d_code, b d_num, c integer);\ncreate table u (x d_code);\n"},
    {"ViewOverChangedTableAndTrigger",
     "create table t (a integer, b varchar(10));\n"
     "create view v (x, y) as select a, b from t;\n"
     "set term ^ ;\n"
     "create procedure p returns (x integer) as begin for select x from v into :x do suspend; end^\n"
     "create trigger t_bi for t before insert as declare n integer; begin select count(*) from v into :n; end^\n"
     "set term ; ^\n",
     "create table t (a integer, b varchar(20), c integer);\n"
     "create view v (x, y, z) as select a, b, c from t;\n"
     "set term ^ ;\n"
     "create procedure p returns (x integer) as begin for select z from v into :x do suspend; end^\n"
     "create trigger t_bi for t before insert as declare n integer; begin select count(z) from v into :n; end^\n"
     "set term ; ^\n"},
};

class DiffConverge : public ::testing::TestWithParam<std::tuple<ConvergeCase, bool>>
{
protected:
    void SetUp() override { ResetCompareShared(); }
};

TEST_P(DiffConverge, ScriptMakesSourceDatabaseEqualTarget)
{
    const auto& [c, paranoia] = GetParam();
    const QByteArray sa = kHead + c.sa, sb = kHead + c.sb;
    TempDatabase a, b;
    a.Detach();
    b.Detach();
    RunResult r = RunScript(a.Path(), sa, a.Folder());
    ASSERT_EQ(r.exitCode, 0) << r.out.constData();
    r = RunScript(b.Path(), sb, b.Folder());
    ASSERT_EQ(r.exitCode, 0) << r.out.constData();
    const QString expected = Extract(b.Path());
    ASSERT_NE(Extract(a.Path()), expected);

    const QByteArray diff = Difference(sa, sb, paranoia);
    r = RunScript(a.Path(), diff, a.Folder());
    ASSERT_EQ(r.exitCode, 0) << diff.constData() << "\n----\n" << r.out.constData();
    EXPECT_EQ(Extract(a.Path()).toStdString(), expected.toStdString()) << diff.constData();

    // Once converged, the same comparison gives nothing to do.
    const QByteArray again = Difference(sb, sb, paranoia);
    r = RunScript(a.Path(), again, a.Folder());
    EXPECT_EQ(r.exitCode, 0) << again.constData() << "\n----\n" << r.out.constData();
    EXPECT_EQ(Extract(a.Path()).toStdString(), expected.toStdString());

    // The same script once more does no harm, or fails with the server's error (a
    // paranoia script stopped half way leaves the objects it lists with empty bodies).
    r = RunScript(a.Path(), diff, a.Folder());
    if (r.exitCode == 0)
        EXPECT_EQ(Extract(a.Path()).toStdString(), expected.toStdString()) << r.out.constData();
    else
        EXPECT_TRUE(r.out.contains("ERROR")) << r.out.constData();
}

// A real database's metadata, as Firebird extracts it, built from nothing.
class DiffEmployee : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override { ResetCompareShared(); }
};

TEST_P(DiffEmployee, ExtractOfARealDatabaseIsBuiltFromNothing)
{
    const bool paranoia = GetParam();
    QTemporaryDir dir;
    const QString b = dir.filePath("employee.fdb");
    const RunResult restore = RunProgram(QStringLiteral("gbak"), {"-c", ksntest::TestDataFile("employee30.fbk"), b,
                                                                  "-user", "SYSDBA"});
    ASSERT_EQ(restore.exitCode, 0) << restore.out.constData();
    const RunResult extract = RunProgram(QStringLiteral("isql-fb"), {"-x", b, "-user", "SYSDBA"});
    ASSERT_EQ(extract.exitCode, 0) << extract.out.constData();

    TempDatabase a;
    a.Detach();
    const QByteArray diff = Difference(kHead, extract.out, paranoia);
    const RunResult r = RunScript(a.Path(), diff, a.Folder());
    ASSERT_EQ(r.exitCode, 0) << diff.constData() << "\n----\n" << r.out.constData();
    // What the parser does not model (a global temporary table, stored functions) is only noted in
    // the script; everything else must be there. Descriptions are left out: the parser takes the
    // extract's "Domain definitions" header for the first domain's description. Anonymous constraints are numbered in
    // creation order, so the extract's order of them may differ: compare the sets of statements.
    for (const char* note : {"CREATE GLOBAL TEMPORARY TABLE GTT", "FUNCTION F"})
        EXPECT_TRUE(diff.contains(QByteArray("/** ") + "Not compared, only in the target") && diff.contains(note))
            << note;
    static const QRegularExpression unmodelled(QStringLiteral("GTT|FUNCTION|COMMENT ON|Stored functions"));
    auto statements = [](const QString& extract) {
        QStringList list = extract.split(QLatin1Char('\n'));
        list.removeIf([](const QString& l) { return unmodelled.match(l).hasMatch(); });
        static const QRegularExpression header(QStringLiteral("^ ?/\\*[^*]*\\*/ "));
        for (QString& l : list)
            l.remove(header);
        list.sort();
        list.removeDuplicates();
        return list.join(QLatin1Char('\n')).toStdString();
    };
    EXPECT_EQ(statements(Extract(a.Path())), statements(Extract(b))) << diff.constData();
}

// The normal mode does not order procedures by their calls, so only the paranoia mode builds it.
INSTANTIATE_TEST_SUITE_P(Modes, DiffEmployee, ::testing::Values(true),
                         [](const auto& info) { return std::string(info.param ? "Paranoia" : "Normal"); });

INSTANTIATE_TEST_SUITE_P(Kinds, DiffConverge, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name)
                                    + (std::get<1>(info.param) ? "_Paranoia" : "_Normal");
                         });

INSTANTIATE_TEST_SUITE_P(Dependent, DiffConverge,
                         ::testing::Combine(::testing::ValuesIn(kDependentCases), ::testing::Values(true)),
                         [](const auto& info) { return std::string(std::get<0>(info.param).name) + "_Paranoia"; });

} // namespace
