#pragma once
// What the object lists, the metadata cache and the definitions of triggers, domains, generators,
// exceptions and external functions need of the data module beyond the shared loader rules of
// ModelSupport.h: its connection, switching it, its dialect, and whether the database is of Firebird 3.
class TIBDatabase;

namespace ModelData {

// The connection the shared objects point at; nullptr when no database is selected.
TIBDatabase* Database();
void SelectDatabase(int Index);
// The SQL dialect of the selected connection (3 when there is none).
int Dialect();
// True when the selected database has the Firebird 3 system tables (on-disk structure 12 or later):
// packages, PSQL functions, legacy-function flags.
bool IsODS12();

} // namespace ModelData
