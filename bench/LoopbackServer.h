#pragma once
// The loopback server of scripts/fbserver as the benchmarks that need a server reach it: host, port,
// user and password from the connection.env it writes ($KSN_FBSERVER_DIR or /tmp/kestrin-fbserver).
// An empty host when the file is not there.
#include <QDir>
#include <QFile>
#include <QString>

namespace ksnbench {

struct Server {
    QString host, user, password;
    int port = 0;
    QString Name() const { return QStringLiteral("%1/%2").arg(host).arg(port); }
};

inline Server ReadServer()
{
    Server s;
    const QString dir = qEnvironmentVariable("KSN_FBSERVER_DIR", QStringLiteral("/tmp/kestrin-fbserver"));
    QFile f(QDir(dir).filePath(QStringLiteral("connection.env")));
    if (!f.open(QIODevice::ReadOnly))
        return s;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        const QString key = line.section('=', 0, 0), value = line.section('=', 1);
        if (key == "KSN_FB_HOST")
            s.host = value;
        else if (key == "KSN_FB_PORT")
            s.port = value.toInt();
        else if (key == "KSN_FB_USER")
            s.user = value;
        else if (key == "KSN_FB_PASSWORD")
            s.password = value;
    }
    return s;
}

} // namespace ksnbench
