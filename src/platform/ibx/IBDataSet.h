#pragma once
// TIBDataSet: the result of a SELECT read into memory, for grids and for code that walks a result more
// than once. Read-only: changes go through TIBSQL statements. It is also a Qt item model, so a view
// can show it directly.
//
// By default Open reads the whole result. With FetchOnDemand on, Open reads the first FetchChunk rows
// and keeps the cursor (and so its transaction) open; a view asks for the next chunk as it scrolls
// (canFetchMore/fetchMore), and the dataset cursor's Next reads on as it reaches the end. A table of
// millions of rows then opens as fast as one of a thousand.
#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <optional>

#include "IBSQL.h"

class TIBDataSet : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TIBDataSet(QObject* parent = nullptr);
    ~TIBDataSet() override;

    TIBDatabase* Database() const { return m_query.Database(); }
    void SetDatabase(TIBDatabase* db) { m_query.SetDatabase(db); }
    TIBTransaction* Transaction() const { return m_query.Transaction(); }
    void SetTransaction(TIBTransaction* tr) { m_query.SetTransaction(tr); }
    void SetSelectSQL(const QString& sql) { m_query.SetSQL(sql); }
    QString SelectSQL() const { return m_query.SQL(); }
    TIBXSQLDA& Params() { return m_query.Params(); }
    // Rows read per chunk when fetching on demand.
    static constexpr int FetchChunk = 1000;
    bool FetchOnDemand() const { return m_onDemand; }
    void SetFetchOnDemand(bool on) { m_onDemand = on; }

    // Runs the query and reads every row (or at most maxRows when > 0; on demand: the first chunk).
    // Raises when a row cannot be read, and has no result then.
    void Open(int maxRows = 0);
    // The same for a grid: a row that cannot be read ends the rows, and the rows before it are the
    // result, with the error in FetchError. Raises only when the query itself fails.
    void OpenToFirstError(int maxRows = 0);
    // Open in two halves, for a window that runs the server's part on a worker thread: after Close (on
    // the model's thread), FetchFirst executes the query and reads the first rows aside, touching no
    // view and sending no model signal; ShowFirst (on the model's thread again) makes them the result.
    // A row that cannot be read ends the rows: FetchFirst raises only when the query fails, and the
    // error goes with the rows before that row (FetchError).
    void FetchFirst(int maxRows = 0);
    void ShowFirst();
    // Prepares the query ahead of Open (which otherwise prepares it itself), so that the server's work
    // for the prepare can be told apart from the work for the rows.
    void Prepare() { m_query.Prepare(); }
    void Close();
    bool Active() const { return m_active; }
    // Reads the next chunk of an on-demand result; false when every row has been read.
    bool FetchNextChunk();
    // True once every row of the result has been read.
    bool AllFetched() const { return !m_query.Open(); }
    // The error that ended the reading of the rows before the last one (a row the server could not
    // give); empty when every row was read. The rows before that row stay the result.
    QString FetchError() const { return m_fetchError; }

    int RecordCount() const { return m_rows.size(); }
    int FieldCount() const { return m_names.size(); }
    QStringList FieldNames() const { return m_names; }
    int FieldIndex(const QString& name) const;  // first of duplicate names; -1 when none
    QVariant Value(int row, int column) const;
    QVariant Value(int row, const QString& name) const;
    QString Text(int row, int column) const;    // the value as TIBXSQLVAR::AsString would give it
    // False for a text value whose bytes the connection's character set could not decode: its text
    // is not the value, and writing it back would change the bytes (TIBXSQLVAR::TextOf).
    bool IsDecodable(int row, int column) const;
    int FieldType(int column) const { return m_types.value(column); }
    // The column's sub-type (of a blob: 1 text, 0 binary ...).
    int FieldSubType(int column) const { return m_subtypes.value(column); }
    int FieldScale(int column) const { return m_scales.value(column); }   // negative decimal places

    // Cursor in the manner of a dataset: First, Next, Eof, FieldByName on the current row.
    void First() { m_cursor = 0; }
    void Next()
    {
        if (m_cursor < m_rows.size())
            ++m_cursor;
        if (m_cursor >= m_rows.size() && !AllFetched())
            FetchNextChunk();
    }
    bool Eof() const { return m_cursor >= m_rows.size(); }
    int RecNo() const { return m_cursor; }
    QVariant FieldByName(const QString& name) const { return Value(m_cursor, name); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent = QModelIndex()) const override;
    // For a view: reads the next chunk. It raises nothing (a view cannot take it): a row that cannot
    // be read ends the rows after the rows before it are added, and FetchFailed tells.
    void fetchMore(const QModelIndex& parent = QModelIndex()) override;

signals:
    void FetchFailed(const QString& message);

protected:
    TIBSQL& Query() { return m_query; }
    // Row edits of a writable descendant, announced to views: values and their texts, column for column.
    void ReplaceRow(int row, const QList<QVariant>& values, const QStringList& texts, const QList<int>& undecodable = {});
    void InsertRowAt(int row, const QList<QVariant>& values, const QStringList& texts, const QList<int>& undecodable = {});
    // One row of a result: values, texts and the columns whose bytes did not decode.
    static void ReadValues(TIBXSQLDA& fields, QList<QVariant>& values, QStringList& texts, QList<int>& undecodable);
    void RemoveRowAt(int row);
    // Called with every chunk of rows read on demand before a view hears of them; a descendant may
    // drop rows it already holds.
    virtual void TakeFetchedRows(QList<QList<QVariant>>& rows, QList<QStringList>& texts, QList<QList<int>>& undecodable)
    {
        Q_UNUSED(rows);
        Q_UNUSED(texts);
        Q_UNUSED(undecodable);
    }

private:
    // Reads up to `limit` rows (all when <= 0) into the row lists; closes the cursor at the end.
    void ReadRows(int limit, QList<QList<QVariant>>& rows, QList<QStringList>& texts, QList<QList<int>>& undecodable);
    // Announces rows read by FetchNextChunk; false when there are none.
    bool AppendRows(QList<QList<QVariant>>& rows, QList<QStringList>& texts, QList<QList<int>>& undecodable);

    TIBSQL m_query;
    bool m_onDemand = false;
    QStringList m_names;
    QList<int> m_types;
    QList<int> m_subtypes;
    QList<int> m_scales;
    QList<QList<QVariant>> m_rows;
    QList<QStringList> m_texts;
    QList<QList<int>> m_undecodable;   // per row; empty for nearly every row
    bool m_active = false;
    int m_cursor = 0;
    // What FetchFirst read, until ShowFirst takes it.
    struct TFirstRows {
        QStringList names;
        QList<int> types, subtypes, scales;
        QList<QList<QVariant>> rows;
        QList<QStringList> texts;
        QList<QList<int>> undecodable;
        std::optional<EIBError> error;
    } m_first;
    QString m_fetchError;
};
