#pragma once
// The statements that compile a procedure from the procedure editor's lists, and where a server error
// in them falls in the editor, which holds the body only.
#include <QHash>
#include <QString>
#include <QStringList>

class TSQLProcedure;

// The descriptions the database holds for a procedure and its parameters (by parameter name), as
// loaded or as the last compile sent them.
struct TProcedureDescriptions {
    QString Procedure;
    QHash<QString, QString> Parameters;
    static TProcedureDescriptions Of(const TSQLProcedure& procedure);
};

// CREATE or ALTER PROCEDURE, then the descriptions that differ from the stored ones: COMMENT ON
// PROCEDURE and COMMENT ON PARAMETER for input and output parameters (Firebird 3 refuses updates of
// the system tables; ALTER PROCEDURE keeps the descriptions of the parameters it keeps). The names are
// spelled as the procedure text spells them, so each comment finds what the text created. A new
// procedure has no descriptions yet; an emptied one gets IS NULL, which clears it.
QStringList ProcedureCompileStatements(const TSQLProcedure& procedure, bool create,
                                       const TProcedureDescriptions& stored = {});

// The body as the procedure text gets it: with a line break at its end when it has none, so that the
// "end" the text adds after it neither lands in a "--" comment on the last line nor sticks to the
// last statement.
QString BodyWithFinalLineBreak(const QString& body);

// The name a CREATE [OR ALTER], RECREATE or ALTER PROCEDURE statement gives its procedure, as the
// server stores it: a quoted name without its quotes (doubled quotes made single), any other name in
// upper case. Comments before and inside the head are skipped. Empty when the text is no such
// statement.
QString ProcedureNameInText(const QString& text, int dialect);
