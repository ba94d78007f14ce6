/*
 * Wraps a precise QTimer whose ticks run OnTimer through RaiseEvent; every change of state goes
 * through apply.
 */
#include "platform/base/Timer.h"

TTimer::TTimer(QObject* AOwner) : QObject(AOwner)
{
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (OnTimer)
            RaiseEvent([this] { OnTimer(this); });
    });
    apply();
}

void TTimer::SetEnabled(bool value)
{
    if (value == enabled_)
        return;
    enabled_ = value;
    apply();
}

void TTimer::SetInterval(int ms)
{
    if (ms == interval_)
        return;
    interval_ = ms;
    apply();
}

void TTimer::apply()
{
    timer_.stop();
    // An interval of zero or less leaves the timer stopped even when enabled.
    if (enabled_ && interval_ > 0)
        timer_.start(interval_);
}
