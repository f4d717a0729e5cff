#pragma once
// TRestingActions: the commands of a window put to rest while long work runs, and woken again when it
// has ended. Only those that were enabled rest, so that what was disabled before stays disabled.
#include <QAction>
#include <QList>

class TRestingActions {
public:
    // Disables every enabled action of the list but those in `keep`.
    void Rest(const QList<QAction*>& actions, const QList<const QAction*>& keep)
    {
        for (QAction* a : actions)
            if (!keep.contains(a) && a->isEnabled() && !m_actions.contains(a)) {
                a->setEnabled(false);
                m_actions << a;
            }
    }
    void Wake()
    {
        for (QAction* a : std::as_const(m_actions))
            a->setEnabled(true);
        m_actions.clear();
    }

private:
    QList<QAction*> m_actions;
};
