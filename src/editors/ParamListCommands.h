#pragma once
// The commands of one parameter list of the procedure and trigger editors (input, output, local):
// New, Edit, Drop, Move Up and Move Down over a tree list whose rows are parameters, the enabling of
// the commands by the selection, the keys (Insert, Return, double click) and the row hint.
//
// One row per parameter: column 0 the name, column 1 the type text; the character set (empty for
// none) and the description are kept in the row as data (ParamRowOf / SetParamRow).
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QTreeWidget;
class QTreeWidgetItem;
class TSQLParamList;

struct TParamRow {
    QString Name;
    QString Type;
    QString CharSet = {};
    QString Description = {};
    // What the row keeps of a loaded parameter beyond the dialog's fields, so that a compile writes it
    // back: NOT NULL, the default, and a declaration the variable form cannot carry (cleared when the
    // name, type or character set is edited).
    bool NotNull = false;
    QString DefaultSource = {};
    QString Declaration = {};
    bool operator==(const TParamRow&) const = default;
    // The type as a parameter declaration wants it: the type, then " CHARACTER SET " and the set.
    QString FullType() const;
};

TParamRow ParamRowOf(const QTreeWidgetItem* item);
void SetParamRow(QTreeWidgetItem* item, const TParamRow& row);

// Rows of the list in order; the list filled from rows.
QList<TParamRow> ParamRows(const QTreeWidget* list);
void FillParamList(QTreeWidget* list, const QList<TParamRow>& rows);
// The object's parameter list refilled from the rows (AddParamWithDescription).
void StoreParamRows(const QList<TParamRow>& rows, TSQLParamList& params);
// Rows of an object's parameter list.
QList<TParamRow> ParamRowsOf(const TSQLParamList& params);

class TParamListCommands : public QObject {
    Q_OBJECT
public:
    struct TActions {
        QAction* New = nullptr;
        QAction* Edit = nullptr;
        QAction* Drop = nullptr;
        QAction* MoveUp = nullptr;
        QAction* MoveDown = nullptr;
    };
    // newCaption: the caption of the dialog of a new parameter ("Create Input Parameter" ...).
    // modified: called after a change of the rows (the editor's MarkModified).
    TParamListCommands(QTreeWidget* list, const TActions& actions, const QString& newCaption,
                       std::function<void()> modified, QObject* parent = nullptr);

    QTreeWidget* List() const { return m_list; }
    const TActions& Actions() const { return m_actions; }
    // The character sets the dialog offers after "Default" (the database's, GetCharsets).
    void SetCharsets(const QStringList& charsets) { m_charsets = charsets; }
    QStringList Charsets() const { return m_charsets; }
    // Who owns the dialogs.
    void SetDialogParent(QWidget* parent) { m_dialogParent = parent; }

    // New parameter through the dialog: inserted before `before`, appended when it is null.
    void AddParameter(QTreeWidgetItem* before);
    void EditParameter();
    void DropParameter();
    void MoveUp();
    void MoveDown();
    // Enables the commands for the selection.
    void ListChange();
    // Widens the columns whose captions would be cut.
    void FitHeaderColumns();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Modified();
    void MoveRow(int delta);

    QTreeWidget* m_list;
    TActions m_actions;
    QString m_newCaption;
    std::function<void()> m_modified;
    QStringList m_charsets;
    QWidget* m_dialogParent = nullptr;
};
