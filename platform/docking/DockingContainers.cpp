/*
 * Lays out the members of the docking containers. The base class decides which members take room:
 * those that are not auto-hidden and have visible content. A container with none of those reports
 * no content of its own. The vertical container stacks the shown members by their OriginalHeight,
 * keeps a splitter on each boundary, and turns a splitter drag into new OriginalHeights before it
 * lays out again. The tab container keeps a QTabBar in step with its shown members and shows only
 * the active one. Each change of active member, size or maximized state ends in ArrangeMembers.
 */
#include "platform/docking/DockingContainers.h"

#include "platform/docking/DockingManager.h"

#include <QMouseEvent>
#include <QTabBar>
#include <algorithm>

TdxContainerDockSite::TdxContainerDockSite(QWidget* parent) : TdxCustomDockControl(parent) {}

// The base class only stores the index; the tab container overrides this to report the member
// actually active.
int TdxContainerDockSite::ActiveChildIndex() const
{
    return storedActiveIndex_;
}

void TdxContainerDockSite::setActiveChildIndex(int index)
{
    storedActiveIndex_ = index;
}

bool TdxContainerDockSite::HasVisibleContent() const
{
    const auto members = DockedMembers();
    return std::any_of(members.begin(), members.end(), [](const TdxCustomDockControl* member) {
        return !member->IsAutoHidden() && member->HasVisibleContent();
    });
}

QList<TdxCustomDockControl*> TdxContainerDockSite::ShownMembers()
{
    QList<TdxCustomDockControl*> shown;
    for (TdxCustomDockControl* member : DockedMembers()) {
        if (member->IsAutoHidden())
            continue;
        if (member->HasVisibleContent())
            shown.append(member);
    }
    return shown;
}

// Vertical container

TdxVertContainerDockSite::TdxVertContainerDockSite(QWidget* parent) : TdxContainerDockSite(parent) {}

int TdxVertContainerDockSite::CollapsedHeight() const
{
    int height = 0;
    for (const TdxCustomDockControl* member : DockedMembers())
        if (!member->isHidden())
            height += member->CollapsedHeight();
    return height;
}

void TdxVertContainerDockSite::ArrangeMembers()
{
    // Visibility is set first, because ShownMembers reads HasVisibleContent and a member without
    // content must take no room. Auto-hidden members are left as they are.
    for (TdxCustomDockControl* member : DockedMembers())
        if (!member->IsAutoHidden())
            member->setVisible(member->HasVisibleContent());
    const QList<TdxCustomDockControl*> shown = ShownMembers();
    // A maximized member that is no longer shown loses that state, so the normal layout applies.
    // The QPointer also clears itself when the member is deleted.
    if (maximized_ && !shown.contains(maximized_))
        maximized_ = nullptr;

    if (maximized_) {
        int collapsed = 0;
        for (TdxCustomDockControl* member : shown)
            if (member != maximized_)
                collapsed += member->CollapsedHeight();
        int y = 0;
        for (TdxCustomDockControl* member : shown) {
            // With a member maximized, each other member gets its collapsed height and the
            // maximized one the rest, never below 0. A height of 400 with two others at 20 each
            // leaves 360.
            const int h = member == maximized_ ? std::max(height() - collapsed, 0) : member->CollapsedHeight();
            member->setGeometry(0, y, width(), h);
            y += h;
        }
    } else {
        // Room every member below keeps at least, so none is pushed out.
        QList<int> reserve(shown.size() + 1, 0);
        // reserve[i] holds the collapsed heights of members i to the end, and reserve[n] is 0.
        // Collapsed heights 20, 30, 25 give {75, 55, 25, 0}. With no member shown, i starts at -1
        // and the loop does not run.
        for (auto i = shown.size() - 1; i >= 0; --i)
            reserve[i] = reserve[i + 1] + shown[i]->CollapsedHeight();
        int y = 0;
        for (qsizetype i = 0; i < shown.size(); ++i) {
            // Each member gets its OriginalHeight, cut to what remains once the members below have
            // their collapsed height. The last member takes all that remains. Height 300,
            // originals 100 and 250, collapsed 20/30/25: the first member gets 100 (room 245), the
            // second 175 (room 175), the last 25.
            const int room = std::max(height() - y - reserve[i + 1], 0);
            const int h = i + 1 == shown.size() ? room : std::clamp(shown[i]->OriginalHeight(), 0, room);
            shown[i]->setGeometry(0, y, width(), h);
            y += h;
        }
    }

    const auto boundaries = std::max<qsizetype>(shown.size() - 1, 0);
    // Splitters are only ever added, and each keeps the index it was made with. Spare ones, and
    // all of them while a member is maximized, are hidden.
    while (splitters_.size() < boundaries)
        splitters_.append(new TdxDockingSplitter(this, static_cast<int>(splitters_.size())));
    for (qsizetype i = 0; i < splitters_.size(); ++i) {
        TdxDockingSplitter* splitter = splitters_[i];
        if (i >= boundaries || maximized_) {
            splitter->hide();
            continue;
        }
        // The grip straddles the boundary, over the neighbours' edges.
        const int boundary = shown[i]->geometry().bottom() + 1;
        // The boundary is the top of the next member. A Thickness of 5 puts the grip 2 pixels
        // above it, and it is raised over both neighbours.
        splitter->setGeometry(0, boundary - TdxDockingSplitter::Thickness / 2, width(), TdxDockingSplitter::Thickness);
        splitter->show();
        splitter->raise();
    }
}

