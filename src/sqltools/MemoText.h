#pragma once
// What a memo of the data view's form page writes back for a text value.
//
// A plain text edit shows some characters in its own way and gives that back: every line end (CR LF,
// a lone CR, LF, U+2028, U+2029) becomes one LF and a no-break space a blank. Written as it is, an
// edit anywhere in a value would rewrite every line end of it. The value written takes from the memo
// only the part the user changed (the stretch between the longest unchanged beginning and end); every
// other character keeps the stored one, line-end bytes included. A line end the user typed takes the
// value's own line end (its first one), LF when the value has none.
#include <QString>

namespace MemoText {

// The text the memo shows for a stored value.
QString Shown(const QString& stored);
// The value to write for what the memo holds (edited) over a stored value it showed as Shown(stored).
QString Edited(const QString& stored, const QString& edited);

} // namespace MemoText
