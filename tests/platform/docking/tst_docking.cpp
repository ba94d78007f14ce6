// The docking kit on the main window's own tree: stored layout, auto-hide
// strip and slide, closing, floating and docking back, splitter, maximise.
#include "platform/docking/Docking.h"
#include "tests/fixtures/ImagePlugins.h"

#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <memory>

namespace {
// The player window's dock tree, at the window's stored client size.
struct DockWindow {
    // Owns the top-level widget; every other member is created with this window or one of its
    // descendants as parent, so destroying it on scope exit tears down the whole dock tree for
    // each test.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    TdxDockingManager* manager = new TdxDockingManager(window.get());
    TImageList* images = new TImageList(window.get());
    TdxDockSite* dsHost = new TdxDockSite(window.get());
    TdxLayoutDockSite* site1 = nullptr;
    TdxLayoutDockSite* site5 = nullptr;
    TdxLayoutDockSite* site2 = nullptr;
    TdxVertContainerDockSite* vert = nullptr;
    TdxDockPanel* fileList = nullptr;
    TdxTabContainerDockSite* tabs = nullptr;
    TdxDockPanel* dynamicLyric = nullptr;
    TdxDockPanel* lyric = nullptr;
    TdxDockPanel* toolBar = nullptr;
    TdxDockPanel* explorer = nullptr;
    QLabel* currentText = nullptr;
    QLabel* grid = nullptr;

    // Creates a dock control under the given parent and sets its name, dock type and original
    // size; the original width and height are the sizes the layout tests later expect panels to
    // keep, e.g. 82 for the tool bar and 261 for the file list.
    template <class T>
    static T* Make(QWidget* parent, const char* name, int dockType, int width, int height)
    {
        auto* control = new T(parent);
        control->setObjectName(QString::fromLatin1(name));
        control->setDockType(dockType);
        control->setOriginalWidth(width);
        control->setOriginalHeight(height);
        return control;
    }

    // Builds the tree host → site1 → {tool bar, site5 → {site2, vert → {file list, tabs → {two
    // lyric panels}}}}, plus the explorer docked left on the host and set to auto-hide, then
    // applies the manager's images and timings before calling Loaded.
    DockWindow()
    {
        // The window and the host share the 795 × 509 client size, so every geometry the tests
        // compare is worked out from these two numbers.
        window->resize(795, 509);
        dsHost->setGeometry(0, 0, 795, 509);
        site1 = Make<TdxLayoutDockSite>(dsHost, "dxLayoutDockSite1", dtClient, 300, 200);
        site5 = Make<TdxLayoutDockSite>(site1, "dxLayoutDockSite5", dtClient, 300, 200);
        site2 = Make<TdxLayoutDockSite>(site5, "dxLayoutDockSite2", dtClient, 300, 200);
        vert = Make<TdxVertContainerDockSite>(site5, "dxVertContainerDockSite2", dtClient, 185, 140);
        // The vertical container starts with no active child, unlike the tab container below,
        // which starts on its first member.
        vert->setActiveChildIndex(-1);
        fileList = Make<TdxDockPanel>(vert, "dpnlFileList", dtTop, 185, 261);
        fileList->setCaption(QStringLiteral("歌曲列表"));
        // The two labels stand for the file list's status line and grid; panelControlsFollowAlign
        // checks where their Align values place them.
        currentText = new QLabel(fileList);
        currentText->setProperty("Align", 2);  // bottom
        currentText->resize(758, 23);
        grid = new QLabel(fileList);
        grid->setProperty("Align", 5);  // client
        tabs = Make<TdxTabContainerDockSite>(vert, "dxTabContainerDockSite2", dtTop, 185, 166);
        tabs->setActiveChildIndex(0);  // set before its members exist, as a form does
        dynamicLyric = Make<TdxDockPanel>(tabs, "dpnlDynamicLyric", dtClient, 185, 166);
        dynamicLyric->setCaption(QStringLiteral("動態歌詞"));
        dynamicLyric->setImageIndex(1);
        new QLabel(dynamicLyric);
        lyric = Make<TdxDockPanel>(tabs, "dpnlLyric", dtClient, 185, 166);
        lyric->setCaption(QStringLiteral("歌詞原始檔"));
        new QLabel(lyric);
        toolBar = Make<TdxDockPanel>(site1, "dxDockPanel1", dtTop, 185, 82);
        toolBar->setCaption(QStringLiteral("撥放工具列"));
        // The explorer is parented straight to the host with dtLeft and auto-hide on, so at start
        // it shows only as the strip's single tab.
        explorer = Make<TdxDockPanel>(dsHost, "dpnlExplorer", dtLeft, 185, 140);
        explorer->setCaption(QStringLiteral("檔案總管"));
        explorer->setImageIndex(0);
        explorer->setAutoHide(true);
        new QTreeView(explorer);

        // Two plain 16 × 16 pictures fill the image list, giving explorer index 0 and dynamicLyric
        // index 1 real icons for the tab and strip tests.
        for (QColor color : {Qt::red, Qt::blue}) {
            QPixmap picture(16, 16);
            picture.fill(color);
            images->Add(picture);
        }
        manager->SetImages(images);
        // Short show, hide and slide intervals (20, 40, 40 ms) keep the auto-hide tests fast;
        // autoHideSlidesOutAndBack raises the show interval when it needs the opposite.
        manager->SetAutoShowInterval(20);
        manager->SetAutoHideInterval(40);
        manager->SetAutoHideMovingInterval(40);
        // Loaded is called only after every child, the images and the intervals are in place; the
        // tests expect a complete layout and the auto-hide strip from here on.
        dsHost->Loaded(manager);
        window->show();
    }

