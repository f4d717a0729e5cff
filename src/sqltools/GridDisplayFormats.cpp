/*
 * Turns result values into their shown text by the grid format options, and applies that text in
 * item views. KindOf picks integer, float or date from the column's SQL type, or from the value's
 * own type when the column type is unknown. Text sends numbers through a TNumberFormat parsed once
 * and cached, and dates through FormatDateTime or DefaultDateText. TNumberFormat splits a format
 * into sections and parses each into a TNumberPicture, which PictureDigits renders. The delegate
 * resolves column types and overrides cell text and alignment, and two free functions fit column
 * widths and bring a row into view.
 */
#include "GridDisplayFormats.h"

#include <QDateTime>
#include <QHeaderView>
#include <QTableView>
#include <QLocale>
#include <cmath>

#include "core/Options.h"
#include "core/SQLUtils.h"
#include "platform/ibx/IBDataSet.h"
#include "platform/strutils/StrUtils.h"

#include <ibase.h>

namespace {

using TValueKind = TDisplayFormatKind;

// By the column's type; when that is unknown, by the value's own type.
TValueKind KindOf(const QVariant& value, const TGridColumnType& column)
{
    // The lowest bit is masked off because the client library uses it to mark nullable columns.
    // Any other bit set means the column's type is known and decides the kind. Zero means the type
    // is unknown, and the value's QVariant type is used instead.
    if ((column.SQLType & ~1) != 0)
        return DisplayFormatKind(column.SQLType, column.Scale);
    switch (value.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort:
        return TValueKind::Integer;
    case QMetaType::Double: case QMetaType::Float:
        return TValueKind::Float;
    case QMetaType::QDate: case QMetaType::QTime: case QMetaType::QDateTime:
        return TValueKind::Date;
    default:
        return TValueKind::None;
    }
}

// Literal text of a format part: quotes removed, the rest as written.
QString Literal(const QString& part)
{
    QString out;
    QChar quote;
    for (QChar c : part) {
        // Inside a quote only the same quote character closes it, so the other kind is kept as
        // text. An unclosed quote keeps the rest of the part as literal text.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else {
            out += c;
        }
    }
    return out;
}

// The digit picture of one number format section.
struct TNumberPicture {
    QString Prefix, Suffix;
    int IntZeros = 0;      // integer digits always shown
    int IntPlaces = 0;     // integer placeholders
    int FracMin = 0;       // decimals always shown
    int FracMax = 0;       // decimals at most
    bool Thousands = false;
    bool HasDigits = false;
    int ExpDigits = -1;    // -1: no exponent
    bool ExpPlus = false;
};

// Finds the first and last digit placeholder outside quotes. Everything before the first is the
// prefix and everything after the last (and after any exponent) is the suffix. A '.' or ','
// directly before a 0 or # also starts the picture, so ".00" keeps its point.
TNumberPicture ParsePicture(const QString& section)
{
    TNumberPicture p;
    int first = -1, last = -1;
    QChar quote;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (first >= 0 && c.toLower() == QLatin1Char('e') && i + 1 < section.size() &&
                   (section[i + 1] == QLatin1Char('+') || section[i + 1] == QLatin1Char('-'))) {
            // An 'e' counts as an exponent only after a placeholder and before a sign. The scan
            // stops there so the exponent's zeros are not taken as digits of the picture.
            break;   // the exponent's digits follow
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (first < 0)
                first = i;
            last = i;
        } else if ((c == QLatin1Char('.') || c == QLatin1Char(',')) && first < 0 && i + 1 < section.size() &&
                   (section[i + 1] == QLatin1Char('0') || section[i + 1] == QLatin1Char('#'))) {
            first = i;
        }
    }
    // A section without placeholders is plain text, shown as it stands for every value that falls
    // into that section.
    if (first < 0) {
        p.Prefix = Literal(section);
        return p;
    }
    p.HasDigits = true;
    p.Prefix = Literal(section.left(first));
    const QString picture = section.mid(first, last - first + 1);
    int end = last + 1;
    if (end + 1 < section.size() && section[end].toLower() == QLatin1Char('e') &&
        (section[end + 1] == QLatin1Char('+') || section[end + 1] == QLatin1Char('-'))) {
        // For example, "0.00E+000" gives ExpPlus true and ExpDigits 3. "E-" with no zeros gives 0
        // digits, so the exponent is written at its natural width.
        p.ExpPlus = section[end + 1] == QLatin1Char('+');
        int k = end + 2;
        while (k < section.size() && section[k] == QLatin1Char('0'))
            ++k;
        p.ExpDigits = k - end - 2;
        end = k;
    }
    p.Suffix = Literal(section.mid(end));
    // Only the first '.' splits the picture. A ',' in the integer part turns on grouping wherever
    // it stands, and commas in the fraction are ignored.
    const qsizetype point = picture.indexOf(QLatin1Char('.'));
    const QString intPart = point < 0 ? picture : picture.left(point);
    const QString fracPart = point < 0 ? QString() : picture.mid(point + 1);
    p.Thousands = intPart.contains(QLatin1Char(','));
    p.IntZeros = int(intPart.count(QLatin1Char('0')));
    p.IntPlaces = int(intPart.count(QLatin1Char('0')) + intPart.count(QLatin1Char('#')));
    int placeholders = 0;
    // FracMin becomes the position of the last '0' among the fraction's placeholders. So "0.0##"
    // gives FracMin 1 and FracMax 3, and "0.#0" gives 2 and 2.
    for (QChar c : fracPart) {
        if (c == QLatin1Char('0') || c == QLatin1Char('#'))
            ++placeholders;
        if (c == QLatin1Char('0'))
            p.FracMin = placeholders;
    }
    p.FracMax = placeholders;
    return p;
}

