#include "editors/ObjectEditors.h"

#include "editors/EditDomain.h"
#include "model/SQLObject.h"

void RegisterObjectEditors()
{
    RegisterObjectEditorClass<TDomainEditor>(okDomain);
}
