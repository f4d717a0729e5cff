#include "CoreDbDeps.h"

#include "Options.h"

QString KsnReadConfigFile(const QString& fileName) { return ConfigDir() + fileName; }
QString KsnWriteConfigFile(const QString& fileName) { return UserConfigDir() + fileName; }
void KsnShowInfo(const QString&) {}
void KsnShowError(const QString&) {}
bool KsnAskPassword(const QString&, QString*, bool*) { return false; }
