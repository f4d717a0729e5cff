// The difference scripts, run for real: databases A and B are built from the metadata scripts SA and
// SB with ksnscript, the script from SA to SB is applied to A with ksnscript, and Firebird's own
// extract of A must then equal B's.

#include <gtest/gtest.h>

#include "support/CaseName.h"
#include "support/DbFixture.h"
#include "model/CompareShared.h"
#include "model/DifferenceScript.h"

#include "DiffFixture.h"
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <optional>

using ksntest::TempDatabase;

namespace {

// Outcome of one external program run. exitCode keeps -1 unless the process exited normally, so a
// crash can never pass for success. out holds standard output and standard error together.
struct RunResult {
    int exitCode = -1;
    QByteArray out;
};

// Starts a program, closes its input and waits up to 120000 ms (two minutes) for it to end, then
// returns its exit code with everything it printed. Running past the limit is recorded as a
// non-fatal gtest failure naming the program, and the run still returns. The caller's own check on
// the exit code then reports the problem a second time, with the output attached.
RunResult RunProgram(const QString& program, const QStringList& args)
{
    QProcess p;
    // With merged channels, error text lands in out in the order it was printed, mixed with normal
    // output. The assertion messages that print out then show the server's errors next to the
    // statements around them.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // Closing stdin at once gives a program that reads interactive input an end of input. Without
    // this, it would wait until the timeout.
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(120000)) << qPrintable(program);
    // A crash gives -1 instead of exitCode(), because QProcess only defines the exit code after a
    // normal exit.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAll()};
}

// Writes text to path, replacing any earlier content, and returns the path so the call can sit
// inside another expression. If the open fails, that is recorded as a non-fatal expectation, the
// write fails, and the path is still returned.
QString WriteFile(const QString& path, const QByteArray& text)
{
    // The QFile closes when the function returns, so the text is on disk before the caller passes
    // the path to another process.
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return path;
}

// Runs script against database with the project's ksnscript binary, found under the build
// directory that KSN_BINARY_DIR names. The script is first written to run.sql in folder. Every
// call with the same folder reuses that name, so each run overwrites the script of the one before.
RunResult RunScript(const QString& database, const QByteArray& script, const QString& folder)
{
    const QString file = WriteFile(folder + "/run.sql", script);
    return RunProgram(QStringLiteral(KSN_BINARY_DIR "/src/ksnscript"), {"-v", "-d", database, file});
}

// Firebird's extract without the line that names the database file, byte for byte otherwise: the
// server keeps defaults, checks, computed columns and bodies as they were sent.
QString Extract(const QString& database)
{
    // isql's -x option prints the database's metadata as DDL, the same form that B's extract is
    // compared in.
    const RunResult r = RunProgram(QStringLiteral("isql-fb"), {"-x", database, "-user", "SYSDBA"});
    // A failed extract is recorded but does not stop the test. Whatever was printed is still
    // returned, so the comparison that uses it also fails and shows the text.
    EXPECT_EQ(r.exitCode, 0) << r.out.constData();
    // Splitting on '\n' and joining the lines back with '\n' keeps every other byte where it was,
    // blank lines and trailing text included.
    QList<QByteArray> lines = r.out.split('\n');
    // The CREATE DATABASE line carries the file's path, and A and B are two different temporary
    // files, so keeping it would make every comparison fail. Any other line holding that text is
    // dropped as well.
    lines.removeIf([](const QByteArray& l) { return l.contains("CREATE DATABASE"); });
    // Latin-1 maps each byte to exactly one character, so equal strings mean equal bytes, whatever
    // encoding the extract is in.
    return QString::fromLatin1(lines.join('\n'));
}

// Wraps DifferenceOf with normalized defaulting to true and no loss list. Call sites here then
// pass only the two scripts and the mode.
QByteArray Difference(const QByteArray& sa, const QByteArray& sb, bool paranoia, bool normalized = true,
                      QStringList* loss = nullptr)
{
    return DifferenceOf(sa, sb, paranoia, normalized, loss);
}

