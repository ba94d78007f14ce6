/*
 * Keeps the look, options and auto-hide timing that all dock controls share. Every setter for look
 * or options stores its value and emits Changed. Each dock control that SetManager connected then
 * reapplies its look and lays out again. The defaults are an 11 px Tahoma font with a sans-serif
 * fallback hint, the palette's button colour and a fixed option set.
 */
#include "platform/docking/DockingManager.h"

#include "platform/base/ImageList.h"

#include <QApplication>
#include <QPalette>

TdxDockingManager::TdxDockingManager(QObject* owner)
    : QObject(owner), font_(DefaultFont()), color_(QApplication::palette().color(QPalette::Button)),
      options_(DefaultOptions())
{
}

QFont TdxDockingManager::DefaultFont()
{
    QFont font(QStringLiteral("Tahoma"));
    // A pixel size sets the height in device pixels rather than in points.
    font.setPixelSize(11);
    // Font matching falls back by this hint where Tahoma is missing.
    font.setStyleHint(QFont::SansSerif);
    return font;
}

TdxDockingOptions TdxDockingManager::DefaultOptions()
{
    return doActivateAfterDocking | doDblClickDocking | doFloatingOnTop | doTabContainerHasCaption |
           doTabContainerCanAutoHide | doSideContainerCanClose | doSideContainerCanAutoHide |
           doTabContainerCanInSideContainer;
}

void TdxDockingManager::SetFont(const QFont& font)
{
    font_ = font;
    // A font given without a style hint gets the same sans-serif fallback as the default font.
    if (font_.styleHint() == QFont::AnyStyle)
        font_.setStyleHint(QFont::SansSerif);
    emit Changed();
}

void TdxDockingManager::SetFontColor(const QColor& color)
{
    fontColor_ = color;
    emit Changed();
}

void TdxDockingManager::SetColor(const QColor& color)
{
    color_ = color;
    emit Changed();
}

void TdxDockingManager::SetImages(TImageList* images)
{
    images_ = images;
    emit Changed();
}

QIcon TdxDockingManager::Image(int index) const
{
    // Gives an empty icon when there is no list (the QPointer also becomes null if the list is
    // destroyed) or when the index is negative.
    return images_ && index >= 0 ? images_->Icon(index) : QIcon();
}

void TdxDockingManager::SetOptions(TdxDockingOptions options)
{
    options_ = options;
    emit Changed();
}