void TdxVertContainerDockSite::MoveSplitter(int index, int y)
{
    const QList<TdxCustomDockControl*> shown = ShownMembers();
    if (index < 0 || index + 1 >= shown.size() || maximized_)
        return;
    TdxCustomDockControl* upper = shown[index];
    TdxCustomDockControl* lower = shown[index + 1];
    const int top = upper->y();
    const int bottom = lower->geometry().bottom() + 1;
    // The upper member keeps at least its collapsed height and leaves the lower one at least its
    // own. With top 0, bottom 300 and collapsed heights 20 and 30, a drag to 290 gives 270.
    const int newHeight =
        std::clamp(y - top, upper->CollapsedHeight(), std::max(bottom - top - lower->CollapsedHeight(), upper->CollapsedHeight()));
    const int delta = newHeight - upper->height();
    upper->setOriginalHeight(newHeight);
    // The lower member gives up what the upper one gained, but never drops below its collapsed
    // height.
    if (index + 2 < shown.size())  // the last member takes the rest anyway
        lower->setOriginalHeight(std::max(lower->height() - delta, lower->CollapsedHeight()));
    ArrangeMembers();
}

void TdxVertContainerDockSite::ToggleMaximized(TdxCustomDockControl* member)
{
    // Toggling the member already maximized, or passing one that is not docked here, clears the
    // state.
    maximized_ = (maximized_ == member || !DockedMembers().contains(member)) ? nullptr : member;
    ArrangeMembers();
    // Caption buttons show the new state, also those of panels in a tab
    // container and of a member whose size stayed.
    for (TdxCustomDockControl* m : DockedMembers())
        m->ArrangeTree();
}

TdxDockingSplitter::TdxDockingSplitter(TdxVertContainerDockSite* container, int index)
    : QWidget(container), container_(container), index_(index)
{
    setCursor(Qt::SplitVCursor);
}

void TdxDockingSplitter::mouseMoveEvent(QMouseEvent* event)
{
    // The splitter only moves while the left button is held; the pointer is mapped into the
    // container's coordinates.
    if (event->buttons() & Qt::LeftButton)
        container_->MoveSplitter(index_, mapToParent(event->position().toPoint()).y());
}

// Tab container

TdxTabContainerDockSite::TdxTabContainerDockSite(QWidget* parent)
    : TdxContainerDockSite(parent), tabs_(new QTabBar(this))
{
    tabs_->setObjectName(QStringLiteral("tabs"));
    tabs_->setShape(QTabBar::RoundedSouth);
    tabs_->setDrawBase(true);
    tabs_->setExpanding(false);
    tabs_->setUsesScrollButtons(true);
    storedActiveIndex_ = 0;
    // Only a user's switch reaches this, because UpdateTabs blocks the bar's signals while it
    // changes tabs. The index is checked against tabMembers_, whose entries may have become null.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int tab) {
        if (tab >= 0 && tab < tabMembers_.size() && tabMembers_[tab]) {
            active_ = tabMembers_[tab];
            ArrangeMembers();
        }
    });
}

