/*
 * Maps registry names to INI section names and back, writing each backslash as "$$$", and checks a
 * new name against existing ones: first for characters that break a section line, then for exact
 * and letter-case-only clashes.
 */
#include "RegistryNames.h"

QString NameToSection(const QString& name) { return QString(name).replace(u'\\', QLatin1String("$$$")); }
QString SectionToName(const QString& section) { return QString(section).replace(QLatin1String("$$$"), QLatin1String("\\")); }

QString SectionNameConflict(const QString& name, const QStringList& others, bool dollarForm)
{
    if (name.contains(u'[') || name.contains(u']') || name.contains(u'\n') || name.contains(u'\r'))
        return QStringLiteral("The name \"%1\" cannot contain \"[\", \"]\" or a line break.").arg(name.simplified());
    const QString section = dollarForm ? NameToSection(name) : name;
    for (const QString& other : others) {
        // The exact match is tested first, so a true duplicate gets the "already exists" message.
        if (other == name)
            return QStringLiteral("The name \"%1\" already exists.").arg(name);
        if ((dollarForm ? NameToSection(other) : other).compare(section, Qt::CaseInsensitive) == 0)
            return QStringLiteral("The name \"%1\" differs from the existing \"%2\" only in letter case.").arg(name, other);
    }
    return QString();
}
