#include "shell/ShellCommands.h"

#include "core/Dialogs.h"

QString NotBuiltYetText(const QString& actionCaption)
{
    QString caption = actionCaption;
    caption.remove(QLatin1Char('&'));
    if (caption.endsWith(QLatin1String("...")))
        caption.chop(3);
    return QStringLiteral("\"%1\" is not built yet in this version.").arg(caption);
}

void ShowNotBuiltYet(const QString& actionCaption)
{
    MessageBox(NotBuiltYetText(actionCaption), QStringLiteral("Information"), TMsgDlgType::Information, mbOK);
}

void ShowRecordedScript(QWidget* parent, const QString& script)
{
    Q_UNUSED(parent);
    Q_UNUSED(script);
    // The SQL text preview window comes with the SQL editing tools.
    ShowNotBuiltYet(QStringLiteral("Show Recorded Script"));
}
