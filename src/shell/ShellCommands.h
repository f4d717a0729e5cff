#pragma once
// Small commands of the main window.
#include <QString>

class QWidget;

// "Show Recorded Script": the recorded script in the SQL text preview, shown modally.
void ShowRecordedScript(QWidget* parent, const QString& script);