QString GroupThousands(const QString& digits, const QString& separator)
{
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        // A separator goes before each digit that has a multiple of three digits left from it to
        // the end. For "1234567" (n = 7) that is i = 1 and i = 4, giving 1,234,567.
        if (i > 0 && (n - i) % 3 == 0)
            out += separator;
        out += digits[i];
    }
    return out;
}

// Digits of a non-negative value by the picture, without sign, prefix and suffix.
QString PictureDigits(const TNumberPicture& p, double value)
{
    const QLocale locale;
    int exponent = 0;
    // The exponent is chosen so the mantissa has intPlaces integer digits. For 12345 with
    // "0.00E+00": intPlaces 1, floor(log10) 4, exponent 4, mantissa 1.2345, shown as 1.23E+04.
    // Rounding can carry into one more digit (9.999 at two decimals is 10.00), which the check
    // below undoes by dividing once more.
    if (p.ExpDigits >= 0 && value != 0) {
        const int intPlaces = qMax(1, p.IntPlaces);
        exponent = int(std::floor(std::log10(value))) - (intPlaces - 1);
        value /= std::pow(10.0, exponent);
        if (QString::number(value, 'f', p.FracMax).split(QLatin1Char('.')).first().size() > intPlaces) {
            value /= 10;
            ++exponent;
        }
    }
    // QString::number always writes '.', so the split is made on '.' and the locale's decimal
    // point is put in only when the parts are joined.
    const QString fixed = QString::number(value, 'f', p.FracMax);
    const qsizetype point = fixed.indexOf(QLatin1Char('.'));
    QString intPart = point < 0 ? fixed : fixed.left(point);
    QString fracPart = point < 0 ? QString() : fixed.mid(point + 1);
    // Zeros beyond the decimals always shown are dropped: 2.5 with "0.0#" is rounded to "2.50" and
    // shown as "2.5".
    while (fracPart.size() > p.FracMin && fracPart.endsWith(QLatin1Char('0')))
        fracPart.chop(1);
    // With no '0' integer places a lone zero is dropped, so "#.00" shows 0.5 as ".50". If nothing
    // at all remains, as for 0 with "#", the result falls back to "0".
    if (intPart == QLatin1String("0") && p.IntZeros == 0)
        intPart.clear();
    while (intPart.size() < p.IntZeros)
        intPart.prepend(QLatin1Char('0'));
    if (p.Thousands)
        intPart = GroupThousands(intPart, locale.groupSeparator());
    QString out = intPart;
    if (!fracPart.isEmpty())
        out += locale.decimalPoint() + fracPart;
    if (out.isEmpty())
        out = QStringLiteral("0");
    if (p.ExpDigits >= 0) {
        QString e = QString::number(std::abs(exponent)).rightJustified(p.ExpDigits, QLatin1Char('0'));
        out += QLatin1Char('E') + QString(exponent < 0 ? QStringLiteral("-") : p.ExpPlus ? QStringLiteral("+") : QString()) + e;
    }
    return out;
}

// Anything that is not a digit (separators, the point, the exponent's letter and sign) is ignored.
// The check tells a value that rounds to zero in its picture.
bool AllZero(const QString& digits)
{
    for (QChar c : digits)
        if (c.isDigit() && c != QLatin1Char('0'))
            return false;
    return true;
}

