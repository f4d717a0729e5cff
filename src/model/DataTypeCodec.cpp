/*
 * Converts a type text into TDataTypeParts and back. Parse trims the text, cuts out array bounds
 * and a CHARACTER SET clause, then tries the rest as a whole list name, then as CHAR, VARCHAR,
 * DECIMAL or NUMERIC with parentheses, then as BLOB with SUB_TYPE and SEGMENT SIZE. Compose checks
 * the numeric parts with CheckNumbers and writes the name plus the extras that ExtraPage picks,
 * and ComposeFull appends the bounds and the set. The Blob position is looked up once in the
 * constructor and shared by ExtraPage and HasCharset.
 */
#include "model/DataTypeCodec.h"

#include <QRegularExpression>

#include "core/SQLUtils.h"

namespace {

// Trims, turns each run of blanks into one blank and upper-cases, so " double   precision" and
// "DOUBLE PRECISION" compare equal.
QString Collapsed(const QString& text) { return text.simplified().toUpper(); }

// The text between the first "(" and the next ")", split at commas, each part trimmed.
QStringList ParenthesisedParts(const QString& text)
{
    const qsizetype open = text.indexOf(QLatin1Char('('));
    // The search for ")" starts after "(", or at 0 when there is none, and either mark missing
    // gives an empty list. Examples: "NUMERIC(15, 2)" gives {"15", "2"}; "CHAR()" gives {""}.
    const qsizetype close = text.indexOf(QLatin1Char(')'), open + 1);
    if (open < 0 || close < 0)
        return {};
    QStringList parts = text.mid(open + 1, close - open - 1).split(QLatin1Char(','));
    for (QString& p : parts)
        p = p.trimmed();
    return parts;
}

// Removes the first match of `re` from `text` and returns its first capture (or the whole match).
QString TakeMatch(QString& text, const QRegularExpression& re)
{
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return QString();
    // A pattern without a group, like the bounds one, returns the whole match; the CHARACTER SET
    // pattern returns only the set's name.
    const QString found = m.lastCapturedIndex() >= 1 ? m.captured(1) : m.captured(0);
    // The match is cut out of `text`, so "VARCHAR(10) CHARACTER SET WIN1251" leaves "VARCHAR(10) "
    // for the later steps.
    text.remove(m.capturedStart(0), m.capturedLength(0));
    return found;
}

// The blob sub-types that may be written by name.
QString BlobSubTypeNumber(const QString& word)
{
    // Only TEXT and BINARY are translated; any other word, such as "1" or "-5", comes back as
    // written for CheckNumbers to judge.
    const QString upper = word.toUpper();
    if (upper == QLatin1String("TEXT"))
        return QStringLiteral("1");
    if (upper == QLatin1String("BINARY"))
        return QStringLiteral("0");
    return word;
}

} // namespace

TDataTypeCodec::TDataTypeCodec(int dialect) : m_dialect(dialect)
{
    FillFieldTypeList(dialect, m_names);
    // -1 when the dialect's list has no "Blob" entry; ExtraPage and HasCharset test typeIndex >= 0
    // first, so an unlisted type (-1) is never taken for a blob.
    m_blobIndex = m_names.indexOf(QStringLiteral("Blob"));
}

int TDataTypeCodec::IndexOf(const QString& typeName) const
{
    // A linear search with each list name upper-cased; the first equal name wins.
    const QString wanted = Collapsed(typeName);
    for (int i = 0; i < m_names.size(); ++i) {
        if (m_names[i].toUpper() == wanted)
            return i;
    }
    return -1;
}

