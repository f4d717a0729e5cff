// Service classes against the loopback server of scripts/fbserver: server facts compared with the
// server's own fbsvcmgr, attached databases, a wrong password, users and the server log. Test users are
// created on that private server only, under names of this process, and deleted afterwards.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/ibx/IBServices.h"
#include "support/DbFixture.h"

namespace {

// Uses TCP to "host/port" with the server's user. A null password means the server's own, while an
// empty but non-null one is sent as it is.
void ServerService(TIBCustomService& s, const ksntest::ServerInfo& server, const QString& password = QString())
{
    s.SetProtocol(ptTCP);
    s.SetServerName(QStringLiteral("%1/%2").arg(server.host).arg(server.port));
    s.SetParams({"user_name=" + server.user, "password=" + (password.isNull() ? server.password : password)});
}

// fbsvcmgr's answer; the credentials go through the environment, not the command line.
QString Fbsvcmgr(const ksntest::ServerInfo& server, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ISC_USER", server.user);
    env.insert("ISC_PASSWORD", server.password);
    p.setProcessEnvironment(env);
    // The service manager is addressed as "host/port:service_mgr".
    p.start("fbsvcmgr", QStringList{QStringLiteral("%1/%2:service_mgr").arg(server.host).arg(server.port)} + args);
    // Waits up to 60 seconds and returns standard output only.
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(ServerServices, VersionAndImplementationAsFbsvcmgrGivesThem)
{
    // When no server is available the test returns without any checks.
    const ksntest::ServerInfo s = ksntest::RequireServer();
    if (!s.valid())
        return;
    TIBServerProperties p;
    ServerService(p, s);
    p.Attach();
    p.FetchVersionInfo();
    p.Detach();
    const QString oracle = Fbsvcmgr(s, {"info_server_version", "info_implementation"});
    ASSERT_FALSE(p.VersionInfo().ServerVersion.isEmpty());
    EXPECT_TRUE(oracle.contains("Server version: " + p.VersionInfo().ServerVersion)) << oracle.toStdString();
    EXPECT_TRUE(oracle.contains("Server implementation: " + p.VersionInfo().ServerImplementation)) << oracle.toStdString();
}

TEST(ServerServices, AttachedDatabasesAreCountedAndNamed)
{
    const ksntest::ServerInfo s = ksntest::RequireServer();
    if (!s.valid())
        return;
    QTemporaryDir dir;
    // The databases are held in unique_ptrs so they stay attached while the server counts them.
    std::vector<std::unique_ptr<TIBDatabase>> dbs;
    for (const char* name : {"one.fdb", "two.fdb"}) {
        auto db = std::make_unique<TIBDatabase>();
        db->SetDatabaseName(s.ConnectionString(dir.filePath(name)));
        db->SetParams({"user_name=" + s.user, "password=" + s.password});
        db->CreateDatabase();
        dbs.push_back(std::move(db));
    }
    TIBServerProperties p;
    ServerService(p, s);
    p.Attach();
    p.FetchDatabaseInfo();
    p.Detach();
    // Other tests may use the same server at the same time: ours are among those counted.
    const TDatabaseInfoSvc& info = p.DatabaseInfo();
    // Lower bounds, because other tests may be attached to the same server.
    EXPECT_GE(info.NoOfDatabases, 2);
    EXPECT_GE(info.NoOfAttachments, 2);
    // The server names one file per database it counts.
    EXPECT_EQ(info.DbName.size(), info.NoOfDatabases);
    EXPECT_TRUE(info.DbName.contains(dir.filePath("one.fdb"))) << info.DbName.join(", ").toStdString();
    EXPECT_TRUE(info.DbName.contains(dir.filePath("two.fdb")));
    for (auto& db : dbs)
        db->DropDatabase();
}

TEST(ServerServices, WrongPasswordIsTheServersError)
{
    const ksntest::ServerInfo s = ksntest::RequireServer();
    if (!s.valid())
        return;
    TIBServerProperties p;
    ServerService(p, s, s.password + "x");
    try {
        p.Attach();
        FAIL() << "attached with a wrong password";
    } catch (const EIBError& e) {
        EXPECT_TRUE(e.Message().contains("Your user name and password are not defined")) << e.Message().toStdString();
        // The error text must not echo the password that was sent.
        EXPECT_FALSE(e.Message().contains(s.password));
    }
}

// The server's restore of a backup file cut in half ends its service with a good status, and its
// program's complaint goes to the server's console: the database left shut down is what tells.
TEST(ServerServices, RestoreOfACutBackupFails)
{
    const ksntest::ServerInfo s = ksntest::RequireServer();
    if (!s.valid())
        return;
    QTemporaryDir dir;
    {
        TIBDatabase db;
        db.SetDatabaseName(s.ConnectionString(dir.filePath("source.fdb")));
        db.SetParams({"user_name=" + s.user, "password=" + s.password});
        db.CreateDatabase();
        TIBTransaction tr(&db);
        tr.StartTransaction();
        TIBSQL q(&db);
        q.SetTransaction(&tr);
        q.SetSQL("create table T (ID integer, NAME varchar(63))");
        q.ExecQuery();
        tr.Commit();
        // The table was committed first in its own transaction; the insert then runs in a new one.
        tr.StartTransaction();
        q.SetSQL("insert into T select rdb$relation_id, rdb$relation_name from rdb$relations");
        q.ExecQuery();
        tr.Commit();
        db.Close();
    }
    TIBBackupService b;
    ServerService(b, s);
    b.DatabaseName = dir.filePath("source.fdb");
    b.BackupFile = {dir.filePath("source.gbk")};
    b.Attach();
    b.ServiceStart();
    b.ReadAllLines();
    b.Detach();
    QFile whole(dir.filePath("source.gbk")), half(dir.filePath("cut.gbk"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly) && half.open(QIODevice::WriteOnly));
    // Only the first half of the backup's bytes goes into the cut file.
    half.write(whole.read(whole.size() / 2));
    half.close();

    TIBRestoreService r;
    ServerService(r, s);
    r.BackupFile = {half.fileName()};
    r.DatabaseName = {dir.filePath("cut.fdb")};
    r.Verbose = true;
    r.Attach();
    r.ServiceStart();
    // The failure shows only when the output is read to its end.
    EXPECT_THROW(r.ReadAllLines(), EIBError) << "a restore of a cut backup read as a success";
    r.DetachQuietly();
    ASSERT_TRUE(QFile::exists(dir.filePath("cut.fdb")));
    TIBDatabase partial;
    // The restored file is left shut down; the test opens it through the service's target string
    // and drops it.
    partial.SetDatabaseName(r.TargetConnectionString());
    partial.SetParams({"user_name=" + s.user, "password=" + s.password});
    partial.Open();
    partial.DropDatabase();
}

// Deletes the test user however the test ends.
struct UserGuard {
    // Held by reference, so the guard must not outlive the ServerInfo it was built from.
    const ksntest::ServerInfo& server;
    QString name;
    // Looks the user up first and deletes it only if found. Any error is swallowed because a
    // destructor must not throw.
    ~UserGuard()
    {
        try {
            TIBSecurityService sec;
            ServerService(sec, server);
            sec.Attach();
            sec.DisplayUser(name);
            if (!sec.UserInfo().isEmpty()) {
                sec.SetUserName(name);
                sec.DeleteUser();
            }
        } catch (const EIBError&) {
            // The user was never created or is gone already.
        }
    }
};

// Tries a fresh attachment with the given credentials. Returns true on success and false on any
// EIBError.
bool CanAttachAs(const ksntest::ServerInfo& s, const QString& user, const QString& password)
{
    TIBServerProperties p;
    ServerService(p, s);
    // Replaces the server credentials that ServerService set.
    p.SetParams({"user_name=" + user, "password=" + password});
    try {
        p.Attach();
        p.Detach();
        return true;
    } catch (const EIBError&) {
        return false;
    }
}

TEST(ServerServices, UsersAddedEditedWithoutThePasswordAndDeleted)
{
    const ksntest::ServerInfo s = ksntest::RequireServer();
    if (!s.valid())
        return;
    // The process id in the name keeps parallel runs from colliding.
    const QString name = QStringLiteral("KSN_SVC_%1").arg(QCoreApplication::applicationPid());
    UserGuard guard{s, name};
    const QString password = "twelve=chars";   // all twelve characters count
    TIBSecurityService sec;
    ServerService(sec, s);
    sec.Attach();
    sec.SetUserName(name);
    sec.SetPassword(password);
    sec.SetFirstName("Ann");
    sec.SetLastName("Lee");
    sec.AddUser();

    sec.DisplayUsers();
    // Returns a default TUserInfo, with an empty UserName, when the user is not listed.
    auto find = [&] {
        for (const TUserInfo& u : sec.UserInfo())
            if (u.UserName == name)
                return u;
        return TUserInfo();
    };
    EXPECT_EQ(find().FirstName, "Ann");
    EXPECT_EQ(find().LastName, "Lee");
    EXPECT_TRUE(CanAttachAs(s, name, password));
    // The first eight characters alone must fail, so the whole password is checked.
    EXPECT_FALSE(CanAttachAs(s, name, password.left(8))) << "the first eight characters are not enough";

    // The user name is set again before each operation.
    sec.SetUserName(name);
    sec.SetMiddleName("M");
    // Only the middle name is given, so other fields and the password must stay unchanged.
    sec.ModifyUser();
    sec.DisplayUsers();
    EXPECT_EQ(find().MiddleName, "M");
    EXPECT_EQ(find().FirstName, "Ann") << "fields not set stay";
    EXPECT_TRUE(CanAttachAs(s, name, password)) << "editing without a password keeps it";

    sec.SetUserName(name);
    // Adding a user that already exists must raise.
    sec.SetPassword("other");
    try {
        sec.AddUser();
        ADD_FAILURE() << "added a user twice";
    } catch (const EIBError& e) {
        EXPECT_FALSE(e.Message().isEmpty());
    }

    sec.SetUserName(name);
    sec.DeleteUser();
    sec.DisplayUsers();
    EXPECT_TRUE(find().UserName.isEmpty());
    sec.Detach();
}

TEST(ServerServices, LogServiceGivesTheServersLog)
{
    const ksntest::ServerInfo s = ksntest::RequireServer();
    if (!s.valid())
        return;
    TIBLogService log;
    ServerService(log, s);
    log.Attach();
    log.ServiceStart();
    const QStringList lines = log.ReadAllLines();
    log.Detach();
    const QString oracle = Fbsvcmgr(s, {"action_get_fb_log"});
    // Both sides are trimmed and compared on their first 2000 characters only.
    EXPECT_EQ(lines.join('\n').trimmed().left(2000), oracle.trimmed().left(2000));
}

} // namespace