QDateTime AsDateTime(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDate: return QDateTime(value.toDate(), QTime(0, 0));
    // A time alone is a time of the day zero, as a time stamp holds it.
    case QMetaType::QTime: return QDateTime(QDate(1899, 12, 30), value.toTime());
    default: return value.toDateTime();
    }
}

// Widens a two-digit year pattern, so "M/d/yy" becomes "M/d/yyyy". A pattern that already has
// "yyyy" is kept as it is.
QString ShortDatePattern()
{
    QString f = QLocale().dateFormat(QLocale::ShortFormat);
    if (!f.contains(QLatin1String("yyyy")))
        f.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return f;
}

// Counts the consecutive copies of the letter at i, ignoring case, so "ddMM" at 0 gives 2. i must
// be inside the format.
int RunLength(const QString& format, int i)
{
    const QChar c = format[i].toLower();
    int n = 1;
    while (i + n < format.size() && format[i + n].toLower() == c)
        ++n;
    return n;
}

} // namespace

TGridDisplayFormats TGridDisplayFormats::FromOptions()
{
    const TOptions& o = Options();
    return TGridDisplayFormats(o.IntegerFormat, o.FloatFormat, o.DateFormat);
}

// A null QString tells the caller to fall back on the model's own text. That happens for a NULL
// value, for numbers when their format is empty, and for values of no known kind. Dates with an
// empty format still get their default text here.
QString TGridDisplayFormats::Text(const QVariant& value, const TGridColumnType& column) const
{
    if (value.isNull())
        return QString();
    switch (KindOf(value, column)) {
    case TValueKind::Integer:
        return IntegerFormat.isEmpty() ? QString() : FormatNumberCached(IntegerFormat, m_integerParsed, value.toDouble());
    case TValueKind::Float:
        return FloatFormat.isEmpty() ? QString() : FormatNumberCached(FloatFormat, m_floatParsed, value.toDouble());
    case TValueKind::Date:
        if (DateFormat.isEmpty())
            return DefaultDateText(value, column.SQLType & ~1);
        return FormatDateTime(DateFormat, AsDateTime(value));
    default:
        return QString();
    }
}

// Anything of a known kind, number or date, is right-aligned. The value only counts when the
// column type is unknown, so with the default empty QVariant such a column is left-aligned.
bool TGridDisplayFormats::IsRightAligned(const TGridColumnType& column, const QVariant& value)
{
    return KindOf(value, column) != TValueKind::None;
}

// A number format split into its sections (positive; negative; zero) and their pictures.
struct TGridDisplayFormats::TNumberFormat {
    // Sections are split only at ';' outside quotes. An empty or missing negative or zero section
    // is treated as absent, and its values go through the positive section.
    explicit TNumberFormat(const QString& format) : Source(format)
    {
        const QStringList sections = SplitOutsideQuotes(format, QStringLiteral(";"), QStringLiteral("\"'"));
        Positive = ParsePicture(sections.first());
        HasNegative = sections.size() >= 2 && !sections.at(1).isEmpty();
        if (HasNegative)
            Negative = ParsePicture(sections.at(1));
        HasZero = sections.size() >= 3 && !sections.at(2).isEmpty();
        if (HasZero)
            Zero = ParsePicture(sections.at(2));
    }

    QString Text(double value) const
    {
        if (Source.isEmpty())
            return QString::number(value, 'g', 15);
        // A negative value in its own section is written without its sign.
        const bool signInSection = value < 0 && HasNegative;
        const TNumberPicture& p = signInSection ? Negative : Positive;
        if (!p.HasDigits)
            return p.Prefix;
        const QString digits = PictureDigits(p, std::abs(value));
        // The zero section is chosen by the digits as rounded. With "0.00;(0.00);-" both 0.001 and
        // -0.004 give "0.00", so both show "-".
        if (AllZero(digits) && HasZero)
            return Zero.HasDigits ? Zero.Prefix + PictureDigits(Zero, 0) + Zero.Suffix : Zero.Prefix;
        // The minus sign is written only when there is no negative section and something other
        // than zeros is shown. So -0.001 with "0.00" shows "0.00", not "-0.00".
        const bool minus = value < 0 && !signInSection && !AllZero(digits);
        return (minus ? QStringLiteral("-") : QString()) + p.Prefix + digits + p.Suffix;
    }

    QString Source;
    TNumberPicture Positive, Negative, Zero;
    bool HasNegative = false;
    bool HasZero = false;
};

QString TGridDisplayFormats::FormatNumber(const QString& format, double value)
{
    return TNumberFormat(format).Text(value);
}

