/*
 * Reads and updates the "name=value" lines that hold database and service parameters, and runs the
 * login step. Name normalizes a line's name, so Value and SetValue treat "ISC_DPB_USER_NAME=x" and
 * "user_name=x" as the same name.
 */
#include "IBParamLines.h"

#include "IBError.h"

namespace IBParamLines {

QString Name(const QString& line, QString* value)
{
    const int eq = line.indexOf(QLatin1Char('='));
    QString name = (eq < 0 ? line : line.left(eq)).trimmed().toLower();
    if (value)
        *value = eq < 0 ? QString() : line.mid(eq + 1);
    // The mid(8) call works because both prefixes are eight characters long; at most one prefix is
    // removed.
    for (const char* prefix : {"isc_dpb_", "isc_spb_"})
        if (name.startsWith(QLatin1String(prefix)))
            return name.mid(8);
    return name;
}

QString Value(const QStringList& lines, const QString& name)
{
    const QString wanted = Name(name);
    for (const QString& line : lines) {
        QString value;
        if (Name(line, &value) == wanted)
            return value;
    }
    return QString();
}

void SetValue(QStringList& lines, const QString& name, const QString& value)
{
    const QString wanted = Name(name);
    for (QString& line : lines) {
        if (Name(line) == wanted) {
            // The rewritten line uses the normalized name, so a prefixed or upper-case spelling
            // becomes the bare lower-case one.
            line = wanted + QLatin1Char('=') + value;
            return;
        }
    }
    lines << wanted + QLatin1Char('=') + value;
}

void CompleteLogin(bool prompt, QStringList& lines, const std::function<bool(QStringList&)>& ask)
{
    // Nothing is asked when no prompt is wanted, no callback is set, or a non-empty password is
    // already present.
    if (!prompt || !ask || !Value(lines, QStringLiteral("password")).isEmpty())
        return;
    QStringList answered = lines;
    if (!ask(answered))
        throw EIBError(QStringLiteral("Login cancelled"));
    lines = answered;
}

} // namespace IBParamLines
