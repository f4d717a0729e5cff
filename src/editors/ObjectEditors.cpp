#include "editors/ObjectEditors.h"

#include "editors/EditTable.h"

void RegisterObjectEditors()
{
    RegisterObjectEditorClass<TTableEditor>(0);
}
