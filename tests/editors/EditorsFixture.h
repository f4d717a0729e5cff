#pragma once
// For the object editors' tests: a temporary HOME, registered fresh embedded databases (connected
// through the registry), the data module with its shared highlighter, the object lists and an
// answering interface for the message boxes. The first database is selected.
#include <QList>
#include <QMenu>
#include <QTabWidget>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "core/DBList.h"
#include "core/DataM.h"
#include "model/DBObjects.h"
#include "sqltools/SynKestrinSyn.h"
#include "support/DbFixture.h"
#include "support/DialogAnswers.h"
#include "support/TempHome.h"

namespace editorstest {

class EditorDatabases {
public:
    EditorDatabases() : EditorDatabases(QStringList{}) {}
    explicit EditorDatabases(const QStringList& ddl, int dialect = 3) { Add(ddl, dialect); }
    // One database made with `options`, registered with the connection character set `registeredCharset`.
    EditorDatabases(const QStringList& ddl, const ksntest::DbOptions& options, const QString& registeredCharset)
    {
        Add(ddl, options, registeredCharset);
    }
    ~EditorDatabases()
    {
        objects.reset();
        DestroySharedSyntax();
        dm.reset();
        list.reset();
    }

    // Registers one more fresh database; returns its index. The first one is selected.
    int Add(const QStringList& ddl, int dialect = 3)
    {
        ksntest::DbOptions options;
        options.dialect = dialect;
        return Add(ddl, options, QString());
    }
    int Add(const QStringList& ddl, const ksntest::DbOptions& options, const QString& registeredCharset)
    {
        const int dialect = options.dialect;
        dbs.push_back(std::make_unique<ksntest::TempDatabase>(options));
        ksntest::TempDatabase& db = *dbs.back();
        db.ExecAll(ddl);
        db.Detach();
        if (!list) {
            list = std::make_unique<TDBList>();
            dm = std::make_unique<TDM>();
            CreateSharedSyntax();
        }
        const int index = list->Add(QStringLiteral("test%1").arg(dbs.size()));
        list->SetDBPath(index, db.Path());
        list->SetUserName(index, "SYSDBA");
        list->SetUserPassword(index, "any");   // the embedded engine checks none
        list->SetSQLDialect(index, dialect);
        list->SetCharset(index, registeredCharset);
        if (!objects)
            objects = std::make_unique<TDBObjects>();
        else
            objects->InsertDatabase(index);
        EXPECT_TRUE(objects->OpenDatabase(index));
        if (index == 0) {
            dm->SelectDatabase(index);
            objects->SetCurrentDatabase(index);
        }
        return index;
    }

    // A value of the database, read on a connection of its own.
    QString Scalar(const QString& sql, int index = 0) { return ksntest::ScalarIn(dbs.at(index)->Path(), sql); }

    ksntest::TempHome home;
    ksntest::DialogAnswers answers;
    std::vector<std::unique_ptr<ksntest::TempDatabase>> dbs;
    std::unique_ptr<TDBList> list;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TDBObjects> objects;
};

// Texts of the message boxes shown so far.
inline QStringList MessageTexts(const ksntest::DialogAnswers& answers)
{
    QStringList texts;
    for (const TMessageRequest& m : answers.Messages())
        texts << m.Text;
    return texts;
}

} // namespace editorstest

#include "editors/ObjectEditors.h"

namespace editorstest {

// Opens an editor of class T the way the explorer does (kind only names the request).
template <class T>
std::unique_ptr<T> OpenEditor(const QString& name, int dbIndex = 0, int dialect = 3)
{
    TObjectEditorRequest request;
    request.IsNew = name.isEmpty();
    request.ObjectName = name;
    request.DBIndex = dbIndex;
    request.SQLDialect = dialect;
    return std::unique_ptr<T>(CreateEditorWindow<T>(request));
}

} // namespace editorstest
