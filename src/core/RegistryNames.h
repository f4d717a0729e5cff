#pragma once
// Names that become INI section names in the registry files. Names are compared case-sensitively, but
// section names are not: two names that differ only in letter case would share one section and one of
// them would be lost on saving. A "[", "]" or line break would break the section line.
#include <QString>
#include <QStringList>

// In the database and server files every "\" of a name is written as "$$$".
QString NameToSection(const QString& name);
QString SectionToName(const QString& section);

// Why `name` cannot stand beside `others` (empty when it can). `dollarForm`: the file writes "\" as "$$$".
QString SectionNameConflict(const QString& name, const QStringList& others, bool dollarForm);
