#pragma once
// The one place where the object editors register their windows with the explorer's registry
// (windowbase/ObjectEditorRegistry.h). The program calls RegisterObjectEditors once at start, as do
// tests that open editors the way the explorer does.
#include <memory>

#include "editors/BaseEditor.h"
#include "windowbase/ObjectEditorRegistry.h"

// Creates an editor of class T for the request the way the explorer opens one: the fields from the
// request, InitEditor, and LoadObject for an existing object. A failing load frees the window and raises.
template <class T>
T* CreateEditorWindow(const TObjectEditorRequest& request)
{
    auto editor = std::make_unique<T>();
    editor->SetupFromRequest(request);
    editor->FormActivate();
    editor->InitEditor();
    if (!request.IsNew)
        editor->LoadObject();
    return editor.release();
}

// Registers class T as the editor of an object kind (0 table ... 7 exception).
template <class T>
void RegisterObjectEditorClass(int kind)
{
    RegisterObjectEditor(kind, [](const TObjectEditorRequest& request) -> QWidget* {
        return CreateEditorWindow<T>(request);
    });
}

// Registers every object editor of this folder.
void RegisterObjectEditors();
