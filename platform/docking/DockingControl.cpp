/*
 * Implements the behaviour shared by every dock control: property setters, floating out and
 * docking back, and passing layout up or down the tree. Setters only store values until SetManager
 * sets loaded_. After that they ask the parent site to lay out again or to refresh its view of the
 * member. Members are the non-floating dock-control children of a widget, in child order.
 * MakeFloating records the control's home (its site and the member after it) through RememberHome,
 * then moves it into a window. DockBack puts it back through ReturnHome, and both then run layout
 * passes.
 */
#include "platform/docking/DockingControl.h"

#include "platform/base/CodePage.h"
#include "platform/docking/DockingManager.h"

TdxCustomDockControl::TdxCustomDockControl(QWidget* parent) : QWidget(parent) {}

void TdxCustomDockControl::setDockType(int type)
{
    dockType_ = type;
    // While the form is loading, TdxDockSite::Loaded lays out once at the end.
    if (!loaded_)
        return;
    if (auto* site = ParentDockControl())
        site->ArrangeUpwards();
}

void TdxCustomDockControl::setOriginalWidth(int width)
{
    originalWidth_ = width;
}

void TdxCustomDockControl::setOriginalHeight(int height)
{
    originalHeight_ = height;
}

void TdxCustomDockControl::setAutoHide(bool autoHide)
{
    if (autoHide == autoHide_)
        return;
    // A floating control has no root site unless it is one itself, because its chain of parents
    // stops at itself. So, like an unloaded control, it only records the flag.
    TdxCustomDockControl* root = loaded_ ? RootSite() : nullptr;
    if (!root) {
        autoHide_ = autoHide;  // the stored state, arranged when loaded
        return;
    }
    // The root site sets autoHide_ itself, in AutoHideControl and RestoreAutoHidden, which is why
    // the flag is not written on this path.
    if (autoHide)
        root->AutoHideControl(this);
    else
        root->RestoreAutoHidden(this);
}

void TdxCustomDockControl::setImageIndex(int index)
{
    imageIndex_ = index;
    ApplyLook();
    // MemberChanged lets the parent site refresh what it shows for this member, such as the root
    // site's strip tabs.
    if (auto* site = loaded_ ? ParentDockControl() : nullptr)
        site->MemberChanged(this);
}

void TdxCustomDockControl::setCaption(const QString& caption)
{
    caption_ = caption;
    // Only a floating control is a top-level window, and only a window has a title bar to show the
    // caption.
    if (isWindow())
        setWindowTitle(caption);
    update();
    ApplyLook();
    if (auto* site = loaded_ ? ParentDockControl() : nullptr)
        site->MemberChanged(this);
}

void TdxCustomDockControl::SetCaption(const std::string& bytes)
{
    setCaption(FromSystemBytes(bytes));
}

void TdxCustomDockControl::SetManager(TdxDockingManager* manager)
{
    // Sets loaded_ even when the manager is unchanged, because TdxDockSite::Loaded calls this once
    // for every control in the tree. From then on the setters lay out and notify.
    loaded_ = true;
    if (manager_ == manager)
        return;
    // Drops the old connection so that a previous manager's Changed no longer reaches this
    // control.
    if (manager_)
        disconnect(manager_, nullptr, this, nullptr);
    manager_ = manager;
    if (manager_)
        connect(manager_, &TdxDockingManager::Changed, this, [this] {
            ApplyLook();
            ArrangeMembers();
        });
    ApplyLook();
}

QList<TdxCustomDockControl*> TdxCustomDockControl::DockedMembers() const
{
    QList<TdxCustomDockControl*> members;
    // A floating control is a child of the main window, so the IsFloating test keeps it out of
    // that window's members.
    for (QObject* child : children())
        if (auto* control = qobject_cast<TdxCustomDockControl*>(child); control && !control->IsFloating())
            members.append(control);
    return members;
}

TdxCustomDockControl* TdxCustomDockControl::ParentDockControl() const
{
    // A floating control has no parent dock control, even though it is still parented to a widget.
    return floating_ ? nullptr : qobject_cast<TdxCustomDockControl*>(parentWidget());
}

TdxCustomDockControl* TdxCustomDockControl::RootSite() const
{
    // Walks from this control upwards and returns the first control that reports IsRootSite. For a
    // panel in a tab container under a TdxDockSite, the result is the site.
    for (auto* control = const_cast<TdxCustomDockControl*>(this); control; control = control->ParentDockControl())
        if (control->IsRootSite())
            return control;
    return nullptr;
}