    // Maps the widget's origin into window coordinates, so nested controls can be compared with
    // one absolute rectangle each.
    QRect InWindow(QWidget* w) const { return QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size()); }
    QWidget* Caption(TdxDockPanel* panel) const { return panel->CaptionBar(); }
};

// The slide is animated, so tests poll this through QTRY_VERIFY until the host's slide animation
// has stopped before reading geometry.
bool SlideDone(TdxDockSite* site)
{
    return site->SlideAnimation()->state() == QAbstractAnimation::Stopped;
}
}  // namespace

class TestDocking : public QObject {
    Q_OBJECT
private slots:
    // First: a plugin once loaded stays for the rest of the process.
    void captionButtonsDrawnInCode();
    void startLayout();
    void panelControlsFollowAlign();
    void autoHideSlidesOutAndBack();
    void autoHideButtonPinsAndUnpins();
    void closeHidesPanelWhereItIs();
    void dragOutFloatsAndDoubleClickDocksBack();
    void tabCaptionFloatsTheTabs();
    void dockedBackKeepsCaptionButtons_data();
    void dockedBackKeepsCaptionButtons();
    void splitterAndMaximise();
    void captionBytesAndLook();
};

// Each caption button must be visible and carry an icon; clicking maximise twice must change the
// picture and then restore the exact first image.
void TestDocking::captionButtonsDrawnInCode()
{
    DockWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    TdxDockCaption* caption = w.fileList->CaptionBar();
    const QImage docked = caption->AutoHideButton()->icon().pixmap(10, 10).toImage();
    for (QToolButton* button : {caption->CloseButton(), caption->AutoHideButton(), caption->MaximizeButton()}) {
        QVERIFY2(button->isVisible(), qPrintable(button->objectName()));
        QVERIFY2(!button->icon().isNull(), qPrintable(button->objectName()));
    }
    // Each button's picture follows its state.
    const QImage maximise = caption->MaximizeButton()->icon().pixmap(10, 10).toImage();
    QTest::mouseClick(caption->MaximizeButton(), Qt::LeftButton);
    QVERIFY(caption->MaximizeButton()->icon().pixmap(10, 10).toImage() != maximise);
    QTest::mouseClick(caption->MaximizeButton(), Qt::LeftButton);
    QCOMPARE(caption->MaximizeButton()->icon().pixmap(10, 10).toImage(), maximise);
    // Setting auto-hide on the file list must swap its pin picture away from the docked one taken
    // before.
    w.fileList->setAutoHide(true);
    QVERIFY(caption->AutoHideButton()->icon().pixmap(10, 10).toImage() != docked);
    // The tabs alone in their container: maximising changes no size, and the
    // tab panel's button still shows it.
    QToolButton* tabMaximise = w.dynamicLyric->CaptionBar()->MaximizeButton();
    QCOMPARE(tabMaximise->icon().pixmap(10, 10).toImage(), maximise);
    QTest::mouseClick(tabMaximise, Qt::LeftButton);
    QCOMPARE(w.vert->MaximizedMember(), w.tabs);
    QVERIFY(tabMaximise->icon().pixmap(10, 10).toImage() != maximise);
    // Grabbing forces every caption to paint; the list of loaded image plugins must still be empty
    // afterwards, showing the pictures came from code and not from image files.
    w.window->grab();
    QCOMPARE(LoadedImagePlugins(), QStringList());
}

