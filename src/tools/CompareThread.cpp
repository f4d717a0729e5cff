#include "tools/CompareThread.h"

#include <QBuffer>
#include <QFile>

#include "core/DBList.h"
#include "model/CompareShared.h"
#include "model/DifferenceScript.h"
#include "platform/ibx/IBDatabase.h"
#include "platform/ibx/IBError.h"
#include "tools/ExtractClass.h"
#include "tools/ToolThread.h"

namespace {

// Table indices, primary and foreign keys, user name, metadata: no CONNECT or CREATE DATABASE, so
// the scripts and the difference of two databases carry no connect statement. Roles and grants too:
// without them roles could not be compared, and a view that the script drops and creates again
// would lose its grants unseen.
constexpr quint16 CompareExtractOptions = eoIndices | eoKeys | eoPasswords | eoMetadata | eoGrants;

} // namespace

TCompareThread::TCompareThread(QObject* gui, QObject* parent) : QThread(parent), m_gui(gui) {}

void TCompareThread::OnGui(const std::function<void()>& fn)
{
    CallOnGuiThread(m_gui, fn);
}

void TCompareThread::SetStatus(const QString& text)
{
    StatusText = text;
    if (OnStatus)
        OnGui([&] { OnStatus(text); });
}

void TCompareThread::SetProgress(int position, int max)
{
    ProgressPosition = position;
    ProgressMax = max;
    if (OnProgress)
        OnGui([&] { OnProgress(position, max); });
}

void TCompareThread::run()
{
    ErrorText.clear();
    ResultLines.clear();
    DataLoss.clear();
    Cancelled = false;
    m_stopConfirmed = false;
    try {
        Execute();
    } catch (...) {
        ErrorText = CurrentExceptionText();
        ResultLines.clear();
    }
    CompareProgressHook = {};
    if (m_brokenOff) {
        // Whatever the work left half done is of no use to a program that ends.
        Cancelled = true;
        ErrorText.clear();
        ResultLines.clear();
        DataLoss.clear();
    }
}

void TCompareThread::BreakOff()
{
    m_brokenOff = true;
    StopRequested = true;
    CompareStopRequested = true;
}

void TCompareThread::Execute()
{
    QBuffer source, target;
    source.open(QIODevice::ReadWrite);
    target.open(QIODevice::ReadWrite);
    if (!LoadSide(true, source) || !LoadSide(false, target))
        return;

    SetStatus(QStringLiteral("Comparing databases..."));
    SetProgress(0, 100);
    QBuffer output;
    output.open(QIODevice::ReadWrite);
    CompareProgressHook = [this](int position, int max) { CompareProgress(position, max); };
    CompareObjectMask = ObjectMask;
    source.seek(0);
    target.seek(0);
    if (NormalMode)
        MakeDifferenceScript(source, target, output, Normalized, &DataLoss);
    else
        MakeParanoiaDifferenceScript(source, target, output, Normalized, &DataLoss);
    CompareProgressHook = {};
    ResultLines = output.data();
    SetStatus(QString());
    SetProgress(0, 100);
}

bool TCompareThread::LoadSide(bool source, QIODevice& script)
{
    if (source ? SourceIsDatabase : TargetIsDatabase)
        return ConnectSide(source, source ? SourceIndex : TargetIndex)
               && ExtractDatabase(source, source ? SourceIndex : TargetIndex, script);
    return LoadFile(source ? SourceFileName : TargetFileName, script);
}

bool TCompareThread::ConnectSide(bool source, int dbIndex)
{
    SetStatus(source ? QStringLiteral("Opening Source Database") : QStringLiteral("Opening Target Database"));
    bool connected = false;
    QString error;
    OnGui([&] {
        try {
            connected = OnConnect && OnConnect(dbIndex);
        } catch (...) {
            error = CurrentExceptionText();
        }
    });
    if (!error.isEmpty()) {
        SetStatus(source ? QStringLiteral("Error Opening Source Database") : QStringLiteral("Error Opening Targer Database"));
        ErrorText = (source ? QStringLiteral("Cannot open Source Database. See error message below.\r\n")
                            : QStringLiteral("Cannot open Target Database. See error message below.\r\n"))
                    + error;
        return false;
    }
    if (!connected)
        Cancelled = true;
    return connected;
}

bool TCompareThread::ExtractDatabase(bool source, int dbIndex, QIODevice& script)
{
    const QString extracting = source ? QStringLiteral("Extracting source database metadata...")
                                      : QStringLiteral("Extracting target database metadata...");
    SetStatus(extracting);
    if (!StopCheck())
        return false;
    SetProgress(0, 100);
    // The engine, its transaction and its statements live on this thread.
    TExtractMetadata engine(&script);
    engine.OnProgress = [this](int max, int position, bool& abort) { ExtractProgress(max, position, abort); };
    engine.OnLoadProgress = engine.OnProgress;
    engine.ExtractOptions = CompareExtractOptions;
    engine.SetDBIndex(dbIndex);
    SetStatus(QStringLiteral("Loading database objects list..."));
    engine.LoadObjectList();
    if (engine.Abort) {
        Cancelled = true;
        return false;
    }
    SetStatus(extracting);
    TIBDatabase* db = DBList()->GetDatabase(dbIndex);
    engine.Extract(QStringLiteral(";"), db ? db->SQLDialect() : 3, KeywordCase);
    if (engine.Abort) {
        Cancelled = true;
        return false;
    }
    SetProgress(100, 100);
    return StopCheck();
}

bool TCompareThread::LoadFile(const QString& fileName, QIODevice& script)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        ErrorText = QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString());
        return false;
    }
    script.write(file.readAll());
    if (file.error() != QFileDevice::NoError) {
        ErrorText = QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, file.errorString());
        return false;
    }
    return true;
}

// False when a stop was requested and confirmed.
bool TCompareThread::StopCheck()
{
    if (StopRequested && AskStopComparing()) {
        Cancelled = true;
        return false;
    }
    return true;
}

void TCompareThread::ExtractProgress(int max, int position, bool& abort)
{
    SetProgress(position, max);
    // Once confirmed the engine winds down; it may report again on its way out, but asks only once.
    if (m_stopConfirmed || (StopRequested && AskStopComparing()))
        abort = true;
}

void TCompareThread::CompareProgress(int position, int max)
{
    // The generators clear the stop flag when they start: a break-off that came before sets it again.
    if (m_brokenOff)
        CompareStopRequested = true;
    SetProgress(position, max);
}

bool TCompareThread::AskStopComparing()
{
    bool stop = false;
    if (!m_brokenOff)
        OnGui([&] { stop = OnAskStop && OnAskStop(); });
    // A break-off while the question was open ends the work whatever the answer.
    stop = stop || m_brokenOff;
    if (!stop) {
        StopRequested = false;
        CompareStopRequested = false;
    }
    m_stopConfirmed = stop;
    return stop;
}
