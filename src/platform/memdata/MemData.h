#pragma once
// TdxMemData: an in-memory table of typed columns with a current record, as the windows use it for
// small editable lists (backup files, users, the columns and constraints of a table being edited). It is
// also the Qt item model of the grids that show it: one model row per record, one model column per
// visible field, in field order.
//
// Records live only in memory. The current record is numbered from 1 (RecNo); 0 means none. Append and
// Insert add a record at once and make it current in the insert state; Post ends the edit, Cancel takes
// an inserted record away again or puts an edited one back as it was. Writing a field outside an edit
// starts one, as a grid does. Values are QVariants of the field's type; a null QVariant is NULL.
#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>

enum class TMemFieldType { String, Memo, Integer, LargeInt, Float, Boolean, DateTime };

struct TMemFieldDef {
    QString Name;
    TMemFieldType Type = TMemFieldType::String;
    int Size = 0;               // characters, for String; 0 for no limit
    QString DisplayLabel;       // column title; the name when empty
    bool Visible = true;
    // For Boolean: "TrueText;FalseText" shown in the grid (empty: "True"/"False").
    QString DisplayValues;
    bool ReadOnly = false;
};

enum class TMemDataState { Inactive, Browse, Edit, Insert };

class TdxMemData : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TdxMemData(QObject* parent = nullptr);
    ~TdxMemData() override;

    // Structure. Field names are looked up without regard to letter case.
    int AddField(const QString& name, TMemFieldType type, int size = 0, const QString& displayLabel = QString(),
                 bool visible = true);
    int FieldCount() const { return int(m_fields.size()); }
    const TMemFieldDef& FieldDef(int index) const { return m_fields.at(index); }
    void SetFieldVisible(int index, bool visible);
    void SetDisplayLabel(int index, const QString& label);
    void SetDisplayValues(int index, const QString& values);
    void SetFieldReadOnly(int index, bool readOnly);
    // -1 when there is no such field.
    int FieldIndex(const QString& name) const;
    // Raises std::out_of_range for an unknown field.
    int CheckedFieldIndex(const QString& name) const;
    // Takes the fields of another table (records are dropped; the table stays or becomes open).
    void CopyStructure(const TdxMemData& source);
    void ClearFields();

    // Opening and closing: a closed table has no records.
    void Open();
    void Close();
    bool Active() const { return m_state != TMemDataState::Inactive; }
    TMemDataState State() const { return m_state; }
    // Removes every record; the table stays open.
    void EmptyTable();

    int RecordCount() const { return int(m_rows.size()); }
    int RecNo() const { return m_current + 1; }
    // Moves to a record (1-based); a value outside the records is refused (false). Posts a pending edit.
    bool SetRecNo(int recNo);
    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    bool IsEmpty() const { return m_rows.isEmpty(); }

    void Append();
    void Insert();      // before the current record
    void Edit();
    void Post();
    void Cancel();
    void Delete();      // the current record

    QVariant Value(const QString& field) const;
    QVariant Value(int field) const;
    QString AsString(const QString& field) const;
    qint64 AsInteger(const QString& field) const;
    bool AsBoolean(const QString& field) const;
    bool IsNull(const QString& field) const;
    void SetValue(const QString& field, const QVariant& value);
    void SetValue(int field, const QVariant& value);
    // The value of a record (0-based) without moving to it.
    QVariant RecordValue(int row, int field) const;

    // Moves to the first record whose field equals the value (text compared without regard to letter case
    // when asked); false, and no move, when there is none.
    bool Locate(const QString& field, const QVariant& value, bool caseInsensitive = false);

    // Model: visible fields only.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Field index of a model column, and back (-1 when hidden or out of range).
    int ColumnField(int column) const;
    int FieldColumn(int field) const;

signals:
    // The current record changed (the grid follows it).
    void CurrentChanged(int recNo);

private:
    void CheckActive() const;
    void CheckCurrent() const;
    QVariant Converted(int field, const QVariant& value) const;
    void SetCurrent(int row);
    bool MoveToEnd(bool last);
    void RebuildColumns();
    void EmitRowChanged(int row);

    QVector<TMemFieldDef> m_fields;
    QVector<int> m_columns;             // model column -> field
    QList<QVector<QVariant>> m_rows;
    int m_current = -1;
    bool m_eof = true, m_bof = true;
    TMemDataState m_state = TMemDataState::Inactive;
    QVector<QVariant> m_saved;          // the record as it was before Edit
};
