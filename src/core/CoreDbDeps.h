#pragma once
// What the registry, the server list, the data module and the object groups take from the rest of
// core that has no fixed form yet (message boxes, the password prompt), plus the folders the registry
// files are read from and written to. Kept in one place so that these units name each only once.
#include <QString>

// Registry files are read from the configuration folder (which may be the system-wide one) and always
// written into the user's own.
QString KsnReadConfigFile(const QString& fileName);
QString KsnWriteConfigFile(const QString& fileName);
void KsnShowInfo(const QString& text);
void KsnShowError(const QString& text);
// The password prompt with the user shown and not editable; false when cancelled.
bool KsnAskPassword(const QString& user, QString* password, bool* remember);
