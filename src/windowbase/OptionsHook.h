#pragma once
// The options dialog belongs to the shell, above the windows that open it (the SQL editor, the object
// editors). They call ShowOptionsDialog; the main window installs the dialog at start, as it installs
// itself as the MDI host. Without an installed dialog the call does nothing.
#include <functional>

// Shows the options dialog modally on the page (0 General ... 5 To-Do List).
void ShowOptionsDialog(int page);
void SetShowOptionsDialogHook(std::function<void(int page)> hook);
