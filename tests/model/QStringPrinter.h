#pragma once
// Lets GoogleTest show QString values as text in failure messages (the same as the model tests'
// database fixture defines; include one or the other).
#include <QString>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
