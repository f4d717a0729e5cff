// The debugger engine runs whole sessions headless; the server's own run of the same procedure on a
// twin database is the oracle for outputs, SUSPEND rows and table contents.
#include <gtest/gtest.h>
#include <cmath>

#include "DebugFixture.h"
#include "platform/ibx/IBSQL.h"
#include "support/DbFixture.h"
#include "support/CaseName.h"

namespace {

using debugtest::Answers;
using debugtest::Procedure;

const QStringList kSchema = {
    "create table T (ID integer not null primary key, NAME varchar(20))",
    "create table LOG (A integer, B varchar(40))",
    "create table TYPED (BIG bigint, FLAG boolean, D date, TS timestamp, TM time, N numeric(18,4))",
    "create exception E_BAD 'bad value'",
    "create exception E_OTHER 'other'",
    "insert into T values (1, 'one')",
    "insert into T values (2, 'two')",
    "insert into T values (3, 'three')",
    "create procedure SUB (A integer) returns (R integer) as begin r = a * 10; insert into LOG values (:a, 'sub'); end",
};

// A value as the server writes it, to the server's 1/10,000 s: times always with their fraction.
QString ServerValue(TIBXSQLVAR& f, const QString& type)
{
    // A NULL becomes the marker "<null>", the same text EngineValue gives a null engine variable,
    // so null outputs compare equal.
    if (f.IsNull())
        return "<null>";
    QString text = f.AsString();
    // Text of a time or timestamp with no '.' gets ".0000", so "10:30:00" becomes "10:30:00.0000".
    // DayNumberAsServerText writes four fraction digits in every case, and this keeps the two
    // texts comparable for whole-second values.
    if ((type == "time" || type == "timestamp") && !text.contains('.'))
        text += ".0000";
    return text;
}

// A day number (days since 30 December 1899, the time of day as the fraction) written as the server
// writes a value of the type.
QString DayNumberAsServerText(double days, const QString& type)
{
    // A tick is one ten-thousandth of a second, so a day has 86,400 × 10,000 = 864,000,000 ticks.
    constexpr qint64 ticksPerDay = 864000000;
    double whole = std::trunc(days);
    // The day number splits into whole days and the fraction's ticks. fabs keeps the time of day
    // positive for a negative day number. Example: 1.5 gives whole 1 and 432,000,000 ticks, which
    // is noon.
    qint64 ticks = std::llround(std::fabs(days - whole) * ticksPerDay);
    // Rounding can lift a fraction just below one day to a full day; for example, 0.99999999999
    // rounds to 864,000,000 ticks. That becomes tick 0 of the next whole day, moved away from zero
    // for negative numbers, so the time never reads 24:00:00.0000.
    if (ticks == ticksPerDay) {
        ticks = 0;
        whole += days >= 0 ? 1 : -1;
    }
    // The date is the epoch day shifted by the whole-day count, which may be negative.
    const QDate date = QDate(1899, 12, 30).addDays(qint64(whole));
    // Hours are ticks / 36,000,000, minutes are ticks / 600,000 mod 60, seconds are ticks / 10,000
    // mod 60, and the fraction is ticks mod 10,000, each zero-padded. For example, 432,000,000
    // ticks give "12:00:00.0000", and 5,400,0001 ticks would give "01:30:00.0001".
    const QString time = QString("%1:%2:%3.%4")
                             .arg(ticks / 36000000, 2, 10, QChar('0'))
                             .arg(ticks / 600000 % 60, 2, 10, QChar('0'))
                             .arg(ticks / 10000 % 60, 2, 10, QChar('0'))
                             .arg(ticks % 10000, 4, 10, QChar('0'));
    // The declared type picks the part written: the ISO date for date, the time text for time, and
    // for anything else both joined by a space.
    if (type == "date")
        return date.toString(Qt::ISODate);
    if (type == "time")
        return time;
    return date.toString(Qt::ISODate) + " " + time;
}

// Turns an engine variable into text comparable with ServerValue's, so the two runs' rows can be
// compared as plain string lists.
QString EngineValue(const TSQLVar& v)
{
    if (v.IsNull)
        return "<null>";
    // Date-like values go through ValueToDays to a day number and are rewritten in the server's
    // layout, so the comparison does not depend on how the engine holds them. Every other type
    // compares as its stored text.
    if (IsDateLike(v.VarType, 3))
        return DayNumberAsServerText(ValueToDays(v.Value), v.VarType);
    return v.Value;
}

// Lists every row of the three tables the procedures write, each prefixed with its table name.
// Each table is ordered by its first two columns, so the list does not follow storage order and
// two twin databases give equal lists for equal data.
QStringList TableRows(ksntest::TempDatabase& db)
{
    QStringList rows;
    for (const QString table : {"T", "LOG", "TYPED"})
        for (const QString& row : debugtest::QueryRows(db, QString("select * from %1 order by 1, 2").arg(table)))
            rows << table + ": " + row;
    return rows;
}

// One run's result, with the same shape for the server and the debugger, so the test compares them
// field by field.
struct Outcome {
    // Set when an error reached the top of the procedure with no handler; rows and outputs are
    // then left empty on both sides.
    bool failed = false;
    QList<QStringList> rows;     // SUSPEND rows
    QStringList outputs;         // outputs of an executable procedure
    // TableRows taken after the run has committed or rolled back.
    QStringList tables;
};

// Multi-line dump of an Outcome, printed beside the expected one when the failed flags differ.
QString Show(const Outcome& o)
{
    QStringList s;
    s << QString("failed=%1").arg(o.failed);
    for (const QStringList& r : o.rows)
        s << "row: " + r.join("|");
    s << "outputs: " + o.outputs.join("|");
    s << o.tables;
    return s.join("\n");
}

// A procedure, its argument text and how it is called. The server runs it once, and the debugger
// runs it once per mode.
struct SessionCase {
    // Used for the test name. A name containing "unhandled" also declares that the server's run
    // must fail.
    const char* name;
    Procedure proc;
    // Written as-is inside the call's parentheses, with SQL quoting doubled as in 'O''Neil'. An
    // empty string calls the procedure with no parentheses at all.
    const char* arguments;
    // True calls select * from P and keeps every SUSPEND row. False calls execute procedure P and
    // keeps its single output row.
    bool selectable;
    // The work done before an unhandled error is committed by the steps that go through the temporary
    // procedure (the user agreed to it), so only Fast mode can roll it back as the server does.
    bool tablesAfterErrorOnlyFast = false;
};

// Lower-cased type of each declared output, in declaration order, so index i matches the query's
// column i. Each trimmed item keeps the text after its first space, so "R integer, S varchar(60)"
// gives "integer" and "varchar(60)".
std::vector<QString> OutputTypes(const Procedure& p)
{
    std::vector<QString> types;
    for (const QString& item : SplitArgumentList(p.outputs))
        types.push_back(item.trimmed().mid(item.trimmed().indexOf(' ') + 1).toLower());
    return types;
}

// The oracle: the procedure's own call in one transaction, committed when it completes and rolled
// back on an EIBError.
Outcome ServerRun(ksntest::TempDatabase& db, const SessionCase& c)
{
    Outcome o;
    const auto types = OutputTypes(c.proc);
    TIBTransaction tr(&db.Db());
    tr.StartTransaction();
    TIBSQL q(&db.Db());
    q.SetTransaction(&tr);
    // Testing the first character tells an empty argument string apart, so no empty parentheses
    // reach the SQL.
    const QString args = *c.arguments ? QString("(%1)").arg(c.arguments) : QString();
    q.SetSQL(c.selectable ? "select * from P" + args : "execute procedure P" + args);
    try {
        // For a selectable procedure every fetched row is a SUSPEND row. An executable one returns
        // its outputs as the first row, and the loop stops after it.
        for (q.ExecQuery(); !q.Eof(); q.Next()) {
            QStringList row;
            for (int i = 0; i < q.FieldCount(); ++i)
                row << ServerValue(q.Field(i), types[size_t(i)]);
            if (c.selectable)
                o.rows << row;
            else
                o.outputs = row;
            if (!c.selectable)
                break;
        }
        q.Close();
        tr.Commit();
    } catch (const EIBError&) {
        // Rows fetched before the error are dropped and the outputs cleared, because a failed call
        // has nothing to compare. The rollback undoes the procedure's writes, so the tables show
        // the data as it was before the call.
        o.failed = true;
        o.rows.clear();
        o.outputs.clear();
        tr.Rollback();
    }
    o.tables = TableRows(db);
    return o;
}

// Runs the same case headless through a debugger engine in the given mode. The engine's questions
// and messages go to answers, and the result is returned in the shape ServerRun uses.
Outcome DebugRun(ksntest::TempDatabase& db, const SessionCase& c, int mode, Answers& answers)
{
    Outcome o;
    TDebugEngine e(&db.Db());
    // Prepares the case's procedure on the engine with the mode and argument text. The parse must
    // succeed, as checked just below, or Run has nothing to execute.
    c.proc.Prepare(e, mode, c.arguments);
    e.LoadExceptionList();
    EXPECT_EQ(e.ParseResult(), TParseResult::Ok);
    // Runs until the session ends, a breakpoint holds, or a question stops it.
    e.Run();
    // A run that stops early (a question answered No) leaves the session to finish here.
    EXPECT_FALSE(e.SessionActive);
    // The expectation above already fails the test. The reset makes sure the table read below
    // happens with no session open on this engine.
    if (e.SessionActive)
        e.ResetSession();
    // A failure is read from the questions asked: the engine asks a "no WHEN handles" question
    // when an error reaches the top. One such question therefore stands for the server's EIBError.
    o.failed = answers.Count("no WHEN handles") > 0;
    // Rows not marked Final are SUSPEND rows, kept in order. The Final row carries the closing
    // outputs and is kept only for an executable procedure that did not fail, matching ServerRun,
    // which keeps no outputs for a select and clears them on error.
    for (const TResultRow& r : e.ResultRows) {
        QStringList row;
        for (const TSQLVar& v : r.Outputs)
            row << EngineValue(v);
        if (!r.Final)
            o.rows << row;
        else if (!c.selectable && !o.failed)
            o.outputs = row;
    }
    o.tables = TableRows(db);
    return o;
}

// Every case runs in every mode, and the server's run on its own twin database decides the
// expected rows, outputs and tables. Procedure values list the name, inputs, outputs, locals and
// body. Tracing the first case with N = 5: odd i adds "i;" to s and even i adds i to r. That gives
// s = '1;3;5;' and r = 2 + 4 = 6, and the start value K = 5 then makes r 11. Only the case whose
// name contains "unhandled" sets tablesAfterErrorOnlyFast, and its WHEN tests a code other than
// the division's, so the error reaches the top.
const SessionCase kSessionCases[] = {
    {"if_else_while_and_a_local_with_a_start_value",
     {"P", "N integer", "R integer, S varchar(60)", {"I integer = 0", "K integer = 5"},
      "begin\n"
      "  r = 0;\n"
      "  while (i < n) do\n"
      "  begin\n"
      "    i = i + 1;\n"
      "    if (mod(i, 2) = 0) then\n"
      "      r = r + i;\n"
      "    else\n"
      "      s = coalesce(s, '') || i || ';';\n"
      "  end\n"
      "  r = r + k;\n"
      "end"},
     "5", false},
    {"for_select_of_three_rows_with_suspend",
     {"P", "MINID integer", "ID integer, NM varchar(20), CNT integer", {},
      "begin\n"
      "  cnt = 0;\n"
      "  for select id, name from T where id > :minid order by id\n"
      "      into :id, :nm do\n"
      "  begin\n"
      "    cnt = cnt + 1;\n"
      "    suspend;\n"
      "  end\n"
      "end"},
     "0", true},
    {"for_select_of_no_rows",
     {"P", "MINID integer", "CNT integer", {},
      "begin\n"
      "  cnt = 0;\n"
      "  for select id from T where id > :minid into :cnt do\n"
      "    cnt = cnt + 100;\n"
      "  insert into LOG values (:cnt, 'after');\n"
      "end"},
     "10", false},
    {"singleton_selects_of_no_row_and_of_two_rows",
     {"P", "", "NM varchar(20), R integer", {"X integer"},
      "begin\n"
      "  nm = 'unchanged';\n"
      "  select name from T where id = 99 into :nm;\n"
      "  r = 1;\n"
      "  begin\n"
      "    select id from T where id < 3 into :x;\n"
      "    r = 2;\n"
      "    when sqlcode -811 do r = -811;\n"
      "  end\n"
      "end"},
     "", false},
    {"insert_update_delete_and_execute_procedure",
     {"P", "A integer, B varchar(20)", "R integer", {},
      "begin\n"
      "  insert into LOG values (:a, :b);\n"
      "  update LOG set B = B || 'x' where A = :a;\n"
      "  delete from T where ID = 3;\n"
      "  update T set NAME = null where ID = 2;\n"
      "  execute procedure SUB(:a) returning_values :r;\n"
      "end"},
     "7, 'O''Neil'", false},
    {"exception_handled_by_name",
     {"P", "A integer", "R integer", {},
      "begin\n"
      "  r = 0;\n"
      "  begin\n"
      "    if (a > 1) then exception E_BAD;\n"
      "    r = 1;\n"
      "    when exception E_OTHER do r = -2;\n"
      "    when exception E_BAD do r = -1;\n"
      "  end\n"
      "end"},
     "5", false},
    {"no_exception_skips_the_handlers",
     {"P", "A integer", "R integer", {},
      "begin\n"
      "  r = 0;\n"
      "  begin\n"
      "    if (a > 1) then exception E_BAD;\n"
      "    r = 1;\n"
      "    when exception E_BAD do r = -1;\n"
      "  end\n"
      "end"},
     "0", false},
    {"when_any_after_division_by_zero",
     {"P", "A integer", "R integer", {"X integer"},
      "begin\n"
      "  insert into LOG values (1, 'before');\n"
      "  begin\n"
      "    x = 1 / a;\n"
      "    r = 1;\n"
      "    when any do r = -3;\n"
      "  end\n"
      "end"},
     "0", false},
    {"when_gdscode_by_its_firebird_3_name",
     {"P", "A integer", "R integer", {"X integer"},
      "begin\n"
      "  insert into LOG values (3, 'before');\n"
      "  begin\n"
      "    x = 1 / a;\n"
      "    r = 1;\n"
      "    when gdscode lock_conflict, gdscode arith_except do r = -4;\n"
      "  end\n"
      "end"},
     "0", false},
    {"when_sqlcode_of_another_code_leaves_the_error_unhandled",
     {"P", "A integer", "R integer", {"X integer"},
      "begin\n"
      "  insert into LOG values (2, 'before');\n"
      "  x = 1 / a;\n"
      "  r = 1;\n"
      "  when sqlcode -803 do r = -803;\n"
      "end"},
     "0", false, true},
    {"exit_ends_the_procedure",
     {"P", "A integer", "R integer", {},
      "begin\n"
      "  r = 1;\n"
      "  if (a = 0) then exit;\n"
      "  r = 2;\n"
      "end"},
     "0", false},
    {"bigint_boolean_and_dates",
     {"P", "BIG bigint, FLAG boolean, D date, TS timestamp",
      "BIG2 bigint, FLAG2 boolean, D2 date, TS2 timestamp, TM2 time, N2 numeric(18,4)", {},
      "begin\n"
      "  big2 = big + 2;\n"
      "  flag2 = not flag;\n"
      "  d2 = d + 1;\n"
      "  ts2 = dateadd(90 minute to ts);\n"
      "  tm2 = cast(ts2 as time);\n"
      "  n2 = 1234567890.1234;\n"
      "  if (flag2 is not distinct from false) then\n"
      "    insert into TYPED values (:big2, :flag2, :d2, :ts2, :tm2, :n2);\n"
      "end"},
     "9007199254740993, true, '2004-02-28', '2004-01-01 23:00:00.5'", false},
    // Carried from statement to statement, bound to parameters of their own type and of a text column,
    // and cast: the server's 1/10,000 s all the way.
    {"time_and_timestamp_fractions",
     {"P", "TS timestamp, TM time", "V_TIME time, V_TS timestamp, V_TS2 timestamp, V_TM2 time", {},
      "begin\n"
      "  v_time = time '13:14:15.1234';\n"
      "  v_ts = timestamp '1999-12-31 23:59:59.9999';\n"
      "  v_ts2 = ts;\n"
      "  v_tm2 = tm;\n"
      "  insert into TYPED (TS, TM) values (:v_ts, :v_time);\n"
      "  insert into TYPED (TS, TM) values (:v_ts2, cast(:v_ts as time));\n"
      "  insert into TYPED (D, TM) values (:v_ts, :v_tm2);\n"
      "  insert into LOG values (1, :v_ts);\n"
      "  insert into LOG values (2, :v_time);\n"
      "end"},
     "'2004-01-01 10:30:00.0001', '00:00:00.9999'", false},
    // Every statement runs on its own, in a helper procedure or directly: ROW_COUNT must still be the
    // count of the procedure's last INSERT, UPDATE, DELETE, singleton SELECT or FETCH, untouched by
    // assignments, conditions and calls.
    {"row_count_of_the_statement_before",
     {"P", "", "STEP varchar(30), RC integer, RES varchar(20)", {"N integer"},
      "begin\n"
      "  update T set NAME = NAME where ID = 999;\n"
      "  rc = row_count;\n"
      "  if (row_count = 0) then res = 'nothing updated'; else res = 'updated';\n"
      "  step = 'update of no row'; suspend;\n"
      "  update T set NAME = NAME || '!' where ID = 1;\n"
      "  rc = row_count;\n"
      "  if (row_count = 0) then res = 'nothing updated'; else res = 'updated';\n"
      "  step = 'update of one row'; suspend;\n"
      "  update T set NAME = NAME || '?' where ID > 0;\n"
      "  step = 'update of three rows'; rc = row_count; suspend;\n"
      "  insert into LOG values (1, 'a');\n"
      "  step = 'insert of one row'; rc = row_count; suspend;\n"
      "  insert into LOG select ID, NAME from T;\n"
      "  step = 'insert of three rows'; rc = row_count; suspend;\n"
      "  delete from LOG where A = 999;\n"
      "  step = 'delete of no row'; rc = row_count; suspend;\n"
      "  delete from LOG where A = 1;\n"
      "  step = 'delete of two rows'; rc = row_count; suspend;\n"
      "  delete from LOG where A = 2;\n"
      "  while (row_count > 0) do\n"
      "    delete from LOG where A = 3;\n"
      "  step = 'while on row_count'; rc = row_count; suspend;\n"
      "  select NAME from T where ID = 2 into :res;\n"
      "  step = 'select of one row'; rc = row_count; suspend;\n"
      "  select NAME from T where ID = 99 into :res;\n"
      "  step = 'select of no row'; rc = row_count; suspend;\n"
      "  update T set NAME = NAME where ID > 1;\n"
      "  for select ID from T where ID < 3 order by ID into :n do\n"
      "  begin\n"
      "    step = 'fetch'; rc = row_count; suspend;\n"
      "    update T set NAME = NAME where ID = 99;\n"
      "  end\n"
      "  step = 'after the loop'; rc = row_count; suspend;\n"
      "  update T set NAME = NAME where ID > 1;\n"
      "  execute procedure SUB(5) returning_values :n;\n"
      "  step = 'after a call'; rc = row_count + n; suspend;\n"
      "end"},
     "", true},
    // A loop's cursor starts the count at its open and adds each row it fetches; the fetch that finds
    // no row adds nothing, so the count outlives the loop. One count serves nested loops.
    {"row_count_counts_the_fetches_of_a_loop",
     {"P", "", "STEP varchar(30), RC integer", {"N integer", "M integer", "K integer = 0"},
      "begin\n"
      "  for select ID from T order by ID into :n do\n"
      "  begin\n"
      "    k = k + 1;\n"
      "    step = 'fetch ' || k; rc = row_count; suspend;\n"
      "  end\n"
      "  step = 'after the loop'; rc = row_count; suspend;\n"
      "  for select ID from T where ID < 3 order by ID into :n do\n"
      "  begin\n"
      "    step = 'outer'; rc = row_count; suspend;\n"
      "    for select ID from T where ID > 1 order by ID into :m do\n"
      "    begin\n"
      "      step = 'inner'; rc = row_count; suspend;\n"
      "    end\n"
      "    step = 'after inner'; rc = row_count; suspend;\n"
      "  end\n"
      "  step = 'after outer'; rc = row_count; suspend;\n"
      "  update T set NAME = NAME where ID < 3;\n"
      "  for select ID from T where ID > 100 into :n do\n"
      "    k = 0;\n"
      "  step = 'after a loop of no rows'; rc = row_count; suspend;\n"
      "  for select ID from T where ID = 1 into :n do\n"
      "    update T set NAME = NAME where ID > 0;\n"
      "  step = 'after a loop that updates'; rc = row_count; suspend;\n"
      "end"},
     "", true},
    // Inside an INSERT, UPDATE, DELETE or SELECT the count is the statement's own: 0 before its first
    // row, then the rows it has done so far; never the count of the statement before.
    {"row_count_read_inside_a_statement_is_its_own",
     {"P", "", "A integer, B integer, C integer", {"N integer"},
      "begin\n"
      "  update T set NAME = 'x' where ID < 3;\n"
      "  update T set NAME = row_count where ID = 3;\n"
      "  update T set NAME = row_count + 10 where ID > 0;\n"
      "  insert into LOG values (row_count, 'values');\n"
      "  update T set NAME = NAME where ID < 3;\n"
      "  insert into LOG select ID, row_count from T;\n"
      "  update T set NAME = NAME where ID < 3;\n"
      "  select row_count from rdb$database into :a;\n"
      "  update T set NAME = NAME where ID < 3;\n"
      "  select max(ID) + row_count from T into :b;\n"
      "  update T set NAME = NAME where ID < 3;\n"
      "  delete from LOG where A = 1 + row_count;\n"
      "  c = 0;\n"
      "  for select ID * 100 + row_count from T order by ID into :n do\n"
      "    c = c + n;\n"
      "end"},
     "", false},
    // Statements that exist only inside a procedure: EXECUTE STATEMENT (which leaves ROW_COUNT as it
    // was, in a loop too) and RETURNING ... INTO, whatever the mode.
    {"execute_statement_and_returning_into",
     {"P", "", "STEP varchar(30), RC integer, RES varchar(20), N integer", {},
      "begin\n"
      "  update T set NAME = NAME where ID > 0;\n"
      "  EXECUTE STATEMENT 'UPDATE T SET NAME = NAME || ''e'' WHERE ID < 3';\n"
      "  step = 'execute statement'; rc = row_count; suspend;\n"
      "  execute statement 'select count(*) from T' into :n;\n"
      "  step = 'execute statement into'; rc = row_count; suspend;\n"
      "  execute statement ('select NAME from T where ID = ?') (2) into :res;\n"
      "  step = 'with a parameter'; rc = row_count; suspend;\n"
      "  UPDATE T SET NAME = NAME || '+' WHERE ID = 1 RETURNING NAME INTO :RES;\n"
      "  step = 'update returning'; rc = row_count; suspend;\n"
      "  insert into LOG values (7, 'r') returning A into :n;\n"
      "  step = 'insert returning'; rc = row_count; suspend;\n"
      "  update T set NAME = NAME where ID > 0;\n"
      "  delete from LOG where A = 99 returning B into :res;\n"
      "  step = 'delete returning no row'; rc = row_count; suspend;\n"
      "  delete from LOG where A = 7 returning B into :res;\n"
      "  step = 'delete returning a row'; rc = row_count; suspend;\n"
      "  update T set NAME = NAME where ID < 3;\n"
      "  for execute statement 'select ID from T order by ID' into :n do\n"
      "  begin\n"
      "    step = 'execute statement loop'; rc = row_count; suspend;\n"
      "  end\n"
      "  step = 'after the loop'; rc = row_count; suspend;\n"
      "  execute statement ('insert into LOG values (:a, :b)') (a := 5, b := 'named');\n"
      "  step = 'named parameters'; rc = row_count; suspend;\n"
      "end"},
     "", true},
    // The count of a statement that may update or insert is the rows it touched either way; one run
    // in an autonomous transaction counts as the statement inside it.
    {"update_or_insert_merge_and_autonomous_row_count",
     {"P", "", "STEP varchar(30), RC integer, RES varchar(20)", {},
      "begin\n"
      "  update T set NAME = NAME where ID > 0;\n"
      "  UPDATE OR INSERT INTO T (ID, NAME) VALUES (1, 'uoi') MATCHING (ID);\n"
      "  step = 'update or insert, updated'; rc = row_count; suspend;\n"
      "  update T set NAME = NAME where ID > 0;\n"
      "  update or insert into T (ID, NAME) values (4, 'new') matching (ID);\n"
      "  step = 'update or insert, inserted'; rc = row_count; suspend;\n"
      "  update or insert into T (ID, NAME) values (2, 'uoi2') matching (ID) returning NAME into :res;\n"
      "  step = 'update or insert returning'; rc = row_count; suspend;\n"
      "  update T set NAME = NAME where ID > 0;\n"
      "  merge into T using (select 3 as ID from rdb$database) S on T.ID = S.ID\n"
      "    when matched then update set NAME = 'merged';\n"
      "  step = 'merge'; rc = row_count; suspend;\n"
      "  update T set NAME = NAME where ID > 0;\n"
      "  in autonomous transaction do insert into LOG values (8, 'autonomous');\n"
      "  step = 'autonomous insert'; rc = row_count; suspend;\n"
      "  update T set NAME = NAME where ID > 0;\n"
      "  in autonomous transaction do delete from LOG where A = 99;\n"
      "  step = 'autonomous delete'; rc = row_count; suspend;\n"
      "end"},
     "", true},
    // Inside a WHEN handler SQLCODE, GDSCODE and SQLSTATE give the codes of the error it caught, in
    // every statement kind; before, between and after the handlers, after a handler nested in another
    // and at the top of a loop's next pass they give 0, 0 and 00000.
    {"handler_codes_of_the_caught_error",
     {"P", "", "S varchar(500)", {"X integer"},
      "begin\n"
      "  s = 'out ' || sqlcode || '/' || gdscode || '/' || sqlstate;\n"
      "  begin\n"
      "    insert into T values (1, 'again');\n"
      "    when any do\n"
      "    begin\n"
      "      s = s || ' pk ' || sqlcode || '/' || gdscode || '/' || sqlstate;\n"
      "      insert into LOG values (gdscode, sqlcode || sqlstate);\n"
      "    end\n"
      "  end\n"
      "  begin\n"
      "    x = 1 / 0;\n"
      "    when sqlcode -802 do\n"
      "    begin\n"
      "      s = s || ' div ' || sqlcode;\n"
      "      if (gdscode = 335544321) then s = s || '/' || gdscode || '/' || sqlstate;\n"
      "      begin\n"
      "        x = 1;\n"
      "        when any do s = s || ' never';\n"
      "      end\n"
      "      s = s || ' still ' || sqlcode;\n"
      "      begin\n"
      "        select ID from T into :x;\n"
      "        when gdscode sing_select_err do s = s || ' many ' || sqlcode || '/' || gdscode || '/' || sqlstate;\n"
      "      end\n"
      "      s = s || ' back ' || sqlcode || '/' || gdscode || '/' || sqlstate;\n"
      "    end\n"
      "  end\n"
      "  s = s || ' after ' || sqlcode || '/' || gdscode || '/' || sqlstate;\n"
      "  begin\n"
      "    exception E_BAD;\n"
      "    when exception E_BAD do s = s || ' exc ' || sqlcode || '/' || gdscode || '/' || sqlstate;\n"
      "  end\n"
      "  x = 0;\n"
      "  while (x < 2 and sqlcode = 0) do\n"
      "  begin\n"
      "    x = x + 1;\n"
      "    s = s || ' w' || sqlcode;\n"
      "    begin\n"
      "      update T set ID = 2 where ID = 1;\n"
      "      when sqlcode -803 do s = s || ' h' || sqlcode;\n"
      "    end\n"
      "  end\n"
      "  insert into LOG values (sqlcode, 'outside ' || gdscode || sqlstate);\n"
      "end"},
     "", false},
    // ROW_COUNT at a loop's fetch: once an INSERT, UPDATE or DELETE of the body has changed rows, the
    // following fetches leave the count at that statement's, until a statement that counts again (a
    // singleton SELECT, another loop, a change of no row). WHILE loops do not fetch.
    {"row_count_of_a_loop_whose_body_changes_rows",
     {"P", "", "STEP varchar(30), S varchar(200)", {"I integer", "J integer"},
      "begin\n"
      "  insert into T values (4, 'four');\n"
      "  insert into T values (5, 'five');\n"
      "  insert into LOG select ID, NAME from T;\n"
      "  s = '';\n"
      "  for select ID from T where ID <= 4 order by ID into :i do\n"
      "  begin\n"
      "    s = s || 'f' || row_count;\n"
      "    update LOG set A = A where A <= :i and A < 4;\n"
      "    s = s || 'u' || row_count || ' ';\n"
      "  end\n"
      "  step = 'every pass'; suspend;\n"
      "  s = '';\n"
      "  for select ID from T order by ID into :i do\n"
      "  begin\n"
      "    s = s || 'f' || row_count;\n"
      "    if (i = 2) then update LOG set A = A where A <= :i;\n"
      "    s = s || 'u' || row_count || ' ';\n"
      "  end\n"
      "  step = 'second pass only'; suspend;\n"
      "  s = '';\n"
      "  for select ID from T where ID <= 4 order by ID into :i do\n"
      "  begin\n"
      "    s = s || 'f' || row_count;\n"
      "    if (i = 1) then update LOG set A = A where A <= 2;\n"
      "    if (i = 3) then update LOG set A = A where A = 99;\n"
      "    s = s || 'u' || row_count || ' ';\n"
      "  end\n"
      "  step = 'then a change of no row'; suspend;\n"
      "  s = '';\n"
      "  for select ID from T order by ID into :i do\n"
      "  begin\n"
      "    s = s || 'f' || row_count;\n"
      "    update LOG set A = A where A <= :i;\n"
      "    select first 1 A from LOG into :j;\n"
      "    s = s || 's' || row_count || ' ';\n"
      "  end\n"
      "  step = 'then a select'; suspend;\n"
      "  s = '';\n"
      "  for select ID from T where ID <= 3 order by ID into :i do\n"
      "  begin\n"
      "    s = s || 'f' || row_count;\n"
      "    update LOG set A = A where A <= :i;\n"
      "    for select ID from T where ID <= 2 into :j do\n"
      "      s = s || 'i' || row_count;\n"
      "    s = s || 'a' || row_count || ' ';\n"
      "  end\n"
      "  step = 'then an inner loop'; suspend;\n"
      "  s = '';\n"
      "  for select ID from T where ID <= 3 order by ID into :i do\n"
      "  begin\n"
      "    s = s || 'f' || row_count;\n"
      "    in autonomous transaction do insert into LOG values (:i + 100, 'auto');\n"
      "  end\n"
      "  s = s || 'end' || row_count;\n"
      "  step = 'autonomous insert last'; suspend;\n"
      "  s = '';\n"
      "  for select ID from T where ID <= 3 order by ID into :i do\n"
      "  begin\n"
      "    s = s || 'f' || row_count;\n"
      "    delete from LOG where A = :i;\n"
      "    s = s || 'd' || row_count || ' ';\n"
      "  end\n"
      "  step = 'delete'; suspend;\n"
      "  s = '';\n"
      "  j = 0;\n"
      "  while (j < 3) do\n"
      "  begin\n"
      "    j = j + 1;\n"
      "    s = s || 'w' || row_count;\n"
      "    update LOG set A = A where A <= :j + 3;\n"
      "  end\n"
      "  step = 'while'; suspend;\n"
      "end"},
     "", true},
};

// One parameter of the Sessions suite: a session case and the engine mode it runs in.
struct ModeCase {
    SessionCase c;
    int mode;
};

class Sessions : public ::testing::TestWithParam<ModeCase> {};

// The debugger's session of each case, in each mode, must give the same failure flag, SUSPEND
// rows, outputs and table contents as the server's own call of the same procedure.
TEST_P(Sessions, EqualTheServersOwnRun)
{
    const SessionCase& c = GetParam().c;
    const int mode = GetParam().mode;
    // Two separate temporary databases built the same way, so the server's writes and the
    // debugger's writes never meet.
    ksntest::TempDatabase server, debug;
    for (ksntest::TempDatabase* db : {&server, &debug}) {
        db->ExecAll(kSchema);
        // P is created in both databases; the debugger then debugs the copy in its own database.
        db->Exec(c.proc.CreateText());
    }
    const Outcome expected = ServerRun(server, c);
    // The oracle itself: a case meant to fail fails, and every other one gives something to compare.
    EXPECT_EQ(expected.failed, QString(c.name).contains("unhandled"));
    if (!expected.failed)
        EXPECT_FALSE(c.selectable ? expected.rows.isEmpty() : expected.outputs.isEmpty());
    Answers answers;
    const Outcome got = DebugRun(debug, c, mode, answers);
    EXPECT_EQ(got.failed, expected.failed) << Show(got).toStdString() << "\n--\n" << Show(expected).toStdString();
    EXPECT_EQ(got.rows, expected.rows);
    EXPECT_EQ(got.outputs, expected.outputs);
    // Tables are compared in every combination but one. That combination is a failed case marked
    // tablesAfterErrorOnlyFast outside Fast mode, where the steps before the error were already
    // committed through the temporary procedure.
    if (!expected.failed || !c.tablesAfterErrorOnlyFast || mode == emFast)
        EXPECT_EQ(got.tables, expected.tables);
    // Every helper procedure the session created must have been dropped once the session has
    // ended.
    EXPECT_EQ(debugtest::LeftoverProcedures(debug), QStringList());
    // The temporary procedure's DDL commits on its own: no step has anything to ask.
    for (const TMessageRequest& m : answers.Messages)
        if (!m.Text.contains("no WHEN handles"))
            EXPECT_NE(m.Type, TMsgDlgType::Confirmation) << m.Text.toStdString();
}

// Builds the parameters mode by mode, so there are three instances of every case, one each for
// slow, fast and automatic.
std::vector<ModeCase> AllModes()
{
    std::vector<ModeCase> v;
    for (int mode : {emSlow, emFast, emAutomatic})
        for (const SessionCase& c : kSessionCases)
            v.push_back({c, mode});
    return v;
}

// row.mode is used directly as the index into modes, so a name is right only while the three mode
// values are 0, 1 and 2 in the order slow, fast, automatic.
std::string SessionName(const ModeCase& row)
{
    static const char* const modes[] = {"slow", "fast", "automatic"};
    return std::string(row.c.name) + "_" + modes[row.mode];
}

// Instantiates every mode and case pair, with SessionName supplying each instance's test name.
INSTANTIATE_TEST_SUITE_P(Procedures, Sessions, ::testing::ValuesIn(AllModes()), ksntest::CaseName(SessionName));

// ---------------------------------------------------------------------------------------------------------

class DebugDb : public ::testing::Test {
protected:
    // Each fixture test starts from a fresh database holding kSchema: T's three rows, the empty
    // LOG and TYPED tables, both exceptions and SUB.
    void SetUp() override { db.ExecAll(kSchema); }
    // Trace Into opens `sub` in `child`, attached to the calling engine, and takes its first step.
    void TraceInto(TDebugEngine& e, const Procedure& sub, std::unique_ptr<TDebugEngine>& child)
    {
        // The callback builds a child engine on the same database and attaches it to the parent
        // with the request's argument and return lists. It then sets up sub and takes the child's
        // first step; returning true accepts the trace. sub and child are captured by reference,
        // so both must outlive every trace e makes.
        e.OnTraceInto = [this, &sub, &child](TDebugEngine& parent, const TTraceRequest& r) {
            child = std::make_unique<TDebugEngine>(&db.Db());
            child->AttachToCaller(&parent, r.ArgumentList, r.ReturnList);
            sub.SetUp(*child);
            child->Step();
            return true;
        };
    }
    // Rows of LOG as a second attachment sees them.
    int CommittedLogRows()
    {
        // A second attachment with its own transaction does not see rows still uncommitted in the
        // engine's session. This is how the tests tell work left open from work committed.
        TIBDatabase other;
        other.SetDatabaseName(db.Path());
        other.SetParams(ksntest::EmbeddedParams());
        other.Open();
        TIBTransaction tr(&other);
        tr.StartTransaction();
        TIBSQL q(&other);
        q.SetTransaction(&tr);
        q.SetSQL("select count(*) from LOG");
        q.ExecQuery();
        // The count is read before the query and transaction close.
        const int n = q.Field(0).AsInteger();
        q.Close();
        tr.Commit();
        other.Close();
        return n;
    }
    // Shared by every engine a test creates; answers is where the tests read the engine's errors,
    // messages and questions.
    ksntest::TempDatabase db;
    Answers answers;
};

// With A = 4 the nodes are r = a at index 0, the INSERT at 1 and r = r + 1 at 2; a full run would
// end with R = 5 and one LOG row.
const Procedure kInsertProc{"P", "A integer", "R integer", {}, "begin\n  r = a;\n  insert into LOG values (:a, 'x');\n  r = r + 1;\nend"};

TEST_F(DebugDb, FastModeResetAfterAnInsertLeavesNoRow)
{
    TDebugEngine e(&db.Db());
    kInsertProc.Prepare(e, emFast, "4");
    e.Step();   // the first step executes nothing
    EXPECT_TRUE(e.SessionActive);
    // After the first step the session is open on node 0, but nothing has been executed yet.
    EXPECT_EQ(e.Nodes.CurrentIndex, 0);
    e.Step();
    e.Step();   // the INSERT
    EXPECT_EQ(e.Nodes.CurrentIndex, 2);
    // The INSERT node ran once and counted one inserted row.
    EXPECT_EQ(e.Nodes[1].InsertCount, 1);
    EXPECT_EQ(e.Nodes[1].ExecCount, 1);
    // The row exists only inside the session's transaction, so another attachment sees none.
    EXPECT_EQ(CommittedLogRows(), 0);
    e.ResetSession();
    EXPECT_FALSE(e.SessionActive);
    // A reset leaves no current node, and the uncommitted INSERT is gone.
    EXPECT_EQ(e.Nodes.CurrentIndex, -1);
    EXPECT_EQ(CommittedLogRows(), 0);
    EXPECT_TRUE(answers.Messages.isEmpty());
}

// Every mode, every kind of step: the procedure's data work stays in the session's transaction,
// invisible to a second attachment, until the session ends; Reset leaves nothing behind.
TEST_F(DebugDb, SteppedInsertStaysUncommittedUntilTheEnd)
{
    const Procedure p{"P", "A integer", "R integer", {},
                      "begin\n  r = a;\n  insert into LOG values (:a, 'x');\n  r = r + 1;\n  r = r * 2;\nend"};
    // Each mode uses a new engine on the same database. Because each session is reset, LOG is
    // still empty when the next mode starts.
    for (int mode : {emSlow, emFast, emAutomatic}) {
        SCOPED_TRACE(mode);
        TDebugEngine e(&db.Db());
        p.Prepare(e, mode, "4");
        e.Step();
        e.Step();   // r = a
        e.Step();   // the INSERT
        e.Step();   // r = r + 1: in the slow mode one more CREATE/ALTER of the temporary procedure
        EXPECT_EQ(e.Nodes[1].InsertCount, 1);
        EXPECT_TRUE(e.SessionActive);
        // Even after a further step, which in slow mode recreates the temporary procedure, the
        // INSERT stays uncommitted.
        EXPECT_EQ(CommittedLogRows(), 0);
        e.ResetSession();
        EXPECT_EQ(CommittedLogRows(), 0);
        EXPECT_EQ(debugtest::LeftoverProcedures(db), QStringList());
        EXPECT_TRUE(answers.Messages.isEmpty());
    }
    // Run to the end commits, as the procedure's own call would.
    TDebugEngine e(&db.Db());
    // The slow-mode run with A = 4 sets r = 4, inserts, makes r = 5 and then r = 10.
    p.Prepare(e, emSlow, "4");
    e.Run();
    EXPECT_FALSE(e.SessionActive);
    EXPECT_EQ(e.Vars.Lookup("R")->Value, "10");
    // Ending the session by running to the end commits the one LOG row.
    EXPECT_EQ(CommittedLogRows(), 1);
    EXPECT_EQ(debugtest::LeftoverProcedures(db), QStringList());
}

// A failing step through the temporary procedure undoes only itself: the INSERT before it stays in
// the open session, and the session still ends with nothing committed when it is reset.
TEST_F(DebugDb, AFailingSlowStepKeepsTheEarlierWorkOpen)
{
    // With A = 4, a - a is 0, so the second statement divides by zero and r = 7 is never reached.
    const Procedure p{"P", "A integer", "R integer", {},
                      "begin\n  insert into LOG values (:a, 'x');\n  r = 1 / (a - a);\n  r = 7;\nend"};
    TDebugEngine e(&db.Db());
    p.Prepare(e, emSlow, "4");
    e.Step();
    e.Step();   // the INSERT
    e.Step();   // division by zero: reported, no WHEN handles it, the session ends
    // Exactly one error is reported: the division itself.
    EXPECT_EQ(answers.Errors().size(), 1);
    EXPECT_FALSE(e.SessionActive);
    EXPECT_EQ(answers.Count("no WHEN handles"), 1);   // answered No: rolled back
    // The earlier INSERT is rolled back along with the session, so no row is committed.
    EXPECT_EQ(CommittedLogRows(), 0);
    EXPECT_EQ(debugtest::LeftoverProcedures(db), QStringList());
}

TEST_F(DebugDb, ResetInsideAFallbackLoopLeavesNoProcedure)
{
    // "select ? from rdb$database" cannot be prepared (the parameter has no type): the loop runs through
    // a fallback procedure created for it.
    const Procedure p{"P", "A integer", "R integer", {"X integer"},
                      "begin\n  r = 0;\n  for select :a from T into :x do\n  begin\n    r = r + x;\n  end\nend"};
    // Fast and slow each reset the session in the middle of the loop, and neither may leave the
    // fallback procedure behind.
    for (int mode : {emFast, emSlow}) {
        TDebugEngine e(&db.Db());
        p.Prepare(e, mode, "2");
        e.Step();
        e.Step();
        e.Step();   // enters the loop
        // The loop's SELECT is not run directly. Its cursor is open once the loop has been
        // entered.
        EXPECT_FALSE(e.Nodes[1].DirectOK);
        ASSERT_TRUE(e.Nodes[1].Cursor);
        e.Step();   // r = r + x (commits in the slow mode)
        // The first fetched row sets x to the selected :a, which is 2, so r = 0 + 2.
        EXPECT_EQ(e.Vars.Lookup("R")->Value, "2");
        e.ResetSession();
        // The reset closes the loop's cursor.
        EXPECT_FALSE(e.Nodes[1].Cursor);
        EXPECT_EQ(debugtest::LeftoverProcedures(db), QStringList()) << "mode " << mode;
    }
    // The same loop run to its end.
    TDebugEngine e(&db.Db());
    // Run to the end, each of T's three rows adds 2, so R = 6.
    p.Prepare(e, emAutomatic, "2");
    e.Run();
    EXPECT_EQ(e.Vars.Lookup("R")->Value, "6");
    EXPECT_EQ(debugtest::LeftoverProcedures(db), QStringList());
    EXPECT_TRUE(answers.Errors().isEmpty()) << answers.Errors().join("\n").toStdString();
}

TEST_F(DebugDb, AutomaticModeFallsBackSilentlyOnceAndThenSkipsTheDirectPath)
{
    // A collation is part of a variable's declaration only: the direct SELECT that casts the assigned
    // value to the variable's type fails.
    const Procedure p{"P", "", "R integer, S varchar(10) character set utf8 collate unicode_ci", {"I integer = 0"},
                      "begin\n  r = 0;\n  while (i < 3) do\n  begin\n    i = i + 1;\n    s = coalesce(s, '') || i;\n  end\nend"};
    // executed receives the SQL text of every TIBSQL execution through the static hook. The hook
    // is cleared right after Run because the lambda refers to this local list.
    QStringList executed;
    TIBSQL::BeforeExecuteHook = [&executed](TIBSQL& q) { executed << q.SQL(); };
    TDebugEngine e(&db.Db());
    p.Prepare(e, emAutomatic, "");
    e.Run();
    TIBSQL::BeforeExecuteHook = nullptr;
    EXPECT_FALSE(e.SessionActive);
    EXPECT_TRUE(answers.Errors().isEmpty()) << answers.Errors().join("\n").toStdString();
    // Nodes are r = 0 at index 0, the while at 1, i = i + 1 at 2, and the assignment with the
    // collated variable at 3.
    const int node = 3;
    ASSERT_EQ(e.Nodes[node].Text, "s = coalesce(s, '') || i");
    EXPECT_FALSE(e.Nodes[node].DirectOK);
    // The collated assignment ran on all three passes, each time through the temporary procedure,
    // as the next check counts.
    EXPECT_EQ(e.Nodes[node].ExecCount, 3);
    EXPECT_TRUE(e.Nodes[2].DirectOK);
    // Three executions of the temporary procedure, one per pass of the collated assignment.
    EXPECT_EQ(executed.filter("execute procedure " + e.TempProcName).size(), 3);
    // No executed statement text contains both "collate" and "rdb$database".
    EXPECT_EQ(executed.filter("collate").filter("rdb$database").size(), 0);
    EXPECT_EQ(e.Vars.Lookup("R")->Value, "0");
    // The three passes append 1, 2 and 3 to an empty string, giving "123". R keeps its 0.
    EXPECT_EQ(e.Vars.Lookup("S")->Value, "123");
    EXPECT_EQ(debugtest::LeftoverProcedures(db), QStringList());
}

TEST_F(DebugDb, BreakpointWithConditionAndPassCount)
{
    const Procedure p{"P", "X integer", "I integer", {},
                      "begin\n  i = 0;\n  while (i < 10) do\n  begin\n    i = i + 1;\n  end\nend"};
    TDebugEngine e(&db.Db());
    p.Prepare(e, emFast, "1");
    e.ToggleBreakpoint(4);
    ASSERT_EQ(e.Breakpoints.size(), 1);
    EXPECT_EQ(e.Breakpoints[0].StatementIndex, 2);
    // X is 1, so this condition holds at every hit.
    e.Breakpoints[0].Condition = "X > 0";
    e.Breakpoints[0].PassCount = 2;
    // PassCount 2 lets two hits pass and stops at the third. The hits are before i = i + 1 with I
    // = 0 and I = 1, then the stop comes with I = 2.
    e.Run();
    EXPECT_TRUE(e.SessionActive);
    EXPECT_EQ(e.Nodes.CurrentIndex, 2);
    EXPECT_EQ(e.Vars.Lookup("I")->Value, "2");   // held before the third pass
    // Counting restarts after a stop: I = 2 runs, the hits at I = 3 and 4 pass, and the run stops
    // with I = 5.
    e.Run();
    EXPECT_EQ(e.Nodes.CurrentIndex, 2);
    EXPECT_EQ(e.Vars.Lookup("I")->Value, "5");   // three passes later
    // A condition that never holds lets the run end.
    e.Breakpoints[0].Condition = "X < 0";
    // With a condition that is false, there is no stop, so the loop completes at I = 10.
    e.Run();
    EXPECT_FALSE(e.SessionActive);
    EXPECT_EQ(e.Vars.Lookup("I")->Value, "10");
    // Toggling the same line removes the breakpoint; a line above the first node does nothing.
    e.ToggleBreakpoint(4);
    EXPECT_TRUE(e.Breakpoints.isEmpty());
    e.ToggleBreakpoint(0);
    EXPECT_TRUE(e.Breakpoints.isEmpty());
}

// A breakpoint's condition reads the codes of the error whose handler the node is in: it holds there
// only, in every mode, and nothing else is said than the error the handler caught.
TEST_F(DebugDb, BreakpointConditionReadsTheHandledErrorsCodes)
{
    const Procedure p{"P", "", "R integer", {"I integer", "X integer"},
                      "begin\n"
                      "  i = 0;\n"
                      "  while (i < 3) do\n"
                      "  begin\n"
                      "    i = i + 1;\n"
                      "    begin\n"
                      "      x = 1 / (i - 2);\n"
                      "      when any do\n"
                      "        r = i;\n"
                      "    end\n"
                      "    x = 0;\n"
                      "  end\n"
                      "end"};
    // Each mode gets its own engine and a fresh Answers, since the test counts errors per mode.
    for (int mode : {emSlow, emFast, emAutomatic}) {
        SCOPED_TRACE(mode);
        Answers said;
        TDebugEngine e(&db.Db());
        p.Prepare(e, mode, "");
        for (int line : {8, 10}) {
            e.ToggleBreakpoint(line);
            // Only i = 2 makes i - 2 zero; i = 1 gives 1 / -1 and i = 3 gives 1 / 1, so a single
            // division fails.
            e.Breakpoints.last().Condition = "sqlcode = -802 and gdscode = 335544321 and sqlstate = '22012'";
        }
        e.Run();
        ASSERT_TRUE(e.SessionActive);
        EXPECT_EQ(e.Nodes[e.Nodes.CurrentIndex].Line, 8);
        // The stop comes in the handler's pass, where I = 2.
        EXPECT_EQ(e.Vars.Lookup("I")->Value, "2");
        e.Run();
        EXPECT_FALSE(e.SessionActive);
        // The handler set R to the i of the failing pass, and the remaining passes ran normally.
        EXPECT_EQ(e.Vars.Lookup("R")->Value, "2");
        const QStringList errors = said.Errors();
        ASSERT_EQ(errors.size(), 1) << errors.join("\n--\n").toStdString();
        EXPECT_TRUE(errors[0].contains("divide by zero")) << errors[0].toStdString();
        // WHEN ANY catches the division, so no "no WHEN handles" question is asked.
        EXPECT_EQ(said.Count("no WHEN handles"), 0);
    }
}

TEST_F(DebugDb, TraceIntoRunsTheCalledProcedureInAChildAndReturnsItsOutputs)
{
    // With A = 3, SUB returns 30 and logs one row; the caller then adds 1.
    const Procedure caller{"P", "A integer", "R integer", {},
                           "begin\n  execute procedure SUB(:a) returning_values :r;\n  r = r + 1;\nend"};
    const Procedure sub{"SUB", "A integer", "R integer", {}, "begin\n  r = a * 10;\n  insert into LOG values (:a, 'sub');\nend"};
    TDebugEngine e(&db.Db());
    caller.Prepare(e, emFast, "3");
    std::unique_ptr<TDebugEngine> child;
    TTraceRequest seen;
    // Same callback as the fixture's TraceInto, but it also keeps the request so the test can
    // check what the call passes.
    e.OnTraceInto = [&](TDebugEngine& parent, const TTraceRequest& r) {
        seen = r;
        child = std::make_unique<TDebugEngine>(&db.Db());
        child->AttachToCaller(&parent, r.ArgumentList, r.ReturnList);
        sub.SetUp(*child);
        child->Step();
        return true;
    };
    bool finished = false;
    e.Step();
    // The first step executes nothing. Step(true) on the call node traces into SUB instead of
    // running it as one step.
    e.Step(true);
    ASSERT_TRUE(child);
    EXPECT_EQ(seen.ProcedureName, "SUB");
    // The request carries the call's argument and return lists without their colons.
    EXPECT_EQ(seen.ArgumentList, "a");
    EXPECT_EQ(seen.ReturnList, "r");
    // Installed after the child exists, so finished reports the child's own end.
    child->OnTraceFinished = [&finished](TDebugEngine&) { finished = true; };
    EXPECT_EQ(e.ChildDebugger, child.get());
    EXPECT_EQ(child->Vars.Lookup("A")->Value, "3");
    // The parent refuses to step while its child session runs, and says so once.
    e.Step();   // refused while a child runs
    EXPECT_EQ(answers.Count("Operation canceled! (debugger in trace mode) "), 1);
    // Running the child to its end hands R = 3 × 10 = 30 back to the parent. It also detaches the
    // child and leaves the parent on node 1, r = r + 1.
    child->Run();
    EXPECT_TRUE(finished);
    EXPECT_EQ(e.ChildDebugger, nullptr);
    EXPECT_EQ(e.Vars.Lookup("R")->Value, "30");
    EXPECT_EQ(e.Nodes.CurrentIndex, 1);
    e.Run();
    EXPECT_EQ(e.Vars.Lookup("R")->Value, "31");
    // SUB's INSERT, made in the traced child, is committed once the caller's session runs to its
    // end.
    EXPECT_EQ(CommittedLogRows(), 1);
}

// Trace Into opens a child window only for a call of a procedure: an EXECUTE STATEMENT runs as a step.
TEST_F(DebugDb, TraceIntoAnExecuteStatementRunsItAsAStep)
{
    const Procedure p{"P", "", "N integer", {},
                      "begin\n  execute statement 'select count(*) from T' into :n;\n  n = n + 1;\nend"};
    for (int mode : {emSlow, emFast, emAutomatic}) {
        SCOPED_TRACE(mode);
        TDebugEngine e(&db.Db());
        p.Prepare(e, mode, "");
        QStringList traced;
        // Returns false, and the test expects it never to be called, since the node is an EXECUTE
        // STATEMENT and not a procedure call.
        e.OnTraceInto = [&traced](TDebugEngine&, const TTraceRequest& r) {
            traced << r.ProcedureName;
            return false;
        };
        e.Step();
        e.Step(true);
        EXPECT_EQ(traced, QStringList());
        EXPECT_EQ(e.Nodes.CurrentIndex, 1);
        // Step(true) executed the statement as an ordinary step: count(*) of T's three rows.
        EXPECT_EQ(e.Vars.Lookup("N")->Value, "3");
        e.Run();
        EXPECT_FALSE(e.SessionActive);
        // n + 1 = 4 after the rest of the run.
        EXPECT_EQ(e.Vars.Lookup("N")->Value, "4");
        EXPECT_TRUE(answers.Errors().isEmpty()) << answers.Errors().join("\n").toStdString();
        EXPECT_EQ(debugtest::LeftoverProcedures(db), QStringList());
    }
}

} // namespace