void TestDocking::startLayout()
{
    DockWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    // The strip takes the left 24 pixels of the 509-pixel-high host, which is why every docked
    // area below starts at x = 24.
    TdxAutoHideStrip* strip = w.dsHost->AutoHideStrip();
    QCOMPARE(w.InWindow(strip), QRect(0, 0, 24, 509));
    QVERIFY(strip->isVisible());
    QCOMPARE(strip->Tabs().size(), 1);
    QCOMPARE(strip->Tabs()[0]->Caption(), QStringLiteral("檔案總管"));
    QVERIFY(w.explorer->isHidden());
    QVERIFY(w.explorer->IsAutoHidden());

    // Worked layout: width 795 − 24 = 771; the tool bar keeps its 82 height; site5 gets 509 − 82 =
    // 427; the file list keeps 261 and the tabs get 427 − 261 = 166 starting at 82 + 261 = 343.
    QCOMPARE(w.InWindow(w.site1), QRect(24, 0, 771, 509));
    QCOMPARE(w.InWindow(w.toolBar), QRect(24, 0, 771, 82));
    QCOMPARE(w.InWindow(w.site5), QRect(24, 82, 771, 427));
    QCOMPARE(w.InWindow(w.vert), QRect(24, 82, 771, 427));
    QCOMPARE(w.InWindow(w.fileList), QRect(24, 82, 771, 261));
    QCOMPARE(w.InWindow(w.tabs), QRect(24, 343, 771, 166));
    // The empty site lies under the container that fills the same area.
    QCOMPARE(w.site2->geometry(), w.vert->geometry());
    // Child order is also stacking order, so site2 coming earlier in site5's children puts it
    // below the container.
    QVERIFY(w.site5->children().indexOf(w.site2) < w.site5->children().indexOf(w.vert));

    QCOMPARE(w.tabs->ActiveChildIndex(), 0);
    QVERIFY(w.dynamicLyric->isVisible());
    QVERIFY(!w.lyric->isVisible());
    QTabBar* bar = w.tabs->TabBar();
    QCOMPARE(bar->count(), 2);
    QCOMPARE(bar->tabText(0), QStringLiteral("動態歌詞"));
    QCOMPARE(bar->tabText(1), QStringLiteral("歌詞原始檔"));
    QCOMPARE(bar->currentIndex(), 0);
    // Tabs sit along the bottom (RoundedSouth) and the bar's bottom edge is the container's last
    // row.
    QCOMPARE(bar->shape(), QTabBar::RoundedSouth);
    QCOMPARE(bar->geometry().bottom(), w.tabs->height() - 1);

    // Following the window: it grows, the last member of the stack grows.
    w.dsHost->resize(900, 600);
    QCOMPARE(w.fileList->height(), 261);
    QCOMPARE(w.tabs->height(), 600 - 82 - 261);
    QCOMPARE(w.toolBar->width(), 900 - 24);
}

