/*
 * Tool bar and cool bar frames; the tool bar hands its image list to every tool button beneath it.
 */
#include "platform/base/ToolBars.h"

#include "platform/base/Buttons.h"

TToolBar::TToolBar(QWidget* parent) : QFrame(parent) {}

void TToolBar::SetImages(const TImageList* images)
{
    images_ = images;
    for (auto* button : findChildren<TToolButton*>())
        button->SetImages(images);
}

TCoolBar::TCoolBar(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
}
