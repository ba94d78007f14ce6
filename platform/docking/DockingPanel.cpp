/*
 * Provides a dock panel and its caption bar. The caption owns three tool buttons with drawn
 * pictures and places them right to left. It paints the picture and the elided caption to the left
 * of the buttons. Its mouse handling floats the target when it is dragged out, and docks the first
 * floating ancestor back on a double-click. The panel lays out its plain child controls by their
 * Align property in ArrangeMembers. That pass runs on resize, on show, after children are added or
 * removed (queued once per burst) and on manager changes, and it also refreshes the caption
 * buttons.
 */
#include "platform/docking/DockingPanel.h"

#include "platform/docking/DockingContainers.h"
#include "platform/docking/DockingManager.h"

#include <QApplication>
#include <QChildEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>

namespace {
// Ordinals as read from a control's "Align" property.
enum TAlign { alNone = 0, alTop = 1, alBottom = 2, alLeft = 3, alRight = 4, alClient = 5 };
// Side length of each caption button; the caption is never shorter than this plus 4.
constexpr int ButtonSize = 15;

// The caption buttons' pictures, drawn here rather than taken from the
// style, whose pictures are image files that start the image plugins.
template <class Draw>
QIcon DrawnIcon(Draw draw)
{
    // Pictures are drawn at 12×12 on a transparent background; the buttons show them at 10×10.
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    draw(painter);
    return QIcon(pixmap);
}

// A drawing pin: upright while docked, lying while auto-hidden.
QIcon PinIcon(bool lying)
{
    return DrawnIcon([lying](QPainter& painter) {
        if (lying) {
            painter.drawRect(4, 3, 6, 5);
            painter.drawLine(4, 5, 10, 5);
            painter.drawLine(0, 5, 3, 5);
            painter.drawLine(3, 2, 3, 9);
        } else {
            painter.drawRect(3, 1, 5, 6);
            painter.drawLine(6, 1, 6, 7);
            painter.drawLine(1, 7, 10, 7);
            painter.drawLine(5, 8, 5, 11);
        }
    });
}

QIcon CloseIcon()
{
    return DrawnIcon([](QPainter& painter) {
        painter.setPen(QPen(Qt::black, 2));
        painter.drawLine(2, 2, 9, 9);
        painter.drawLine(9, 2, 2, 9);
    });
}

// One window, its title bar thick; restoring shows two, one behind the other.
QIcon MaximizeIcon(bool restore)
{
    return DrawnIcon([restore](QPainter& painter) {
        if (restore) {
            painter.drawRect(4, 1, 6, 5);
            painter.drawLine(4, 2, 10, 2);
            painter.fillRect(1, 5, 7, 6, Qt::white);
            painter.drawRect(1, 5, 6, 5);
            painter.drawLine(1, 6, 7, 6);
        } else {
            painter.drawRect(1, 1, 9, 9);
            painter.drawLine(1, 2, 10, 2);
        }
    });
}

QToolButton* MakeButton(QWidget* parent, const QString& name, const QString& tip)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    // Clicking a caption button does not take the focus away from the panel's controls.
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(10, 10));
    button->setFixedSize(ButtonSize, ButtonSize);
    return button;
}
}  // namespace

TdxDockCaption::TdxDockCaption(TdxDockPanel* panel)
    : QWidget(panel), panel_(panel), maximize_(MakeButton(this, QStringLiteral("btnMaximize"), tr("Maximize"))),
      autoHide_(MakeButton(this, QStringLiteral("btnAutoHide"), tr("Auto Hide"))),
      close_(MakeButton(this, QStringLiteral("btnClose"), tr("Close")))
{
    setObjectName(QStringLiteral("caption"));
    close_->setIcon(CloseIcon());
    connect(close_, &QToolButton::clicked, panel_, &TdxDockPanel::Close);
    // Goes through setAutoHide, which hands the change to the root site once the panel is loaded.
    connect(autoHide_, &QToolButton::clicked, panel_, [this] { panel_->setAutoHide(!panel_->AutoHide()); });
    connect(maximize_, &QToolButton::clicked, panel_, [this] {
        TdxCustomDockControl* member = nullptr;
        // The member is the panel itself, or its tab container when the panel is in one; it is
        // whichever of the two sits directly in the vertical container.
        if (TdxVertContainerDockSite* container = panel_->MaximizeContainer(&member))
            container->ToggleMaximized(member);
    });
    // Sets the first state; the caption has no size yet, so resizeEvent places the buttons again
    // later.
    UpdateButtons();
}

int TdxDockCaption::PreferredHeight() const
{
    // For example, a font 13 px high gives max(19, 19) = 19, and a font 15 px high gives 21.
    return std::max(QFontMetrics(font()).height() + 6, ButtonSize + 4);
}