TDataTypeParts TDataTypeCodec::Parse(const QString& typeText) const
{
    static const QRegularExpression bounds(QStringLiteral("\\[[^\\]]*\\]"));
    static const QRegularExpression charset(QStringLiteral("\\bCHARACTER\\s+SET\\s+(\\S+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression segment(QStringLiteral("\\bSEGMENT\\s+SIZE\\s+(\\S+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    TDataTypeParts parts;
    QString text = typeText.trimmed();
    // Unlisted keeps the trimmed text with its bounds and character set, so Compose can give back
    // a type the list lacks exactly as it was read.
    parts.Unlisted = text;
    // Blanks inside the bounds are dropped: "[1 : 10]" becomes "[1:10]".
    parts.ArrayBounds = TakeMatch(text, bounds).remove(QLatin1Char(' '));
    parts.Charset = TakeMatch(text, charset);
    // Closes the gap left where a clause was cut out, before the whole-name lookup.
    text = text.simplified();

    // A text equal to a list name returns here; the default sizes below are set only on this path.
    parts.TypeIndex = IndexOf(text);
    if (parts.TypeIndex == tiDecimal || parts.TypeIndex == tiNumeric) {
        // A bare NUMERIC or DECIMAL is stored with precision 9 and scale 0.
        parts.Precision = QStringLiteral("9");
        parts.Scale = QStringLiteral("0");
    } else if (parts.TypeIndex == tiChar) {
        // CHAR without a length holds one character.
        parts.Size = QStringLiteral("1");
    }
    if (parts.TypeIndex >= 0)
        return parts;

    // head is the collapsed text before the first "(": "char varying (20)" gives "CHAR VARYING"
    // and inner {"20"}.
    const QString head = Collapsed(text.section(QLatin1Char('('), 0, 0));
    const QStringList inner = ParenthesisedParts(text);
    if (text.contains(QLatin1Char('('))) {
        if (head == QLatin1String("CHAR") || head == QLatin1String("CHARACTER"))
            parts.TypeIndex = tiChar;
        else if (head == QLatin1String("VARCHAR") || head == QLatin1String("CHARACTER VARYING")
                 || head == QLatin1String("CHAR VARYING"))
            parts.TypeIndex = tiVarchar;
        else if (head == QLatin1String("DECIMAL"))
            parts.TypeIndex = tiDecimal;
        else if (head == QLatin1String("NUMERIC"))
            parts.TypeIndex = tiNumeric;
        if (parts.TypeIndex == tiChar || parts.TypeIndex == tiVarchar) {
            // An unclosed "(" leaves inner empty, so Size becomes an empty string, which
            // CheckNumbers rejects.
            parts.Size = inner.value(0);
        } else if (parts.TypeIndex == tiDecimal || parts.TypeIndex == tiNumeric) {
            parts.Precision = inner.value(0);
            // "DECIMAL(12)" gives precision 12 and scale 0.
            parts.Scale = inner.size() > 1 ? inner.value(1) : QStringLiteral("0");
        }
        // Any other head with "(" keeps TypeIndex -1 and goes on to the tests below.
        if (parts.TypeIndex >= 0)
            return parts;
    }
    // Reached only when the list has no entry named CHARACTER: a bare CHARACTER is read as CHAR of
    // one character.
    if (head == QLatin1String("CHARACTER")) {
        parts.TypeIndex = tiChar;
        parts.Size = QStringLiteral("1");
        return parts;
    }

    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!words.isEmpty() && words[0].compare(QLatin1String("BLOB"), Qt::CaseInsensitive) == 0) {
        // When the list lacks Blob, m_blobIndex is -1 and the text stays unlisted.
        parts.TypeIndex = m_blobIndex;
        // SEGMENT SIZE is cut out first, so that the sub-type's words sit at positions 1 and 2:
        // "BLOB SUB_TYPE TEXT SEGMENT SIZE 100" gives segment "100" and sub-type "1".
        const QString seg = TakeMatch(text, segment);
        // Without a segment clause, SegmentSize keeps its default "80".
        if (!seg.isEmpty())
            parts.SegmentSize = seg;
        const QStringList rest = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (rest.size() > 2 && rest[1].compare(QLatin1String("SUB_TYPE"), Qt::CaseInsensitive) == 0)
            parts.BlobSubType = BlobSubTypeNumber(rest[2]);
    }
    return parts;
}

QString TDataTypeCodec::CheckNumbers(const TDataTypeParts& parts) const
{
    // A message reads, for example: Size: "x" is not a valid integer value.
    const auto bad = [](const char* label, const QString& value) {
        return QStringLiteral("%1 \"%2\" is not a valid integer value.").arg(QLatin1String(label), value);
    };
    // Only the parts shown on the type's page are checked; the others may hold anything.
    switch (ExtraPage(parts.TypeIndex)) {
    case epSize:
        if (!IsNumberText(parts.Size))
            return bad("Size:", parts.Size);
        break;
    case epPrecision:
        if (!IsNumberText(parts.Precision))
            return bad("Precision:", parts.Precision);
        if (!IsNumberText(parts.Scale))
            return bad("Scale:", parts.Scale);
        break;
    case epBlob:
        // User-defined blob sub-types are negative.
        if (!IsNumberText(parts.BlobSubType, true))
            return bad("Subtype:", parts.BlobSubType);
        // A blank segment is allowed and means none; a filled one is judged trimmed, though the
        // message shows it as typed.
        if (!parts.SegmentSize.trimmed().isEmpty() && !IsNumberText(parts.SegmentSize.trimmed()))
            return bad("Segment:", parts.SegmentSize);
        break;
    case epNone:
        break;
    }
    return QString();
}

QString TDataTypeCodec::Compose(const TDataTypeParts& parts) const
{
    // A type the list lacks skips the number checks and returns Unlisted as read.
    if (parts.TypeIndex < 0 || parts.TypeIndex >= m_names.size())
        return parts.Unlisted;
    const QString error = CheckNumbers(parts);
    if (!error.isEmpty())
        throw EDataTypeError(error);
    const QString& name = m_names[parts.TypeIndex];
    switch (ExtraPage(parts.TypeIndex)) {
    case epSize:
        return name + QLatin1Char('(') + parts.Size + QLatin1Char(')');
    case epPrecision:
        return name + QLatin1Char('(') + parts.Precision + QLatin1Char(',') + parts.Scale + QLatin1Char(')');
    case epBlob: {
        QString text = name + QStringLiteral(" SUB_TYPE ") + parts.BlobSubType;
        const QString seg = parts.SegmentSize.trimmed();
        // A segment of 80, the parts' default, is left out: sub-type 1 with segment 80 gives "Blob
        // SUB_TYPE 1", and with 100 it gives "Blob SUB_TYPE 1 SEGMENT SIZE 100".
        if (!seg.isEmpty() && seg.toInt() != 80)
            text += QStringLiteral(" SEGMENT SIZE ") + seg;
        return text;
    }
    case epNone:
        break;
    }
    return name;
}

QString TDataTypeCodec::ComposeFull(const TDataTypeParts& parts) const
{
    QString text = Compose(parts);
    if (!parts.ArrayBounds.isEmpty())
        text += QLatin1Char(' ') + parts.ArrayBounds;
    // The set is written only for Char, Varchar and Blob; a set that Parse read for another type
    // is dropped here.
    if (!parts.Charset.isEmpty() && HasCharset(parts.TypeIndex))
        text += QStringLiteral(" CHARACTER SET ") + parts.Charset;
    return text;
}

TDataTypeCodec::TExtraPage TDataTypeCodec::ExtraPage(int typeIndex) const
{
    switch (typeIndex) {
    case tiChar:
    case tiVarchar:
        return epSize;
    case tiDecimal:
    case tiNumeric:
        return epPrecision;
    default:
        return typeIndex >= 0 && typeIndex == m_blobIndex ? epBlob : epNone;
    }
}

bool TDataTypeCodec::HasCharset(int typeIndex) const
{
    return typeIndex == tiChar || typeIndex == tiVarchar || (typeIndex >= 0 && typeIndex == m_blobIndex);
}

bool TDataTypeCodec::IsNumberText(const QString& text, bool allowSign)
{
    // Examples: "12" passes, and "-3" passes with allowSign; "", "-" with nothing after the sign,
    // "+3", " 5" and "1.5" fail. The length is not limited.
    qsizetype from = allowSign && text.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (from >= text.size())
        return false;
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return false;
    }
    return true;
}
