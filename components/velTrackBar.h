#pragma once
// The seek slider: the platform slider with its mouse press and release
// events made bindable, under the lower-case names the window binds.
#include "platform/base/TrackBar.h"

class TvelTrackBar : public TTrackBar {
    Q_OBJECT
public:
    explicit TvelTrackBar(QWidget* parent = nullptr);

    TMouseEvent& onMouseDown = OnMouseDown;
    TMouseEvent& onMouseUp = OnMouseUp;
};
