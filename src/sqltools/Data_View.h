#pragma once
// TDataView: "Data View on <table>", the child window that shows and edits the rows of one table or
// view of a registered database, as a grid or as a form, counts its rows and sorts it.
//
// The rows come from a writable TIBTable on the window's own transaction. Every change the user posts
// is committed at once (CommitRetaining, so the open cursor stays): closing the window never loses nor
// silently commits edits. A change the server refuses shows its message and the row keeps the
// server's values. The sort is sent to the server as ORDER BY.
#include <memory>

#include "windowbase/BaseMDIForm.h"
#include "sqltools/RestingActions.h"
#include "sqltools/ResultReader.h"
#include "sqltools/SortForm.h"
#include "core/DBList.h"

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

    TDBRef DBIndex;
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
    // On the new row being inserted the value is only kept until the row is posted.
    bool PostValue(int row, int column, const QVariant& value);

    // The navigator's record commands (also Insert and Ctrl+Delete in the grid). InsertRecord starts a
    // new row at the current one and puts the cursor in its first cell; PostRecord writes the open cell
    // edit and the new row, committed at once (a new row nobody typed into is dropped instead); a
    // refusal shows the server's message and keeps every value entered. DeleteRecord asks
    // "Delete record?" first. Each returns false when nothing was done or the server refused.
    bool InsertRecord();
    bool PostRecord();
    void CancelRecord();
    bool DeleteRecord();
    // True while a cell editor is open, a control of the form page holds a value not written yet or
    // a new row is not posted yet. CancelRecord throws the first of these away.
    bool Editing() const;
    // True while Last reads the rest of the table (Stop ends it).
    bool Reading() const { return m_reader->Reading(); }

    void ShowProperties() override;
    void OptionsChanged() override;
    QString GetTabCaption() const override;
    bool WorksOnDatabase(int index) const override { return index == DBIndex; }
    int GetTabImageIndex() const override { return 56; }
    bool BreakOffWork(QDeadlineTimer windDown) override;

public slots:
    void CalcRecordCountExecute();
    void SortOrderActionExecute();
    void CancelSortingActionExecute();

protected:
    bool FormCloseQuery() override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* NewAction(const QString& name, const QString& caption, const QString& hint, const QKeySequence& key);
    void BuildNavigator();
    void BuildFormView();
    // Tells the server's message on the row that ended the first rows read, once events are handled.
    void TellOpenError();
    // After the table is (re)opened: the first row is current, in the grid as on the form page.
    void ShowFirstRow();
    void CurrentRowChanged(int current, int previous);
    int CurrentRow() const;
    // The row, fetching rows up to it, or the last row when the table has fewer; the table has rows.
    int ExistingRow(int row);
    void SelectRow(int row);
    // The navigator's moves (First, Prior, Next, Last): what the open cell or a control of the form
    // page holds is written first, on either page, when the move leaves the row.
    void MoveToRow(int row);
    // Reads the rest of the table for Last: the window answers, Stop ends the read, the record count
    // box shows the rows read. Gone when the window went away meanwhile.
    TResultReader::TOutcome ReadRestOfTable();
    void SetReading(bool reading);
    bool FormControlChanged() const;
    QWidget* OpenCellEditor() const;
    // Writes what the open cell editor or the focused form page holds (as leaving the cell would);
    // false when the server refused a value of the form page.
    bool CommitCellEditor();
    // Ends the statement the server refused and shows its message.
    void ShowRefusal(const QString& message);
    void ApplyDisplayFormats();

    Ui::TDataView* ui;
    std::unique_ptr<TIBTransaction> m_tran;
    std::unique_ptr<TIBTable> m_table;
    QDataWidgetMapper* m_mapper = nullptr;
    TSortFields m_sort;
    TResultReader* m_reader = nullptr;
    TRestingActions m_restingActions;   // while the rest of the table is read
};