void TdxDockCaption::UpdateButtons()
{
    TdxCustomDockControl* member = nullptr;
    TdxVertContainerDockSite* container = panel_->MaximizeContainer(&member);
    maximize_->setVisible(container != nullptr);
    // Pictures are drawn again only when the state they show changes.
    const int restore = container && container->MaximizedMember() == member ? 1 : 0;
    // Without a container the button is hidden and restoreShown_ keeps its old value.
    if (container && restore != restoreShown_) {
        maximize_->setIcon(MaximizeIcon(restore != 0));
        restoreShown_ = restore;
    }
    const bool autoHidden = panel_->IsAutoHidden();
    // The pin is hidden while the panel is floating or inside a floating container, because
    // RootSite is then null.
    autoHide_->setVisible(autoHidden || panel_->RootSite() != nullptr);
    // lyingPinShown_ starts at -1, so the first call always sets a picture.
    if (int(autoHidden) != lyingPinShown_) {
        autoHide_->setIcon(PinIcon(autoHidden));
        lyingPinShown_ = autoHidden;
    }
    PlaceButtons();
}

void TdxDockCaption::PlaceButtons()
{
    // With a 200 px caption, the close button goes at x 183, auto-hide at 167 and maximise at 151.
    // That leaves a 2 px right margin and 1 px gaps.
    int x = width() - 2;
    const int y = (height() - ButtonSize) / 2;
    // isHidden, unlike isVisible, is true only for buttons hidden explicitly, so the placing also
    // works before the caption is shown.
    for (QToolButton* button : {close_, autoHide_, maximize_}) {
        if (button->isHidden())
            continue;
        x -= ButtonSize;
        button->move(x, y);
        x -= 1;
    }
}

void TdxDockCaption::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceButtons();
}

void TdxDockCaption::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    TdxDockingManager* manager = panel_->Manager();
    const QColor face = manager ? manager->Color() : palette().color(QPalette::Button);
    painter.fillRect(rect(), face);
    // The border is the face colour, 30% darker.
    painter.setPen(face.darker(130));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    int x = 4;
    if (manager) {
        const QIcon icon = manager->Image(panel_->ImageIndex());
        if (!icon.isNull()) {
            // The picture is 16×16, centred vertically, and the text starts 3 px after it.
            icon.paint(&painter, x, (height() - 16) / 2, 16, 16);
            x += 16 + 3;
        }
    }
    int right = width() - 4;
    for (QToolButton* button : {close_, autoHide_, maximize_})
        if (!button->isHidden())
            right = std::min(right, button->x() - 2);
    painter.setPen(manager ? manager->FontColor() : palette().color(QPalette::WindowText));
    // The width is clamped at zero for a caption too narrow to hold any text.
    const QRect text(x, 0, std::max(right - x, 0), height());
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                     fontMetrics().elidedText(panel_->Caption(), Qt::ElideRight, text.width()));
}

void TdxDockCaption::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    pressed_ = true;
    pressGlobal_ = event->globalPosition().toPoint();
    // The target is the panel's tab container or the panel itself, as FloatTarget decides.
    TdxCustomDockControl* target = panel_->FloatTarget();
    // A window moves by its frame's corner, a docked control by its own.
    pressOffset_ = pressGlobal_ - (target->isWindow() ? target->pos() : target->mapToGlobal(QPoint(0, 0)));
}

void TdxDockCaption::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressed_ || !(event->buttons() & Qt::LeftButton))
        return;
    // A floating control moves with its caption.
    TdxCustomDockControl* target = panel_->FloatTarget();
    // A docked target does not follow the pointer; whether it floats is decided on release.
    if (target->IsFloating())
        target->move(event->globalPosition().toPoint() - pressOffset_);
}

void TdxDockCaption::mouseReleaseEvent(QMouseEvent* event)
{
    if (!pressed_ || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    pressed_ = false;
    const QPoint global = event->globalPosition().toPoint();
    TdxCustomDockControl* target = panel_->FloatTarget();
    // A target that is already floating has moved with the pointer, so there is nothing left to
    // decide.
    if (target->IsFloating() || !target->AllowFloating() || panel_->IsAutoHidden())
        return;
    // Let go outside its place after a real drag: it floats there.
    const QRect place(target->mapToGlobal(QPoint(0, 0)), target->size());
    // Both conditions are needed. With a drag distance of 10, a press at (100, 10) released at
    // (103, 12) moves only 5, so the target stays docked even if released outside it.
    if ((global - pressGlobal_).manhattanLength() >= QApplication::startDragDistance() && !place.contains(global))
        target->MakeFloating(global - pressOffset_);
}

void TdxDockCaption::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    // Ends press tracking so that the release after the double-click neither moves nor floats
    // anything.
    pressed_ = false;
    TdxDockingManager* manager = panel_->Manager();
    // Without a manager, docking by double-click is allowed.
    if (manager && !manager->HasOption(doDblClickDocking))
        return;
    // Docks back the first floating control from the panel upwards: the panel itself or its
    // floating tab container.
    for (QWidget* w = panel_; w; w = w->parentWidget()) {
        auto* control = qobject_cast<TdxCustomDockControl*>(w);
        if (control && control->IsFloating()) {
            control->DockBack();
            return;
        }
    }
}

