#pragma once
// The table editor's small modal dialogs for its keys and constraints: TFKEditor (a foreign key),
// TIndexEditor (an index), TUniqueEditor (a unique constraint), TCheckEditor (a check constraint) and
// TPKReorder (the primary key's column order and name). Each validates its own input and never touches
// the database; the table editor fills it, shows it and reads it after OK.
#include <QDialog>
#include <memory>

#include "editors/TableChanges.h"
#include "model/SQLDomainList.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TColumnPicker;

// OK, Cancel and Help in a row, Esc closing with Cancel.
class TKeyDialogBase : public QDialog {
    Q_OBJECT
public:
    explicit TKeyDialogBase(QWidget* parent);
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;
    QAction* ExitAction;

protected:
    QWidget* ButtonRow();
    // Shows the message of a failed check (the dialog stays open); true when there was none.
    static bool Passed(const QString& message);
};

class TFKEditor : public TKeyDialogBase {
    Q_OBJECT
public:
    explicit TFKEditor(QWidget* parent = nullptr);
    ~TFKEditor() override;

    bool IsNewKey = true;
    TTableUniqueList Keys;
    int SQLDialect = 3;
    bool Changed = false;

    QLineEdit* FKName;
    QListWidget* TableFields;
    QListWidget* FKFields;
    QPushButton* UpBtn;
    QPushButton* DownBtn;
    QComboBox* RefTables;
    QComboBox* UCList;
    QListWidget* RefPKFields;
    QComboBox* OnDelAction;
    QComboBox* OnUpdateAction;
    TColumnPicker* Picker;

    void SetTableFields(const QStringList& names);
    void SetChosenFields(const QStringList& names);
    QStringList ChosenFields() const;
    QStringList ReferencedFields() const;
    // The key as the dialog shows it.
    TForeignKeyValues Values() const;

    void FillReferencedTables();
    void FillConstraintList();
    void FillReferencedFields();
    void UpdateOkButton();
    void OkBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
};

class TIndexEditor : public TKeyDialogBase {
    Q_OBJECT
public:
    explicit TIndexEditor(QWidget* parent = nullptr);
    bool IsNewIndex = true;
    int SQLDialect = 3;

    QLineEdit* IName;
    QCheckBox* IUnique;
    QCheckBox* DescIDX;
    QCheckBox* ActiveIDX;
    QListWidget* TableList;
    QListWidget* IfList;
    TColumnPicker* Picker;

    void OkBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
};

class TUniqueEditor : public TKeyDialogBase {
    Q_OBJECT
public:
    explicit TUniqueEditor(QWidget* parent = nullptr);
    bool IsNewConstraint = true;
    int SQLDialect = 3;

    QLineEdit* CName;
    QListWidget* TableList;
    QListWidget* UCList;
    TColumnPicker* Picker;

    void OkBtnClick();
};

class TCheckEditor : public TKeyDialogBase {
    Q_OBJECT
public:
    explicit TCheckEditor(QWidget* parent = nullptr);
    bool IsNewConstraint = true;
    int SQLDialect = 0;

    QLineEdit* CheckName;
    QPlainTextEdit* CheckExpr;

    void OkBtnClick();
};

class TPKReorder : public QDialog {
    Q_OBJECT
public:
    explicit TPKReorder(QWidget* parent = nullptr);
    QLineEdit* PKName;
    QListWidget* Fields;
    QPushButton* UpBtn;
    QPushButton* DownBtn;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QAction* CancelAction;

    void SetFields(const QStringList& names);
    QStringList FieldList() const;
    void UpBtnClick();
    void DownBtnClick();
};
