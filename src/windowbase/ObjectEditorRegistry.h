#pragma once
// Which window edits an object of each kind (0 table ... 7 exception). The explorer opens editors only
// through this registry, so the editors' folder (below the shell) registers its windows at start
// without the explorer knowing their classes:
//
//     RegisterObjectEditor(0, [](const TObjectEditorRequest& r) -> QWidget* {
//         auto* editor = new TTableEditor(nullptr);
//         editor->IsNew = r.IsNew; ...; editor->InitEditor(); if (!r.IsNew) editor->LoadObject();
//         return editor;   // the explorer makes it a child window, which shows it
//     });
//
// A creator that fails frees what it made and raises (EIBError carries the server's message).
#include <QString>
#include <functional>

class QTreeWidgetItem;
class QWidget;

struct TObjectEditorRequest {
    int Kind = 0;
    bool IsNew = false;
    QString ObjectName;                      // empty for a new object
    int DBIndex = -1;                        // registered index
    QTreeWidgetItem* ExplorerNode = nullptr; // the explorer's selected tree node
    int SQLDialect = 3;                      // of the database's connection
};

using TObjectEditorCreator = std::function<QWidget*(const TObjectEditorRequest& request)>;

// Installs (or, with an empty creator, removes) the creator of a kind; returns the one it replaces.
TObjectEditorCreator RegisterObjectEditor(int kind, TObjectEditorCreator creator);
bool HasObjectEditor(int kind);
// Creates the kind's editor; nullptr when no creator is registered.
QWidget* CreateObjectEditor(const TObjectEditorRequest& request);
