#pragma once
// The statements that compile a procedure from the procedure editor's lists, and where a server error
// in them falls in the editor, which holds the body only.
#include <QString>
#include <QStringList>

class TSQLProcedure;

// CREATE or ALTER PROCEDURE, then the descriptions: COMMENT ON PROCEDURE and COMMENT ON PARAMETER
// for each input and output parameter (Firebird 3 refuses updates of the system tables). The names are
// spelled as the procedure text spells them, so each comment finds what the text created. A new
// procedure gets no comment for an empty text; an existing one gets IS NULL, which clears it.
QStringList ProcedureCompileStatements(const TSQLProcedure& procedure, bool create);
