#pragma once
// The auto-hide strip along the root site's left edge: one tab (picture and
// caption, written downwards) per auto-hidden control. Pointing at a tab
// slides its control out.
#include <QList>
#include <QPointer>
#include <QWidget>

class TdxCustomDockControl;
class TdxDockSite;

class TdxAutoHideTab : public QWidget {
    Q_OBJECT
public:
    TdxAutoHideTab(TdxCustomDockControl* control, TdxDockSite* site, QWidget* parent);
    TdxCustomDockControl* Control() const { return control_; }
    QString Caption() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QPointer<TdxCustomDockControl> control_;
    TdxDockSite* site_;
};

class TdxAutoHideStrip : public QWidget {
    Q_OBJECT
public:
    explicit TdxAutoHideStrip(TdxDockSite* site);
    // Rebuilds the tabs for these controls, top to bottom.
    void SetControls(const QList<TdxCustomDockControl*>& controls);
    QList<TdxAutoHideTab*> Tabs() const { return tabs_; }
    TdxAutoHideTab* TabOf(const TdxCustomDockControl* control) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceTabs();
    TdxDockSite* site_;
    QList<TdxAutoHideTab*> tabs_;
};
