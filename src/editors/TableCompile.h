#pragma once
// The table editor's compile, apart from the editor's window: checks the input, works out the
// constraints to drop and to create and the table statement (TTableCompileBuilder), asks about the
// column changes ALTER TABLE cannot carry, and hands the work to the compilation wizard, shown modally.
// The editor fills a request with links to its datasets and definition and reads the answer: true when
// the wizard finished with OK.
#include <QString>
#include <functional>

class QObject;
class QWidget;
class TdxMemData;
class TSQLFieldList;
class TSQLTable;
class TTableCompilationWizard;

struct TTableCompileRequest {
    QWidget* Parent = nullptr;
    QObject* Editor = nullptr;
    int DBIndex = -1;
    int SQLDialect = 3;
    TdxMemData* MT = nullptr;
    TdxMemData* FKTable = nullptr;
    TdxMemData* ITable = nullptr;
    TdxMemData* UTable = nullptr;
    TdxMemData* CTable = nullptr;
    TSQLTable* Table = nullptr;
    const TSQLFieldList* Domains = nullptr;
    QString TableName;
    QString TableDescription;
    // The editor's flags; the compile changes them as the work is applied (a created table is no
    // longer new, a dropped primary key leaves the table without one).
    bool* IsNew = nullptr;
    bool* HadNoPrimaryKey = nullptr;
    // Out: the input passed its checks but there is no database to compile in.
    bool NoDatabase = false;
};

// False without showing the wizard when the input is refused (the user was told why), when the user
// declined a question, or when there is no database (DBIndex < 0).
bool CompileTableChanges(TTableCompileRequest& Request);

// How the wizard is shown: exec() unless a test drives it (returns the dialog's result).
void SetCompileWizardExecHook(std::function<int(TTableCompilationWizard& wizard)> hook);

// The base level the client library reports for the registered database (6 on Firebird 3); 0 when the
// database is not connected.
int GetServerBaseLevel(int DBIndex);
