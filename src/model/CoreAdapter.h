#pragma once
// The few services of the core layer that the object model calls, behind one seam. Each forwards to
// the core unit that owns the rule (quoting, type texts, the macro recorder).
#include <QString>

namespace core {

// Quoting of a name read from the system tables (dialect 3: quoted unless a plain upper-case name).
QString QuoteStoredName(const QString& name);
bool IsPlainIdentifier(const QString& name);
// The process-wide SQL dialect used for quoting.
int SQLDialect();
// The SQL type text of a system-table type code.
QString TypeToSQL(int dialect, int fieldType, int precision, int subType, int length, int scale);
// Hands an executed statement to the macro recorder.
void LogStatement(int databaseIndex, const QString& statement, const QString& terminator);

} // namespace core
