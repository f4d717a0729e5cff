#pragma once
// Texts the SQL editor window builds from what the user typed: its caption, the place of an error in
// the statement, the EXECUTE PROCEDURE call of procedure mode and the text view of a result. Plain
// functions, so the window stays wiring.
#include <QList>
#include <QString>
#include <QStringList>

// "SQL Editor - (first 40 characters of the statement on one line...)". A password that follows the
// word PASSWORD is shown as ****: no secret in a window title.
QString SQLEditorCaption(const QString& statementText);

// The place the server's message points at: the last "line N, column M" or "line N, char M" of it.
// False when the message names none.
bool ErrorPosition(const QString& message, int* line, int* column);

// The call of procedure mode: "execute procedure NAME(:A, :B)", or for a selectable procedure (one
// that returns rows with SUSPEND) "select * from NAME(:A, :B)", so that every row comes back. The
// stored name is quoted for the dialect; the inputs are parameter markers, one per input in order
// (the values go as parameters, never into the text); no brackets without inputs.
QString ProcedureCallText(const QString& storedName, const QStringList& markers, bool selectable, int dialect);
// The markers of the inputs: a plain upper-case name stands for itself, any other is PARAM_n (its
// position from 1); each marker is distinct.
QStringList ProcedureParamMarkers(const QStringList& inputNames);

// One column of a result for the text view: its name, the widest value it shows and whether its
// values line up on the right (numbers, dates and times).
struct TTextColumn {
    QString Name;
    int DisplayWidth = 0;
    bool RightAligned = false;
};
// Header, underline and one line per row (values cut to the display width), as the text view shows
// them.
QStringList ResultTextLines(const QList<TTextColumn>& columns, const QList<QStringList>& rows);
