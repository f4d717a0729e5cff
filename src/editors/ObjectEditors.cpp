#include "editors/ObjectEditors.h"

void RegisterObjectEditors()
{
}
