/*
 * Prepares Firebird databases for tests. TempDatabase places a database in a temporary folder in
 * one of three ways: it copies a given fixture file, copies an empty template built once per build
 * for the engine version and options, or creates the database through the embedded engine. Exec
 * and Scalar attach on demand and run each statement in a transaction of its own, while Detach
 * commits and closes so a server can open the file through ServedName. ScalarIn, BytesIn and
 * ExecIn open a fresh attachment for each statement. LoopbackServer reads the server settings from
 * the environment or a state file, and RequireServer fails the test when the server cannot be
 * reached.
 */
#include "DbFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTcpSocket>
#include <cstdio>
#include <ibase.h>

namespace ksntest {

// lc_ctype is added only when one is given; an empty value adds nothing.
QStringList EmbeddedParams(const QString& lcCtype)
{
    // The embedded engine checks no password; the user name becomes the attachment's user.
    QStringList p{QStringLiteral("user_name=SYSDBA")};
    if (!lcCtype.isEmpty())
        p << QStringLiteral("lc_ctype=") + lcCtype;
    return p;
}

namespace {

// Creates the database file `path` through the embedded engine as `options` say; `db` is left
// attached to it.
void CreateEmptyDatabase(TIBDatabase& db, const QString& path, const DbOptions& options)
{
    db.SetDatabaseName(path);
    QStringList params = EmbeddedParams(options.lcCtype);
    // page_size is always sent, and set_db_charset only when a charset is named. After
    // CreateDatabase the connection stays attached.
    params << QStringLiteral("page_size=%1").arg(options.pageSize);
    if (!options.charset.isEmpty())
        params << QStringLiteral("set_db_charset=") + options.charset;
    db.SetParams(params);
    db.SetSQLDialect(options.dialect);
    db.CreateDatabase();
}

// An empty database as CreateEmptyDatabase makes it with `options`, made once for every test program
// of this build and kept in the build folder: copying its file is much cheaper than having the engine
// create a database, and each test runs in a process of its own. The name holds everything the file
// depends on (the engine's version and the creation options). It is made under a name of its own,
// closed, and only then renamed into place, so that a test running at the same time either finds the
// whole file or none. Empty when it cannot be made (the caller then creates its database itself).
QString EmptyDatabaseTemplate(const DbOptions& options)
{
    static const QString folder = QStringLiteral(KSN_BINARY_DIR "/tests/empty-databases");
    // The zeroed buffer keeps the version text terminated. The key joins the version, "d" with the
    // dialect, the charset or NONE, and the page size; for example dialect 3, no charset and page
    // size 8192 end in "-d3-NONE-8192".
    char version[128] = {};
    isc_get_client_version(version);
    QString key = QStringLiteral("%1-d%2-%3-%4")
                      .arg(QString::fromLatin1(version), QString::number(options.dialect),
                           options.charset.isEmpty() ? QStringLiteral("NONE") : options.charset,
                           QString::number(options.pageSize));
    // Any character other than a letter, digit, dot, underscore or hyphen becomes '_', so the key
    // is usable as a file name.
    key.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    const QString path = QDir(folder).filePath(key + QStringLiteral(".fdb"));
    if (QFileInfo::exists(path))
        return path;
    if (!QDir().mkpath(folder))
        return QString();
    // The process ID makes the part file private, so two processes building the same template at
    // once never write one file.
    const QString building = QDir(folder).filePath(
        QStringLiteral("%1.%2.part").arg(key).arg(QCoreApplication::applicationPid()));
    QFile::remove(building);
    try {
        TIBDatabase db;
        CreateEmptyDatabase(db, building, options);
        db.Close();
    } catch (const EIBError&) {
        QFile::remove(building);
        return QString();
    }
    // The finished, closed file reaches its final name in one rename, so a reader sees either no
    // template or a whole one.
    if (::rename(QFile::encodeName(building).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(building);
        return QString();
    }
    return path;
}

} // namespace

// Throws EIBError when no temporary folder can be made. With copyOf set, the copy is only
// configured and not opened; Exec or Scalar attach to it on first use.
TempDatabase::TempDatabase(const DbOptions& options) : m_options(options)
{
    if (!m_dir.isValid())
        throw EIBError(QStringLiteral("Cannot create a temporary folder"));
    m_path = m_dir.filePath(QStringLiteral("test.fdb"));
    m_db = std::make_unique<TIBDatabase>();
    if (!options.copyOf.isEmpty()) {
        if (!QFile::copy(options.copyOf, m_path))
            throw EIBError(QStringLiteral("Cannot copy the fixture database ") + options.copyOf);
        // The copy gets owner read and write permission, whatever permissions the fixture file
        // had.
        QFile(m_path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        m_db->SetDatabaseName(m_path);
        m_db->SetParams(EmbeddedParams(options.lcCtype));
        m_db->SetSQLDialect(options.dialect);
        m_tr = std::make_unique<TIBTransaction>(m_db.get());
        return;
    }
    const QString empty = EmptyDatabaseTemplate(options);
    if (!empty.isEmpty() && QFile::copy(empty, m_path)) {
        m_db->SetDatabaseName(m_path);
        m_db->SetParams(EmbeddedParams(options.lcCtype));
        m_db->SetSQLDialect(options.dialect);
        // A database copied from the template is opened here. The create branch below is already
        // attached by CreateDatabase.
        m_db->Open();
    } else {
        CreateEmptyDatabase(*m_db, m_path, options);
        // Later attaches must not carry the creation-only lines.
        m_db->SetParams(EmbeddedParams(options.lcCtype));
    }
    m_tr = std::make_unique<TIBTransaction>(m_db.get());
}

TempDatabase::~TempDatabase()
{
    // The held transaction goes before the forced close, so it does not outlive its database.
    m_tr.reset();
    if (m_db)
        m_db->ForceClose();
}

// Attaches when needed and runs the statement in its own transaction. On any exception it rolls
// back if the transaction is still active and rethrows.
void TempDatabase::Exec(const QString& sql)
{
    if (!m_db->Connected())
        Attach();
    TIBTransaction tr(m_db.get());
    tr.StartTransaction();
    try {
        TIBSQL q(m_db.get());
        q.SetTransaction(&tr);
        q.SetParamCheck(false);
        q.SetSQL(sql);
        q.ExecQuery();
        q.Close();
        tr.Commit();
    } catch (...) {
        if (tr.Active())
            tr.Rollback();
        throw;
    }
}

void TempDatabase::ExecAll(const QStringList& statements)
{
    for (const QString& s : statements)
        Exec(s);
}

namespace {

// Runs one statement on the database through an attachment of its own; `read` sees it executed,
// before its transaction is committed.
template <class Read>
void RunIn(const QString& path, const QString& sql, const QStringList& params, Read&& read)
{
    // An attachment of its own, with the given parameters or, when none are given, the embedded
    // defaults.
    TIBDatabase db;
    db.SetDatabaseName(path);
    db.SetParams(params.isEmpty() ? EmbeddedParams() : params);
    db.Open();
    TIBTransaction tr(&db);
    tr.StartTransaction();
    TIBSQL q(&db);
    q.SetTransaction(&tr);
    q.SetParamCheck(false);
    q.SetSQL(sql);
    q.ExecQuery();
    read(q);
    q.Close();
    tr.Commit();
    db.Close();
}

} // namespace

QString ScalarIn(const QString& path, const QString& sql, const QStringList& params)
{
    QString result;
    // Gives the first column of the first row as text, or an empty string when the statement
    // returns no row.
    RunIn(path, sql, params, [&](TIBSQL& q) { result = q.Eof() ? QString() : q.Field(0).AsString(); });
    return result;
}

QByteArray BytesIn(const QString& path, const QString& sql)
{
    QByteArray result;
    // Gives an empty array both when there is no row and when the value is NULL.
    RunIn(path, sql, {}, [&](TIBSQL& q) { result = q.Eof() || q.Field(0).IsNull() ? QByteArray() : q.Field(0).AsBytes(); });
    return result;
}

void ExecIn(const QString& path, const QString& sql, const QStringList& params)
{
    RunIn(path, sql, params, [](TIBSQL&) {});
}

QString RestoreEmployee(const QString& path)
{
    QProcess gbak;
    gbak.setProcessChannelMode(QProcess::MergedChannels);
    // Restores the employee backup from the test data folder into path with gbak -c. Output is
    // merged so that a failure message carries gbak's errors.
    gbak.start("gbak", {"-c", TestDataFile("employee30.fbk"), path, "-user", "SYSDBA"});
    const bool done = gbak.waitForFinished(120000) && gbak.exitStatus() == QProcess::NormalExit && gbak.exitCode() == 0;
    const QString output = QString::fromLocal8Bit(gbak.readAll());
    // An empty result means success; otherwise the text holds gbak's output. A timeout after two
    // minutes also counts as failure.
    return done ? QString() : "gbak failed: " + output;
}

QString TempDatabase::Scalar(const QString& sql)
{
    if (!m_db->Connected())
        Attach();
    TIBTransaction tr(m_db.get());
    tr.StartTransaction();
    TIBSQL q(m_db.get());
    q.SetTransaction(&tr);
    q.SetParamCheck(false);
    q.SetSQL(sql);
    q.ExecQuery();
    const QString result = q.Eof() ? QString() : q.Field(0).AsString();
    q.Close();
    tr.Commit();
    return result;
}

// Commits the held transaction if it is active before closing, so that closing does not discard
// open work.
void TempDatabase::Detach()
{
    if (m_tr->Active())
        m_tr->Commit();
    m_db->Close();
}

// Does nothing when already connected. The dialect is set again before each open.
void TempDatabase::Attach()
{
    if (m_db->Connected())
        return;
    m_db->SetSQLDialect(m_options.dialect);
    m_db->Open();
}

QString ServerInfo::ConnectionString(const QString& path) const
{
    // Builds "host/port:path"; for example localhost, 3050 and /tmp/a.fdb give
    // "localhost/3050:/tmp/a.fdb".
    return QStringLiteral("%1/%2:%3").arg(host).arg(port).arg(path);
}

namespace {
QString ServerStateFile()
{
    // KSN_FBSERVER_DIR overrides the folder of the state file; otherwise /tmp/kestrin-fbserver is
    // used.
    const QString dir = qEnvironmentVariable("KSN_FBSERVER_DIR", QStringLiteral("/tmp/kestrin-fbserver"));
    return QDir(dir).filePath(QStringLiteral("connection.env"));
}
} // namespace

ServerInfo LoopbackServer()
{
    ServerInfo s;
    s.host = qEnvironmentVariable("KSN_FB_HOST");
    s.port = qEnvironmentVariableIntValue("KSN_FB_PORT");
    s.user = qEnvironmentVariable("KSN_FB_USER");
    s.password = qEnvironmentVariable("KSN_FB_PASSWORD");
    // The environment wins only when its values form a valid set. Otherwise the state file's
    // KEY=value lines are read on top of them.
    if (s.valid())
        return s;
    QFile f(ServerStateFile());
    // Without a state file the result is an empty ServerInfo, even if some environment values were
    // set.
    if (!f.open(QIODevice::ReadOnly))
        return ServerInfo();
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        const int eq = line.indexOf(QLatin1Char('='));
        // Lines without '=' and unknown keys are skipped, and a later line for the same key
        // overrides an earlier one.
        if (eq < 0)
            continue;
        const QString key = line.left(eq), value = line.mid(eq + 1);
        if (key == QLatin1String("KSN_FB_HOST"))
            s.host = value;
        else if (key == QLatin1String("KSN_FB_PORT"))
            s.port = value.toInt();
        else if (key == QLatin1String("KSN_FB_USER"))
            s.user = value;
        else if (key == QLatin1String("KSN_FB_PASSWORD"))
            s.password = value;
    }
    return s;
}

ServerInfo RequireServer()
{
    const ServerInfo s = LoopbackServer();
    bool reachable = false;
    if (s.valid()) {
        QTcpSocket socket;
        socket.connectToHost(s.host, quint16(s.port));
        // A TCP connection within three seconds counts as reachable; no login is attempted.
        reachable = socket.waitForConnected(3000);
    }
    if (!reachable) {
        // Records a non-fatal failure and returns an empty ServerInfo, so callers must check
        // validity before using it.
        ADD_FAILURE() << "This test needs the Firebird server on loopback, and it is not running. "
                         "Start it with: scripts/fbserver start (scripts/test does this).";
        return ServerInfo();
    }
    return s;
}

QString ServedName(TempDatabase& db, const ServerInfo& server)
{
    // The embedded attachment is released and the file opened to read and write by others before
    // the server is pointed at it.
    db.Detach();
    QFile::setPermissions(db.Path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
    return server.ConnectionString(db.Path());
}

QString TestDataFile(const QString& name)
{
    const QString fromEnv = qEnvironmentVariable("KSN_TESTDATA_DIR");
    // KSN_TESTDATA_DIR overrides the test data folder; otherwise shared/testdata next to the
    // source tree is used.
    const QString dir = !fromEnv.isEmpty() ? fromEnv : QStringLiteral(KSN_SOURCE_DIR "/../shared/testdata");
    return QDir(dir).filePath(name);
}

} // namespace ksntest
