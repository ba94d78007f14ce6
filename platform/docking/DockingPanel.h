#pragma once
// A dock panel: a caption bar (picture, caption, and the maximise,
// auto-hide and close buttons) over a client area holding the panel's own
// controls. Its caption floats it when dragged out; a double-click on a
// floating panel's caption docks it back where it was.
#include "platform/docking/DockingControl.h"

#include <QPoint>

class QToolButton;
class TdxDockPanel;
class TdxVertContainerDockSite;

class TdxDockCaption : public QWidget {
    Q_OBJECT
public:
    explicit TdxDockCaption(TdxDockPanel* panel);
    QToolButton* MaximizeButton() const { return maximize_; }
    QToolButton* AutoHideButton() const { return autoHide_; }
    QToolButton* CloseButton() const { return close_; }
    int PreferredHeight() const;
    void UpdateButtons();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void PlaceButtons();
    TdxDockPanel* panel_;
    QToolButton* maximize_;
    QToolButton* autoHide_;
    QToolButton* close_;
    int restoreShown_ = -1;   // which picture the buttons show, -1 none yet
    int lyingPinShown_ = -1;
    bool pressed_ = false;
    QPoint pressGlobal_;
    QPoint pressOffset_;  // from the dragged control's top-left
};

class TdxDockPanel : public TdxCustomDockControl {
    Q_OBJECT
public:
    explicit TdxDockPanel(QWidget* parent = nullptr);

    TdxDockCaption* CaptionBar() const { return caption_; }
    // Where the panel's own controls go: all of it below the caption bar.
    QRect ClientRect() const;

    // Hides the panel where it is; its controls live on.
    void Close();
    bool IsClosed() const { return closed_; }
    bool HasVisibleContent() const override { return !closed_; }
    int CollapsedHeight() const override;

    // Lays out the panel's controls in the client area by their "Align"
    // property (alNone 0, alTop 1, alBottom 2, alLeft 3, alRight 4,
    // alClient 5); a control without one fills the client area.
    void ArrangeMembers() override;

    // What a caption drag floats: the tab container holding this panel, or
    // the panel itself.
    TdxCustomDockControl* FloatTarget();
    // The vertical container the maximise button acts on, with the member
    // there that holds this panel; null where there is none.
    TdxVertContainerDockSite* MaximizeContainer(TdxCustomDockControl** member) const;

protected:
    void ApplyLook() override;
    void childEvent(QChildEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool closed_ = false;
    bool arrangeQueued_ = false;
    // Made in the constructor's body: adding it as a child already runs
    // childEvent, which reads the flags above.
    TdxDockCaption* caption_ = nullptr;
};
