#pragma once
#include <QString>

// Runs a DDL script on the data module's database and transaction through the script engine: statement
// errors propagate (the first failing statement stops the run), the engine commits at the end.
void RunDuplicateScript(const QString& Text);
