// The main window as it starts and closes, and its picture for the README.
#include "tests/app/PlaybackDriver.h"
#include "platform/data/DBGrid.h"
#include "platform/docking/Docking.h"
#include "platform/docking/DockingSites.h"
#include "platform/base/ImageList.h"
#include "platform/base/Panel.h"
#include "platform/base/Timer.h"
#include "tests/fixtures/SourceTree.h"

#include <QCloseEvent>
#include <QDir>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>
#include <clocale>
#include <map>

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

// The README's picture: the window at its stored size with a folder listed,
// a song playing and its lyric line of the current second shown.
void TestWindow::screenshot()
{
    std::setlocale(LC_ALL, "C.UTF-8");   // names and lyrics in UTF-8
    QTemporaryDir dir(QDir::tempPath() + "/Music-XXXXXX");
    QVERIFY(dir.isValid());
    const QString song = MakeMp3(dir.path(), "tone.mp3", Tone{44100, 2, 24.0, 440.0, 0.0, 660.0}, {"-b", "64"});
    QVERIFY(!song.isEmpty());
    const QString folder = dir.path() + "/Songs";
    QVERIFY(QDir().mkpath(folder));
    for (const char* title : {"01 晨光", "02 夏夜的風", "03 河邊小路", "04 Evening Bells", "05 回家"})
        QVERIFY(QFile::copy(song, folder + "/" + QString::fromUtf8(title) + ".mp3"));
    // A line for each of the first seconds: whichever the first ticks show,
    // a line of the song is selected.
    const std::map<std::string, std::string> lines{
        {"00:00", "夏夜的風 吹過窗前"},          {"00:01", "星星一顆一顆 亮在天邊"},
        {"00:02", "我們沿著河走 不說再見"},      {"00:03", "歌聲輕輕 留在耳邊"},
        {"00:04", "明天的路 還很遠"},            {"00:08", "夏夜的風 吹過窗前"}};
    QByteArray lyricFile = "[ti:夏夜的風]\n";
    for (const auto& [time, line] : lines)
        lyricFile += "[" + QByteArray::fromStdString(time) + ".00]" + QByteArray::fromStdString(line) + "\n";
    QVERIFY(playback::WriteText(folder + "/" + QString::fromUtf8("02 夏夜的風.txt"), lyricFile));

    WindowFixture f;
    TfrmMain& w = f.window();
    QVERIFY(playback::ListFolder(w, folder));
    playback::DoubleClickRow(w, 1);
    QCOMPARE(w.pnlPlayFile->Caption(), std::string("02 夏夜的風"));
    QVERIFY(playback::WaitUntil([&] { return w.velTrackBar1->Position() >= 1000; }, 4000));
    const std::string time = w.pnlTime->Caption();
    QVERIFY(lines.count(time));
    QCOMPARE(w.pnlCurrentText->Caption(), lines.at(time));
    w.dsHost->HideAutoHiddenNow();   // the pointer has left the folder panel
    QVERIFY(!w.dpnlExplorer->isVisible());
    QCOMPARE(w.pnlTime->Caption(), time);
    QVERIFY(w.btnStop->Enabled() && !w.btnPlay->Enabled());

    const QPixmap picture = w.grab();
    QCOMPARE(picture.size(), QSize(795, 509));
    const QString out = QDir(QCoreApplication::applicationDirPath()).filePath("main-window.png");
    QVERIFY(picture.save(out));
    if (qEnvironmentVariableIsSet("PLAYER_UPDATE_SCREENSHOT"))
        QVERIFY(picture.save(SourceTree() + "/docs/main-window.png"));
    QVERIFY(f.errors.empty());
}

PLAYER_TEST_MAIN(TestWindow)
#include "tst_window.moc"