TdxCustomDockControl* TdxTabContainerDockSite::ActiveChild()
{
    const QList<TdxCustomDockControl*> shown = ShownMembers();
    // A set active_ that is no longer shown skips the stored index and falls through to the first
    // shown member.
    if (active_ && shown.contains(active_))
        return active_;
    // Stored index first (members may arrive after the property is set),
    // then the first member still shown.
    const QList<TdxCustomDockControl*> members = DockedMembers();
    if (!active_ && storedActiveIndex_ >= 0 && storedActiveIndex_ < members.size() &&
        shown.contains(members[storedActiveIndex_]))
        return members[storedActiveIndex_];
    return shown.isEmpty() ? nullptr : shown.first();
}

int TdxTabContainerDockSite::ActiveChildIndex() const
{
    // ActiveChild is not const, since ShownMembers is not. The stored index is returned when no
    // member is active.
    auto* self = const_cast<TdxTabContainerDockSite*>(this);
    TdxCustomDockControl* active = self->ActiveChild();
    return active ? static_cast<int>(DockedMembers().indexOf(active)) : storedActiveIndex_;
}

void TdxTabContainerDockSite::setActiveChildIndex(int index)
{
    storedActiveIndex_ = index;
    const QList<TdxCustomDockControl*> members = DockedMembers();
    // An index out of range clears active_, so ActiveChild falls back to the first shown member.
    active_ = index >= 0 && index < members.size() ? members[index] : nullptr;
    ArrangeMembers();
}

void TdxTabContainerDockSite::ActivateMember(TdxCustomDockControl* member)
{
    if (DockedMembers().contains(member)) {
        active_ = member;
        ArrangeMembers();
    }
}

void TdxTabContainerDockSite::MemberChanged(TdxCustomDockControl*)
{
    ArrangeMembers();
}

int TdxTabContainerDockSite::CollapsedHeight() const
{
    auto* self = const_cast<TdxTabContainerDockSite*>(this);
    TdxCustomDockControl* active = self->ActiveChild();
    return active ? active->CollapsedHeight() : 0;
}

void TdxTabContainerDockSite::ApplyLook()
{
    if (TdxDockingManager* manager = Manager())
        tabs_->setFont(manager->Font());
    UpdateTabs(ShownMembers());
}

void TdxTabContainerDockSite::ArrangeMembers()
{
    const QList<TdxCustomDockControl*> shown = ShownMembers();
    TdxCustomDockControl* active = ActiveChild();
    // The fallback choice is written back, so it stays active and UpdateTabs marks its tab as
    // current.
    if (active)
        active_ = active;
    UpdateTabs(shown);
    // The tab bar sits along the bottom at its hinted height, and is hidden and zero tall when
    // nothing is shown; the page fills the rest.
    const int tabHeight = shown.isEmpty() ? 0 : tabs_->sizeHint().height();
    tabs_->setGeometry(0, height() - tabHeight, width(), tabHeight);
    tabs_->setVisible(!shown.isEmpty());
    const QRect page(0, 0, width(), std::max(height() - tabHeight, 0));
    for (TdxCustomDockControl* member : DockedMembers()) {
        if (member->IsAutoHidden())
            continue;
        if (!shown.contains(member)) {
            member->hide();
            continue;
        }
        member->setGeometry(page);
        // Every shown member gets the full page, and only the active one is made visible.
        member->setVisible(member == active);
    }
}

void TdxTabContainerDockSite::UpdateTabs(const QList<TdxCustomDockControl*>& shown)
{
    // Without the blocker, removing, adding or selecting tabs would emit currentChanged, which
    // would reset active_ and re-enter ArrangeMembers.
    const QSignalBlocker blocker(tabs_);
    // Tabs are reused by position: surplus ones are removed from the end, missing ones appended,
    // and each gets its text and icon rewritten. tabMembers_ maps each tab back to its member for
    // currentChanged.
    while (tabs_->count() > shown.size())
        tabs_->removeTab(tabs_->count() - 1);
    tabMembers_.clear();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const int tab = static_cast<int>(i);
        if (tab >= tabs_->count())
            tabs_->addTab(QString());
        tabs_->setTabText(tab, shown[i]->Caption());
        tabs_->setTabIcon(tab, Manager() ? Manager()->Image(shown[i]->ImageIndex()) : QIcon());
        tabMembers_.append(shown[i]);
        if (shown[i] == active_)
            tabs_->setCurrentIndex(tab);
    }
}
