#pragma once
// The non-visual docking manager: where every dock site and panel finds its
// look (font, colours, pictures), its behaviour options and its timing.
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QObject>
#include <QPointer>

#include "platform/base/ImageList.h"

enum TdxDockingOption : unsigned {
    doActivateAfterDocking = 1u << 0,
    doDblClickDocking = 1u << 1,
    doFloatingOnTop = 1u << 2,
    doFreeOnClose = 1u << 3,
    doUndockOnClose = 1u << 4,
    doTabContainerHasCaption = 1u << 5,
    doTabContainerCanClose = 1u << 6,
    doTabContainerCanAutoHide = 1u << 7,
    doSideContainerHasCaption = 1u << 8,
    doSideContainerCanClose = 1u << 9,
    doSideContainerCanAutoHide = 1u << 10,
    doTabContainerCanInSideContainer = 1u << 11,
    doSideContainerCanInTabContainer = 1u << 12,
    doSideContainerCanInSideContainer = 1u << 13,
    doImmediatelyHideOnAutoHide = 1u << 14,
    doHideAutoHideIfActive = 1u << 15,
    doUseCaptionAreaToClientDocking = 1u << 16,
};
// A set of TdxDockingOption bits. The kit acts on doActivateAfterDocking,
// doDblClickDocking, doFloatingOnTop, doFreeOnClose and
// doImmediatelyHideOnAutoHide; the others describe arrangements this kit
// does not offer (docking by dragging, container captions) and change nothing.
using TdxDockingOptions = unsigned;

class TdxDockingManager : public QObject {
    Q_OBJECT
public:
    explicit TdxDockingManager(QObject* owner);

    // Captions and tabs; "Tahoma" 11 px by default, the system sans where
    // Tahoma is not installed.
    QFont Font() const { return font_; }
    void SetFont(const QFont& font);
    QColor FontColor() const { return fontColor_; }
    void SetFontColor(const QColor& color);
    // Caption bars, tab rows and the auto-hide strip.
    QColor Color() const { return color_; }
    void SetColor(const QColor& color);

    TImageList* Images() const { return images_; }
    void SetImages(TImageList* images);
    // The picture at index of Images, or an empty icon.
    QIcon Image(int index) const;

    TdxDockingOptions Options() const { return options_; }
    void SetOptions(TdxDockingOptions options);
    bool HasOption(TdxDockingOption option) const { return (options_ & option) != 0; }

    // Auto-hide timing in milliseconds: pointing time before a panel slides
    // out, time after the pointer left before it slides back, slide length.
    int AutoShowInterval() const { return autoShowInterval_; }
    void SetAutoShowInterval(int ms) { autoShowInterval_ = ms; }
    int AutoHideInterval() const { return autoHideInterval_; }
    void SetAutoHideInterval(int ms) { autoHideInterval_ = ms; }
    int AutoHideMovingInterval() const { return autoHideMovingInterval_; }
    void SetAutoHideMovingInterval(int ms) { autoHideMovingInterval_ = ms; }

    static QFont DefaultFont();
    static TdxDockingOptions DefaultOptions();

signals:
    // The look changed: sites and panels repaint with it.
    void Changed();

private:
    QFont font_;
    QColor fontColor_{Qt::black};
    QColor color_;
    QPointer<TImageList> images_;
    TdxDockingOptions options_;
    int autoShowInterval_ = 150;
    int autoHideInterval_ = 300;
    int autoHideMovingInterval_ = 120;
};