namespace {

TEST_F(DebugDb, NoSessionStartsAfterAParseError)
{
    // The ELSE has no IF before it, so the body does not parse.
    const Procedure p{"P", "", "R integer", {}, "begin\n  r = 1;\n  else r = 2;\nend"};
    TDebugEngine e(&db.Db());
    p.Prepare(e, emFast, "");
    EXPECT_EQ(e.ParseResult(), TParseResult::Error);
    // Both Step and Run are refused, and each repeats the same message.
    e.Step();
    e.Run();
    EXPECT_FALSE(e.SessionActive);
    // Three errors in total: the parse error, then one refusal each for the Step and the Run.
    QStringList expected{"ELSE found, but IF not found", "The procedure body could not be parsed: no debug session can start.",
                         "The procedure body could not be parsed: no debug session can start."};
    EXPECT_EQ(answers.Errors(), expected);
}

TEST_F(DebugDb, AnUnhandledErrorInATracedCallGoesToTheCallersHandler)
{
    // The caller's WHEN covers the whole body, including the traced call.
    const Procedure caller{"P", "A integer", "R integer", {},
                           "begin\n  r = 0;\n  execute procedure SUB(:a) returning_values :r;\n  r = 5;\n"
                           "  when exception E_BAD do r = -1;\nend"};
    const Procedure sub{"SUB", "A integer", "R integer", {}, "begin\n  r = a;\n  if (a > 0) then exception E_BAD;\nend"};
    TDebugEngine e(&db.Db());
    // A = 1 makes SUB raise E_BAD.
    caller.Prepare(e, emFast, "1");
    e.LoadExceptionList();
    std::unique_ptr<TDebugEngine> child;
    TraceInto(e, sub, child);
    e.Step();
    e.Step();
    // Step nothing, then r = 0, then Trace Into the call.
    e.Step(true);
    ASSERT_TRUE(child);
    child->Run();   // the EXCEPTION runs through the temporary procedure
    // No "no WHEN handles" question is asked, because the caller's handler matches the child's
    // exception.
    EXPECT_EQ(answers.Count("no WHEN handles"), 0);
    EXPECT_EQ(e.ChildDebugger, nullptr);
    EXPECT_EQ(e.ErrorSQLCode, -836);
    // The parent keeps the child's error: its SQL code and the exception's name in lower case,
    // which the caller's WHEN matches against.
    EXPECT_EQ(e.ErrorExceptionName, "e_bad");
    e.Run();
    EXPECT_FALSE(e.SessionActive);
    // The handler set r = -1, and r = 5 was skipped.
    EXPECT_EQ(e.Vars.Lookup("R")->Value, "-1");
    EXPECT_EQ(debugtest::LeftoverProcedures(db), QStringList());
}

// A traced call that fails for a WHEN outside the caller's loop leaves that loop: entered again, it
// reads its rows from the first, as in the procedure's own run.
TEST_F(DebugDb, ATracedCallsErrorForAHandlerOutsideTheLoopClosesIt)
{
    // SUB2 must exist in the database for the server's own run of P.
    db.Exec("create procedure SUB2 (A integer) returns (R integer) as begin r = a; if (a = 2) then exception E_BAD; end");
    const Procedure caller{"P", "", "S varchar(100)", {"I integer", "K integer = 0", "X integer"},
                           "begin\n"
                           "  s = '';\n"
                           "  while (k < 2) do\n"
                           "  begin\n"
                           "    k = k + 1;\n"
                           "    begin\n"
                           "      for select ID from T order by ID into :i do\n"
                           "      begin\n"
                           "        s = s || i || ' ';\n"
                           "        execute procedure SUB2(:i) returning_values :x;\n"
                           "      end\n"
                           "      when exception E_BAD do s = s || 'h ';\n"
                           "    end\n"
                           "  end\n"
                           "end"};
    // The child debugs the same body as the stored SUB2.
    const Procedure sub{"SUB2", "A integer", "R integer", {}, "begin\n  r = a;\n  if (a = 2) then exception E_BAD;\nend"};
    db.Exec(caller.CreateText());
    // Tracing the expected text: on k = 1, rows 1 and 2 are appended, and SUB2(2) raises E_BAD.
    // That leaves the FOR loop, and the handler adds "h ". On k = 2 the loop reads from the first
    // row again and repeats, giving "1 2 h 1 2 h ".
    const QString expected = db.Scalar("execute procedure P");
    EXPECT_EQ(expected, "1 2 h 1 2 h ");

    TDebugEngine e(&db.Db());
    caller.Prepare(e, emFast, "");
    e.LoadExceptionList();
    std::unique_ptr<TDebugEngine> child;
    TraceInto(e, sub, child);
    e.Step();
    // The guard caps the session at 200 steps, so a loop that never ends fails the test instead of
    // hanging it.
    for (int guard = 0; e.SessionActive && guard < 200; ++guard) {
        // Every call node is traced into and run to its end in a child; every other node is
        // stepped.
        if (e.Nodes[e.Nodes.CurrentIndex].Text.trimmed().startsWith("execute")) {
            e.Step(true);   // Trace Into the call, run it to its end
            ASSERT_TRUE(child);
            child->Run();
            // Resetting child makes the next ASSERT_TRUE check a child made by that call's own
            // trace.
            child.reset();
        } else {
            e.Step();
        }
    }
    EXPECT_FALSE(e.SessionActive);
    EXPECT_EQ(answers.Count("no WHEN handles"), 0);
    EXPECT_EQ(e.Vars.Lookup("S")->Value, expected);
    EXPECT_EQ(debugtest::LeftoverProcedures(db), QStringList());
}

} // namespace

