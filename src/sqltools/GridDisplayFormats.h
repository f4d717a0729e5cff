#pragma once
// The display formats of result grids, form views and text views: the GridFormatSettings options
// (IntegerFormat, FloatFormat, DateFormat) applied to the values of a result by their column type.
//
// TGridDisplayFormats has no widgets: it turns one value into its shown text. TGridFormatDelegate is
// the item delegate that applies it in a view (grid cells, right-aligned numbers and dates); the form
// and text views ask it for the same texts, so every view of a result reads alike.
//
// Number formats are pictures: "0" a digit always shown, "#" a digit shown when significant, the first
// "." the decimal point, "," anywhere among the digits turns on thousands grouping, "E+"/"E-" with
// zeros an exponent, text in quotes as written; up to three sections split by ";" for positive,
// negative and zero values (a negative value in its own section is written without its sign).
// Date formats: d dd ddd dddd, m mm mmm mmmm (minutes right after an hour), yy yyyy, h hh, n nn
// (minutes), s ss, z zzz, am/pm and a/p (12-hour clock), c (date and time), t (time), quoted text as
// written; letters in either case. An empty format shows the value in its default form: numbers as
// the server gives them (exact numerics with their scale), dates in the short date form of the
// locale with a four-digit year, times as hh:mm:ss, a time stamp at midnight as its date only.
#include <QList>
#include <QStyledItemDelegate>
#include <QVariant>
#include <memory>

class QDateTime;
class QTableView;

// The type of one result column: the client library's SQL_* type (0 when unknown: then the value's
// own type decides) and the scale of exact numerics (negative decimal places).
struct TGridColumnType {
    int SQLType = 0;
    int Scale = 0;
};

class TGridDisplayFormats {
public:
    TGridDisplayFormats() = default;
    TGridDisplayFormats(QString integerFormat, QString floatFormat, QString dateFormat)
        : IntegerFormat(std::move(integerFormat)), FloatFormat(std::move(floatFormat)),
          DateFormat(std::move(dateFormat))
    {
    }
    // The formats of the options (section GridFormatSettings).
    static TGridDisplayFormats FromOptions();

    QString IntegerFormat;
    QString FloatFormat;
    QString DateFormat;

    // The text of a value of that column; a null QString when no format applies and the value's own
    // text (as the data layer gives it) stands. A NULL value gives a null QString too.
    QString Text(const QVariant& value, const TGridColumnType& column) const;
    // Numbers, dates and times are right-aligned in every view.
    static bool IsRightAligned(const TGridColumnType& column, const QVariant& value = QVariant());

    static QString FormatNumber(const QString& format, double value);
    static QString FormatDateTime(const QString& format, const QDateTime& value);
    // The default text of a date, time or time stamp (empty DateFormat).
    static QString DefaultDateText(const QVariant& value, int sqlType);

private:
    struct TNumberFormat;
    // A number format is parsed once, not for every cell painted: each is kept with the text it was
    // parsed from and parsed again when that format changes.
    QString FormatNumberCached(const QString& format, std::shared_ptr<const TNumberFormat>& parsed,
                               double value) const;
    mutable std::shared_ptr<const TNumberFormat> m_integerParsed;
    mutable std::shared_ptr<const TNumberFormat> m_floatParsed;
};

// Applies the display formats in a view. The column types come from the model when it is a result
// dataset (TIBDataSet and its descendants); otherwise from SetColumns, or from each value's type.
class TGridFormatDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TGridFormatDelegate(QObject* parent = nullptr);

    void SetFormats(const TGridDisplayFormats& formats) { m_formats = formats; }
    const TGridDisplayFormats& Formats() const { return m_formats; }
    // Column types for models that do not know them; an empty list clears them.
    void SetColumns(const QList<TGridColumnType>& columns) { m_columns = columns; }

    TGridColumnType ColumnType(const QAbstractItemModel* model, int column) const;
    // The text a cell shows: the formatted value, else the model's display text.
    QString DisplayText(const QModelIndex& index) const;
    bool IsRightAligned(const QModelIndex& index) const;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    TGridDisplayFormats m_formats;
    QList<TGridColumnType> m_columns;
};

// Sizes the columns of a grid, from firstColumn on, to their title and the values of their first
// rowsMeasured rows (plus a small margin), at most maxWidth pixels: long texts stay cut, short columns
// leave room for the others. growOnly leaves a column that is already wide enough as it is.
void FitGridColumns(QTableView* grid, int maxWidth, int firstColumn = 0, bool growOnly = false, int rowsMeasured = 1000);
// A result grid: 320 pixels at most, measured on the rows fetched first (measuring a whole chunk would
// slow every Run).
inline void FitResultColumns(QTableView* grid) { FitGridColumns(grid, 320, 0, false, 50); }
// Makes the cell the grid's current one (its row selected as the grid selects) and scrolls it into
// view at once, also when the model has just read more rows than the grid has laid out yet.
void ShowGridRow(QTableView* grid, const QModelIndex& index);
