// The main window as it starts and closes, and its picture for the README.
#include "tests/app/WindowFixture.h"
#include "platform/data/DBGrid.h"
#include "platform/docking/Docking.h"
#include "platform/base/ImageList.h"
#include "platform/base/Panel.h"
#include "platform/base/Timer.h"

#include <QCloseEvent>
#include <QDir>
#include <QHeaderView>
#include <QTest>

class TestWindow : public QObject {
    Q_OBJECT
private slots:
    void startState();
    void gridsShowTheirStoredColumns();
    void lengthReadOutIsFixedAtTheRight_data();
    void lengthReadOutIsFixedAtTheRight();
    void firstIdlePassDisablesTheCommands();
    void closingRunsFormCloseAndEndsTheLoop();
    void screenshot();
};

void TestWindow::startState()
{
    WindowFixture f;
    TfrmMain& w = f.window();
    QCOMPARE(w.windowTitle(), QString::fromUtf8("MP3音樂撥放器(動態歌詞版) By Wren 2004.8.12"));
    QCOMPARE(w.pos(), QPoint(215, 189));
    QCOMPARE(w.size(), QSize(795, 509));
    QVERIFY(!w.dpnlExplorer->isVisible());   // hidden behind its tab on the strip
    QVERIFY(w.dsHost->AutoHideStrip()->isVisible());
    QCOMPARE(w.dxTabContainerDockSite2->ActiveChild(), w.dpnlDynamicLyric);
    QCOMPARE(w.pnlTime->Caption(), std::string("00:00"));
    QCOMPARE(w.pnlPlayFile->Caption(), std::string());
    QCOMPARE(w.pnlPlayTime->Caption(), std::string());
    QCOMPARE(w.pnlCurrentText->Caption(), std::string());
    QVERIFY(w.cbxPlay->Checked());
    QCOMPARE(w.tbtnMute->ImageIndex(), 41);
    QVERIFY(!w.Timer1->Enabled());
    QCOMPARE(w.velTrackBar1->Max(), 100);
    QCOMPARE(w.velTrackBar1->Position(), 0);
    QCOMPARE(w.dpnlFileList->Caption(), QString::fromUtf8("歌曲列表"));
    QVERIFY(w.Player() != nullptr);
    QVERIFY(!w.Player()->isVisible());
    QCOMPARE(w.Player()->parentWidget(), &w);
    QCOMPARE(w.Player()->FileName(), std::string());
    QVERIFY(!w.Player()->DeviceOpen());
    QVERIFY(f.errors.empty());
}

void TestWindow::gridsShowTheirStoredColumns()
{
    WindowFixture f;
    TdxDBGrid* playlist = f.window().dxDBGrid1;
    QStringList shown;
    QList<int> widths;
    for (int c = 0; c < playlist->model()->columnCount(); ++c) {
        if (playlist->isColumnHidden(c))
            continue;
        shown << playlist->model()->headerData(c, Qt::Horizontal).toString();
        widths << playlist->columnWidth(c);
    }
    QCOMPARE(shown, QStringList({QString::fromUtf8("檔案名稱"), QString::fromUtf8("檔案路徑")}));
    QCOMPARE(widths, QList<int>({144, 319}));
    QVERIFY(playlist->horizontalHeader()->isVisible());
    QVERIFY(playlist->RowSelect());

    TdxDBGrid* lyrics = f.window().dxDBGrid2;
    int lyricColumns = 0;
    for (int c = 0; c < lyrics->model()->columnCount(); ++c)
        lyricColumns += lyrics->isColumnHidden(c) ? 0 : 1;
    QCOMPARE(lyricColumns, 1);
    QVERIFY(!lyrics->ShowHeader());
    QVERIFY(!lyrics->showGrid());
}

void TestWindow::lengthReadOutIsFixedAtTheRight_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("length");
    QTest::newRow("at start") << "" << "";
    QTest::newRow("empty title") << "" << "03:05";
    QTest::newRow("short title") << "a" << "00:03";
    QTest::newRow("title wider than the bar") << QString(80, 'W') << "123:45";
}

// Inside its 3-pixel frame the media bar's read-out holds, left to right, the
// 6-pixel spacer, the title taking the rest, and the length, 40 x 16 at the
// right edge whatever the texts.
void TestWindow::lengthReadOutIsFixedAtTheRight()
{
    QFETCH(QString, title);
    QFETCH(QString, length);
    WindowFixture f;
    TfrmMain& w = f.window();
    w.pnlPlayFile->SetCaption(title.toStdString());
    w.pnlPlayTime->SetCaption(length.toStdString());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    QCOMPARE(w.Panel12->size(), QSize(240, 22));
    QCOMPARE(w.Panel13->geometry(), QRect(3, 3, 6, 16));
    QCOMPARE(w.pnlPlayFile->geometry(), QRect(9, 3, 188, 16));
    QCOMPARE(w.pnlPlayTime->geometry(), QRect(197, 3, 40, 16));
}

void TestWindow::firstIdlePassDisablesTheCommands()
{
    WindowFixture f;
    TfrmMain& w = f.window();
    for (auto* button : {w.btnPlay, w.btnPause, w.btnPrior, w.btnNext, w.btnStop})
        QVERIFY(button->Enabled());   // as stored, until the first pass
    WindowFixture::runLoop(50);       // the real loop raises the idle event
    for (auto* button : {w.btnPlay, w.btnPause, w.btnPrior, w.btnNext, w.btnStop})
        QVERIFY(!button->Enabled());
    QCOMPARE(w.pnlPlayFile->Caption(), std::string());
}

void TestWindow::closingRunsFormCloseAndEndsTheLoop()
{
    WindowFixture f;
    bool loopEnded = false;
    QTimer::singleShot(0, f.form.get(), [&] { f.window().close(); });
    QEventLoop loop;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    // The application's loop is what a close ends: run it as the program does.
    QTimer::singleShot(0, [&] {
        QCoreApplication::exec();
        loopEnded = true;
        loop.quit();
    });
    loop.exec();
    QVERIFY(loopEnded);
    QVERIFY(f.window().Player() == nullptr);   // freed by the close handler
    QVERIFY(!f.window().isVisible());
}

// The window at its stored size, for the README.
void TestWindow::screenshot()
{
    WindowFixture f;
    WindowFixture::runLoop(50);
    const QPixmap picture = f.window().grab();
    QCOMPARE(picture.size(), QSize(795, 509));
    const QString out = QDir(QCoreApplication::applicationDirPath()).filePath("main-window.png");
    QVERIFY(picture.save(out));
    if (qEnvironmentVariableIsSet("PLAYER_UPDATE_SCREENSHOT"))
        QVERIFY(picture.save(qEnvironmentVariable("PLAYER_SOURCE_DIR") + "/docs/main-window.png"));
}

PLAYER_TEST_MAIN(TestWindow)
#include "tst_window.moc"
