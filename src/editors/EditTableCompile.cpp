#include "editors/EditTable.h"

#include <QAction>

#include "core/Dialogs.h"

// Applying the edited table to the database: until it is built, both compile commands say so and the
// editor keeps every change.
bool TTableEditor::Compile()
{
    const auto* action = qobject_cast<const QAction*>(sender());
    QString caption = (action ? action->text() : CompileAction()->text());
    caption.remove('&');
    MessageDlg("\"" + caption + "\" is not built yet in this version.", TMsgDlgType::Information, mbOK);
    return false;
}
