/*
 * Binds each object kind to the editor class the explorer opens for it. Each call registers a
 * creation function for one kind, and that function builds the window through CreateEditorWindow
 * when the explorer asks for that kind.
 */
#include "editors/ObjectEditors.h"

#include "editors/EditException.h"
#include "editors/EditGenerator.h"
#include "editors/EditTrigger.h"
#include "editors/EditUDF.h"
#include "editors/EditView.h"
#include "editors/EditDomain.h"
#include "editors/EditTable.h"
#include "editors/EditProcedure.h"
#include "model/SQLObject.h"

void RegisterObjectEditors()
{
    RegisterObjectEditorClass<TViewEditor>(okView);
    RegisterObjectEditorClass<TTriggerEditor>(okTrigger);
    RegisterObjectEditorClass<TGeneratorEditor>(okGenerator);
    RegisterObjectEditorClass<TUDFEditor>(okUDF);
    RegisterObjectEditorClass<TExceptionEditor>(okException);
    RegisterObjectEditorClass<TProcedureEditor>(okProcedure);
    RegisterObjectEditorClass<TDomainEditor>(okDomain);
    RegisterObjectEditorClass<TTableEditor>(0);
}
