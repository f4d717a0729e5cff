/*
 * Opens the database tools as modal dialogs: the metadata extractor for the explorer's selected
 * database and object, and the comparer, each freed as its dialog closes.
 */
#include "shell/ToolCommands.h"

#include <QAction>

#include "core/SQLUtils.h"
#include "shell/DBExplorer.h"
#include "tools/DBComparer.h"
#include "tools/ExtractMetadata.h"

void ConnectToolCommands(TDBExplorer* explorer)
{
    if (QAction* a = explorer->Action("MetaExtractAction"))
        QObject::connect(a, &QAction::triggered, explorer, [explorer] { ShowMetadataExtractor(explorer); });
}

void ShowMetadataExtractor(TDBExplorer* explorer)
{
    // The extractor takes the selection index less one, so a selection of 0 or below gives a
    // negative index and no dialog opens.
    const int dbIndex = explorer->SelectedDatabaseIndex() - 1;
    if (dbIndex < 0)
        return;
    TMetadataExtractor dlg(explorer);
    dlg.DBIndex = dbIndex;
    const int kind = explorer->SelectedObjectKind();
    // Only object kinds 0 to 7 preset the checked object; any other kind opens the extractor with
    // nothing preset.
    if (kind >= 0 && kind < 8) {
        dlg.SelectedName = explorer->SelectedObjectName();
        dlg.SelectedImage = ImageFromObjectType(kind);
    }
    dlg.exec();
}

void ShowDBComparer(QWidget* parent)
{
    TDBComparer dlg(parent);
    dlg.exec();
}
