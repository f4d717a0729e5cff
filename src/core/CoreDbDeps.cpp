/*
 * Gives core fixed answers: no settings database, folders under the home directory's .Kestrin, a
 * local server with protocol 3, message boxes and dialect changes that do nothing, and a password
 * prompt that always declines.
 */
#include "CoreDbDeps.h"

#include <QDir>

bool KsnUseSettingsDB() { return false; }
QString KsnDataFolder() { return QDir::homePath() + QLatin1String("/.Kestrin/extradata"); }
QString KsnSettingsDBPath() { return QString(); }
QString KsnSettingsDBUser() { return QString(); }
QString KsnSettingsDBPassword() { return QString(); }
QString KsnConfigDir() { return QDir::homePath() + QLatin1String("/.Kestrin/"); }
QString KsnValidFileName(const QString& text)
{
    QString s = text;
    for (QChar c : QStringLiteral("\"*/:<>?\\|"))
        s.remove(c);
    return s;
}
QString KsnExtractServerName(const QString&) { return QStringLiteral("Local Server"); }
int KsnServerProtocol(const QString&, const QString&) { return 3; }
void KsnSetCurrentSQLDialect(int) {}
void KsnShowInfo(const QString&) {}
void KsnShowError(const QString&) {}
bool KsnAskPassword(const QString&, QString*, bool*) { return false; }
QString KsnToDoFolder() { return QDir::homePath() + QLatin1String("/.Kestrin/extradata"); }
