#include "ExecScript.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/clx/SignalPipe.h"
#include "platform/ibx/IBError.h"
#include "script/ScriptReader.h"

namespace {

const QByteArray kErrorHead = "// $$ ********  ERROR  *************  $$";

// The console has no login window: a CONNECT without PASSWORD asks on the terminal, without echo.
// Without a terminal it connects without a password (the client library then takes ISC_PASSWORD).
bool AskPassword(TIBDatabase& db, QStringList& params)
{
    if (!isatty(STDIN_FILENO))
        return true;
    // Echo goes off before the prompt shows, so that nothing typed after it can appear.
    termios saved{};
    const bool canHide = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (canHide) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::fflush(stdout);
    std::fprintf(stderr, "Password for %s: ", db.DatabaseName().toLocal8Bit().constData());
    std::fflush(stderr);
    QByteArray password;
    for (int c = std::fgetc(stdin); c != EOF && c != '\n'; c = std::fgetc(stdin))
        password.append(char(c));
    if (canHide)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fputc('\n', stderr);
    if (password.endsWith('\r'))
        password.chop(1);
    params.append(QStringLiteral("password=") + QString::fromLocal8Bit(password));
    return true;
}

// Standard output and standard error are one file (a run kept with "> out.txt 2>&1", or both on the
// same terminal): a line meant for both is written there once.
bool OutputsShareAFile()
{
    static const bool shared = [] {
        struct stat out {}, err {};
        return ::fstat(STDOUT_FILENO, &out) == 0 && ::fstat(STDERR_FILENO, &err) == 0 && out.st_dev == err.st_dev
               && out.st_ino == err.st_ino;
    }();
    return shared;
}

// a and b name the same existing file (through any path or link).
bool SameFile(const QString& a, const QString& b)
{
    struct stat sa {}, sb {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0
           && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The file a connection string opens on this machine: a path, or the path after "localhost:",
// "127.0.0.1:" or such with a port ("localhost/3050:"); empty for a database on another host.
QString LocalDatabaseFile(const QString& connection)
{
    if (QFileInfo::exists(connection))
        return connection;
    const qsizetype colon = connection.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return connection;
    const QString host = connection.left(colon).section(QLatin1Char('/'), 0, 0).toLower();
    if (host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1"))
        return connection.mid(colon + 1);
    return QString();
}

// The first page of a database file is its header page: page type 1, then (after the 16 bytes of
// the page header) the page size and the on-disk structure version, in the byte order of the machine
// that made it. Checked on the bytes alone, so that no engine has to open the file.
bool IsDatabaseHeader(const unsigned char* bytes, qsizetype size)
{
    constexpr qsizetype kPageSizeAt = 16;
    if (size < kPageSizeAt + 4 || bytes[0] != 1)
        return false;
    for (const bool littleEndian : {true, false}) {
        auto word = [&](qsizetype at) {
            return littleEndian ? unsigned(bytes[at]) | unsigned(bytes[at + 1]) << 8
                                : unsigned(bytes[at]) << 8 | unsigned(bytes[at + 1]);
        };
        const unsigned pageSize = word(kPageSizeAt);
        // The high bit marks the structures of the later servers; versions 8 to 13 are those in use, a
        // little room above them is left for the next.
        const unsigned majorVersion = word(kPageSizeAt + 2) & 0x7FFF;
        const bool knownPageSize = pageSize >= 1024 && pageSize <= 32768 && (pageSize & (pageSize - 1)) == 0;
        if (knownPageSize && majorVersion >= 8 && majorVersion <= 15)
            return true;
    }
    return false;
}

QByteArray SystemReason(int error) { return QByteArray(std::strerror(error)); }

} // namespace

void WriteLine(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
}

TConsoleScript::TConsoleScript()
    : m_database(std::make_unique<TIBDatabase>()), m_transaction(std::make_unique<TIBTransaction>(m_database.get())),
      m_engine(std::make_unique<TKSNScript>())
{
    m_database->SetDefaultTransaction(m_transaction.get());
    m_database->OnLogin = AskPassword;
    m_engine->OnProcessStatement = [this](const QByteArray& text, int line) { StatementHandler(text, line); };
    m_engine->OnError = [this](const QString& message) { ErrorHandler(message); };
    m_engine->ShowStatementPlace = true;
    // Logged and shown like an error; the run goes on and does not count as failed.
    m_engine->OnWarning = [this](const QString& message) { ReportBlock(message); };
}

TConsoleScript::~TConsoleScript()
{
    m_engine.reset();
    m_transaction.reset();
    if (m_database)
        m_database->ForceClose();
    if (m_logFd >= 0)
        ::close(m_logFd);
}

bool TConsoleScript::LoadScript(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    m_engine->SetScriptText(file.readAll());
    m_scriptFile = fileName;
    const int slash = fileName.lastIndexOf(QLatin1Char('/'));
    m_engine->IncludePath = slash < 0 ? QString() : fileName.left(slash + 1);
    return true;
}

void WriteErrorLine(const QByteArray& line)
{
    // Standard output is buffered and standard error is not: what was printed before comes first.
    std::fflush(stdout);
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fputc('\n', stderr);
}

void TConsoleScript::LogLine(const QByteArray& line)
{
    m_log.append(line);
    m_unwritten += line;
    m_unwritten += '\n';
}

void TConsoleScript::AddLines(const QByteArray& text, const QByteArray& prefix, bool print, bool toStderr)
{
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        LogLine(prefix + line);
        ShowLine(prefix + line, print, toStderr);
    }
}

void TConsoleScript::ShowLine(const QByteArray& line, bool print, bool toStderr)
{
    if (toStderr)
        WriteErrorLine(line);
    if (print && !(toStderr && OutputsShareAFile()))
        WriteLine(line);
}

void TConsoleScript::StatementHandler(const QByteArray& text, int)
{
    const auto lock = LockLog();
    AddLines(text, QByteArray(), Verbose);
    FlushLog();
}

void TConsoleScript::ErrorHandler(const QString& message)
{
    m_errorSeen = true;
    ReportBlock(message);
    if (!IgnoreErrors)
        m_engine->Terminated = true;
}

void TConsoleScript::ReportBlock(const QString& message)
{
    // Errors show on standard error whatever -v says: a run that stopped must say why, also when
    // nobody asked for the log or a script reads standard output.
    const auto lock = LockLog();
    AddLines(kErrorHead, QByteArray(), Verbose, true);
    AddLines(message.toUtf8(), "//", Verbose, true);
    LogLine("//");
    FlushLog();
}

void TConsoleScript::ReportFailure(const QString& message)
{
    // A failure that ends the run comes from the statement that was running: its password stays hidden.
    const auto lock = LockLog();
    AddLines(m_engine->MaskSecrets(message).toUtf8(), QByteArray(), Verbose, true);
    FlushLog();
}

QString TConsoleScript::LogFileConflict() const
{
    if (LogFile.isEmpty() || !QFileInfo::exists(LogFile))
        return QString();
    if (!DatabasePath.isEmpty() && SameFile(LogFile, LocalDatabaseFile(DatabasePath)))
        return QStringLiteral("the database");
    if (SameFile(LogFile, m_scriptFile))
        return QStringLiteral("the script file");
    for (const QString& include : m_engine->IncludeFiles())
        if (SameFile(LogFile, include))
            return QStringLiteral("the file %1 that the script includes").arg(include);
    return QString();
}

QString TConsoleScript::OpenLog()
{
    if (LogFile.isEmpty())
        return QString();
    const QByteArray path = QFile::encodeName(LogFile);
    // Nothing is truncated here: the file may be a database that the run reaches by a name the checks
    // by identity cannot know (a server alias, this machine's host name, a URL, the script's own
    // CONNECT). The log holds the script's statements, so a file made for it is its owner's only.
    m_logFd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    m_logCreated = m_logFd >= 0;
    if (m_logFd < 0 && errno == EEXIST) {
        // A device or pipe (-l /dev/stderr) is written as it is, never read.
        struct stat st {};
        const bool regular = ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
        m_logFd = ::open(path.constData(), (regular ? O_RDWR : O_WRONLY) | O_CLOEXEC | O_NOCTTY);
    }
    if (m_logFd < 0)
        return QStringLiteral("cannot be opened (%1)").arg(QString::fromLocal8Bit(SystemReason(errno)));
    struct stat st {};
    if (::fstat(m_logFd, &st) != 0 || !S_ISREG(st.st_mode))
        return QString();
    unsigned char head[20] = {};
    const ssize_t n = ::pread(m_logFd, head, sizeof head, 0);
    if (n >= 0 && IsDatabaseHeader(head, n))
        return QStringLiteral("is a database file");
    return QString();
}

void TConsoleScript::StartLog()
{
    const auto lock = LockLog();
    struct stat st {};
    if (m_logFd < 0 || ::fstat(m_logFd, &st) != 0 || !S_ISREG(st.st_mode))
        return;
    m_logStarted = true;
    // An existing file is replaced and made private too.
    if (::ftruncate(m_logFd, 0) != 0 && m_logError == 0)
        m_logError = errno;
    ::fchmod(m_logFd, 0600);
}

void TConsoleScript::DropLog()
{
    if (m_logFd < 0)
        return;
    if (m_logCreated) {
        // Only the file this run made, should the name meanwhile lead elsewhere.
        struct stat opened {}, named {};
        const QByteArray path = QFile::encodeName(LogFile);
        if (::fstat(m_logFd, &opened) == 0 && ::stat(path.constData(), &named) == 0 && opened.st_dev == named.st_dev
            && opened.st_ino == named.st_ino)
            ::unlink(path.constData());
    }
    ::close(m_logFd);
    m_logFd = -1;
}

void TConsoleScript::FlushLog()
{
    // Straight to the file, no buffer of the process's own: what was written survives the process.
    const char* data = m_unwritten.constData();
    qsizetype left = m_logFd >= 0 ? m_unwritten.size() : 0;
    while (left > 0) {
        const ssize_t n = ::write(m_logFd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (m_logError == 0)
                m_logError = n < 0 ? errno : ENOSPC;
            break;
        }
        data += n;
        left -= n;
    }
    m_unwritten.clear();
}

bool TConsoleScript::CloseLog()
{
    if (m_logFd < 0)
        return true;
    FlushLog();
    if (::close(m_logFd) != 0 && m_logError == 0)
        m_logError = errno;
    m_logFd = -1;
    return m_logError == 0;
}

std::function<void()> TConsoleScript::StopRequestHook;

void TConsoleScript::RequestStop(int signal)
{
    // A signal that comes with the first one (within its grace) is the same request: the log names the
    // signal that broke the run off, the first.
    int none = 0;
    m_stopSignal.compare_exchange_strong(none, signal);
    m_engine->RequestStop([this] { m_database->CancelOperation(); });
    if (StopRequestHook)
        StopRequestHook();
}

QByteArray TConsoleScript::StopLine(int signal) const
{
    const QByteArray head = QByteArray("// Script execution broken off by ") + SignalPipe::SignalName(signal);
    // The stop takes effect after a commit that was under way: the line says what it did then.
    if (m_engine->StopEnd == TKSNScript::TStopEnd::Committed)
        return head + " during its final commit, which was let finish: the work of the script is committed.";
    if (m_engine->StopEnd == TKSNScript::TStopEnd::CommitFailed)
        return head + " during its final commit, which failed: nothing of the work "
               + (m_engine->RolledBackFrom.isEmpty() ? QByteArray("the script had not committed")
                                                     : "of the statements from " + m_engine->RolledBackFrom.toUtf8() + " on")
               + " is kept.";
    if (m_engine->StopEnd == TKSNScript::TStopEnd::RolledBack && !m_engine->RolledBackFrom.isEmpty())
        return head + "; the current transaction was rolled back, with the work of the statements from "
               + m_engine->RolledBackFrom.toUtf8() + " on.";
    return head + "; the current transaction was rolled back.";
}

int TConsoleScript::Run()
{
    // The log replaces its file: one that is the database, the script, an include or any other
    // database would be lost. A log that cannot be written is refused too: the user asked for it.
    QString refusal = LogFileConflict();
    if (!refusal.isEmpty())
        refusal = QStringLiteral("is ") + refusal;
    else
        refusal = OpenLog();
    if (!refusal.isEmpty()) {
        {
            const auto lock = LockLog();
            DropLog();
        }
        WriteErrorLine("The log file \"" + QFile::encodeName(LogFile) + "\" " + refusal.toLocal8Bit()
                       + ": nothing was run.");
        return ExitNothingRun;
    }
    if (!LogFile.isEmpty()) {
        // A name "$include" gives that no file had before the run can find the log once it exists:
        // the log is not read as script.
        m_engine->RefuseInclude = [this](const QString& path) {
            return SameFile(path, LogFile) ? QStringLiteral("it is the execution log") : QString();
        };
    }
    m_engine->SetDatabase(m_database.get());
    m_engine->SetTransaction(m_transaction.get());
    if (!DatabasePath.isEmpty()) {
        m_database->SetDatabaseName(DatabasePath);
        m_database->SetLoginPrompt(false);
        // Never logged or printed.
        QStringList params;
        if (!UserName.isEmpty())
            params << QStringLiteral("isc_dpb_user_name=") + UserName;
        if (PasswordGiven)
            params << QStringLiteral("isc_dpb_password=") + Password;
        m_database->SetParams(params);
        try {
            m_database->Open();
        } catch (const std::exception& e) {
            const auto* ib = dynamic_cast<const EIBError*>(&e);
            // A run that never started writes no log.
            {
                const auto lock = LockLog();
                DropLog();
            }
            ReportFailure(ib ? ib->Message() : QString::fromUtf8(e.what()));
            return ExitFailed;
        }
        m_engine->SetUseExistingDBConnection(true);
    }
    StartLog();
    int status = ExitOk;
    try {
        m_engine->InitExecution(false);
        m_engine->ExecuteScript();
        // -i goes on past errors, but a run that could not reach the end of the script failed.
        if ((m_errorSeen && !IgnoreErrors) || m_engine->Broken)
            status = ExitFailed;
    } catch (const std::exception& e) {
        const auto* ib = dynamic_cast<const EIBError*>(&e);
        const auto* ip = dynamic_cast<const EInvalidParameters*>(&e);
        ReportFailure(ib ? ib->Message() : ip ? ip->Message() : QString::fromUtf8(e.what()));
        status = ExitFailed;
    }
    const auto lock = LockLog();
    if (const int signal = m_stopSignal.load()) {
        AddLines(StopLine(signal), QByteArray(), true);
        status = ExitFailed;
    }
    if (!CloseLog()) {
        WriteErrorLine("Cannot write the log file " + QFile::encodeName(LogFile) + ": " + SystemReason(m_logError));
        status = ExitFailed;
    }
    m_runEnded = true;
    m_exitStatus = status;
    return status;
}

QByteArray TConsoleScript::LateEndLine(int signal, bool inCommit, const QString& workFrom) const
{
    QByteArray line = QByteArray("// Script execution ended by ") + SignalPipe::SignalName(signal);
    line += inCommit ? " while a commit waited" : " before the run could end";
    if (const int first = m_stopSignal.load())
        line += QByteArray(" (") + SignalPipe::SignalName(first) + " had broken it off)";
    // The server breaks off the call of an attachment that goes (tried on the server: a commit that
    // waited for a lock held elsewhere was rolled back as its client ended, and the lock's release
    // afterwards committed nothing); a transaction whose commit never ended is not committed.
    if (!inCommit)
        return line + ": the open transaction is rolled back as the run's connection goes; nothing the script "
                      "had not committed is kept.";
    return line + ": that commit is rolled back as the run's connection goes; nothing of the work "
           + (workFrom.isEmpty() ? QByteArray("it held") : "of the statements from " + workFrom.toUtf8() + " on")
           + " is kept.";
}

void TConsoleScript::EndLate(int signal)
{
    // Ends the process while both locks are held: no further line reaches the log, and the commit the
    // line speaks of cannot end meanwhile. A run's thread that does not let go of the log (stuck on a
    // full pipe) costs the line, not the end.
    std::unique_lock<std::timed_mutex> lock(m_logLock, std::defer_lock);
    if (!lock.try_lock_for(std::chrono::seconds(1)))
        ::_exit(ExitFailed);   // its thread may hold the screen's streams as well
    const int status = m_runEnded ? m_exitStatus : ExitFailed;
    if (!m_runEnded) {
        m_engine->WithCommitState([&](bool inCommit, const QString& workFrom) {
            // Before the run started, the log file is not yet the run's: nothing is written to it.
            if (!m_logStarted)
                DropLog();
            AddLines(LateEndLine(signal, inCommit, workFrom), QByteArray(), true);
            FlushLog();
            std::fflush(stdout);
            std::fflush(stderr);
            ::_exit(status);
        });
    }
    // Not every stream: the run's thread may hold standard input's lock (a password prompt).
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(status);
}