namespace {

// An engine destroyed while its session is open, with its temporary procedure created, must roll
// back the INSERT and drop the procedure.
TEST_F(DebugDb, AnEngineDestroyedInASessionRollsBackAndLeavesNoProcedure)
{
    {
        TDebugEngine e(&db.Db());
        kInsertProc.Prepare(e, emSlow, "4");
        e.Step();
        e.Step();   // r = a, through the temporary procedure
        e.Step();   // the INSERT, through the temporary procedure
        EXPECT_TRUE(e.SessionActive);
        ASSERT_TRUE(e.TempProcCreated);
    }
    EXPECT_EQ(CommittedLogRows(), 0);
    EXPECT_EQ(debugtest::LeftoverProcedures(db), QStringList());
}

} // namespace

namespace {

// A statement that fails in one of the debugger's helper procedures: the error box names the procedure
// being debugged and the statement's line and column in the debugger's editor, not the helper and its
// lines; the rest of the server's message stays, a called procedure's own position too.
struct HelperErrorCase {
    // Label shown by SCOPED_TRACE.
    const char* name;
    int mode;
    QString body;
    QString position;   // as the error box must show it
    // Part of the server's own message that the rewrite must keep.
    QString serverText; // a part of the server's message that must stay
};

// In "\tr = a +" the tab counts as one column, so the statement starts at column 2. In the DIV0
// case, the inner position "line: 2, col: 3" comes from DIV0's own body and is kept as it is.
const HelperErrorCase kHelperErrorCases[] = {
    {"division by zero on line 2", emSlow, "begin\n  r = a / (a - a);\n  r = 7;\nend",
     "At procedure 'P_USER' line: 2, col: 3", "Integer divide by zero"},
    {"automatic mode after the silent direct try", emAutomatic, "begin\n  r = a / (a - a);\nend",
     "At procedure 'P_USER' line: 2, col: 3", "Integer divide by zero"},
    {"cast error in a condition behind a statement and a comment", emSlow,
     "begin\n  r = 0;\n  r = 1; /* why */ if (a = cast('abc' as integer)) then r = 2;\nend",
     "At procedure 'P_USER' line: 3, col: 20", "conversion error from string \"abc\""},
    {"a statement spread over lines", emSlow, "begin\n  r = 0;\n\tr = a +\n\t    a / (a - a);\nend",
     "At procedure 'P_USER' line: 3, col: 2", "Integer divide by zero"},
    {"the fallback procedure of a loop", emFast,
     "begin\n  r = 0;\n  for select :a from T where ID = 1 / (:a - :a) into :x do\n    r = r + x;\nend",
     "At procedure 'P_USER' line: 3, col: 3", "Integer divide by zero"},
    {"a called procedure keeps its own line", emSlow, "begin\n  execute procedure DIV0(:a) returning_values :r;\nend",
     "At procedure 'P_USER' line: 2, col: 3", "At procedure 'DIV0' line: 2, col: 3"},
};

TEST_F(DebugDb, AHelpersErrorNamesTheDebuggedProcedureAndItsLine)
{
    // DIV0 divides by zero on its second line, for the case whose called procedure must keep its
    // own position.
    db.ExecAll({"create procedure DIV0 (A integer) returns (R integer) as begin\n  r = a / (a - a);\nend"});
    for (const HelperErrorCase& c : kHelperErrorCases) {
        SCOPED_TRACE(c.name);
        // answers belongs to the fixture and is shared, so it is cleared before each case so that
        // each case counts only its own error.
        answers.Messages.clear();
        const Procedure p{"P", "A integer", "R integer", {"X integer"}, c.body};
        TDebugEngine e(&db.Db());
        // The error must name the procedure as "P_USER", upper-cased from this name.
        e.ProcedureName = "p_user";
        p.Prepare(e, c.mode, "4");
        e.Run();
        const QStringList errors = answers.Errors();
        ASSERT_EQ(errors.size(), 1) << errors.join("\n---\n").toStdString();
        const QString shown = errors.first();
        EXPECT_TRUE(shown.contains(c.position)) << shown.toStdString();
        EXPECT_TRUE(shown.contains(c.serverText)) << shown.toStdString();
        // Neither the temporary procedure's name nor a "$" followed by the session number may
        // appear in the message.
        EXPECT_FALSE(shown.contains(e.TempProcName, Qt::CaseInsensitive)) << shown.toStdString();
        EXPECT_FALSE(shown.contains(QString("$%1").arg(e.SessionNumber))) << shown.toStdString();
        EXPECT_EQ(debugtest::LeftoverProcedures(db), QStringList());
    }
}

} // namespace

