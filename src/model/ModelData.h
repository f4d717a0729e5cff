#pragma once
// What the definitions of triggers, domains, generators, exceptions and external functions, the
// metadata cache and the object lists take from the data module: its shared query, dataset and
// transaction, and the transaction rule of every loader (start it unless the caller owns it, commit
// after the last query, roll back what the loader started when a query fails).
#include <QString>

class TIBSQL;
class TIBDataSet;
class TIBTransaction;
class TIBDatabase;

namespace ModelData {

TIBSQL& Query();
TIBDataSet& DataSet();
TIBTransaction& Transaction();
// The connection the shared objects point at; nullptr when no database is selected.
TIBDatabase* Database();
// The registered index the data module has selected, -1 for none.
int CurrentIndex();
void SelectDatabase(int Index);
// The SQL dialect of the selected connection (3 when there is none).
int Dialect();
// True when the selected database has the Firebird 3 system tables (on-disk structure 12 or later).
bool IsODS12();

// Starts the shared transaction unless the caller owns it or it is already running; Commit ends only
// a transaction this object started; one that is still open when the object goes out of scope (a
// query raised) is rolled back.
class LoadTransaction {
public:
    explicit LoadTransaction(bool CallerOwnsTransaction);
    ~LoadTransaction();
    LoadTransaction(const LoadTransaction&) = delete;
    LoadTransaction& operator=(const LoadTransaction&) = delete;
    void Commit();

private:
    bool m_started = false;
};

// Holds the keyword-case list for the duration of a load that formats data types.
class KeywordsUse {
public:
    KeywordsUse();
    ~KeywordsUse();
    KeywordsUse(const KeywordsUse&) = delete;
    KeywordsUse& operator=(const KeywordsUse&) = delete;
};

// Raised (as EIBError) by a loader that finds no row for its object.
[[noreturn]] void RaiseNotFound(const QString& KindWord, const QString& Name);

} // namespace ModelData
