#pragma once
// The data view's sort order: the sort text as the data view shows it after "ORDER BY: " (names quoted
// by the stored-name rule, each followed by " DESCENDING" when descending, separated by ";") and the
// dialog TFormSort, "Select Fields to sort", that edits it.
//
// The sort itself is kept as (stored column name, descending) pairs. Reading a sort text, a part's name
// is the part without a last word "DESCENDING"; a quoted name is taken whole (it may hold blanks,
// commas, semicolons or the word DESCENDING), an unquoted one in upper case, as the server stores it.
#include <QDialog>
#include <QList>
#include <QPair>
#include <QStringList>

namespace Ui { class TFormSort; }
class QListWidget;
class QListWidgetItem;

using TSortFields = QList<QPair<QString, bool>>;

TSortFields ParseSortText(const QString& text);
// " ID; NAME DESCENDING" (with a leading blank); empty for no fields.
QString SortText(const TSortFields& fields);

class TFormSort : public QDialog {
    Q_OBJECT
public:
    // fieldNames: the table's columns in order; sort: the current sort.
    TFormSort(const QStringList& fieldNames, const TSortFields& sort, QWidget* parent = nullptr);
    ~TFormSort() override;

    // Each entry of the sort list carries its image index here: 34 ascending, 35 descending.
    static constexpr int ImageRole = Qt::UserRole + 2;

    TSortFields Sort() const;
    QListWidget* FromList() const;
    QListWidget* SortList() const;
    // Drag and drop: each list takes entries dragged from the other one only. A drop on the sort list
    // adds the available list's selected entry ascending; a drop on the available list removes the sort
    // list's selected entry.
    bool AcceptsDrop(const QListWidget* target, const QObject* source) const;
    void DropOn(QListWidget* target, const QObject* source);

public slots:
    void AddAscClick() { AddSelected(false); }
    void AddDescClick() { AddSelected(true); }
    void RemoveClick();
    void RemoveAllClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddSelected(bool descending);
    void ReturnItem(QListWidgetItem* item);
    void UpdateButtons();

    Ui::TFormSort* ui;
    QStringList m_fields;
};
