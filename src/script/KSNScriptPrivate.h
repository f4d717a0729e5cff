#pragma once
// Small helpers shared by the script engine's source files.
#include <QByteArray>
#include <QString>
#include <exception>

#include "script/StrWork.h"

namespace ksnscript {

// Delimiters of the first words of a statement.
inline const TCharSet kSqlDelims{'\n', '\r', ' ', '('};
inline const TCharSet kBlank{' '};
inline const TCharSet kWhite{' ', '\t', '\r', '\n'};

// ASCII comparison without regard to letter case.
inline bool SameText(const QByteArray& a, const char* b)
{
    return a.toLower() == QByteArray(b).toLower();
}

// The message of any error the engine reports ("FAILED - " + this).
QString ExceptionMessage(const std::exception& e);

// A name as the system tables hold it: a quoted name without its quotes (doubled quotes made single),
// any other name upper-cased.
QByteArray StoredName(const QByteArray& name);

// A stored name as it must be written in a statement of the given dialect: quoted in dialect 3.
QByteArray QuotedName(const QByteArray& name, int dialect);

// A text as an SQL string literal; an empty text is NULL.
QByteArray StringLiteralOrNull(const QByteArray& text);

} // namespace ksnscript
