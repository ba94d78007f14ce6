/*
 * Keeps the range and position in its own fields and mirrors them into the Qt slider through
 * showState, with the slider's signals blocked, so only the user's input reaches userScrolled.
 * Program writes clamp the value and call OnChange directly, and only when the stored position
 * moves. User moves read sliderPosition and pass OnChange to RaiseEvent. Presses and releases are
 * handled by QSlider first, then mapped to TMouseButton for OnMouseDown and OnMouseUp.
 */
#include "platform/base/TrackBar.h"

#include "platform/base/CodePage.h"

#include <QMouseEvent>
#include <QSignalBlocker>
#include <algorithm>
#include <optional>

namespace {
// Back, forward and other extra buttons map to nothing, so they raise no mouse event.
std::optional<TMouseButton> buttonOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return TMouseButton::mbLeft;
    case Qt::RightButton:
        return TMouseButton::mbRight;
    case Qt::MiddleButton:
        return TMouseButton::mbMiddle;
    default:
        return std::nullopt;
    }
}
}  // namespace

TTrackBar::TTrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setPageStep(2);
    setTickInterval(1);
    setTickPosition(QSlider::NoTicks);
    setTracking(true);
    // Pushes the default range 0 to 10 and position 0 into the slider.
    showState();
    // actionTriggered comes for every user move, before the value settles;
    // sliderPosition() already holds the new place.
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int) { userScrolled(); });
    connect(this, &QAbstractSlider::sliderReleased, this, [this] { userScrolled(); });
}

void TTrackBar::SetMin(int value)
{
    // A minimum above the maximum is ignored, which keeps min_ <= max_ as std::clamp requires.
    if (value > max_)
        return;
    min_ = value;
    rangeChanged();
}

void TTrackBar::SetMax(int value)
{
    if (value < min_)
        return;
    max_ = value;
    rangeChanged();
}

// The position is pulled into the new range; a move is a change.
void TTrackBar::rangeChanged()
{
    // Min 0, max 10 and position 3, then SetMin(5): the position clamps to 5, moved is true and
    // OnChange runs.
    const int clamped = std::clamp(position_, min_, max_);
    const bool moved = clamped != position_;
    position_ = clamped;
    showState();
    if (moved)
        changedByProgram();
}

void TTrackBar::SetPosition(int value)
{
    const int clamped = std::clamp(value, min_, max_);
    // With max 10 and the position already at 10, SetPosition(12) clamps to 10 and returns here
    // without an event.
    if (clamped == position_)
        return;
    position_ = clamped;
    showState();
    changedByProgram();
}

std::string TTrackBar::Hint() const
{
    return ToSystemBytes(toolTip());
}

void TTrackBar::SetHint(const std::string& text)
{
    setToolTip(FromSystemBytes(text));
}

void TTrackBar::userScrolled()
{
    // The position is stored and reported even when it equals the old one, since the end of a drag
    // repeats the last value.
    position_ = std::clamp(sliderPosition(), min_, max_);
    changedByUser();
}

void TTrackBar::showState()
{
    // Programmatic changes are shown without echoing the slider's signals.
    const QSignalBlocker blocker(this);
    setRange(min_, max_);
    setValue(position_);
    setSliderPosition(position_);
}

void TTrackBar::changedByProgram()
{
    if (OnChange)
        OnChange(this);
}

void TTrackBar::changedByUser()
{
    if (OnChange)
        RaiseEvent([this] { OnChange(this); });
}

void TTrackBar::mousePressEvent(QMouseEvent* event)
{
    QSlider::mousePressEvent(event);
    const auto button = buttonOf(event->button());
    if (button && OnMouseDown) {
        const QPoint at = event->position().toPoint();
        RaiseEvent([&] { OnMouseDown(this, *button, event->modifiers(), at.x(), at.y()); });
    }
}

void TTrackBar::mouseReleaseEvent(QMouseEvent* event)
{
    QSlider::mouseReleaseEvent(event);
    const auto button = buttonOf(event->button());
    if (button && OnMouseUp) {
        const QPoint at = event->position().toPoint();
        RaiseEvent([&] { OnMouseUp(this, *button, event->modifiers(), at.x(), at.y()); });
    }
}
