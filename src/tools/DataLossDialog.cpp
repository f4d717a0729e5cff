/*
 * Builds the message request for the comparer's data-loss warning, with the statements as details,
 * and opens a TMessageBox on it.
 */
#include "tools/DataLossDialog.h"

namespace {

TMessageRequest DataLossWarning(const QStringList& statements)
{
    TMessageRequest r;
    r.Type = TMsgDlgType::Warning;
    r.Text = QStringLiteral("These statements of the script lose data:");
    r.Buttons = mbOK;
    // A statement of several lines stands apart from the next one.
    QStringList lines;
    bool severalLines = false;
    for (const QString& statement : statements) {
        lines << QString(statement).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        severalLines = severalLines || lines.last().contains(QLatin1Char('\n'));
    }
    // Example: "DROP TABLE A" and "ALTER TABLE B DROP C" join one per line; if any statement holds
    // a line break, every statement is set off by a blank line.
    r.Details = lines.join(severalLines ? QStringLiteral("\n\n") : QStringLiteral("\n"));
    return r;
}

} // namespace

TDataLossDialog::TDataLossDialog(const QStringList& statements, QWidget* parent)
    : TMessageBox(DataLossWarning(statements), parent)
{
    // Named so that the details area can be found by this name.
    List()->setObjectName(QStringLiteral("DataLossList"));
}
