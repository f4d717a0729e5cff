#pragma once
// TTDEditor: the "To-Do List Item" dialog for a new or an existing item of a to-do list. The object
// name list is filled from the database's object lists when the database is open.
#include <QDialog>
#include <utility>

#include "sqltools/ToDoFile.h"
#include "core/DBList.h"

namespace Ui { class TTDEditor; }
class QComboBox;
class QPlainTextEdit;
class QSpinBox;

class TTDEditor : public QDialog {
    Q_OBJECT
public:
    explicit TTDEditor(QWidget* parent = nullptr);
    ~TTDEditor() override;

    // Fills the dialog: owner and category lists from the list's items; kind, name, and for an
    // existing item also text, priority, owner and category from the item.
    void Prepare(const TTDObject& list, const ToDoItem& item, bool isNew);
    // The record the dialog describes, every text cut to what the record keeps (255 bytes of UTF-8,
    // whole characters).
    ToDoItem Item() const;

    QComboBox* ObjectTypeList() const;
    QComboBox* ObjectNames() const;
    QPlainTextEdit* Memo1() const;
    QSpinBox* PREdit() const;
    QComboBox* OwnerEdit() const;
    QComboBox* CatEdit() const;

public slots:
    void ObjectTypeListChange();

private slots:
    void KeepTextInRecord();

private:
    Ui::TTDEditor* ui;
    TDBRef m_dbIndex;
    // Where the memo's last change was and how many characters it added.
    std::pair<int, int> m_lastChange{0, 0};
};
