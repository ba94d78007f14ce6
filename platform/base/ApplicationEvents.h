#pragma once
// The application's idle event: raised once each time the message queue has
// been emptied, just before the loop waits for the next message. A handler
// that changes nothing therefore causes no further pass.
#include "platform/base/Events.h"

#include <QObject>

using TIdleEvent = std::function<void(TObject* Sender, bool& Done)>;

class TApplicationEvents : public QObject {
    Q_OBJECT
public:
    explicit TApplicationEvents(QObject* AOwner);

    TIdleEvent OnIdle;

private:
    void queueEmptied();
    bool inIdle_ = false;   // a message box opened by the handler must not re-enter it
};
