#pragma once
// The workbench's own application events. They keep their numbers (QEvent::User is 1000) and are
// posted, never sent: the receiver handles them later from the event loop in its event() or
// eventFilter().
#include <QEvent>

class QObject;

enum TCustomEventType : int {
    DeferredStartEvent = 1000,   // start a window's work once it is on screen
    MacroRecordedEvent = 1010,   // the macro recorder recorded a statement (to the explorer)
    ObjectCompiledEvent = 1011,  // an editor's "Compile and Close" succeeded (to the explorer)
    OptionsChangedEvent = 2100,  // options changed (to every child window)
    DebuggerReturnEvent = 2105,  // a debugger window opened by Trace Into closes itself
};

// Posts a custom event of that type to the window (any QObject); nothing for a null receiver. Safe to
// call from any thread.
void PostCustomEvent(QObject* window, int eventType);
