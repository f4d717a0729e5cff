#include "shell/ShellCommands.h"

#include <QPushButton>

#include "core/Dialogs.h"
#include "sqltools/ShowProcText.h"
#include "sqltools/SynEditKestrin.h"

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
    TSQLTextPreview preview(parent);
    preview.SQLText()->SetText(script);
    preview.OpenAsScript()->setVisible(true);
    preview.exec();
}
