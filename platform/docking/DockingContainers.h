#pragma once
// Containers: a vertical container stacks its members with a splitter
// between neighbours; a tab container shows one member at a time, with the
// tabs along its bottom.
#include "platform/docking/DockingControl.h"

#include <QPointer>

class QTabBar;
class TdxDockingSplitter;

class TdxContainerDockSite : public TdxCustomDockControl {
    Q_OBJECT
    Q_PROPERTY(int ActiveChildIndex READ ActiveChildIndex WRITE setActiveChildIndex)
public:
    explicit TdxContainerDockSite(QWidget* parent = nullptr);
    // Index among DockedMembers, -1 for none.
    virtual int ActiveChildIndex() const;
    virtual void setActiveChildIndex(int index);
    // A container with nothing left to show gives up its room.
    bool HasVisibleContent() const override;

protected:
    // The members that take room here now.
    QList<TdxCustomDockControl*> ShownMembers();
    int storedActiveIndex_ = -1;
};

// Members top to bottom: each takes its OriginalHeight, the last the rest.
class TdxVertContainerDockSite : public TdxContainerDockSite {
    Q_OBJECT
public:
    explicit TdxVertContainerDockSite(QWidget* parent = nullptr);
    void ArrangeMembers() override;
    int CollapsedHeight() const override;

    // Moves the boundary below the shown member at `index` to y (in this
    // control's coordinates), as dragging the splitter there does.
    void MoveSplitter(int index, int y);
    QList<TdxDockingSplitter*> Splitters() const { return splitters_; }

    // One member fills the container, the others keep only their captions.
    void ToggleMaximized(TdxCustomDockControl* member);
    TdxCustomDockControl* MaximizedMember() const { return maximized_; }

private:
    QList<TdxDockingSplitter*> splitters_;
    QPointer<TdxCustomDockControl> maximized_;
};

class TdxTabContainerDockSite : public TdxContainerDockSite {
    Q_OBJECT
public:
    explicit TdxTabContainerDockSite(QWidget* parent = nullptr);
    int ActiveChildIndex() const override;
    void setActiveChildIndex(int index) override;
    TdxCustomDockControl* ActiveChild();
    QTabBar* TabBar() const { return tabs_; }

    void ArrangeMembers() override;
    void MemberChanged(TdxCustomDockControl* member) override;
    void ActivateMember(TdxCustomDockControl* member) override;
    int CollapsedHeight() const override;

protected:
    void ApplyLook() override;

private:
    void UpdateTabs(const QList<TdxCustomDockControl*>& shown);
    QTabBar* tabs_;
    QList<QPointer<TdxCustomDockControl>> tabMembers_;
    QPointer<TdxCustomDockControl> active_;
};

// The grip between two members of a vertical container.
class TdxDockingSplitter : public QWidget {
    Q_OBJECT
public:
    TdxDockingSplitter(TdxVertContainerDockSite* container, int index);
    void SetIndex(int index) { index_ = index; }
    static constexpr int Thickness = 5;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    TdxVertContainerDockSite* container_;
    int index_;
};
