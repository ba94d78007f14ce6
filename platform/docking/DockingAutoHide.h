#pragma once
// The auto-hide strip along the root site's left edge: one tab (picture and
// caption, written downwards) per auto-hidden control. The strip only tells
// where the pointer is; the site it belongs to decides what slides.
#include <QList>
#include <QPointer>
#include <QWidget>

class TdxCustomDockControl;

class TdxAutoHideTab : public QWidget {
    Q_OBJECT
public:
    TdxAutoHideTab(TdxCustomDockControl* control, QWidget* parent);
    TdxCustomDockControl* Control() const { return control_; }
    QString Caption() const;
    QSize sizeHint() const override;

signals:
    void PointerEntered(TdxCustomDockControl* control);
    // control is null once the control is gone.
    void PointerLeft(TdxCustomDockControl* control);
    void Pressed(TdxCustomDockControl* control);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QPointer<TdxCustomDockControl> control_;
};

class TdxAutoHideStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int Width = 24;

    // site: the root site it lies in, whose look it takes.
    explicit TdxAutoHideStrip(TdxCustomDockControl* site);
    // Rebuilds the tabs for these controls, top to bottom.
    void SetControls(const QList<TdxCustomDockControl*>& controls);
    QList<TdxAutoHideTab*> Tabs() const { return tabs_; }
    TdxAutoHideTab* TabOf(const TdxCustomDockControl* control) const;

signals:
    // Any tab's signals, passed on.
    void PointerEnteredTab(TdxCustomDockControl* control);
    void PointerLeftTab(TdxCustomDockControl* control);
    void TabPressed(TdxCustomDockControl* control);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceTabs();
    TdxCustomDockControl* site_;
    QList<TdxAutoHideTab*> tabs_;
};
