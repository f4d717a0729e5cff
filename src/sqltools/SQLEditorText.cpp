/*
 * Text helpers for the SQL editor window: a caption with any password masked, the error position
 * read from a server message, a procedure call with parameter markers and the choice of those
 * markers, and a result laid out as fixed-width text lines. None keeps state; apart from
 * QuoteIdentifier, each works only on its arguments.
 */
#include "SQLEditorText.h"

#include <QRegularExpression>

#include "core/SQLUtils.h"

QString SQLEditorCaption(const QString& statementText)
{
    QString text = statementText;
    // CR LF is replaced first, so a Windows line end becomes one blank rather than two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    // The password is either a quoted literal (doubled quotes inside, closing quote optional) or
    // the next run of non-blanks. \1 keeps the keyword and the blanks after it.
    static const QRegularExpression password(QStringLiteral(R"((\bPASSWORD\s*)('(?:[^']|'')*'?|\S+))"),
                                             QRegularExpression::CaseInsensitiveOption);
    text.replace(password, QStringLiteral("\\1****"));
    QString cut = text.left(40);
    // A text of exactly 40 characters also gets "...", since the cut cannot tell whether more
    // followed.
    if (cut.size() == 40)
        cut += QLatin1String("...");
    return QStringLiteral("SQL Editor - (") + cut + QLatin1Char(')');
}

bool ErrorPosition(const QString& message, int* line, int* column)
{
    static const QRegularExpression place(QStringLiteral(R"(\bline\s+(-?\d+)\s*,\s*(?:column|char)\s+(-?\d+))"),
                                          QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch last;
    for (auto it = place.globalMatch(message); it.hasNext();)
        last = it.next();
    // On false, line and column are left untouched.
    if (!last.hasMatch())
        return false;
    *line = last.captured(1).toInt();
    *column = last.captured(2).toInt();
    return true;
}

QString ProcedureCallText(const QString& storedName, const QStringList& markers, bool selectable, int dialect)
{
    const QString name = QuoteIdentifier(storedName, TNameKind::Stored, dialect);
    QString sql = (selectable ? QStringLiteral("select * from ") : QStringLiteral("execute procedure ")) + name;
    if (markers.isEmpty())
        return sql;
    QStringList list;
    for (const QString& m : markers)
        list << QLatin1Char(':') + m;
    return sql + QLatin1Char('(') + list.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QStringList ProcedureParamMarkers(const QStringList& inputNames)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
    QStringList markers;
    for (int i = 0; i < inputNames.size(); ++i) {
        // A clash with an earlier marker, or with another input's own name, grows the marker by
        // underscores: inputs "a" and "PARAM_1" give PARAM_1_ and PARAM_1.
        QString m = plain.match(inputNames.at(i)).hasMatch() ? inputNames.at(i) : QStringLiteral("PARAM_%1").arg(i + 1);
        while (markers.contains(m) || (m != inputNames.at(i) && inputNames.contains(m)))
            m += QLatin1Char('_');
        markers << m;
    }
    return markers;
}

QStringList ResultTextLines(const QList<TTextColumn>& columns, const QList<QStringList>& rows)
{
    QString header, underline;
    for (const TTextColumn& c : columns) {
        // Each column is as wide as the larger of its display width and its name, plus one
        // separating blank. The underline's trailing blank is chopped.
        header += c.Name + QString(qMax(c.DisplayWidth - int(c.Name.size()), 0) + 1, QLatin1Char(' '));
        underline += QString(qMax(c.DisplayWidth, int(c.Name.size())), QLatin1Char('-')) + QLatin1Char(' ');
    }
    underline.chop(1);
    QStringList lines{header, underline};
    for (const QStringList& row : rows) {
        QString line;
        for (int i = 0; i < columns.size(); ++i) {
            const TTextColumn& c = columns.at(i);
            const int width = qMax(c.DisplayWidth, int(c.Name.size())) + 1;
            // Values longer than the display width are cut, and a row with too few cells gives
            // empty values.
            const QString value = row.value(i).left(c.DisplayWidth);
            if (c.RightAligned)
                line += value.rightJustified(width - 1) + QLatin1Char(' ');
            else
                line += value.leftJustified(width);
        }
        lines << line;
    }
    return lines;
}
