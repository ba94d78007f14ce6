/*
 * Lays out dock sites. A layout site places members by DockType inside MembersRect: side members
 * take room in member order, then clients fill what is left. TdxDockSite is the root site. Loaded
 * hands the manager to the whole tree and turns stored AutoHide values into auto-hidden members.
 * Auto-hidden members are moved into the root site and listed as tabs on a strip along its left
 * edge. Pointing at a tab starts a show timer, after which the panel slides out through a geometry
 * animation. Leaving the tab or the panel starts a hide timer, after which it slides back, and
 * only one panel (shown_) is out at a time.
 */
#include "platform/docking/DockingSites.h"

#include "platform/docking/DockingManager.h"

#include <QEvent>
#include <QPropertyAnimation>
#include <QTimer>
#include <algorithm>

TdxLayoutDockSite::TdxLayoutDockSite(QWidget* parent) : TdxCustomDockControl(parent) {}

void TdxLayoutDockSite::ArrangeMembers()
{
    // MembersRect is the area members may use; the root site leaves out its strip.
    QRect free = MembersRect();
    QList<TdxCustomDockControl*> clients;
    for (TdxCustomDockControl* member : DockedMembers()) {
        // Auto-hidden members are positioned by TdxDockSite::ArrangeMembers, not here.
        if (member->IsAutoHidden())
            continue;
        // Closed panels and emptied containers are hidden and take no room.
        member->setVisible(member->HasVisibleContent());
        if (member->isHidden())
            continue;
        // Earlier side members take the full extent. In a 400×300 site, a left member 100 wide
        // then a top member 50 high gives: left 100×300, top 300×50 at x 100, and client 300×250.
        switch (member->DockType()) {
        case dtTop: {
            // clamp keeps an oversized size within the free space: an OriginalHeight of 500 in 300
            // free pixels gets 300 and leaves clients 0 high.
            const int h = std::clamp(member->OriginalHeight(), 0, free.height());
            member->setGeometry(free.left(), free.top(), free.width(), h);
            free.setTop(free.top() + h);
            break;
        }
        case dtBottom: {
            const int h = std::clamp(member->OriginalHeight(), 0, free.height());
            member->setGeometry(free.left(), free.bottom() + 1 - h, free.width(), h);
            free.setBottom(free.bottom() - h);
            break;
        }
        case dtLeft: {
            const int w = std::clamp(member->OriginalWidth(), 0, free.width());
            member->setGeometry(free.left(), free.top(), w, free.height());
            free.setLeft(free.left() + w);
            break;
        }
        case dtRight: {
            const int w = std::clamp(member->OriginalWidth(), 0, free.width());
            member->setGeometry(free.right() + 1 - w, free.top(), w, free.height());
            free.setRight(free.right() - w);
            break;
        }
        // dtClient, dtNone and unknown types all fill the remaining rectangle; several of them
        // overlap there.
        default:
            clients.append(member);
        }
    }
    for (TdxCustomDockControl* client : clients)
        client->setGeometry(free);
}

TdxDockSite::TdxDockSite(QWidget* parent)
    : TdxLayoutDockSite(parent), strip_(new TdxAutoHideStrip(this)), slide_(new QPropertyAnimation(this)),
      showTimer_(new QTimer(this)), hideTimer_(new QTimer(this))
{
    // The strip stays hidden until UpdateStrip finds an auto-hidden member.
    strip_->hide();
    connect(strip_, &TdxAutoHideStrip::PointerEnteredTab, this, &TdxDockSite::PointerEnteredTab);
    connect(strip_, &TdxAutoHideStrip::PointerLeftTab, this, &TdxDockSite::PointerLeftTab);
    connect(strip_, &TdxAutoHideStrip::TabPressed, this, &TdxDockSite::ShowAutoHidden);
    // The animation changes the geometry of whichever control is set as its target.
    slide_->setPropertyName("geometry");
    showTimer_->setSingleShot(true);
    hideTimer_->setSingleShot(true);
    connect(showTimer_, &QTimer::timeout, this, [this] {
        // pending_ is the last tab the pointer rested on.
        if (pending_)
            ShowAutoHidden(pending_);
    });
    connect(hideTimer_, &QTimer::timeout, this, &TdxDockSite::HideTimeout);
    connect(slide_, &QPropertyAnimation::finished, this, [this] {
        auto* control = qobject_cast<TdxCustomDockControl*>(slide_->targetObject());
        // Only a slide back hides the control at the end; a slide out leaves it shown. shown_ is
        // cleared only if no other control has taken its place.
        if (slidingBack_ && control) {
            control->hide();
            if (shown_ == control)
                shown_ = nullptr;
        }
        slidingBack_ = false;
    });
}

