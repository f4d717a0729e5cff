#pragma once
// What the debugger takes from a loaded procedure definition: its variables and the body lines it
// shows and parses. The procedure editor's Debug Procedure and a Trace Into both set a debugger up
// through these.
#include <QString>
#include <QStringList>

class TInOutVar;
class TSQLProcedure;

// Inputs, outputs, then the locals that are variables (cursors and sub-routines are not), with the
// names as the body writes them. A local declared "= 5" or "DEFAULT 5" gets that as its start
// expression: Firebird starts it with that value, not NULL.
void AddProcedureVariables(TInOutVar& vars, const TSQLProcedure& procedure);
// The body from its BEGIN to its END, one line each.
QStringList ProcedureBodyLines(const TSQLProcedure& procedure);
// "= expression" or "DEFAULT expression" of a declaration, without its ";"; empty when none.
QString StartExpressionOf(const QString& declaration);
