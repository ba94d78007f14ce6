#pragma once
// The slider. It owns its range and position; the Qt slider only shows them.
//  - Writing Position clamps it to [Min, Max] and runs OnChange only when the
//    stored position changes.
//  - Writing Max below Min is ignored; otherwise the position is pulled into
//    the new range, which is a change when it moves.
//  - Every scroll report of the user's input (drag, click beside the thumb,
//    keys, wheel, the end of a drag) stores the control's position and runs
//    OnChange, even when the position stays.
#include "platform/base/Events.h"

#include <QSlider>

class TTrackBar : public QSlider {
    Q_OBJECT
    Q_PROPERTY(int Min READ Min WRITE SetMin)
    Q_PROPERTY(int Max READ Max WRITE SetMax)
    Q_PROPERTY(int Position READ Position WRITE SetPosition)
    Q_PROPERTY(int PageSize READ PageSize WRITE SetPageSize)
    Q_PROPERTY(int Frequency READ Frequency WRITE SetFrequency)
    Q_PROPERTY(int ThumbLength READ ThumbLength WRITE SetThumbLength)
public:
    explicit TTrackBar(QWidget* parent = nullptr);

    int Min() const { return min_; }
    void SetMin(int value);
    int Max() const { return max_; }
    void SetMax(int value);
    int Position() const { return position_; }
    void SetPosition(int value);
    int PageSize() const { return pageStep(); }
    void SetPageSize(int value) { setPageStep(value); }
    int Frequency() const { return tickInterval(); }
    void SetFrequency(int value) { setTickInterval(value); }
    int ThumbLength() const { return thumbLength_; }
    void SetThumbLength(int value) { thumbLength_ = value; }

    // The hint is the control's tool tip, kept as bytes of the code page.
    std::string Hint() const;
    void SetHint(const std::string& text);

    TNotifyEvent OnChange;

protected:
    // Declared by every control; the slider leaves them unpublished, a
    // subclass may publish them. Raised after the control handled the press
    // or release, for the left, right and middle buttons.
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void userScrolled();
    void rangeChanged();
    void showState();
    void changedByProgram();
    void changedByUser();

    int min_ = 0;
    int max_ = 10;
    int position_ = 0;
    int thumbLength_ = 20;
};
