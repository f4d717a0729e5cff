#pragma once
// TDataView: "Data View on <table>", the child window that shows and edits the rows of one table or
// view of a registered database, as a grid or as a form, counts its rows and sorts it.
//
// The rows come from a writable TIBTable on the window's own transaction. Every change the user posts
// is committed at once (CommitRetaining, so the open cursor stays): closing the window never loses nor
// silently commits edits. A change the server refuses shows its message and the row keeps the
// server's values. The sort is sent to the server as ORDER BY.
#include <memory>

#include "shell/base/BaseMDIForm.h"
#include "sqltools/SortForm.h"

namespace Ui { class TDataView; }
class QAction;
class QDataWidgetMapper;
class QTableView;
class TIBTable;
class TIBTransaction;

class TDataView : public TBaseMDIForm {
    Q_OBJECT
public:
    explicit TDataView(QWidget* parent = nullptr);
    ~TDataView() override;

    int DBIndex = -1;
    QString TableName;

    // Opens the table of DBIndex's connection; raises EIBError when it cannot be read.
    void OpenTable();

    TIBTable* Table() const { return m_table.get(); }
    TIBTransaction* Tran() const { return m_tran.get(); }
    QTableView* Grid() const;
    QAction* Action(const QString& name) const;
    QString RecordCountText() const;
    QString OrderByText() const;
    const TSortFields& Sort() const { return m_sort; }
    // Applies a sort as the dialog's OK does (reopens the table).
    void ApplySort(const TSortFields& sort);
    // Writes a value as an edit of the grid does; false (after the server's message) when refused.
    bool PostValue(int row, int column, const QVariant& value);

    void ShowProperties() override;
    void OptionsChanged() override;
    QString GetTabCaption() const override;
    int GetTabImageIndex() const override { return 56; }

public slots:
    void CalcRecordCountExecute();
    void SortOrderActionExecute();
    void CancelSortingActionExecute();

protected:
    bool FormCloseQuery() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QAction* NewAction(const QString& name, const QString& caption, const QString& hint, const QKeySequence& key);
    void BuildFormView();
    void ApplyDisplayFormats();

    Ui::TDataView* ui;
    std::unique_ptr<TIBTransaction> m_tran;
    std::unique_ptr<TIBTable> m_table;
    QDataWidgetMapper* m_mapper = nullptr;
    TSortFields m_sort;
};
