#pragma once
// TTDList: the child window of one database's to-do list. It owns the list's TTDObject, shows one row
// per item and adds, edits, deletes, refreshes and opens the object of an item. Every change is in the
// file at once (TTDObject); the window only shows and asks.
#include <memory>

#include "windowbase/BaseMDIForm.h"
#include "sqltools/ToDoFile.h"

namespace Ui { class TTDList; }
class QAction;
class QTreeWidget;
class QTreeWidgetItem;

// Columns of TODOItems.
enum TToDoColumn { tcObjectName, tcPriority, tcText, tcOwner, tcCategory, tcId };

class TTDList : public TBaseMDIForm {
    Q_OBJECT
public:
    // The window takes the list; the caption names the database's alias.
    TTDList(std::unique_ptr<TTDObject> list, const QString& alias, QWidget* parent = nullptr);
    ~TTDList() override;

    TTDObject* ToDoObject() const { return m_list.get(); }
    QTreeWidget* TODOItems() const;
    QAction* Action(const char* objectName) const;

    QString GetTabCaption() const override { return QStringLiteral("To-Do List"); }
    int GetTabImageIndex() const override { return 115; }

    // Refills the tree from the list, keeping the selected item when it is still there.
    void FillItems();
    // Enables the item commands for the selection and the database's state.
    void UpdateActions();

public slots:
    void AddActionExecute();
    void EditActionExecute();
    void DelActionExecute();
    void GoObjectActionExecute();
    void RefreshExecute();

protected:
    bool event(QEvent* event) override;

private:
    // The ID of the selected row; false when none is selected.
    bool SelectedId(qint32& id) const;
    // Runs a command; a file error is shown and the tree refilled from what the list holds.
    template <class F> void Guarded(F&& command);

    Ui::TTDList* ui;
    std::unique_ptr<TTDObject> m_list;
};