// Put in front of both scripts of every case, so each script ksnscript runs and each text given to
// the difference starts by setting SQL dialect 3. The real-schema test also uses it on its own as
// the empty source.
const QByteArray kHead = "SET SQL DIALECT 3;\n";

// One convergence case: sa builds database A, sb builds database B, and each is appended to kHead
// before use.
struct ConvergeCase {
    // Becomes the first part of the test's name through RowWithMode, so it must be unique within
    // its table.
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
    // A referenced key that really changes: its foreign keys are dropped first and added again after it.
    {"ReferencedKeysChange",
     "create table p (id integer not null, code integer not null, primary key (id), unique (code));\n"
     "create table c (id integer not null, pid integer, pcode integer, constraint pk_c primary key (id),\n"
     "  constraint fk_c foreign key (pid) references p (id), foreign key (pcode) references p (code));\n"
     "create table s (id integer not null, up integer, constraint pk_s primary key (id),\n"
     "  constraint fk_s foreign key (up) references s (id) on delete cascade);\n",
     "create table p (id integer not null, code integer not null, constraint pk_p primary key (id),\n"
     "  unique (code) using desc index ix_p_code);\n"
     "create table c (id integer not null, pid integer, pcode integer, constraint pk_c primary key (id) using index pk_c,\n"
     "  constraint fk_c foreign key (pid) references p (id), foreign key (pcode) references p (code));\n"
     "create table s (id integer not null, up integer, constraint pk_s primary key (id) using index ix_s,\n"
     "  constraint fk_s foreign key (up) references s (id) on delete cascade);\n"},
    // An unchanged view reading a view that is dropped is dropped first and created again, grants kept.
    {"UnchangedViewReadsDroppedView",
     "create table t (a integer, b integer);\ncreate view v1 (x) as select a from t;\n"
     "create view v2 (y) as select x from v1;\ncreate view v3 (w) as select y from v2;\n"
     "grant select on v2 to user ann;\n",
     "create table t (a integer, b integer);\ncreate view v1 (x, z) as select a, b from t;\n"
     "create view v2 (y) as select x from v1;\ncreate view v3 (w) as select y from v2;\n"
     "grant select on v2 to user ann;\n"},
    // Procedures written before the ones they call, two calling each other (stubbed in the script).
    {"ProceduresInCallOrder",
     "create table t (a integer);\n",
     "create table t (a integer);\n"
     "set term ^ ;\n"
     "create procedure p_even (a integer) returns (r integer) as begin suspend; end^\n"
     "create procedure p_odd (a integer) returns (r integer) as begin r = a;\n"
     "  if (a > 0) then execute procedure p_even (a - 1) returning_values :r; end^\n"
     "alter procedure p_even (a integer) returns (r integer) as begin r = a;\n"
     "  if (a > 0) then execute procedure p_odd (a - 1) returning_values :r; end^\n"
     "create procedure p_outer returns (r integer) as begin execute procedure p_odd (3) returning_values :r; suspend; end^\n"
     "set term ; ^\n"},
    // Collations, global temporary tables and stored functions, added, changed and dropped.
    {"CollationsTemporaryTablesFunctions",
     "create collation ci_gone for utf8 from unicode case insensitive;\n"
     "create global temporary table g_keep (id integer not null primary key, v varchar(10)) on commit preserve rows;\n"
     "create global temporary table g_kind (id integer) on commit delete rows;\n"
     "create table plain (id integer);\n"
     "set term ^ ;\n"
     "create function f_gone returns integer as begin return 1; end^\n"
     "create function f_change (a integer) returns integer as begin return a; end^\n"
     "set term ; ^\n",
     "create collation ci_new for utf8 from unicode case insensitive accent insensitive;\n"
     "create domain d_ci as varchar(20) character set utf8 collate ci_new;\n"
     "create global temporary table g_keep (id integer not null primary key, v varchar(20), w d_ci)\n"
     "  on commit preserve rows;\n"
     "create global temporary table g_kind (id integer) on commit preserve rows;\n"
     "create global temporary table plain (id integer);\n"
     "set term ^ ;\n"
     "create function f_new (a integer) returns integer as begin return a * 2; end^\n"
     "create function f_change (a integer, b integer) returns integer deterministic as\n"
     "begin return a + b + f_new(a); end^\n"
     "create procedure p_uses returns (r integer) as begin r = f_change(1, 2); suspend; end^\n"
     "create function f_calls_p returns integer as declare r integer; begin select r from p_uses into :r; return r; end^\n"
     "set term ; ^\n"},
    // Descriptions added, changed and removed on objects that change too (a view altered in place,
    // a procedure body, a domain type, an exception message, a new global temporary table).
    {"DescriptionsOfChangedObjects",
     "create domain d as integer;\n"
     "/* old t */\ncreate table t (a integer, b integer);\n"
     "create index ix on t (a);\n"
     "/* old e */\ncreate exception e 'x';\n"
     "create view v as select a from t;\n"
     "set term ^ ;\n"
     "/* old p */\ncreate procedure p as begin exit; end^\n"
     "/* old tr */\ncreate trigger tr for t before insert as begin end^\n"
     "set term ; ^\n",
     "/* domain now */\ncreate domain d as bigint;\n"
     "/* new t */\ncreate table t (a integer, b integer, c integer);\n"
     "create index ix on t (a);\n"
     "create index ix_b on t (b);\n"
     "create exception e 'y';\n"
     "/* view now */\ncreate view v as select a from t where a > 0;\n"
     "create global temporary table g (id integer, v varchar(5)) on commit delete rows;\n"
     "comment on table g is 'a temporary one';\n"
     "set term ^ ;\n"
     "/* new p */\ncreate procedure p as begin if (1 = 0) then exit; end^\n"
     "create trigger tr for t before insert as begin new.a = 1; end^\n"
     "/* new proc */\ncreate procedure p_new (i integer) as begin exit; end^\n"
     "set term ; ^\n"},
    // Stored texts as written: letter case, blank lines, indentation and closing line comments of
    // defaults, checks, computed columns, parameter defaults and bodies, new and changed.
    {"StoredTextsAsWritten",
     "create domain d_lower as integer default 1;\n"
     "create table t (a integer default 2 not null, b integer, c varchar(10));\n"
     "create view v (x) as select a from t;\n"
     "set term ^ ;\n"
     "create trigger tr for t before insert as begin end^\n"
     "create procedure p (x integer) returns (y integer) as begin suspend; end^\n"
     "set term ; ^\n",
     "create domain d_lower as integer default  0 check (value >= 0 -- not negative\n);\n"
     "create domain d_new as varchar(5) default 'n' check (value\n  > '') collate unicode;\n"
     "create table t (a integer default 1 not null check (a > 0 -- positive\n"
     "), b computed by (a  +\n  1), c varchar(10) default 'x', d d_lower default 3);\n"
     "alter table t add constraint ck_c check (c <> ''\n   and c <> '-') -- after\n;\n"
     "create view v (x) as select a + 0\n\nfrom t -- tail\n;\n"
     "set term ^ ;\n"
     "create trigger tr for t before insert as\n  declare n integer;\n\nbegin\n  n = 1;\nend -- end note\n^\n"
     "create procedure p (x integer = 5, z varchar(3) default 'z') returns (y integer) as\n"
     "begin\n  y = x;  -- copy\n\n  suspend;\nend -- last\n^\n"
     "create function f (a integer) returns integer as\nbegin\n  return a;\nend -- f\n^\n"
     "set term ; ^\n"},
    // Descriptions of every kind, one holding "*/", and a changed one on a column.
    {"DescriptionsEverywhere",
     "create table t (a integer, b computed by (a + 1));\ncreate sequence g;\ncreate index ix on t (a);\n"
     "create view v (x) as select a from t;\n"
     "set term ^ ;\ncreate procedure p (i integer) returns (o integer) as begin suspend; end^\nset term ; ^\n"
     "comment on column t.a is 'old a';\n",
     "create table t (a integer, b computed by (a + 1));\ncreate sequence g;\ncreate index ix on t (a);\n"
     "create view v (x) as select a from t;\n"
     "set term ^ ;\ncreate procedure p (i integer) returns (o integer) as begin suspend; end^\nset term ; ^\n"
     "comment on column t.a is 'new a';\ncomment on column t.b is 'computed';\n"
     "comment on sequence g is 'gen';\ncomment on index ix is 'index';\ncomment on column v.x is 'view column';\n"
     "comment on procedure parameter p.i is 'in */ out';\ncomment on procedure parameter p.o is 'out';\n"
     "comment on table t is 'has */ inside';\n"},
    // A view dropped and created again keeps what was granted on it.
    {"DroppedViewKeepsGrants",
     "create table t (a integer, b integer);\ncreate view v (x) as select a from t;\n"
     "grant select on v to public with grant option;\ngrant select, update on v to user ann;\n",
     "create table t (a integer, b integer);\ncreate view v (x, y) as select a, b from t;\n"
     "grant select on v to public with grant option;\ngrant select, update on v to user ann;\n"},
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

// Parameterised over a case and whether the difference is written in paranoia mode. SetUp calls
// ResetCompareShared before every row, so each row starts from the same shared comparison state,
// whatever earlier rows left behind.
class DiffConverge : public ::testing::TestWithParam<std::tuple<ConvergeCase, bool>>
{
protected:
    void SetUp() override { ResetCompareShared(); }
};

TEST_P(DiffConverge, ScriptMakesSourceDatabaseEqualTarget)
{
    // c is the case and paranoia the mode of the current row.
    const auto& [c, paranoia] = GetParam();
    // Both scripts get the same head, and these prefixed texts are the ones passed to Difference,
    // not the bare case strings.
    const QByteArray sa = kHead + c.sa, sb = kHead + c.sb;
    // A is the source database and B the target. Both are detached before ksnscript and isql are
    // given their paths.
    TempDatabase a, b;
    a.Detach();
    b.Detach();
    // A is built from SA, then B from SB. A failure here stops the test, because a comparison
    // between half-built databases would prove nothing.
    RunResult r = RunScript(a.Path(), sa, a.Folder());
    ASSERT_EQ(r.exitCode, 0) << r.out.constData();
    r = RunScript(b.Path(), sb, b.Folder());
    ASSERT_EQ(r.exitCode, 0) << r.out.constData();
    // B's extract is the target that every later check on A compares against.
    const QString expected = Extract(b.Path());
    // Catches a case whose two scripts build equal databases. Such a case would otherwise pass
    // without the difference doing anything.
    ASSERT_NE(Extract(a.Path()), expected);

    // The difference is worked out from the two scripts alone, not from either database. Applying
    // it to A must still make A's extract equal B's, byte for byte.
    const QByteArray diff = Difference(sa, sb, paranoia);
    // The difference is written over the run.sql that built A, in the same folder.
    r = RunScript(a.Path(), diff, a.Folder());
    // On failure, prints the generated script, then a dashed line, then ksnscript's output, so the
    // statement that failed can be found in its context.
    ASSERT_EQ(r.exitCode, 0) << diff.constData() << "\n----\n" << r.out.constData();
    // Both sides are converted to std::string so gtest prints the two extracts as readable text
    // when they differ.
    EXPECT_EQ(Extract(a.Path()).toStdString(), expected.toStdString()) << diff.constData();

    // Once converged, the same comparison gives nothing to do.
    const QByteArray again = Difference(sb, sb, paranoia);
    // Comparing SB with itself must give a script that ksnscript accepts and that leaves A's
    // extract exactly as B's.
    r = RunScript(a.Path(), again, a.Folder());
    EXPECT_EQ(r.exitCode, 0) << again.constData() << "\n----\n" << r.out.constData();
    // A second check against the same target shows that this run left A unchanged.
    EXPECT_EQ(Extract(a.Path()).toStdString(), expected.toStdString());

    // The same script once more does no harm, or fails with the server's error (a
    // paranoia script stopped half way leaves the objects it lists with empty bodies).
    r = RunScript(a.Path(), diff, a.Folder());
    // The original difference is run a third time on the already converged A. If it succeeds, A
    // must still equal B. If ksnscript fails, its output must contain ERROR, so a non-zero exit
    // without a server error still fails the test.
    if (r.exitCode == 0)
        EXPECT_EQ(Extract(a.Path()).toStdString(), expected.toStdString()) << r.out.constData();
    else
        EXPECT_TRUE(r.out.contains("ERROR")) << r.out.constData();
}

// Real schemas nobody here wrote, as Firebird extracts them, built from nothing by the difference
// script from an empty source: the employee backup, the OLTP emulation script (in a database whose
// default character set is NONE) and the sample script (a case-insensitive collation, procedures).
struct RealSchema {
    // Second part of the test's name, before the mode suffix.
    const char* name;
    // File name under the test data folder, resolved by ksntest::TestDataFile.
    const char* file;
    // When true, the file is a backup that gbak restores. Otherwise it is a script that isql runs.
    bool backup;
    // Default character set of the databases built for this schema, passed through DbOptions.
    const char* charset;
    // Page size of those databases, passed the same way.
    int pageSize;
    // The script itself is the target, not Firebird's extract of it: the extract of the OLTP schema
    // puts its terminator on the line comment that ends a stored check, and so cannot be read back.
    bool scriptIsTarget;
};

// Every user object of a database with what defines it, one a line, sorted.
QString Inventory(const QString& database, const QString& folder)
{
    const QByteArray query =
        "set list off; set heading off;\n"
        "select 'R ' || trim(rdb$relation_name) || ' ' || coalesce(rdb$relation_type, 0) from rdb$relations\n"
        "  where coalesce(rdb$system_flag, 0) = 0\n"
        "union all select 'F ' || trim(rf.rdb$relation_name) || '.' || trim(rf.rdb$field_name) || ' '\n"
        "  || rf.rdb$field_position || ' ' || coalesce(f.rdb$field_type, 0) || ' ' || coalesce(f.rdb$field_length, 0)\n"
        "  || ' ' || coalesce(rf.rdb$null_flag, 0) || ' ' || iif(rf.rdb$field_source starting with 'RDB$', '', trim(rf.rdb$field_source))\n"
        "  from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = rf.rdb$field_source\n"
        "  where coalesce(rf.rdb$system_flag, 0) = 0\n"
        "union all select 'C ' || trim(rdb$relation_name) || ' ' || trim(rdb$constraint_type) || ' '\n"
        "  || iif(rdb$constraint_name starting with 'INTEG_', '', trim(rdb$constraint_name)) || ' '\n"
        "  || iif(rdb$index_name starting with 'RDB$', '', coalesce(trim(rdb$index_name), ''))\n"
        "  from rdb$relation_constraints where rdb$relation_name not starting with 'RDB$' and rdb$relation_name not starting with 'MON$'\n"
        "  and rdb$constraint_type <> 'NOT NULL'\n"
        "union all select 'I ' || trim(rdb$index_name) || ' ' || trim(rdb$relation_name) || ' ' || coalesce(rdb$unique_flag, 0)\n"
        "  || ' ' || coalesce(rdb$index_type, 0) || ' ' || coalesce(rdb$index_inactive, 0) from rdb$indices\n"
        "  where coalesce(rdb$system_flag, 0) = 0 and rdb$index_name not starting with 'RDB$'\n"
        "union all select 'D ' || trim(rdb$field_name) || ' ' || rdb$field_type || ' ' || coalesce(rdb$field_length, 0)\n"
        "  from rdb$fields where coalesce(rdb$system_flag, 0) = 0 and rdb$field_name not starting with 'RDB$'\n"
        "union all select 'P ' || trim(rdb$procedure_name) || ' ' || coalesce(rdb$procedure_inputs, 0) || ' '\n"
        "  || coalesce(rdb$procedure_outputs, 0) || ' ' || coalesce(rdb$procedure_type, 0) from rdb$procedures\n"
        "  where coalesce(rdb$system_flag, 0) = 0\n"
        "union all select 'A ' || trim(rdb$procedure_name) || '.' || trim(rdb$parameter_name) || ' ' || rdb$parameter_type\n"
        "  || ' ' || rdb$parameter_number from rdb$procedure_parameters where coalesce(rdb$system_flag, 0) = 0\n"
        "union all select 'X ' || trim(rdb$function_name) || ' ' || coalesce(rdb$deterministic_flag, 0) from rdb$functions\n"
        "  where coalesce(rdb$system_flag, 0) = 0\n"
        "union all select 'T ' || trim(rdb$trigger_name) || ' ' || coalesce(trim(rdb$relation_name), '') || ' '\n"
        "  || rdb$trigger_type || ' ' || rdb$trigger_sequence || ' ' || coalesce(rdb$trigger_inactive, 0) from rdb$triggers\n"
        "  where coalesce(rdb$system_flag, 0) = 0\n"
        "union all select 'G ' || trim(rdb$generator_name) from rdb$generators where coalesce(rdb$system_flag, 0) = 0\n"
        "union all select 'E ' || trim(rdb$exception_name) || ' ' || rdb$message from rdb$exceptions\n"
        "  where coalesce(rdb$system_flag, 0) = 0\n"
        "union all select 'L ' || trim(rdb$collation_name) from rdb$collations where coalesce(rdb$system_flag, 0) = 0\n"
        "order by 1;\n";
    // The query is passed to isql as an input file in the caller's folder, rewritten on each call.
    const QString file = WriteFile(folder + "/inventory.sql", query);
    // -q keeps isql's banner out of the output, so only the query rows come back. "set list off;
    // set heading off" leaves one row a line with no column titles.
    const RunResult r = RunProgram(QStringLiteral("isql-fb"), {"-q", "-user", "SYSDBA", "-i", file, database});
    EXPECT_EQ(r.exitCode, 0) << r.out.constData();
    // Rows come back padded to the column width. Trimming each line and dropping empty ones leaves
    // only the rows, joined for one string comparison.
    QStringList lines = QString::fromUtf8(r.out).split(QLatin1Char('\n'));
    for (QString& l : lines)
        l = l.trimmed();
    lines.removeAll(QString());
    return lines.join(QLatin1Char('\n'));
}

// Only Employee is restored from a backup, with a 4096-byte page. Only Oltp uses its own script as
// the target. Employee and Oltp get character set NONE, the other two UTF8.
const RealSchema kRealSchemas[] = {
    {"Employee", "employee30.fbk", true, "NONE", 4096, false},
    {"Oltp", "oltp-emul-01_initial_DDL.sql", false, "NONE", 8192, true},
    {"Sample", "sample-DB_-_firebird.sql", false, "UTF8", 8192, false},
    {"SqlEx", "sql-ex-open-data.sql", false, "UTF8", 8192, false},
};

// Parameterised over a real schema and the mode. It resets the shared comparison state before
// every row, as DiffConverge does.
class DiffRealSchema : public ::testing::TestWithParam<std::tuple<RealSchema, bool>>
{
protected:
    void SetUp() override { ResetCompareShared(); }
};

TEST_P(DiffRealSchema, ExtractIsBuiltFromNothing)
{
    // schema is the row's RealSchema and paranoia the mode.
    const auto& [schema, paranoia] = GetParam();
    // The same options build both the script's database B and the empty database A, so both start
    // with the schema's character set and page size.
    const ksntest::DbOptions options{3, QString::fromLatin1(schema.charset), QString(), schema.pageSize};
    QTemporaryDir dir;
    // For a backup, b names a new file in the temporary directory that gbak creates. For a script,
    // it is replaced below by the TempDatabase's path.
    QString b = dir.filePath("b.fdb");
    // Optional, so a TempDatabase is only made on the script path. It lives until the test ends,
    // so b stays usable for the later extract and inventory.
    std::optional<TempDatabase> built;
    if (schema.backup) {
        // gbak -c creates database b from the backup file.
        const RunResult restore =
            RunProgram(QStringLiteral("gbak"), {"-c", ksntest::TestDataFile(schema.file), b, "-user", "SYSDBA"});
        ASSERT_EQ(restore.exitCode, 0) << restore.out.constData();
    } else {
        built.emplace(options);
        built->Detach();
        b = built->Path();
        // The connection character set is UTF8 whatever the database's default, so the script's
        // text is read as UTF8.
        const RunResult run = RunProgram(QStringLiteral("isql-fb"), {"-q", "-nod", "-user", "SYSDBA", "-ch", "UTF8", "-i",
                                                                     ksntest::TestDataFile(schema.file), b});
        ASSERT_EQ(run.exitCode, 0) << run.out.constData();
    }
    // b's extract is taken raw, with its CREATE DATABASE line. It serves as the difference's
    // target script, not as a text to compare.
    const RunResult extract = RunProgram(QStringLiteral("isql-fb"), {"-x", b, "-user", "SYSDBA"});
    ASSERT_EQ(extract.exitCode, 0) << extract.out.constData();

    // A is an empty database with the same options. It is detached so ksnscript can use its file.
    TempDatabase a(options);
    a.Detach();
    // The target is the extract unless the row says the script itself is the target.
    QByteArray target = extract.out;
    if (schema.scriptIsTarget) {
        QFile script(ksntest::TestDataFile(schema.file));
        ASSERT_TRUE(script.open(QIODevice::ReadOnly));
        target = script.readAll();
    }
    // The source is only the dialect head, so the difference has to create every object of the
    // target from an empty schema.
    const QByteArray diff = Difference(kHead, target, paranoia);
    const RunResult r = RunScript(a.Path(), diff, a.Folder());
    // On failure, prints the generated script, a dashed line and ksnscript's output, as in
    // DiffConverge.
    ASSERT_EQ(r.exitCode, 0) << diff.constData() << "\n----\n" << r.out.constData();
    // Both extracts go through Extract, which drops the CREATE DATABASE line and compares the rest
    // byte for byte.
    const QString rebuilt = Extract(a.Path()), expected = Extract(b);
    // Only for rows whose target is the script: A was built from the script's difference, B by
    // running the script. The inventory also compares what the system tables hold, besides the
    // extracts.
    if (schema.scriptIsTarget) {
        // Written into the temporary directory, which exists for every row whether b was restored
        // there or not.
        const QString inventory = Inventory(b, dir.path());
        // More than 100 line breaks means at least 102 rows. An empty or broken inventory could
        // otherwise make the equality below pass trivially.
        EXPECT_GT(inventory.count(QLatin1Char('\n')), 100);
        EXPECT_EQ(Inventory(a.Path(), dir.path()).toStdString(), inventory.toStdString());
    }
    // Checked for every row, including those that also compared inventories.
    EXPECT_EQ(rebuilt.toStdString(), expected.toStdString());
}

// A row is its case's name and the mode the script is written in.
template <class Row>
std::string RowWithMode(const Row& row)
{
    // Appends the mode to the case name. For example, the Domains row with true gives
    // "Domains_Paranoia", and with false gives "Domains_Normal".
    return std::string(std::get<0>(row).name) + (std::get<1>(row) ? "_Paranoia" : "_Normal");
}

// Combine pairs every real schema with both modes: four schemas times two modes gives eight rows.
INSTANTIATE_TEST_SUITE_P(Schemas, DiffRealSchema, ::testing::Combine(::testing::ValuesIn(kRealSchemas), ::testing::Bool()),
                         ksntest::CaseName(RowWithMode<DiffRealSchema::ParamType>));

// Every entry of kCases runs in both modes, named through RowWithMode.
INSTANTIATE_TEST_SUITE_P(Kinds, DiffConverge, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         ksntest::CaseName(RowWithMode<DiffConverge::ParamType>));

// The dependent cases run only with paranoia set to true, since only that mode's order can change
// them. The Dependent prefix keeps their names apart from the Kinds rows of the same suite.
INSTANTIATE_TEST_SUITE_P(Dependent, DiffConverge,
                         ::testing::Combine(::testing::ValuesIn(kDependentCases), ::testing::Values(true)),
                         ksntest::CaseName(RowWithMode<DiffConverge::ParamType>));

} // namespace