void TestDocking::panelControlsFollowAlign()
{
    DockWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    // The client rectangle starts right under the caption bar, so its top equals the caption
    // height.
    const QRect client = w.fileList->ClientRect();
    QCOMPARE(client.top(), w.fileList->CaptionBar()->height());
    // Bottom-aligned: the 23-pixel label sits at 261 − 23 = 238 and spans the full 771 width; the
    // client-aligned grid takes the rest between the caption and that label.
    QCOMPARE(w.currentText->geometry(), QRect(0, 261 - 23, 771, 23));
    QCOMPARE(w.grid->geometry(), QRect(0, client.top(), 771, 261 - 23 - client.top()));
    // A control without an alignment fills the client area.
    auto* tree = w.explorer->findChild<QTreeView*>();
    // The explorer must be slid out first, since its tree only gets a real size while the panel is
    // shown.
    w.dsHost->ShowAutoHidden(w.explorer);
    QTRY_VERIFY(SlideDone(w.dsHost));
    QCOMPARE(tree->geometry(), w.explorer->ClientRect());
}

void TestDocking::autoHideSlidesOutAndBack()
{
    DockWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    TdxAutoHideTab* tab = w.dsHost->AutoHideStrip()->Tabs().at(0);

    // Hovering the strip tab longer than the 20 ms show interval slides the explorer out to x = 24
    // at its original width of 185 and full height.
    QTest::mouseMove(tab, QPoint(12, 20));
    QTRY_VERIFY(w.explorer->isVisible());
    QTRY_VERIFY(SlideDone(w.dsHost));
    QCOMPARE(w.InWindow(w.explorer), QRect(24, 0, 185, 509));
    QCOMPARE(w.dsHost->ShownAutoHidden(), w.explorer);
    // Over the layout, which keeps its place.
    QCOMPARE(w.InWindow(w.site1), QRect(24, 0, 771, 509));
    // The panel is raised above site1, which stays at its full size underneath instead of being
    // pushed aside.
    QVERIFY(w.dsHost->children().indexOf(w.explorer) > w.dsHost->children().indexOf(w.site1));

    // Moving on from the tab into the panel keeps it out.
    QTest::mouseMove(w.explorer, QPoint(90, 200));
    // Waiting 150 ms, well past the 40 ms hide interval, proves that the pointer resting inside
    // the panel keeps it shown.
    QTest::qWait(150);
    QVERIFY(w.explorer->isVisible());
    QCOMPARE(w.explorer->x(), 24);

    // Leaving it slides it back behind its tab.
    QTest::mouseMove(w.toolBar, QPoint(600, 40));
    QTRY_VERIFY(w.explorer->isHidden());
    QVERIFY(w.dsHost->ShownAutoHidden() == nullptr);
    QCOMPARE(w.explorer->geometry().right(), 24 - 1);

    // Passing over the tab without resting shows nothing.
    w.manager->SetAutoShowInterval(10000);
    QTest::mouseMove(tab, QPoint(12, 20));
    QTest::mouseMove(w.toolBar, QPoint(600, 40));
    QTest::qWait(60);
    QVERIFY(w.explorer->isHidden());
}

