#pragma once
// TDataTypeCodec: reads a column or domain type text ("NUMERIC(15,2)", "Blob SUB_TYPE 1 SEGMENT SIZE 100",
// "VARCHAR(10) CHARACTER SET WIN1251", "INTEGER [1:10]") into the parts that the type editors show
// beside their type list, and writes those parts back into one type text. Positions in the type list
// are those of FillFieldTypeList for the codec's dialect. No widgets: the domain editor and the table
// editor's field dialog both drive their controls from it.
#include <QString>
#include <QStringList>

#include "platform/clx/MessageError.h"

// A size, precision, scale, sub-type or segment that is not a number.
class EDataTypeError : public EMessageError {
public:
    using EMessageError::EMessageError;
};

struct TDataTypeParts {
    int TypeIndex = -1;                        // position in TypeNames(); -1 for a type the list lacks
    QString Size = QStringLiteral("0");        // Char, Varchar
    QString Precision = QStringLiteral("15");  // Decimal, Numeric
    QString Scale = QStringLiteral("2");
    QString BlobSubType = QStringLiteral("0"); // Blob
    QString SegmentSize = QStringLiteral("80");
    QString Charset;                           // the name after CHARACTER SET; empty when none
    QString ArrayBounds;                       // "[1:10]" when the text carried bounds
    QString Unlisted;                          // the text as read, for a type the list lacks
};

class TDataTypeCodec {
public:
    // Fixed positions, the same in both dialects (the rest: IndexOf, BlobIndex).
    enum : int {
        tiInteger = 0, tiSmallint = 1, tiChar = 2, tiVarchar = 3, tiDecimal = 4, tiNumeric = 5,
        tiFloat = 6, tiDouble = 7, tiDate = 8
    };
    // The page of extra controls a type needs.
    enum TExtraPage : int { epNone = 0, epSize = 1, epPrecision = 2, epBlob = 3 };

    explicit TDataTypeCodec(int dialect);

    int Dialect() const { return m_dialect; }
    const QStringList& TypeNames() const { return m_names; }
    int BlobIndex() const { return m_blobIndex; }
    // Position of a type name in any letter case (blanks inside collapsed); -1 when not listed.
    int IndexOf(const QString& typeName) const;

    // Letter case is ignored; a text the list cannot show keeps TypeIndex -1 and comes back unchanged.
    TDataTypeParts Parse(const QString& typeText) const;
    // The type text without character set and array bounds. Raises EDataTypeError for a part that the
    // chosen type needs and that is not a number.
    QString Compose(const TDataTypeParts& parts) const;
    // Compose, then the array bounds, then " CHARACTER SET " and the set where the type takes one.
    QString ComposeFull(const TDataTypeParts& parts) const;
    // The message Compose would raise; empty when every part the type needs is a number.
    QString CheckNumbers(const TDataTypeParts& parts) const;

    TExtraPage ExtraPage(int typeIndex) const;
    // Char, Varchar and Blob take a character set (and a collation).
    bool HasCharset(int typeIndex) const;

    // Digits only (an optional leading minus where `allowSign`); empty is not a number.
    static bool IsNumberText(const QString& text, bool allowSign = false);

private:
    int m_dialect;
    int m_blobIndex;
    QStringList m_names;
};
