// Headers nearly every source of the non-visual libraries includes, compiled once per build
// (see ksn_precompile_headers in cmake/Kestrin.cmake). Only system and Qt headers belong here:
// a project header in this list would rebuild everything whenever it changes.
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
