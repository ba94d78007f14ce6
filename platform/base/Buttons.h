#pragma once
// Buttons: the flat speed button with its normal and disabled pictures, the
// tool button showing a picture of its tool bar's image list, and the check
// box. Clicks reach their handler through RaiseEvent.
#include "platform/base/Events.h"

#include <QCheckBox>
#include <QToolButton>

class TImageList;

class TSpeedButton : public QToolButton {
    Q_OBJECT
public:
    explicit TSpeedButton(QWidget* parent = nullptr);

    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool value);   // acts only on a change
    // A strip of two pictures side by side: normal, then disabled.
    void SetGlyph(const QPixmap& strip);

    TNotifyEvent OnClick;
};

class TToolButton : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
public:
    explicit TToolButton(QWidget* parent = nullptr);

    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index);
    void SetImages(const TImageList* images);

    TNotifyEvent OnClick;

private:
    const TImageList* images_ = nullptr;
    int imageIndex_ = -1;
};

class TCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TCheckBox(QWidget* parent = nullptr);

    bool Checked() const { return isChecked(); }
    void SetChecked(bool value) { setChecked(value); }
};
