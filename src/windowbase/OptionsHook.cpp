/*
 * Keeps the installed dialog callback in a function-local static; showing passes the page on only
 * when a callback is set.
 */
#include "windowbase/OptionsHook.h"

namespace {
std::function<void(int)>& Hook()
{
    static std::function<void(int)> hook;
    return hook;
}
} // namespace

void ShowOptionsDialog(int page)
{
    if (Hook())
        Hook()(page);
}

void SetShowOptionsDialogHook(std::function<void(int)> hook)
{
    Hook() = std::move(hook);
}
