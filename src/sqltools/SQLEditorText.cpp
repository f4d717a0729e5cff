#include "SQLEditorText.h"

#include <QRegularExpression>

#include "core/SQLUtils.h"

QString SQLEditorCaption(const QString& statementText)
{
    QString text = statementText;
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    static const QRegularExpression password(QStringLiteral(R"((\bPASSWORD\s*)('(?:[^']|'')*'?|\S+))"),
                                             QRegularExpression::CaseInsensitiveOption);
    text.replace(password, QStringLiteral("\\1****"));
    QString cut = text.left(40);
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
    if (!last.hasMatch())
        return false;
    *line = last.captured(1).toInt();
    *column = last.captured(2).toInt();
    return true;
}

QString ProcedureCallText(const QString& storedName, const QStringList& values, int dialect)
{
    QString sql = QStringLiteral("execute procedure ") + QuoteIdentifier(storedName, TNameKind::Stored, dialect);
    if (values.isEmpty())
        return sql;
    QStringList literals;
    for (QString v : values)
        literals << QLatin1Char('\'') + v.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
    return sql + QLatin1Char('(') + literals.join(QLatin1Char(',')) + QLatin1Char(')');
}

QStringList ResultTextLines(const QList<TTextColumn>& columns, const QList<QStringList>& rows)
{
    QString header, underline;
    for (const TTextColumn& c : columns) {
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