TdxDockPanel::TdxDockPanel(QWidget* parent) : TdxCustomDockControl(parent)
{
    caption_ = new TdxDockCaption(this);
    ApplyLook();
}

QRect TdxDockPanel::ClientRect() const
{
    QRect client = rect();
    client.setTop(caption_->height());
    return client;
}

int TdxDockPanel::CollapsedHeight() const
{
    return caption_->PreferredHeight();
}

void TdxDockPanel::Close()
{
    if (closed_)
        return;
    // closed_ is set before the site lays out, so HasVisibleContent is false and TdxLayoutDockSite
    // keeps the panel hidden.
    closed_ = true;
    TdxCustomDockControl* site = ParentDockControl();
    hide();
    if (site) {
        site->MemberChanged(this);
        site->ArrangeUpwards();
    }
    if (Manager() && Manager()->HasOption(doFreeOnClose))
        deleteLater();
}

TdxCustomDockControl* TdxDockPanel::FloatTarget()
{
    auto* tabs = qobject_cast<TdxTabContainerDockSite*>(ParentDockControl());
    // If the tab container refuses floating, the panel itself is the target, and its own
    // AllowFloating is what gets checked.
    return tabs && tabs->AllowFloating() ? static_cast<TdxCustomDockControl*>(tabs) : this;
}

TdxVertContainerDockSite* TdxDockPanel::MaximizeContainer(TdxCustomDockControl** member) const
{
    TdxCustomDockControl* holder = const_cast<TdxDockPanel*>(this);
    TdxCustomDockControl* parent = ParentDockControl();
    // A panel in tabs is represented by the tab container, so the search looks one level further
    // up.
    if (qobject_cast<TdxTabContainerDockSite*>(parent)) {
        holder = parent;
        parent = parent->ParentDockControl();
    }
    auto* container = qobject_cast<TdxVertContainerDockSite*>(parent);
    if (container && member)
        *member = holder;
    return container;
}

void TdxDockPanel::ApplyLook()
{
    caption_->setFont(Manager() ? Manager()->Font() : TdxDockingManager::DefaultFont());
    caption_->update();
}

void TdxDockPanel::ArrangeMembers()
{
    // Clearing the flag makes any queued call that is still waiting do nothing.
    arrangeQueued_ = false;
    // The caption spans the full width at its preferred height; the resize that follows places its
    // buttons.
    caption_->setGeometry(0, 0, width(), caption_->PreferredHeight());
    caption_->UpdateButtons();
    QRect free = ClientRect();
    QList<QWidget*> clients;
    const QObjectList kids = children();
    // Sides first (top, bottom, left, right), then the client controls.
    for (int align : {alTop, alBottom, alLeft, alRight}) {
        for (QObject* child : kids) {
            auto* w = qobject_cast<QWidget*>(child);
            // Only plain controls are laid out here: the caption, separate windows and dock
            // controls are skipped.
            if (!w || w == caption_ || w->isWindow() || qobject_cast<TdxCustomDockControl*>(w))
                continue;
            const QVariant stored = w->property("Align");
            if (!stored.isValid() || stored.toInt() != align)
                continue;
            if (align == alTop) {
                // Each control keeps its own height or width, capped by the remaining free space
                // so that controls never overlap.
                w->setGeometry(free.left(), free.top(), free.width(), std::min(w->height(), free.height()));
                free.setTop(w->geometry().bottom() + 1);
            } else if (align == alBottom) {
                const int h = std::min(w->height(), free.height());
                w->setGeometry(free.left(), free.bottom() + 1 - h, free.width(), h);
                free.setBottom(free.bottom() - h);
            } else if (align == alLeft) {
                w->setGeometry(free.left(), free.top(), std::min(w->width(), free.width()), free.height());
                free.setLeft(w->geometry().right() + 1);
            } else {
                const int wd = std::min(w->width(), free.width());
                w->setGeometry(free.right() + 1 - wd, free.top(), wd, free.height());
                free.setRight(free.right() - wd);
            }
        }
    }
    for (QObject* child : kids) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w == caption_ || w->isWindow() || qobject_cast<TdxCustomDockControl*>(w))
            continue;
        const QVariant stored = w->property("Align");
        // A control without Align fills the rest, just as alClient does. alNone and unknown values
        // keep the geometry the control already has.
        if (!stored.isValid() || stored.toInt() == alClient)
            w->setGeometry(free);
    }
    // The caption is kept above any child that overlaps it.
    caption_->raise();
}

void TdxDockPanel::childEvent(QChildEvent* event)
{
    TdxCustomDockControl::childEvent(event);
    // The form definition adds the panel's controls after the panel exists.
    if ((event->added() || event->removed()) && !arrangeQueued_) {
        arrangeQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            // Skipped when a resize or show has already laid the panel out in the meantime.
            if (arrangeQueued_)
                ArrangeMembers();
        });
    }
}

void TdxDockPanel::showEvent(QShowEvent* event)
{
    TdxCustomDockControl::showEvent(event);
    // A panel may change size while it is hidden, so it lays out again when it is shown.
    ArrangeMembers();
}