namespace {

// A loop left by a way out other than its own end (an error for a handler outside it, a handler's
// end, an exception) is closed: entering it again reads its rows from the first, as the server does.
// Each procedure writes what it saw to LOG; the server's own run on a twin database is the oracle.
const QStringList kReentrySchema = {
    "create table SRC2 (ID integer primary key, P integer)",
    "create table LOG (N integer, K varchar(30), V integer, S varchar(400))",
    "create exception E_X 'x'",
    "insert into SRC2 values (1, 10)",
    "insert into SRC2 values (2, 20)",
    "insert into SRC2 values (3, 30)",
    "insert into SRC2 values (4, 40)",
    "insert into SRC2 values (5, 50)",
};

// Shared locals for every reentry body: S starts as an empty string and K at 0, so each body can
// append to S and count passes of WHILE from the first statement.
const QStringList kReentryLocals = {"S varchar(400) = ''", "I integer", "J integer", "K integer = 0", "X integer"};

// A named procedure body run with the reentry schema and locals.
struct ReentryCase {
    const char* name;
    const char* body;
};

// Tracing the first case on the server: on k = 1, rows 1 and 2 are appended, and 1 / 0 on I = 2
// goes to the WHEN outside the loop. On k = 2 the loop starts again from row 1. The single LOG row
// records what the body saw, and the debugger's row must equal it.
const ReentryCase kReentryCases[] = {
    {"an error for a when outside the loop, the loop entered again",
     "BEGIN\n"
     "  WHILE (K < 2) DO\n"
     "  BEGIN\n"
     "    K = K + 1;\n"
     "    BEGIN\n"
     "      FOR SELECT ID FROM SRC2 ORDER BY ID INTO :I DO\n"
     "      BEGIN\n"
     "        S = S || 'k' || K || 'i' || I || 'rc' || ROW_COUNT || ' ';\n"
     "        IF (I = 2) THEN X = 1 / 0;\n"
     "      END\n"
     "    WHEN ANY DO S = S || 'h' || SQLCODE || ' ';\n"
     "    END\n"
     "  END\n"
     "  S = S || 'after=' || ROW_COUNT;\n"
     "  INSERT INTO LOG (N, K, V, S) VALUES (1, 'L_REENTER', :I, :S);\n"
     "END"},
    {"an inner loop left by an exception for a when in the outer loop",
     "BEGIN\n"
     "  FOR SELECT ID FROM SRC2 WHERE ID <= 3 ORDER BY ID INTO :J DO\n"
     "  BEGIN\n"
     "    BEGIN\n"
     "      FOR SELECT ID FROM SRC2 ORDER BY ID INTO :I DO\n"
     "      BEGIN\n"
     "        S = S || 'j' || J || 'i' || I || ' ';\n"
     "        IF (I = 2) THEN EXCEPTION E_X;\n"
     "      END\n"
     "    WHEN EXCEPTION E_X DO S = S || 'h ';\n"
     "    END\n"
     "  END\n"
     "  INSERT INTO LOG (N, K, V, S) VALUES (2, 'NESTED', :I, :S);\n"
     "END"},
    {"two loops left at once for a when outside both",
     "BEGIN\n"
     "  WHILE (K < 2) DO\n"
     "  BEGIN\n"
     "    K = K + 1;\n"
     "    BEGIN\n"
     "      FOR SELECT ID FROM SRC2 WHERE ID <= 2 ORDER BY ID INTO :J DO\n"
     "        FOR SELECT ID FROM SRC2 ORDER BY ID INTO :I DO\n"
     "        BEGIN\n"
     "          S = S || 'k' || K || 'j' || J || 'i' || I || ' ';\n"
     "          IF (J = 2 AND I = 3) THEN X = 1 / 0;\n"
     "        END\n"
     "    WHEN SQLCODE -802 DO S = S || 'h ';\n"
     "    END\n"
     "  END\n"
     "  INSERT INTO LOG (N, K, V, S) VALUES (3, 'BOTH', :J, :S);\n"
     "END"},
    {"a when that does not match passes the error further out",
     "BEGIN\n"
     "  WHILE (K < 2) DO\n"
     "  BEGIN\n"
     "    K = K + 1;\n"
     "    BEGIN\n"
     "      BEGIN\n"
     "        FOR SELECT ID FROM SRC2 ORDER BY ID INTO :I DO\n"
     "        BEGIN\n"
     "          S = S || 'k' || K || 'i' || I || ' ';\n"
     "          IF (I = 3) THEN EXCEPTION E_X;\n"
     "        END\n"
     "      WHEN SQLCODE -802 DO S = S || 'wrong ';\n"
     "      END\n"
     "    WHEN ANY DO S = S || 'h ';\n"
     "    END\n"
     "  END\n"
     "  INSERT INTO LOG (N, K, V, S) VALUES (4, 'FURTHER', :I, :S);\n"
     "END"},
    {"a for execute statement loop entered again",
     "BEGIN\n"
     "  WHILE (K < 2) DO\n"
     "  BEGIN\n"
     "    K = K + 1;\n"
     "    BEGIN\n"
     "      FOR EXECUTE STATEMENT 'select ID from SRC2 order by ID' INTO :I DO\n"
     "      BEGIN\n"
     "        S = S || 'k' || K || 'i' || I || ' ';\n"
     "        IF (I = 2) THEN X = 1 / 0;\n"
     "      END\n"
     "    WHEN ANY DO S = S || 'h ';\n"
     "    END\n"
     "  END\n"
     "  INSERT INTO LOG (N, K, V, S) VALUES (5, 'EXECUTE', :I, :S);\n"
     "END"},
};

using ReentryRow = debugtest::InMode<ReentryCase>;

// Each parameter is a reentry case paired with one engine mode.
class LoopReentry : public ::testing::TestWithParam<ReentryRow> {};

// The procedure has no inputs or outputs; its one LOG row from each twin database is what gets
// compared.
TEST_P(LoopReentry, StartsTheLoopAfreshAsTheServerDoes)
{
    const Procedure p{"L_REENTER", "", "", kReentryLocals, GetParam().c.body};
    Answers answers;
    const debugtest::TwinLogRuns runs = debugtest::RunOnTwins(p, kReentrySchema, GetParam().mode, answers);
    // Each body inserts into LOG exactly once, so the server's run yields one row.
    ASSERT_EQ(runs.server.size(), 1);
    EXPECT_FALSE(runs.sessionActive);
    EXPECT_EQ(answers.Count("no WHEN handles"), 0);
    EXPECT_EQ(runs.debugger, runs.server);
    EXPECT_EQ(runs.leftovers, QStringList());
}

// debugtest::InEveryMode pairs each case with the modes, and InModeName names each instance.
INSTANTIATE_TEST_SUITE_P(Procedures, LoopReentry, ::testing::ValuesIn(debugtest::InEveryMode(kReentryCases)),
                         ksntest::CaseName(debugtest::InModeName<ReentryCase>));

} // namespace