bool TdxCustomDockControl::IsAutoHidden() const
{
    // Reads parentWidget directly, so only direct children of the root site count as auto-hidden.
    // AutoHideControl moves a control there first.
    const auto* site = qobject_cast<TdxCustomDockControl*>(parentWidget());
    return autoHide_ && loaded_ && site && site->IsRootSite() && !floating_;
}

void TdxCustomDockControl::MakeFloating(QPoint globalPos)
{
    // Refuses when the control is already floating, does not allow floating, is auto-hidden or has
    // no docked parent.
    if (floating_ || !allowFloating_ || IsAutoHidden() || !ParentDockControl())
        return;
    TdxCustomDockControl* site = ParentDockControl();
    // Any auto-hidden panel that is slid out is put away at once, before the tree changes.
    if (auto* root = RootSite())
        root->HideAutoHiddenNow();
    // Must run before setParent, because RememberHome reads the current parent and the member
    // order.
    RememberHome();
    // The size is read before reparenting and applied afterwards, so the window opens at the
    // docked size.
    const QSize size = this->size();
    const bool onTop = !manager_ || manager_->HasOption(doFloatingOnTop);
    // Parented to the main window either way, so it lives as long as it does;
    // a tool window also stays above it.
    setParent(site->window(), onTop ? Qt::Tool : Qt::Window);
    // Set before the old site lays out again, so ParentDockControl and RootSite return null from
    // here on.
    floating_ = true;
    setWindowTitle(caption_);
    resize(size);
    move(globalPos);
    show();
    site->ArrangeUpwards();
    site->MemberChanged(this);
    ArrangeTree();
}

void TdxCustomDockControl::DockBack()
{
    // Nothing to do unless the control is floating and its home still exists; the QPointer becomes
    // null when the home is destroyed.
    if (!floating_ || !homeSite_)
        return;
    ReturnHome();
    floating_ = false;
    // The home may be a plain widget, in which case the cast gives null and only ArrangeTree runs.
    auto* site = qobject_cast<TdxCustomDockControl*>(homeSite_.data());
    if (site) {
        site->MemberChanged(this);
        if (!manager_ || manager_->HasOption(doActivateAfterDocking))
            site->ActivateMember(this);
        site->ArrangeUpwards();
    }
    // A layout that kept its size sends no resize: the panels inside would
    // keep the caption buttons of a floating window.
    ArrangeTree();
}

void TdxCustomDockControl::ArrangeTree()
{
    ArrangeMembers();
    // findChildren is recursive, so every dock control at any depth is laid out once more.
    for (TdxCustomDockControl* control : findChildren<TdxCustomDockControl*>())
        control->ArrangeMembers();
}

void TdxCustomDockControl::RememberHome()
{
    // For members [A, B, C], floating B records C as the member to go back in front of. Floating C
    // records null, so C returns at the end.
    homeSite_ = parentWidget();
    homeNext_ = nullptr;
    if (auto* site = ParentDockControl()) {
        const auto members = site->DockedMembers();
        const auto at = members.indexOf(this);
        if (at >= 0 && at + 1 < members.size())
            homeNext_ = members[at + 1];
    }
}

void TdxCustomDockControl::ReturnHome()
{
    // setParent hides the widget, so its shown state is read first and restored at the end.
    const bool wasShown = !isHidden();
    hide();
    setParent(homeSite_, Qt::Widget);
    // Children keep their stacking order, which is also the member order.
    if (homeNext_ && homeNext_->parentWidget() == homeSite_)
        stackUnder(homeNext_);
    setVisible(wasShown);
}

void TdxCustomDockControl::ArrangeUpwards()
{
    // Goes from the innermost control outwards, so each site lays out with its members' new state.
    for (TdxCustomDockControl* control = this; control; control = control->ParentDockControl())
        control->ArrangeMembers();
}

// The base versions do nothing; sites override them.
void TdxCustomDockControl::MemberChanged(TdxCustomDockControl*) {}

void TdxCustomDockControl::ActivateMember(TdxCustomDockControl*) {}

void TdxCustomDockControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Every resize lays out the members again.
    ArrangeMembers();
}

TdxCustomDockControl* DockControlOf(QWidget* w)
{
    // Walks up from w, w included; returns null for a null w or when no dock control encloses it.
    while (w && !qobject_cast<TdxCustomDockControl*>(w))
        w = w->parentWidget();
    return qobject_cast<TdxCustomDockControl*>(w);
}
