#pragma once
// A string list as one line of comma-separated items, the form older configuration files use for name
// lists ("a,b,\"my item\""). An item that is empty or holds a blank, a control character, a comma or a
// double quote is written between double quotes, with its quotes doubled; reading accepts both forms and
// separates unquoted items at commas and at blanks.
#include <QString>
#include <QStringList>

QString ToCommaText(const QStringList& items);
QStringList FromCommaText(const QString& text);
