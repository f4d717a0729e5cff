/*
 * Holds one creator for each kind 0 to 7 in a static array; creating calls a kind's creator only
 * when the kind is in range and its slot is filled.
 */
#include "windowbase/ObjectEditorRegistry.h"

#include <array>

namespace {

std::array<TObjectEditorCreator, 8>& Creators()
{
    static std::array<TObjectEditorCreator, 8> creators;
    return creators;
}

bool ValidKind(int kind)
{
    return kind >= 0 && kind < 8;
}

} // namespace

TObjectEditorCreator RegisterObjectEditor(int kind, TObjectEditorCreator creator)
{
    if (!ValidKind(kind))
        return {};
    // The replaced creator is returned so that a caller can put it back.
    TObjectEditorCreator previous = std::move(Creators()[kind]);
    Creators()[kind] = std::move(creator);
    return previous;
}

bool HasObjectEditor(int kind)
{
    return ValidKind(kind) && bool(Creators()[kind]);
}

QWidget* CreateObjectEditor(const TObjectEditorRequest& request)
{
    if (!HasObjectEditor(request.Kind))
        return nullptr;
    return Creators()[request.Kind](request);
}
