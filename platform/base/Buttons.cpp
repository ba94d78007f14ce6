/*
 * Builds the flat speed button, the image-list tool button and the check box; each button forwards
 * a Qt click to OnClick through RaiseEvent, and only when a handler is set.
 */
#include "platform/base/Buttons.h"

#include "platform/base/ImageList.h"

TSpeedButton::TSpeedButton(QWidget* parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setIconSize(QSize(16, 16));
    connect(this, &QToolButton::clicked, this, [this] {
        if (OnClick)
            RaiseEvent([this] { OnClick(this); });
    });
}

void TSpeedButton::SetEnabled(bool value)
{
    if (value != isEnabled())
        setEnabled(value);
}

void TSpeedButton::SetGlyph(const QPixmap& strip)
{
    // The strip's height is the side of each square picture: a 32 x 16 strip gives the normal
    // picture at x 0 and the disabled one at x 16.
    const int side = strip.height();
    QIcon icon;
    icon.addPixmap(strip.copy(0, 0, side, side), QIcon::Normal);
    icon.addPixmap(strip.copy(side, 0, side, side), QIcon::Disabled);
    setIcon(icon);
}

TToolButton::TToolButton(QWidget* parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setIconSize(QSize(16, 16));
    connect(this, &QToolButton::clicked, this, [this] {
        if (OnClick)
            RaiseEvent([this] { OnClick(this); });
    });
}

void TToolButton::SetImageIndex(int index)
{
    imageIndex_ = index;
    setIcon(images_ ? images_->Icon(index) : QIcon());
}

void TToolButton::SetImages(const TImageList* images)
{
    images_ = images;
    // Reapplies the stored index, so a button given its index before its list still gets its
    // picture.
    SetImageIndex(imageIndex_);
}

TCheckBox::TCheckBox(QWidget* parent) : QCheckBox(parent) {}
