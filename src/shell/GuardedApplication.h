#pragma once
// TGuardedApplication: the workbench's application object. Qt cannot carry an exception out of an
// event handler or a slot: one that escapes would end the program with the user's unsaved work. Every
// delivery of an event therefore passes through a last guard that shows the error (the server's
// message for a database error) and lets the program go on. Windows catch their own errors first; the
// guard reports only what still escapes.
#include <QApplication>
#include <functional>

class TGuardedApplication : public QApplication {
    Q_OBJECT
public:
    TGuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Runs one delivery; an exception it raises is logged and shown in an error box, and the delivery
// counts as not handled (false).
bool DeliverGuarded(const std::function<bool()>& deliver);
