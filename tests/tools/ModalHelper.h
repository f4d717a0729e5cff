#pragma once
// Acts on the next modal dialog of the given class as soon as it is on screen (polled from the event
// loop that the code under test runs while the dialog is open). The watch ends with the returned
// object, so a dialog that never came cannot be taken for a later one.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace toolstest {

template <class Dialog>
[[nodiscard]] std::unique_ptr<QTimer> OnNextModal(std::function<void(Dialog*)> act)
{
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(5);
    QTimer* t = timer.get();
    QObject::connect(t, &QTimer::timeout, [t, act] {
        if (auto* w = qobject_cast<Dialog*>(QApplication::activeModalWidget()); w && w->isVisible()) {
            t->stop();
            act(w);
        }
    });
    t->start();
    return timer;
}

} // namespace toolstest
