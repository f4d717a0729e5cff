#pragma once
// What the registry, the server list, the data module and the object groups take from the rest of
// core: options, the configuration folder, file-name and connection-string helpers, message boxes and
// the password prompt. Kept in one place so that these units name each only once.
#include <QString>

bool KsnUseSettingsDB();
QString KsnDataFolder();
QString KsnSettingsDBPath();
QString KsnSettingsDBUser();
QString KsnSettingsDBPassword();
QString KsnConfigDir();
QString KsnValidFileName(const QString& text);
QString KsnExtractServerName(const QString& connection);
int KsnServerProtocol(const QString& serverName, const QString& connection);
void KsnSetCurrentSQLDialect(int dialect);
void KsnShowInfo(const QString& text);
void KsnShowError(const QString& text);
// The password prompt with the user shown and not editable; false when cancelled.
bool KsnAskPassword(const QString& user, QString* password, bool* remember);
// The folder of the to-do files (option ToDoListPath).
QString KsnToDoFolder();
