/*
 * Posts a custom event to a QObject receiver, skipping null ones.
 */
#include "CustomEvents.h"

#include <QCoreApplication>

void PostCustomEvent(QObject* window, int eventType)
{
    if (window)
        QCoreApplication::postEvent(window, new QEvent(static_cast<QEvent::Type>(eventType)));
}
