#pragma once
// Parameter lines as users write them: "name=value", the name in any letter case and optionally with the
// client library's prefix ("isc_dpb_", "isc_spb_"). Shared by databases and services.
#include <QString>
#include <QStringList>
#include <functional>

namespace IBParamLines {

// The line's name, lower-cased and without a prefix; *value (when given) receives everything after the
// first "=".
QString Name(const QString& line, QString* value = nullptr);
// The value of the first line of that name (the name may be written with or without a prefix).
QString Value(const QStringList& lines, const QString& name);
// Replaces the value of the first line of that name, or appends "name=value".
void SetValue(QStringList& lines, const QString& name, const QString& value);

// When a login prompt is wanted and the lines hold no password, lets ask fill them in (on a copy, so a
// cancelled prompt changes nothing); raises "Login cancelled" when it answers false.
void CompleteLogin(bool prompt, QStringList& lines, const std::function<bool(QStringList&)>& ask);

} // namespace IBParamLines
