// Parses a generated metadata script (tables with keys and indices, procedures, triggers, in the form
// the metadata extractor writes) at two sizes and prints the times and their ratio. The parser must
// grow linearly with the script: the ratio for twice the script should stay near 2.
// Also times the script object index over the same lines.
//   bench_ddl_script_parser [scale]   (scale 1: 5,000 tables, 2,000 procedures, 5,000 triggers)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <cstdio>

#include "model/DDLScriptParser.h"
#include "model/ScriptModel.h"

namespace {

QStringList MakeScript(int tables, int procedures, int triggers)
{
    QStringList lines;
    lines << "SET SQL DIALECT 3;" << "SET NAMES UTF8;" << "CONNECT 'localhost:/db/big.fdb' USER 'SYSDBA';" << "";
    lines << "/* Domains */" << "CREATE DOMAIN \"D_Money\" AS NUMERIC(15,2) DEFAULT 0 NOT NULL CHECK (VALUE >= 0);" << "";
    for (int i = 0; i < tables; ++i) {
        const QString t = QStringLiteral("TABLE_%1").arg(i);
        lines << QStringLiteral("/* Table number %1 */").arg(i);
        lines << QStringLiteral("CREATE TABLE %1 (").arg(t);
        lines << "  ID INTEGER NOT NULL, /* Key */";
        lines << "  NAME VARCHAR(40) CHARACTER SET UTF8 COLLATE UNICODE_CI,";
        lines << "  AMOUNT \"D_Money\",";
        lines << "  CREATED TIMESTAMP DEFAULT CURRENT_TIMESTAMP,";
        lines << "  PARENT INTEGER,";
        lines << QStringLiteral("  CONSTRAINT PK_%1 PRIMARY KEY (ID),").arg(i);
        lines << "  CHECK (AMOUNT < 1000000));";
        lines << QStringLiteral("CREATE INDEX IX_%1 ON %2 (NAME, CREATED);").arg(i).arg(t);
        lines << QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT FK_%2 FOREIGN KEY (PARENT) REFERENCES %1 (ID) ON DELETE CASCADE;")
                     .arg(t).arg(i);
        lines << QStringLiteral("CREATE GENERATOR GEN_%1;").arg(i);
        lines << QStringLiteral("SET GENERATOR GEN_%1 TO %2;").arg(i).arg(i * 10);
        lines << "";
    }
    lines << "SET TERM ^ ;";
    for (int i = 0; i < procedures; ++i) {
        lines << QStringLiteral("CREATE PROCEDURE PROC_%1 (A INTEGER, B VARCHAR(20))").arg(i);
        lines << "RETURNS (C INTEGER, D VARCHAR(40))";
        lines << "AS";
        lines << "DECLARE VARIABLE X INTEGER;";
        lines << "BEGIN";
        lines << QStringLiteral("  FOR SELECT ID, NAME FROM TABLE_%1 WHERE ID > :A INTO :C, :D DO").arg(i % qMax(1, tables));
        lines << "  BEGIN";
        lines << "    X = C * 2; /* doubled; not a terminator */";
        lines << "    D = D || ' ; ' || B;";
        lines << "    SUSPEND;";
        lines << "  END";
        lines << "END^";
        lines << "";
    }
    for (int i = 0; i < triggers; ++i) {
        lines << QStringLiteral("CREATE TRIGGER TRG_%1 FOR TABLE_%2 ACTIVE BEFORE INSERT OR UPDATE POSITION %3")
                     .arg(i).arg(i % qMax(1, tables)).arg(i % 10);
        lines << "AS";
        lines << "BEGIN";
        lines << QStringLiteral("  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(GEN_%1, 1);").arg(i % qMax(1, tables));
        lines << "END^";
        lines << "";
    }
    lines << "SET TERM ; ^" << "COMMIT WORK;";
    return lines;
}

double Seconds(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int scale = argc > 1 ? std::max(1, atoi(argv[1])) : 1;
    // Both sizes are timed in turn, five times, and the best time of each is kept: on a busy machine
    // this keeps the ratio about the parser and not about the load of the moment.
    const QStringList scripts[2] = {MakeScript(5000 * scale, 2000 * scale, 5000 * scale),
                                    MakeScript(10000 * scale, 4000 * scale, 10000 * scale)};
    double parse[2] = {1e30, 1e30};
    double index[2] = {1e30, 1e30};
    int counts[2][4] = {};
    for (int run = 0; run < 5; ++run) {
        for (int k = 0; k < 2; ++k) {
            QElapsedTimer timer;
            timer.start();
            {
                TBaseRecord schema;
                ParseDDLScript(scripts[k], schema);
                counts[k][0] = schema.Tables.Count();
                counts[k][1] = schema.Procedures.Count();
                counts[k][2] = schema.Triggers.Count();
            }
            parse[k] = std::min(parse[k], Seconds(timer));
            timer.restart();
            counts[k][3] = int(BuildScriptObjectIndex(scripts[k]).size());
            index[k] = std::min(index[k], Seconds(timer));
        }
    }
    for (int k = 0; k < 2; ++k) {
        qint64 bytes = 0;
        for (const QString& l : scripts[k])
            bytes += l.size() + 2;
        std::printf("size x%d: %lld lines, %.1f MB; parsed %d tables, %d procedures, %d triggers in %.3f s "
                    "(%.1f MB/s); object index (%d objects) in %.3f s\n",
                    scale * (k + 1), static_cast<long long>(scripts[k].size()), bytes / 1e6, counts[k][0],
                    counts[k][1], counts[k][2], parse[k], bytes / 1e6 / parse[k], counts[k][3], index[k]);
    }
    std::printf("time ratio for twice the script: parser %.2f, object index %.2f (2.00 is linear)\n",
                parse[1] / parse[0], index[1] / index[0]);
    return 0;
}