void TestDocking::autoHideButtonPinsAndUnpins()
{
    DockWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    // ShowAutoHidden slides the panel out directly, so the test does not depend on hover timing.
    w.dsHost->ShowAutoHidden(w.explorer);
    QTRY_VERIFY(SlideDone(w.dsHost));
    QToolButton* pin = w.explorer->CaptionBar()->AutoHideButton();
    QVERIFY(pin->isVisible());

    // Unpinned: docked at the left, 185 wide, and the strip goes.
    QTest::mouseClick(pin, Qt::LeftButton);
    QVERIFY(!w.explorer->AutoHide());
    QVERIFY(w.dsHost->AutoHideStrip()->isHidden());
    QCOMPARE(w.InWindow(w.explorer), QRect(0, 0, 185, 509));
    QCOMPARE(w.InWindow(w.site1), QRect(185, 0, 610, 509));

    // Pinned again: back behind its tab once the pointer is elsewhere.
    QTest::mouseClick(pin, Qt::LeftButton);
    QVERIFY(w.explorer->AutoHide());
    QCOMPARE(w.InWindow(w.site1), QRect(24, 0, 771, 509));
    QTRY_VERIFY(w.explorer->isHidden());

    // A panel pinned from inside a container leaves it, and goes back there.
    w.fileList->setAutoHide(true);
    QCOMPARE(w.fileList->parentWidget(), w.dsHost);
    QCOMPARE(w.dsHost->AutoHideStrip()->Tabs().size(), 2);
    QCOMPARE(w.InWindow(w.tabs), QRect(24, 82, 771, 427));
    // Unpinning puts the file list back as the container's first member at its old 261 height and
    // removes its strip tab.
    w.fileList->setAutoHide(false);
    QCOMPARE(w.fileList->parentWidget(), w.vert);
    QCOMPARE(w.vert->DockedMembers().first(), w.fileList);
    QCOMPARE(w.InWindow(w.fileList), QRect(24, 82, 771, 261));
    QCOMPARE(w.dsHost->AutoHideStrip()->Tabs().size(), 1);
}

void TestDocking::closeHidesPanelWhereItIs()
{
    DockWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    // A QPointer turns null if the grid is deleted, so the check below shows that closing keeps
    // the panel's controls alive.
    QPointer<QLabel> grid = w.grid;

    QTest::mouseClick(w.fileList->CaptionBar()->CloseButton(), Qt::LeftButton);
    QVERIFY(w.fileList->isHidden());
    // Closing only hides the panel: it stays a child of vert, and the tabs grow to fill the full
    // 427.
    QVERIFY(w.fileList->IsClosed());
    QCOMPARE(w.fileList->parentWidget(), w.vert);  // not undocked
    QCOMPARE(w.InWindow(w.tabs), QRect(24, 82, 771, 427));
    // Its controls live on and still take what the program writes.
    QVERIFY(grid);
    grid->setText(QStringLiteral("x"));
    // The byte form of the caption goes through the std::string overload; the comparison expects
    // the same text as the QString form with the count appended, while the panel stays hidden.
    w.fileList->SetCaption(std::string("\xe6\xad\x8c\xe6\x9b\xb2\xe5\x88\x97\xe8\xa1\xa8 (3)"));
    QCOMPARE(w.fileList->Caption(), QStringLiteral("歌曲列表 (3)"));
    QVERIFY(w.fileList->isHidden());

    // Closing the front tab brings the other one to the front.
    QTest::mouseClick(w.dynamicLyric->CaptionBar()->CloseButton(), Qt::LeftButton);
    QVERIFY(w.lyric->isVisible());
    QCOMPARE(w.tabs->TabBar()->count(), 1);
    QCOMPARE(w.tabs->TabBar()->tabText(0), QStringLiteral("歌詞原始檔"));

    // With nothing left to show, the containers give up their room.
    QTest::mouseClick(w.lyric->CaptionBar()->CloseButton(), Qt::LeftButton);
    QVERIFY(w.tabs->isHidden());
    QVERIFY(w.vert->isHidden());
    QVERIFY(w.toolBar->isVisible());

    // An auto-hidden panel closed while out loses its tab.
    w.dsHost->ShowAutoHidden(w.explorer);
    QTRY_VERIFY(SlideDone(w.dsHost));
    // Closing the shown-out explorer removes the strip's only tab, so the strip hides and the tool
    // bar widens to the full 0..795.
    QTest::mouseClick(w.explorer->CaptionBar()->CloseButton(), Qt::LeftButton);
    QVERIFY(w.explorer->isHidden());
    QVERIFY(w.dsHost->AutoHideStrip()->isHidden());
    QCOMPARE(w.InWindow(w.toolBar), QRect(0, 0, 795, 82));
}

