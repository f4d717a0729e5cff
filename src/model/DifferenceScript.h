#pragma once
// The difference-script generators: from two metadata scripts, the source and the target, they write
// a third script that, run against the source database, makes its metadata equal to the target's.
//
// The normal mode walks the object kinds in a fixed order; the paranoia mode orders the statements so
// that objects depending on each other can be changed: the dependent triggers and procedures get empty
// bodies first and their real bodies back at the end, columns are moved off a domain that must be
// re-created and back onto it afterwards.
//
// Both touch no window, so that they may run off the graphical thread, and honour the values of
// CompareShared.h (object mask, stop request, progress). Streams hold 8-bit text; the output is appended at its current position.

#include <QString>
#include <QStringList>

class QIODevice;
struct Domain_Rec;
template <typename T> class TNamedList;

// Changes that lose data (a column dropped and added again because its type cannot be altered, a
// table dropped and created again because its external file changed) are marked in the script by a
// comment in front of the statement; `dataLoss`, when given, receives each such statement so that the
// caller can ask before anything runs.
void MakeDifferenceScript(QIODevice& source, QIODevice& target, QIODevice& output, bool normalized,
                          QStringList* dataLoss = nullptr);
void MakeParanoiaDifferenceScript(QIODevice& source, QIODevice& target, QIODevice& output, bool normalized,
                                  QStringList* dataLoss = nullptr);

// The name for the script: trimmed; in dialect 3 put in double quotes (inner quotes doubled) unless it
// is a plain upper-case identifier and the option NoQuotes is on. Other dialects take it unchanged.
QString QuoteScriptName(const QString& name, int dialect);

// The comment marks of both descriptions are removed and the rest trimmed; when they differ, the new
// text and a "$set description" directive (or a "$clear description" one) for `kindAndName` follow.
QString DescriptionChange(const QString& oldDescription, const QString& newDescription,
                          const QString& kindAndName);

// The domain's type text when `typeText` (quotes removed) names a domain of the list; else the text.
QString ResolveDomainType(const QString& typeText, const TNamedList<Domain_Rec>& domains);
