#pragma once
// Dock sites: a layout site places its members by their DockType, the root
// site also keeps the auto-hide strip and slides auto-hidden panels out of it.
#include "platform/docking/DockingAutoHide.h"
#include "platform/docking/DockingControl.h"

#include <QPointer>

class QPropertyAnimation;
class QTimer;

// Members docked at a side take their OriginalWidth/OriginalHeight across
// that side, in stored order; client members share the rest, later ones on
// top (so an empty client site is covered by the container over it).
class TdxLayoutDockSite : public TdxCustomDockControl {
    Q_OBJECT
public:
    explicit TdxLayoutDockSite(QWidget* parent = nullptr);
    void ArrangeMembers() override;

protected:
    // The area the members share.
    virtual QRect MembersRect() const { return rect(); }
};

class TdxDockSite : public TdxLayoutDockSite {
    Q_OBJECT
public:
    explicit TdxDockSite(QWidget* parent = nullptr);

    // Ends loading: hands the manager to the whole tree, moves the panels
    // stored as auto-hidden to the strip (hidden) and lays everything out.
    void Loaded(TdxDockingManager* manager);

    TdxAutoHideStrip* AutoHideStrip() const { return strip_; }
    static constexpr int StripWidth = TdxAutoHideStrip::Width;

    // Slides an auto-hidden control out over the layout, or back.
    void ShowAutoHidden(TdxCustomDockControl* control);
    void HideAutoHidden();
    // Puts a shown auto-hidden control away without sliding.
    void HideAutoHiddenNow() override;
    TdxCustomDockControl* ShownAutoHidden() const { return shown_; }
    // The slide; its finished() signal marks the end of a slide out or back.
    QPropertyAnimation* SlideAnimation() const { return slide_; }

    // Pins a docked control to the strip, and back to where it was docked.
    void AutoHideControl(TdxCustomDockControl* control) override;
    void RestoreAutoHidden(TdxCustomDockControl* control) override;

    // Pointer entry points, fed by the strip's tabs.
    void PointerEnteredTab(TdxCustomDockControl* control);
    void PointerLeftTab(TdxCustomDockControl* control);

    void ArrangeMembers() override;
    void MemberChanged(TdxCustomDockControl* member) override;

protected:
    bool IsRootSite() const override { return true; }
    QRect MembersRect() const override;
    void ApplyLook() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateStrip();
    QRect ShownGeometry(TdxCustomDockControl* control) const;
    void StartHideTimer();
    void HideTimeout();

    TdxAutoHideStrip* strip_;
    QPointer<TdxCustomDockControl> shown_;
    QPointer<TdxCustomDockControl> pending_;
    QPropertyAnimation* slide_;
    QTimer* showTimer_;
    QTimer* hideTimer_;
    bool slidingBack_ = false;
    bool tabHovered_ = false;
    bool panelHovered_ = false;
};