void TestDocking::dragOutFloatsAndDoubleClickDocksBack()
{
    DockWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    QWidget* caption = w.toolBar->CaptionBar();

    // A short drag within its place does nothing.
    QTest::mousePress(caption, Qt::LeftButton, {}, QPoint(50, 8));
    QTest::mouseRelease(caption, Qt::LeftButton, {}, QPoint(60, 12));
    QVERIFY(!w.toolBar->IsFloating());

    // A move to (200, 200) while pressed, then release at (300, 300), undocks the tool bar into a
    // top-level Tool window that keeps its docked size of 771 × 82.
    QTest::mousePress(caption, Qt::LeftButton, {}, QPoint(50, 8));
    QTest::mouseMove(caption, QPoint(200, 200));
    QTest::mouseRelease(caption, Qt::LeftButton, {}, QPoint(300, 300));
    QVERIFY(w.toolBar->IsFloating());
    QVERIFY(w.toolBar->isWindow());
    QVERIFY(w.toolBar->isVisible());
    QVERIFY(w.toolBar->windowFlags().testFlag(Qt::Tool));  // stays above the window
    QCOMPARE(w.toolBar->size(), QSize(771, 82));
    // Where it was let go, the caption still under the pointer.
    QCOMPARE(w.toolBar->pos(), w.window->mapToGlobal(QPoint(24, 0)) + QPoint(250, 292));
    // With the tool bar gone, site5 takes the whole height of site1, from y = 0 to 509.
    QCOMPARE(w.InWindow(w.site5), QRect(24, 0, 771, 509));

    // Dragging a floating panel's caption moves it.
    const QPoint before = w.toolBar->pos();
    QTest::mousePress(caption, Qt::LeftButton, {}, QPoint(50, 8));
    QTest::mouseMove(caption, QPoint(70, 18));
    QTest::mouseRelease(caption, Qt::LeftButton, {}, QPoint(70, 18));
    QCOMPARE(w.toolBar->pos(), before + QPoint(20, 10));

    // A double click docks the tool bar back into site1; the members list and both geometries must
    // match the start layout exactly.
    QTest::mouseDClick(caption, Qt::LeftButton, {}, QPoint(50, 8));
    QVERIFY(!w.toolBar->IsFloating());
    QVERIFY(!w.toolBar->isWindow());
    QCOMPARE(w.toolBar->parentWidget(), w.site1);
    QCOMPARE(w.site1->DockedMembers(), (QList<TdxCustomDockControl*>{w.site5, w.toolBar}));
    QCOMPARE(w.InWindow(w.toolBar), QRect(24, 0, 771, 82));
    QCOMPARE(w.InWindow(w.site5), QRect(24, 82, 771, 427));

    // Not allowed to float: it stays.
    w.toolBar->setAllowFloating(false);
    w.toolBar->MakeFloating(QPoint(10, 10));
    QVERIFY(!w.toolBar->IsFloating());
}

