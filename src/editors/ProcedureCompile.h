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

// Index (from 0) of the first line of the statement whose trimmed text is "begin" in any letter case;
// the number of lines when there is none.
int BeginLineIndex(const QString& statement);

// The server's line and column (from 1) in the executed statement, as a line and column (from 1) of
// the body: the lines after "begin" are the body's lines as they stand. False when the position lies
// before the body (in the parameter lists or the declarations).
bool BodyPosition(const QString& statement, int line, int column, int& bodyLine, int& bodyColumn);