void TdxDockSite::Loaded(TdxDockingManager* manager)
{
    SetManager(manager);
    // findChildren is recursive, so every dock control gets the manager and, with it, loaded_.
    const auto controls = findChildren<TdxCustomDockControl*>();
    for (TdxCustomDockControl* control : controls)
        control->SetManager(manager);
    for (TdxCustomDockControl* control : controls) {
        if (!control->AutoHide() || control->IsFloating())
            continue;
        // A direct member is already in its place: it is only hidden, and its stored autoHide_
        // makes it auto-hidden now that it is loaded.
        if (control->parentWidget() == this) {
            control->hide();
        } else {
            // AutoHideControl sets the flag again once it has moved the control into this site.
            control->autoHide_ = false;
            // A nested control is moved out of its container into this site, with its home
            // remembered for restoring.
            AutoHideControl(control);
        }
    }
    UpdateStrip();
    // Every dock control is laid out once the strip's state is known, and this site last.
    for (TdxCustomDockControl* control : findChildren<TdxCustomDockControl*>())
        control->ArrangeMembers();
    ArrangeMembers();
}

QRect TdxDockSite::MembersRect() const
{
    QRect r = rect();
    // isHidden rather than isVisible, so the space is correct before the site itself is shown.
    if (!strip_->isHidden())
        r.setLeft(StripWidth);
    return r;
}

void TdxDockSite::ArrangeMembers()
{
    // The strip always sits along the left edge at full height, whether or not it is shown.
    strip_->setGeometry(0, 0, StripWidth, height());
    TdxLayoutDockSite::ArrangeMembers();
    for (TdxCustomDockControl* member : DockedMembers()) {
        if (!member->IsAutoHidden())
            continue;
        // A shown member at rest gets its full shown rectangle, and one that is mid-slide is left
        // to the animation. Any other member is parked off to the left by its OriginalWidth.
        if (member == shown_ && slide_->state() != QAbstractAnimation::Running)
            member->setGeometry(ShownGeometry(member));
        else if (member != shown_)
            member->setGeometry(ShownGeometry(member).translated(-member->OriginalWidth(), 0));
    }
    // The strip stays above a slid-out panel, so panels slide in from under it.
    strip_->raise();
}

void TdxDockSite::MemberChanged(TdxCustomDockControl* member)
{
    // A shown panel that was closed is forgotten, so a later show slides it out again.
    if (member && member->IsAutoHidden() && member->isHidden() && member == shown_)
        shown_ = nullptr;  // closed while shown
    UpdateStrip();
}

void TdxDockSite::ApplyLook()
{
    strip_->update();
    UpdateStrip();
}

void TdxDockSite::UpdateStrip()
{
    QList<TdxCustomDockControl*> hidden;
    // Closed panels get no tab.
    for (TdxCustomDockControl* member : DockedMembers())
        if (member->IsAutoHidden() && member->HasVisibleContent())
            hidden.append(member);
    strip_->SetControls(hidden);
    const bool wasShown = !strip_->isHidden();
    strip_->setVisible(!hidden.isEmpty());
    // Lays out again only when the strip appears or disappears, since that changes MembersRect.
    // ArrangeMembers does not call UpdateStrip, so this does not recurse.
    if (wasShown != !strip_->isHidden())
        ArrangeMembers();
}

QRect TdxDockSite::ShownGeometry(TdxCustomDockControl* control) const
{
    // The width is OriginalWidth clamped between 1 and the width right of the strip: 0 becomes 1,
    // and 900 with 480 free becomes 480.
    const int shownWidth = std::min(std::max(control->OriginalWidth(), 1), std::max(width() - StripWidth, 1));
    return QRect(StripWidth, 0, shownWidth, height());
}

void TdxDockSite::ShowAutoHidden(TdxCustomDockControl* control)
{
    if (!control || !control->IsAutoHidden() || !control->HasVisibleContent())
        return;
    hideTimer_->stop();
    // Only one panel is out at a time; a different one is put away at once.
    if (shown_ && shown_ != control)
        HideAutoHiddenNow();
    // The hover state of a previously shown panel is not carried over to a new one.
    if (shown_ != control)
        panelHovered_ = false;
    shown_ = control;
    slidingBack_ = false;
    const QRect end = ShownGeometry(control);
    // A hidden panel starts one width to the left of its end position, behind the strip, and
    // slides in from there.
    if (control->isHidden())
        control->setGeometry(end.translated(-end.width(), 0));
    control->removeEventFilter(this);
    // Enter and Leave events on the shown panel drive the hide timer through eventFilter.
    control->installEventFilter(this);
    control->show();
    control->raise();
    strip_->raise();
    slide_->stop();
    slide_->setTargetObject(control);
    slide_->setDuration(Manager() ? Manager()->AutoHideMovingInterval() : 120);
    // Starting from the current geometry lets an interrupted slide back reverse from where it is.
    slide_->setStartValue(control->geometry());
    slide_->setEndValue(end);
    slide_->start();
}

