#pragma once
// Small commands shared by the main window and the explorer.
#include <QString>

class QWidget;

// The message of a command whose window is not part of this version yet.
QString NotBuiltYetText(const QString& actionCaption);
void ShowNotBuiltYet(const QString& actionCaption);

// "Show Recorded Script": the recorded script in the SQL text preview, shown modally.
void ShowRecordedScript(QWidget* parent, const QString& script);
