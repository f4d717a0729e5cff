#pragma once
// For the tests of a Keep-data run broken off: a table with every kind of dependant of its column X (on a
// NUMERIC(9,2) domain), and the query that reads every row of it and of what depends on it.
#include <QStringList>

namespace keepdata {

// The table, smaller: every kind of dependant of the changed column, and an update trigger the
// run makes inactive for its copy.
inline const QStringList kTable = {
    "CREATE DOMAIN D_AMT AS NUMERIC(9,2)",
    "CREATE TABLE T (ID INTEGER NOT NULL, NAME VARCHAR(20) DEFAULT 'n/a', X D_AMT DEFAULT 1.50 NOT NULL, Y INTEGER, "
    "XC COMPUTED BY (X * 2), Z VARCHAR(10), CONSTRAINT PK_T PRIMARY KEY (X), CONSTRAINT UQ_T_IDX UNIQUE (ID, X), "
    "CONSTRAINT CK_T_X CHECK (X < 100000))",
    "CREATE DESCENDING INDEX T_X_DESC ON T (X)",
    "CREATE INDEX T_Y ON T (Y)",
    "COMMENT ON TABLE T IS 'the table'",
    "COMMENT ON COLUMN T.X IS 'the amount'",
    "CREATE TABLE C (CID INTEGER NOT NULL PRIMARY KEY, TX NUMERIC(9,2), "
    "CONSTRAINT FK_C_T FOREIGN KEY (TX) REFERENCES T (X) ON UPDATE CASCADE)",
    "CREATE VIEW V_T (ID, X, XC) AS SELECT ID, X, XC FROM T",
    "COMMENT ON VIEW V_T IS 'the view'",
    "CREATE TRIGGER T_BI FOR T ACTIVE BEFORE INSERT AS BEGIN NEW.Z = 'i' || NEW.X; END",
    "CREATE TRIGGER T_BU FOR T ACTIVE BEFORE UPDATE AS BEGIN NEW.Z = 'changed'; END",
    "CREATE PROCEDURE P_SUM RETURNS (S NUMERIC(18,2)) AS BEGIN SELECT SUM(X) FROM T INTO :S; SUSPEND; END",
    "GRANT UPDATE (X) ON T TO U1",
    "GRANT SELECT ON T TO U1",
    "GRANT SELECT ON V_T TO U1",
    "GRANT EXECUTE ON PROCEDURE P_SUM TO U1",
    "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 2000) DO BEGIN "
    "INSERT INTO T (ID, NAME, X, Y) VALUES (:I, 'n' || :I, :I + 0.25, MOD(:I, 7)); I = I + 1; END END",
    "INSERT INTO C VALUES (1, 1.25)",
    "INSERT INTO C VALUES (2, 7.25)",
};

inline const char* const kRows =
    "select (select list(r, ',') from (select ID || '/' || coalesce(NAME, '-') || '/' || X || '/' || coalesce(Y, '-') "
    "|| '/' || XC || '/' || coalesce(Z, '-') r from T order by ID)) || ' C:' || "
    "(select list(CID || '/' || TX) from C) || ' V:' || (select count(*) || '/' || sum(XC) from V_T) || "
    "' P:' || (select S from P_SUM) from rdb$database";

} // namespace keepdata
