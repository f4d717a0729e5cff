/*
 * Holds the open start-up log in one file-scope QFile; opening closes any earlier log first, and
 * writing is skipped while none is open.
 */
#include "windowbase/StartLog.h"

#include <QDir>
#include <QFile>
#include <memory>

#include "core/StreamProcs.h"

namespace {
std::unique_ptr<QFile> logFile;

bool TryOpen(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    // The file is kept only once it has opened, so a folder that fails leaves no log open.
    auto file = std::make_unique<QFile>(QDir(folder).filePath(QLatin1String(StartLogFileName)));
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    logFile = std::move(file);
    return true;
}
} // namespace

bool StartLogRequested(const QStringList& arguments)
{
    // arguments.at(0) is the program name, so a list with only that one entry never asks for the
    // log.
    return arguments.size() > 1 && arguments.at(1).toLower() == QLatin1String("-v");
}

QString OpenStartLog(const QString& folder, const QString& fallbackFolder)
{
    CloseStartLog();
    if (TryOpen(folder) || TryOpen(fallbackFolder))
        return logFile->fileName();
    return QString();
}

void StartLog(const QString& text)
{
    if (!logFile)
        return;
    WriteStreamText(*logFile, text + QStringLiteral("\r\n"));
    logFile->flush();
}

void CloseStartLog()
{
    logFile.reset();
}

bool StartLogIsOpen()
{
    return logFile != nullptr;
}