// The cache is keyed by the format's text, so a changed format is parsed again on its next use.
// The parsed format is shared as const, so copies of the formats object can use it while each
// replaces only its own pointer.
QString TGridDisplayFormats::FormatNumberCached(const QString& format, std::shared_ptr<const TNumberFormat>& parsed,
                                                double value) const
{
    if (!parsed || parsed->Source != format)
        parsed = std::make_shared<const TNumberFormat>(format);
    return parsed->Text(value);
}

QString TGridDisplayFormats::FormatDateTime(const QString& format, const QDateTime& value)
{
    const QLocale locale;
    const QDate date = value.date();
    const QTime time = value.time();
    // The 12-hour clock is chosen once for the whole format, so every h run uses it when any am/pm
    // marker appears anywhere.
    const bool twelveHours = format.contains(QLatin1String("am/pm"), Qt::CaseInsensitive) ||
                             format.contains(QLatin1String("a/p"), Qt::CaseInsensitive) ||
                             format.contains(QLatin1String("ampm"), Qt::CaseInsensitive);
    const auto two = [](int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
    QString out;
    bool afterHour = false;
    for (int i = 0; i < format.size();) {
        const QChar c = format[i];
        const QChar l = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // A quote with no closing partner copies the rest of the format as text.
            const qsizetype close = format.indexOf(c, i + 1);
            const int end = close < 0 ? int(format.size()) : int(close);
            out += format.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        if (l == QLatin1Char('a')) {
            const QString rest = format.mid(i);
            const bool pm = time.hour() >= 12;
            // The marker keeps the case it is written in: "AM/PM" gives AM or PM, and "am/pm"
            // gives am or pm. "a/p" takes one letter the same way. Any other 'a' is copied as a
            // literal.
            if (rest.startsWith(QLatin1String("am/pm"), Qt::CaseInsensitive)) {
                const QString word = rest.mid(pm ? 3 : 0, 2);
                out += word;
                i += 5;
                continue;
            }
            if (rest.startsWith(QLatin1String("a/p"), Qt::CaseInsensitive)) {
                out += rest.at(pm ? 2 : 0);
                i += 3;
                continue;
            }
            if (rest.startsWith(QLatin1String("ampm"), Qt::CaseInsensitive)) {
                out += pm ? locale.pmText() : locale.amText();
                i += 4;
                continue;
            }
            out += c;
            ++i;
            continue;
        }
        // The length of a run of equal letters picks the field. For d, one or two letters give the
        // day number, three or four the day name, five the short date and six or more the long
        // date.
        const int n = RunLength(format, i);
        if (l == QLatin1Char('d')) {
            if (n == 1) out += QString::number(date.day());
            else if (n == 2) out += two(date.day());
            else if (n == 3) out += locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else if (n == 4) out += locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
            else if (n == 5) out += date.toString(ShortDatePattern());
            else out += locale.toString(date, QLocale::LongFormat);
            afterHour = false;
        } else if (l == QLatin1Char('m')) {
            // An m run of one or two letters right after an hour field means minutes, as in
            // "hh:mm". Literal characters such as ':' leave the flag set, and every other field
            // clears it.
            if (afterHour && n <= 2)
                out += n == 1 ? QString::number(time.minute()) : two(time.minute());
            else if (n == 1) out += QString::number(date.month());
            else if (n == 2) out += two(date.month());
            else if (n == 3) out += locale.monthName(date.month(), QLocale::ShortFormat);
            else out += locale.monthName(date.month(), QLocale::LongFormat);
            afterHour = false;
        } else if (l == QLatin1Char('y')) {
            // One or two y letters give the year modulo 100 in two digits. Three or more give the
            // full year padded to four.
            out += n <= 2 ? two(date.year() % 100) : QString::number(date.year()).rightJustified(4, QLatin1Char('0'));
            afterHour = false;
        } else if (l == QLatin1Char('h')) {
            int hour = time.hour();
            if (twelveHours) {
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            out += n == 1 ? QString::number(hour) : two(hour);
            afterHour = true;
        } else if (l == QLatin1Char('n')) {
            out += n == 1 ? QString::number(time.minute()) : two(time.minute());
            afterHour = false;
        } else if (l == QLatin1Char('s')) {
            out += n == 1 ? QString::number(time.second()) : two(time.second());
            afterHour = false;
        } else if (l == QLatin1Char('z')) {
            out += n < 3 ? QString::number(time.msec()) : QString::number(time.msec()).rightJustified(3, QLatin1Char('0'));
            afterHour = false;
        } else if (l == QLatin1Char('c') && n == 1) {
            out += date.toString(ShortDatePattern());
            if (time != QTime(0, 0))
                out += QLatin1Char(' ') + time.toString(QStringLiteral("hh:mm:ss"));
        } else if (l == QLatin1Char('t') && n <= 2) {
            out += time.toString(n == 1 ? QStringLiteral("hh:mm") : QStringLiteral("hh:mm:ss"));
        } else {
            // Any other run, such as "/", ":" or unknown letters, is copied as written.
            out += format.mid(i, n);
        }
        i += n;
    }
    return out;
}

QString TGridDisplayFormats::DefaultDateText(const QVariant& value, int sqlType)
{
    const int type = sqlType & ~1;
    // A type of 0 means unknown, and then the value's own type tells a time from a date or time
    // stamp. Whatever is neither a time nor a date is shown as a time stamp, with its time left
    // out at midnight.
    if (type == SQL_TYPE_TIME || (type == 0 && value.typeId() == QMetaType::QTime))
        return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    if (type == SQL_TYPE_DATE || value.typeId() == QMetaType::QDate)
        return value.toDate().toString(ShortDatePattern());
    const QDateTime dt = value.toDateTime();
    QString text = dt.date().toString(ShortDatePattern());
    if (dt.time() != QTime(0, 0))
        text += QLatin1Char(' ') + dt.time().toString(QStringLiteral("hh:mm:ss"));
    return text;
}

// ---- Delegate ----

TGridFormatDelegate::TGridFormatDelegate(QObject* parent)
    : QStyledItemDelegate(parent), m_formats(TGridDisplayFormats::FromOptions())
{
}

// Types given by SetColumns come first for the columns they cover. Later columns take their type
// from a TIBDataSet model. Otherwise, and for an invalid column below zero, the default type 0
// lets each value's own type decide.
TGridColumnType TGridFormatDelegate::ColumnType(const QAbstractItemModel* model, int column) const
{
    if (column < 0)
        return {};
    if (column < m_columns.size())
        return m_columns.at(column);
    if (const auto* ds = qobject_cast<const TIBDataSet*>(model))
        return {ds->FieldType(column), ds->FieldScale(column)};
    return {};
}

QString TGridFormatDelegate::DisplayText(const QModelIndex& index) const
{
    // The raw value is read from the edit role. The display role is used only when no format
    // produced text.
    const QString text = m_formats.Text(index.data(Qt::EditRole), ColumnType(index.model(), index.column()));
    return text.isNull() ? index.data(Qt::DisplayRole).toString() : text;
}

bool TGridFormatDelegate::IsRightAligned(const QModelIndex& index) const
{
    return TGridDisplayFormats::IsRightAligned(ColumnType(index.model(), index.column()), index.data(Qt::EditRole));
}

void TGridFormatDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    // The base class fills in the model's text and alignment first. A NULL value keeps them as
    // they are, so NULL cells are never right-aligned here.
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant value = index.data(Qt::EditRole);
    if (value.isNull())
        return;
    const TGridColumnType column = ColumnType(index.model(), index.column());
    const QString text = m_formats.Text(value, column);
    if (!text.isNull())
        option->text = text;
    if (TGridDisplayFormats::IsRightAligned(column, value))
        option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
}

void ShowGridRow(QTableView* grid, const QModelIndex& index)
{
    // Rows a model adds are laid out only when the events are next handled: until then the scroll
    // range is that of the rows before, and scrolling to a new row stops at their end (a read of a
    // million rows left the grid at row 1,000, the current row far out of sight).
    grid->doItemsLayout();
    grid->setCurrentIndex(index);
    grid->scrollTo(index);
}

void FitGridColumns(QTableView* grid, int maxWidth, int firstColumn, bool growOnly, int rowsMeasured)
{
    if (!grid->model())
        return;
    QHeaderView* header = grid->horizontalHeader();
    // The precision limits how many rows QTableView's sizeHintForColumn measures, so wide tables
    // size quickly.
    header->setResizeContentsPrecision(rowsMeasured);
    const QAbstractItemView* view = grid;   // the size hint is public here
    for (int c = firstColumn; c < grid->model()->columnCount(); ++c) {
        // The wider of contents and title, plus 8 pixels, capped at maxWidth. A column whose
        // contents need 500 pixels gets 320 in a result grid. With growOnly, a column already at
        // least that wide is left as it is.
        const int wanted = qMin(maxWidth, qMax(view->sizeHintForColumn(c), header->sectionSizeHint(c)) + 8);
        if (!growOnly || wanted > grid->columnWidth(c))
            grid->setColumnWidth(c, wanted);
    }
}