void TestDocking::tabCaptionFloatsTheTabs()
{
    DockWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    // Selecting the second tab first lets the test check that the active tab survives floating and
    // docking back.
    QTest::mouseClick(w.tabs->TabBar(), Qt::LeftButton, {}, w.tabs->TabBar()->tabRect(1).center());
    QVERIFY(w.lyric->isVisible());

    QWidget* caption = w.lyric->CaptionBar();
    // Dragging a tab panel's caption floats the whole tab container, not the panel alone; the file
    // list then takes all 427 pixels of vert.
    QTest::mousePress(caption, Qt::LeftButton, {}, QPoint(50, 8));
    QTest::mouseRelease(caption, Qt::LeftButton, {}, QPoint(300, -300));
    QVERIFY(w.tabs->IsFloating());
    QVERIFY(!w.lyric->IsFloating());
    QCOMPARE(w.InWindow(w.fileList), QRect(24, 82, 771, 427));

    // Docking back restores the order {file list, tabs}, the 261/166 split, both tabs, and active
    // index 1.
    QTest::mouseDClick(caption, Qt::LeftButton, {}, QPoint(50, 8));
    QVERIFY(!w.tabs->IsFloating());
    QCOMPARE(w.vert->DockedMembers(), (QList<TdxCustomDockControl*>{w.fileList, w.tabs}));
    QCOMPARE(w.InWindow(w.fileList), QRect(24, 82, 771, 261));
    QCOMPARE(w.InWindow(w.tabs), QRect(24, 343, 771, 166));
    QCOMPARE(w.tabs->TabBar()->count(), 2);
    QVERIFY(w.lyric->isVisible());
    QCOMPARE(w.tabs->ActiveChildIndex(), 1);
}

namespace {
// Which caption buttons show, and where, right to left.
QList<QPair<QString, int>> ShownButtons(TdxDockCaption* caption)
{
    // Records each visible button's object name and x position, so two results compare both which
    // buttons show and where they sit; isVisibleTo works even while the caption's window is not
    // yet shown.
    QList<QPair<QString, int>> shown;
    for (QToolButton* button : {caption->CloseButton(), caption->AutoHideButton(), caption->MaximizeButton()})
        if (button->isVisibleTo(caption))
            shown.append({button->objectName(), button->x()});
    return shown;
}
}  // namespace

void TestDocking::dockedBackKeepsCaptionButtons_data()
{
    // Each row gives a panel's object name and how many caption buttons it shows while docked; the
    // side tool bar in site1 has no maximise button, so it shows 2.
    QTest::addColumn<QString>("panel");
    QTest::addColumn<int>("buttons");
    QTest::newRow("side panel floats itself") << "dxDockPanel1" << 2;
    QTest::newRow("stacked panel floats itself") << "dpnlFileList" << 3;
    QTest::newRow("tab panel floats its tabs") << "dpnlDynamicLyric" << 3;
}

void TestDocking::dockedBackKeepsCaptionButtons()
{
    QFETCH(QString, panel);
    QFETCH(int, buttons);
    DockWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    // The panel is looked up by object name among the window's descendants.
    auto* dock = w.window->findChild<TdxDockPanel*>(panel);
    QVERIFY(dock);
    TdxDockCaption* caption = dock->CaptionBar();
    const auto before = ShownButtons(caption);
    QCOMPARE(before.size(), buttons);

    // Same press-move-release as dragOutFloatsAndDoubleClickDocksBack; FloatTarget is what
    // actually floats, the tab container for a tab panel.
    QTest::mousePress(caption, Qt::LeftButton, {}, QPoint(50, 8));
    QTest::mouseMove(caption, QPoint(200, 200));
    QTest::mouseRelease(caption, Qt::LeftButton, {}, QPoint(300, 300));
    QVERIFY(dock->FloatTarget()->IsFloating());
    // Floating, nothing is left to maximise in or pin to.
    QCOMPARE(ShownButtons(caption).size(), 1);

    // After a double click docks it back, the buttons must return with the same names and x
    // positions as before floating.
    QTest::mouseDClick(caption, Qt::LeftButton, {}, QPoint(50, 8));
    QVERIFY(!dock->FloatTarget()->IsFloating());
    QCOMPARE(ShownButtons(caption), before);
    // And they still act: the pin sends it behind a tab.
    QTest::mouseClick(caption->AutoHideButton(), Qt::LeftButton);
    QVERIFY(dock->IsAutoHidden());
}

