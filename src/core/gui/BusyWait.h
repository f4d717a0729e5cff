#pragma once
// The workbench's way of waiting for a connection (platform/ibx/IBWait.h): while the worker attaches,
// a small modal window "Connecting to ..." with a moving bar and Cancel stands over the active window.
// The event loop runs all the while, so every window repaints and a timer keeps ticking; Cancel (or
// Escape) ends the wait at once. A connection that is there within a tenth of a second shows nothing.
//
// main() creates one TBusyWaiter after the application object; it installs itself and uninstalls itself
// when freed.
#include <QDialog>

#include "platform/ibx/IBWait.h"

class QLabel;
class QPushButton;

class TBusyWait : public QDialog {
    Q_OBJECT
public:
    explicit TBusyWait(const QString& what, QWidget* parent = nullptr);
    QLabel* Text;
    QPushButton* CancelBtn;
};

class TBusyWaiter {
public:
    TBusyWaiter();
    ~TBusyWaiter();
    TBusyWaiter(const TBusyWaiter&) = delete;
    TBusyWaiter& operator=(const TBusyWaiter&) = delete;

    // Waits for the worker as described above; false when the user cancelled.
    static bool Wait(const QString& what, QThread& worker);

private:
    IBWait::Waiter m_previous;
};
