/*
 * Draws the auto-hide tabs and stacks them on the strip. Each tab takes its font and colours from
 * its control's manager, and falls back to the default font, the palette's button colour and black
 * text when there is no control or manager. A tab only passes pointer enter, leave and press on as
 * signals carrying its control; the strip forwards them unchanged. SetControls rebuilds the tabs
 * only when the list of controls changes, and PlaceTabs lays them out again after every rebuild
 * and every resize.
 */
#include "platform/docking/DockingAutoHide.h"

#include "platform/docking/DockingControl.h"
#include "platform/docking/DockingManager.h"

#include <QPainter>

namespace {
constexpr int TabPadding = 6;
constexpr int IconSize = 16;

QFont LookFont(const TdxCustomDockControl* control)
{
    return control && control->Manager() ? control->Manager()->Font() : TdxDockingManager::DefaultFont();
}

QColor LookColor(const QWidget* w, const TdxCustomDockControl* control)
{
    return control && control->Manager() ? control->Manager()->Color() : w->palette().color(QPalette::Button);
}
}  // namespace

TdxAutoHideTab::TdxAutoHideTab(TdxCustomDockControl* control, QWidget* parent) : QWidget(parent), control_(control)
{
    setFont(LookFont(control));
    setAttribute(Qt::WA_Hover);
}

QString TdxAutoHideTab::Caption() const
{
    return control_ ? control_->Caption() : QString();
}

QSize TdxAutoHideTab::sizeHint() const
{
    const int text = fontMetrics().horizontalAdvance(Caption());
    // A tab is as wide as the strip and as tall as padding, icon, padding, caption, padding; a
    // caption 60 pixels long gives 6+16+6+60+6 = 94. Room for the icon is always kept, even when
    // no picture is drawn.
    return QSize(TdxAutoHideStrip::Width, TabPadding + IconSize + TabPadding + text + TabPadding);
}

void TdxAutoHideTab::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor face = LookColor(this, control_);
    painter.fillRect(rect(), face.lighter(108));
    painter.setPen(face.darker(140));
    painter.drawRect(rect().adjusted(2, 0, -3, -1));
    int y = TabPadding;
    if (control_ && control_->Manager()) {
        const QIcon icon = control_->Manager()->Image(control_->ImageIndex());
        if (!icon.isNull()) {
            icon.paint(&painter, (width() - IconSize) / 2, y, IconSize, IconSize);
            // The caption moves below the icon only when a picture was painted; otherwise it
            // starts at the top padding.
            y += IconSize + TabPadding;
        }
    }
    // The caption reads downwards, as on a vertical tab.
    painter.setPen(control_ && control_->Manager() ? control_->Manager()->FontColor() : QColor(Qt::black));
    // After rotate(90) the text runs downwards and its glyphs rise towards the right of the
    // baseline. The baseline is placed half a line height, less the descent, to the right of the
    // tab's centre.
    painter.translate(width() / 2 + fontMetrics().height() / 2 - fontMetrics().descent(), y);
    painter.rotate(90);
    painter.drawText(0, 0, Caption());
}

void TdxAutoHideTab::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    if (control_)
        emit PointerEntered(control_);
}

void TdxAutoHideTab::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // Unlike the other two signals this one is emitted even after the control is gone, and then
    // carries null.
    emit PointerLeft(control_);
}

void TdxAutoHideTab::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    if (control_)
        emit Pressed(control_);
}

TdxAutoHideStrip::TdxAutoHideStrip(TdxCustomDockControl* site) : QWidget(site), site_(site)
{
    setObjectName(QStringLiteral("autoHideStrip"));
}

void TdxAutoHideStrip::SetControls(const QList<TdxCustomDockControl*>& controls)
{
    QList<TdxCustomDockControl*> current;
    for (TdxAutoHideTab* tab : tabs_)
        current.append(tab->Control());
    // The same controls in the same order keep their tabs. The tabs only re-read the manager's
    // font and repaint, which picks up a changed look or caption without a rebuild.
    if (current == controls) {
        for (TdxAutoHideTab* tab : tabs_) {
            tab->setFont(LookFont(tab->Control()));
            tab->update();
        }
        PlaceTabs();
        return;
    }
    for (TdxAutoHideTab* tab : tabs_) {
        tab->hide();
        // The tab may be delivering the very event that led here, so it is hidden now and deleted
        // later, once control is back in the event loop.
        tab->deleteLater();  // may be under the pointer right now
    }
    tabs_.clear();
    for (TdxCustomDockControl* control : controls) {
        auto* tab = new TdxAutoHideTab(control, this);
        connect(tab, &TdxAutoHideTab::PointerEntered, this, &TdxAutoHideStrip::PointerEnteredTab);
        connect(tab, &TdxAutoHideTab::PointerLeft, this, &TdxAutoHideStrip::PointerLeftTab);
        connect(tab, &TdxAutoHideTab::Pressed, this, &TdxAutoHideStrip::TabPressed);
        tab->show();
        tabs_.append(tab);
    }
    PlaceTabs();
}

TdxAutoHideTab* TdxAutoHideStrip::TabOf(const TdxCustomDockControl* control) const
{
    for (TdxAutoHideTab* tab : tabs_)
        if (tab->Control() == control)
            return tab;
    return nullptr;
}

void TdxAutoHideStrip::PlaceTabs()
{
    // Tabs start 2 pixels down and keep 2 pixels apart, each at its hinted height.
    int y = 2;
    for (TdxAutoHideTab* tab : tabs_) {
        const int h = tab->sizeHint().height();
        tab->setGeometry(0, y, width(), h);
        y += h + 2;
    }
}

void TdxAutoHideStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), LookColor(this, site_));
}

void TdxAutoHideStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceTabs();
}
