#pragma once
// The start-up log: "kestrin4.log", written only when the program was started with "-v" as its first
// argument. Each line is a message and CR LF, flushed at once, so that the log shows how far a start
// got even when the program dies. The log is process-wide; StartLog does nothing while it is closed.
#include <QString>
#include <QStringList>

inline constexpr const char* StartLogFileName = "kestrin4.log";

// True when the first argument after the program name is "-v" in any letter case.
bool StartLogRequested(const QStringList& arguments);

// Creates the log in `folder`, replacing an existing file. When that folder cannot take it (a
// program installed read-only), the log goes to `fallbackFolder` instead. Returns the file's path,
// or empty when neither worked: starting never fails because of the log.
QString OpenStartLog(const QString& folder, const QString& fallbackFolder);
void StartLog(const QString& text);
void CloseStartLog();
bool StartLogIsOpen();
