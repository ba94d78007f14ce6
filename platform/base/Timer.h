#pragma once
// The periodic timer. Writing Enabled acts only on a change, so a running
// timer is never restarted by switching it on again; switching it on starts
// a fresh period.
#include "platform/base/Events.h"

#include <QObject>
#include <QTimer>

class TTimer : public QObject {
    Q_OBJECT
public:
    explicit TTimer(QObject* AOwner);

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    int Interval() const { return interval_; }
    void SetInterval(int ms);

    // Time left of the running period, -1 when off.
    int RemainingTime() const { return timer_.remainingTime(); }

    TNotifyEvent OnTimer;

private:
    void apply();
    QTimer timer_;
    bool enabled_ = true;
    int interval_ = 1000;
};