void TdxDockSite::HideAutoHidden()
{
    if (!shown_)
        return;
    hideTimer_->stop();
    slide_->stop();
    // The finished handler hides the control because slidingBack_ is set.
    slidingBack_ = true;
    const QRect end = ShownGeometry(shown_);
    slide_->setTargetObject(shown_);
    slide_->setStartValue(shown_->geometry());
    slide_->setEndValue(end.translated(-end.width(), 0));
    slide_->start();
}

void TdxDockSite::HideAutoHiddenNow()
{
    hideTimer_->stop();
    slide_->stop();
    // Cleared so that a later finish of the animation is not taken for the end of a slide back.
    slidingBack_ = false;
    if (!shown_)
        return;
    panelHovered_ = false;
    shown_->hide();
    const QRect end = ShownGeometry(shown_);
    shown_->setGeometry(end.translated(-end.width(), 0));
    shown_ = nullptr;
}

void TdxDockSite::AutoHideControl(TdxCustomDockControl* control)
{
    if (!control || control->IsAutoHidden() || control->IsFloating())
        return;
    TdxCustomDockControl* site = control->ParentDockControl();
    // A nested control records its home and is moved into this site. A direct member has no home,
    // so restoring it only shows it again.
    if (site != this) {
        control->RememberHome();
        control->hide();
        // setParent puts the control last among this site's children, so it becomes the last
        // member.
        control->setParent(this);
    } else {
        control->homeSite_ = nullptr;  // its home is here, at its own side
    }
    control->autoHide_ = true;
    HideAutoHiddenNow();
    control->hide();
    // The container it left lays out again without it.
    if (site && site != this)
        site->ArrangeUpwards();
    UpdateStrip();
    ArrangeMembers();
    // It stays out until the pointer leaves it, unless asked to go at once.
    if (!Manager() || !Manager()->HasOption(doImmediatelyHideOnAutoHide)) {
        ShowAutoHidden(control);
        // Jumping the animation to its end shows the panel already out, with no slide; the hide
        // timer then puts it away once the pointer is elsewhere.
        slide_->setCurrentTime(slide_->duration());
        StartHideTimer();
    }
}

void TdxDockSite::RestoreAutoHidden(TdxCustomDockControl* control)
{
    if (!control || !control->IsAutoHidden())
        return;
    if (shown_ == control)
        HideAutoHiddenNow();
    control->removeEventFilter(this);
    // Cleared before UpdateStrip, so the control's tab is dropped.
    control->autoHide_ = false;
    // A control that came from a container goes back to its remembered place there, and that
    // container brings it to the front.
    if (control->homeSite_ && control->homeSite_ != this) {
        control->ReturnHome();
        control->show();
        UpdateStrip();
        if (auto* site = qobject_cast<TdxCustomDockControl*>(control->homeSite_.data())) {
            site->MemberChanged(control);
            site->ActivateMember(control);
            site->ArrangeUpwards();
        }
    } else {
        control->show();
        UpdateStrip();
    }
    ArrangeMembers();
}

void TdxDockSite::PointerEnteredTab(TdxCustomDockControl* control)
{
    tabHovered_ = true;
    // Pointing at the tab of the shown panel cancels hiding, and a panel already sliding back
    // slides out again from where it is.
    if (shown_ == control) {
        hideTimer_->stop();
        if (slidingBack_)
            ShowAutoHidden(control);
        return;
    }
    pending_ = control;
    // Another panel slides out only after the pointer rests on its tab for AutoShowInterval;
    // leaving the tab first stops the timer.
    showTimer_->start(Manager() ? Manager()->AutoShowInterval() : 150);
}

void TdxDockSite::PointerLeftTab(TdxCustomDockControl*)
{
    tabHovered_ = false;
    showTimer_->stop();
    // Entering the panel itself stops this countdown again.
    if (shown_)
        StartHideTimer();
}

bool TdxDockSite::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == shown_) {
        if (event->type() == QEvent::Enter) {
            panelHovered_ = true;
            hideTimer_->stop();
            if (slidingBack_)
                ShowAutoHidden(shown_);
        } else if (event->type() == QEvent::Leave) {
            panelHovered_ = false;
            StartHideTimer();
        }
    }
    // Events are only observed here and always passed on.
    return TdxLayoutDockSite::eventFilter(watched, event);
}

void TdxDockSite::StartHideTimer()
{
    hideTimer_->start(Manager() ? Manager()->AutoHideInterval() : 300);
}

void TdxDockSite::HideTimeout()
{
    // Hides only if, when the timer fires, the pointer is on neither the tab nor the panel.
    if (shown_ && !tabHovered_ && !panelHovered_)
        HideAutoHidden();
}
