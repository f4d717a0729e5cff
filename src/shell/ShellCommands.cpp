/*
 * Wraps the SQL text preview dialog: loads the script, reveals its open-as-script button, blocks
 * until closed.
 */
#include "shell/ShellCommands.h"

#include <QPushButton>

#include "sqltools/ShowProcText.h"
#include "sqltools/SynEditKestrin.h"

void ShowRecordedScript(QWidget* parent, const QString& script)
{
    TSQLTextPreview preview(parent);
    preview.SQLText()->SetText(script);
    preview.OpenAsScript()->setVisible(true);
    preview.exec();
}
