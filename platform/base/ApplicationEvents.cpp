#include "platform/base/ApplicationEvents.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>

TApplicationEvents::TApplicationEvents(QObject* AOwner) : QObject(AOwner)
{
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TApplicationEvents::queueEmptied);
}

void TApplicationEvents::queueEmptied()
{
    if (!OnIdle || inIdle_)
        return;
    inIdle_ = true;
    bool done = true;
    RaiseEvent([&] { OnIdle(this, done); });
    inIdle_ = false;
    // A handler that asks for more idle time gets another pass at once
    // instead of the wait.
    if (!done)
        QTimer::singleShot(0, this, [] {});
}
