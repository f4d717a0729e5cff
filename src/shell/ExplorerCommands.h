#pragma once
// What the explorer's object and database commands do, apart from their windows: the texts of the drop
// questions and statements, running a drop or a duplicate in a transaction of its own on the data
// module, and removing a registration together with the state kept for it. Errors propagate (EIBError
// with the server's message, std::runtime_error for the registry's refusals); the explorer shows them.
#include <QString>

namespace explorer {

// "Are you sure you want to drop table "NAME" ?" and the like; empty for an unknown kind.
QString DropObjectQuestion(int kind, const QString& name);
// The statement that drops the object, the name quoted as a stored name in the current dialect;
// generators go with DROP GENERATOR (the server refuses deletes from its system tables).
QString DropObjectStatement(int kind, const QString& name);
// Makes the database current and runs one statement in the data module's transaction: started,
// executed, committed; rolled back when it fails.
void ExecuteObjectStatement(int dbIndex, const QString& sql);
// Creates a copy of the object named `source` under `newName` (recorded by the macro recorder). A
// table's copy is made whole or dropped again; its error then says which of the two happened.
void DuplicateObject(int dbIndex, int kind, const QString& source, const QString& newName);

// Closes the database when open and removes its registration, its object lists, cached definitions
// and recording (later databases keep theirs); the registry file is written.
void RemoveRegistration(int dbIndex);

} // namespace explorer
