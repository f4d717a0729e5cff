#include "editors/ObjectEditors.h"

#include "editors/EditDomain.h"
#include "editors/EditProcedure.h"
#include "model/SQLObject.h"

void RegisterObjectEditors()
{
    RegisterObjectEditorClass<TProcedureEditor>(okProcedure);
    RegisterObjectEditorClass<TDomainEditor>(okDomain);
}