void TestDocking::splitterAndMaximise()
{
    DockWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    // The vertical container with two members has one splitter, lying at the boundary y = 261 in
    // vert's coordinates.
    QCOMPARE(w.vert->Splitters().size(), 1);
    TdxDockingSplitter* splitter = w.vert->Splitters()[0];
    QVERIFY(splitter->isVisible());
    QVERIFY(splitter->geometry().contains(QPoint(10, 261)));

    // Dragging 39 pixels down gives the file list 261 + 39 = 300, and the tabs start at 300 with
    // 427 − 300 = 127.
    QTest::mousePress(splitter, Qt::LeftButton, {}, QPoint(10, 2));
    QTest::mouseMove(splitter, QPoint(10, 2 + 39));
    QTest::mouseRelease(splitter, Qt::LeftButton, {}, QPoint(10, 2 + 39));
    QCOMPARE(w.fileList->height(), 300);
    QCOMPARE(w.tabs->geometry(), QRect(0, 300, 771, 127));

    // Never past a neighbour's caption.
    w.vert->MoveSplitter(0, 2000);
    QCOMPARE(w.tabs->height(), w.tabs->CollapsedHeight());
    QVERIFY(w.tabs->height() > 0);
    w.vert->MoveSplitter(0, 261);

    QToolButton* maximise = w.fileList->CaptionBar()->MaximizeButton();
    QVERIFY(maximise->isVisible());
    // The tool bar's caption has no maximise button, while the stacked file list's does.
    QVERIFY(!w.toolBar->CaptionBar()->MaximizeButton()->isVisibleTo(w.toolBar));
    // Maximising the file list shrinks the tabs to the dynamic lyric caption height and gives the
    // file list the rest of 427; a second click restores 261 and 166.
    QTest::mouseClick(maximise, Qt::LeftButton);
    QCOMPARE(w.tabs->height(), w.dynamicLyric->CaptionBar()->height());
    QCOMPARE(w.fileList->height(), 427 - w.tabs->height());
    QTest::mouseClick(maximise, Qt::LeftButton);
    QCOMPARE(w.fileList->height(), 261);
    QCOMPARE(w.tabs->height(), 166);

    // A tab panel's button maximises its whole tab container.
    QTest::mouseClick(w.dynamicLyric->CaptionBar()->MaximizeButton(), Qt::LeftButton);
    QCOMPARE(w.vert->MaximizedMember(), w.tabs);
    QCOMPARE(w.fileList->height(), w.fileList->CaptionBar()->height());
}

void TestDocking::captionBytesAndLook()
{
    DockWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    QTabBar* bar = w.tabs->TabBar();
    // dynamicLyric has image index 1, so its tab shows an icon; lyric was given none.
    QVERIFY(!bar->tabIcon(0).isNull());  // picture 1
    QVERIFY(bar->tabIcon(1).isNull());   // none
    // Captions and tab bars start with an 11-pixel font from the manager, while controls placed
    // inside panels keep the window's own font.
    QCOMPARE(w.fileList->CaptionBar()->font().pixelSize(), 11);
    QCOMPARE(bar->font().pixelSize(), 11);
    // The panel's own controls keep the window's font.
    QCOMPARE(w.grid->font(), w.window->font());

    // Changing the manager's font to 14 pixels must reach both panel captions and strip tabs.
    QFont bigger = w.manager->Font();
    bigger.setPixelSize(14);
    w.manager->SetFont(bigger);
    QCOMPARE(w.fileList->CaptionBar()->font().pixelSize(), 14);
    QCOMPARE(w.dsHost->AutoHideStrip()->Tabs().at(0)->font().pixelSize(), 14);

    // Renaming through either caption setter updates the matching tab-bar text or strip tab text
    // at once.
    w.dynamicLyric->SetCaption("abc");
    QCOMPARE(bar->tabText(0), QStringLiteral("abc"));
    w.explorer->setCaption(QStringLiteral("x"));
    QCOMPARE(w.dsHost->AutoHideStrip()->Tabs().at(0)->Caption(), QStringLiteral("x"));
}

QTEST_MAIN(TestDocking)
#include "tst_docking.moc"
