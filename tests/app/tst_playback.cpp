// Playback on the real window, headless, with real short MP3 files and the
// null output: play and stop, the seek slider and its timer, pause, previous
// and next, the idle pass with its automatic advance, and closing the window.
#include "tests/app/PlaybackDriver.h"
#include "tests/fixtures/DeepLibrary.h"
#include "app/SongText.h"
#include "platform/base/Buttons.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Memo.h"
#include "platform/base/Panel.h"
#include "platform/base/Timer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <clocale>
#include <map>

using namespace playback;

namespace {

// A 45-byte song name: the playlist keeps its first 40 bytes.
const char* const LongTitle = "m long title that is well over forty bytes!";

enum class State { Start, EmptyFolder, OneSong, FirstCurrent, MiddleCurrent, LastCurrent, Playing, Paused,
                   Resumed, Stopped };

struct Buttons {
    bool play, stop, pause, prior, next;
};

Buttons ButtonsOf(TfrmMain& w)
{
    return {w.btnPlay->Enabled(), w.btnStop->Enabled(), w.btnPause->Enabled(), w.btnPrior->Enabled(),
            w.btnNext->Enabled()};
}

QString Describe(const Buttons& b)
{
    return QString("play %1 stop %2 pause %3 prior %4 next %5")
        .arg(b.play).arg(b.stop).arg(b.pause).arg(b.prior).arg(b.next);
}

// A UNIX socket where a lyric file is expected: it exists, but cannot be
// opened as a file, not even by root.
bool MakeSocket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    if (fd < 0 || size_t(bytes.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// The program's window, except that its idle pass can be held up right after
// it reads the mode of a playing song, until that song has ended: the end then
// falls inside the pass, after the reading, as when the window thread is
// preempted there.
class PreemptedWindow : public TfrmMain {
public:
    PreemptedWindow() { frmMain = this; }   // before the create handler runs
    mutable bool holdNextReading = false;

protected:
    TMPModes PlayerMode() const override
    {
        const TMPModes mode = TfrmMain::PlayerMode();
        if (holdNextReading && mode == mpPlaying) {
            holdNextReading = false;
            QElapsedTimer held;
            held.start();
            while (TfrmMain::PlayerMode() != mpStopped && held.elapsed() < 5000)
                QThread::msleep(5);
        }
        return mode;
    }
};

}  // namespace

Q_DECLARE_METATYPE(State)

class TestPlayback : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString threeSeconds_, oneSecond_;

    QString folder(const QString& name) const { return dir_.path() + "/" + name; }

    // A song (a copy of one of the two encoded tones) with optional lyrics.
    bool addSong(const QString& folderName, const QString& title, const QString& tone, const QByteArray& lyrics = {})
    {
        QDir().mkpath(folder(folderName));
        const QString base = folder(folderName) + "/" + title;
        if (!QFile::copy(tone, base + ".mp3"))
            return false;
        return lyrics.isEmpty() || WriteText(base + ".txt", lyrics);
    }

    // The window with `name` listed and its first song playing.
    void listAndPlay(WindowFixture& f, const QString& name)
    {
        QVERIFY(ListFolder(f.window(), folder(name)));
        QTest::mouseClick(f.window().btnPlay, Qt::LeftButton);
        QVERIFY(f.window().Player()->DeviceOpen());
    }

    // Runs the loop until the title read-out shows `title`.
    static bool WaitForTitle(TfrmMain& w, const std::string& title, int ms)
    {
        return WaitUntil([&] { return w.pnlPlayFile->Caption() == title; }, ms);
    }

    void setState(WindowFixture& f, State state);

private slots:
    void initTestCase();

    void roadOfOneRequest();
    void untickedStopsAtTheEnd();
    void songEndingDuringThePassIsAdvanced();
    void songEndNoticedWhileSliderHeld();
    void buttonStates_data();
    void buttonStates();

    void playBeforeAnyListingDoesNothing();
    void songThatIsNotMpegAudio();
    void unreadableLyricFile();
    void songRemovedAfterListing();

    void pressStopsTimerReleaseSeeks();
    void dragPreviewsAndSeeksOnRelease();
    void releaseWhilePausedEndsPause();
    void releaseWhileNothingPlays();
    void keyboardMoveDoesNotSeek();
    void pauseHoldsTheReadOuts();

    void priorAtFirstNextAtLast();
    void titleLongerThanTheField();
    void everySongPlaysWhateverItsPathsLength();
    void aSongSixteenLongNamedFoldersDownPlays();
    void afterAnotherFolderWasListed();

    void closing_data();
    void closing();
};

void TestPlayback::initTestCase()
{
    std::setlocale(LC_ALL, "C.UTF-8");
    QVERIFY(dir_.isValid());
    const QString tones = folder("tones");
    QVERIFY(QDir().mkpath(tones));
    threeSeconds_ = MakeMp3(tones, "three.mp3", Tone{44100, 2, 3.0, 440.0}, {"-b", "64"});
    oneSecond_ = MakeMp3(tones, "one.mp3", Tone{44100, 2, 1.0, 660.0}, {"-b", "64"});
    QVERIFY(!threeSeconds_.isEmpty() && !oneSecond_.isEmpty());

    // No line is tagged with second 2.
    const QByteArray lines = "[ti:first]\r\n[00:00.00]zero\r\n[00:01.00]one\r\n[00:03.00]three\r\n";
    QVERIFY(addSong("songs", "a first", threeSeconds_, lines));
    QVERIFY(addSong("songs", "b second", oneSecond_, "[00:00.00]b zero\n"));
    QVERIFY(addSong("songs", "c third", oneSecond_, "[00:00.00]c zero\n"));
    QVERIFY(addSong("one", "only", oneSecond_));
    QVERIFY(QDir().mkpath(folder("empty")) && WriteText(folder("empty") + "/notes.txt", "no songs"));

    QVERIFY(addSong("bad", "a good", threeSeconds_));
    QVERIFY(WriteText(folder("bad") + "/b noise.mp3", QByteArray("this is a text file, not MPEG audio\n").repeated(200)));
    QVERIFY(addSong("lyricfail", "a socket", oneSecond_));
    QVERIFY(MakeSocket(folder("lyricfail") + "/a socket.txt"));
    QVERIFY(addSong("lyricfail", "b song", threeSeconds_, "[00:00.00]b line\n"));

    for (const char* title : {"a short", LongTitle, "z last"})
        QVERIFY(addSong("long", title, threeSeconds_));
    for (const char* title : {"0 zero", "a first", "k other"})
        QVERIFY(addSong("other", title, threeSeconds_));
    for (const char* title : {"x one", "y two", "z three"})
        QVERIFY(addSong("fresh", title, threeSeconds_));
}

// ---- The road of one request and the idle pass ------------------------------

void TestPlayback::roadOfOneRequest()
{
    WindowFixture f;
    TfrmMain& w = f.window();
    QVERIFY(ListFolder(w, folder("songs")));
    QCOMPARE(w.dxMemData->RecordCount(), 3);
    f.idlePass();
    QVERIFY(w.btnPlay->Enabled());

    QTest::mouseClick(w.btnPlay, Qt::LeftButton);
    const int length = w.Player()->Length();
    QVERIFY2(length > 2900 && length < 3200, qPrintable(QString::number(length)));
    QCOMPARE(w.pnlPlayFile->Caption(), std::string("a first"));
    QCOMPARE(w.pnlPlayTime->Caption(), FormatPlayTime(length));
    QCOMPARE(w.velTrackBar1->Max(), length);
    QVERIFY(w.Timer1->Enabled());
    QVERIFY(w.memLyric->Text().find("[00:01.00]one") != std::string::npos);
    QCOMPARE(w.dxMemData2->RecordCount(), 4);

    // The ticks move the slider; each second with a line selects it, and a
    // second without one keeps the line shown before.
    const std::map<std::string, std::string> tagged{{"00:00", "zero"}, {"00:01", "one"}, {"00:03", "three"}};
    QStringList problems, shown;
    std::string lastLine = w.pnlCurrentText->Caption();
    QVERIFY(WaitUntil(
        [&] {
            if (w.velTrackBar1->Position() == 0)   // no tick yet
                return false;
            const std::string time = w.pnlTime->Caption();
            const std::string line = w.pnlCurrentText->Caption();
            if (time != FormatPlayTime(w.velTrackBar1->Position()))
                problems << "read-out off the slider";
            const auto found = tagged.find(time);
            if (found != tagged.end() && (Current(*w.dxMemData2, "ID") != time || line != found->second))
                problems << QString("at %1 line %2").arg(time.c_str(), line.c_str());
            if (found == tagged.end() && line != lastLine)
                problems << QString("at %1 the line changed to %2").arg(time.c_str(), line.c_str());
            if (w.dxDBGrid2->currentIndex().row() != w.dxMemData2->RecNo() - 1)
                problems << "lyric grid off the table";
            if (line != lastLine)
                shown << line.c_str();
            lastLine = line;
            return w.velTrackBar1->Position() >= 1900;   // the second tick
        },
        3000));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(", ")));
    QVERIFY2(!shown.isEmpty(), "no lyric line was shown");

    // "撥放全部" is ticked: the end of each song starts the next.
    QVERIFY(w.cbxPlay->Checked());
    QVERIFY(WaitForTitle(w, "b second", 3000));
    QCOMPARE(w.dxMemData->RecNo(), 2);
    QVERIFY(w.Timer1->Enabled());
    QCOMPARE(Current(*w.dxMemData2, "Desc"), std::string("b zero"));
    QVERIFY(WaitForTitle(w, "c third", 3000));
    QCOMPARE(w.dxMemData->RecNo(), 3);

    // The last song stops at its end.
    QVERIFY(WaitUntil([&] { return !w.Player()->DeviceOpen(); }, 3000));
    f.idlePass();
    QCOMPARE(Describe(ButtonsOf(w)), Describe({true, false, false, true, false}));
    QVERIFY(!w.Timer1->Enabled());
    QCOMPARE(w.pnlPlayFile->Caption(), std::string("c third"));
    QCOMPARE(w.pnlPlayTime->Caption(), FormatPlayTime(w.velTrackBar1->Max()));
    QCOMPARE(w.pnlTime->Caption(), std::string("00:00"));
    QCOMPARE(w.velTrackBar1->Position(), 0);
    QCOMPARE(w.dxMemData2->RecordCount(), 0);
    QVERIFY(w.memLyric->Text().find("c zero") != std::string::npos);   // the memo keeps the text
    QCOMPARE(f.errors, std::vector<std::string>{});
}

void TestPlayback::untickedStopsAtTheEnd()
{
    WindowFixture f;
    TfrmMain& w = f.window();
    QVERIFY(ListFolder(w, folder("songs")));
    QTest::mouseClick(w.cbxPlay, Qt::LeftButton);
    QVERIFY(!w.cbxPlay->Checked());

    DoubleClickRow(w, 1);
    QCOMPARE(w.pnlPlayFile->Caption(), std::string("b second"));
    QVERIFY(WaitUntil([&] { return !w.Player()->DeviceOpen(); }, 4000));
    WindowFixture::runLoop(100);
    QCOMPARE(w.pnlPlayFile->Caption(), std::string("b second"));   // no advance to "c third"
    QCOMPARE(w.dxMemData->RecNo(), 2);
    QVERIFY(!w.Timer1->Enabled());
    QVERIFY(w.btnPlay->Enabled() && !w.btnStop->Enabled());
    QVERIFY(f.errors.empty());
}

// A song that ends while a pass runs, after the pass has read its mode, is
// advanced by the next pass like any other end: play-all goes on.
void TestPlayback::songEndingDuringThePassIsAdvanced()
{
    PreemptedWindow* window = nullptr;
    WindowFixture f(WindowFixture::Speakers::TestMixer, [&] { return ConstructForm(window); });
    TfrmMain& w = f.window();
    QVERIFY(ListFolder(w, folder("songs")));
    DoubleClickRow(w, 1);   // "b second", one second long
    QCOMPARE(w.pnlPlayFile->Caption(), std::string("b second"));
    QVERIFY(w.cbxPlay->Checked());
    f.idlePass();
    QVERIFY(w.btnNext->Enabled());

    window->holdNextReading = true;
    f.idlePass();   // reads "playing"; the song ends before the pass goes on
    QVERIFY(!window->holdNextReading);
    QVERIFY2(w.Player()->DeviceOpen(), "the pass stopped a song it had read as playing");
    QCOMPARE(w.Player()->Mode(), mpStopped);

    f.idlePass();
    QCOMPARE(w.pnlPlayFile->Caption(), std::string("c third"));
    QCOMPARE(w.dxMemData->RecNo(), 3);
    QCOMPARE(w.Player()->Mode(), mpPlaying);
    QVERIFY(w.Timer1->Enabled());
    QVERIFY(f.errors.empty());
}

// While the slider is held, no tick comes: only the device's completion
// notice wakes the loop at the end of the song. The advance switches the
// timer on under the held button, and the release seeks the new song.
void TestPlayback::songEndNoticedWhileSliderHeld()
{
    WindowFixture f;
    TfrmMain& w = f.window();
    QVERIFY(ListFolder(w, folder("songs")));
    DoubleClickRow(w, 1);
    QCOMPARE(w.pnlPlayFile->Caption(), std::string("b second"));

    QTest::mousePress(w.velTrackBar1, Qt::LeftButton, {}, SliderPoint(*w.velTrackBar1, w.velTrackBar1->Position()));
    QVERIFY(!w.Timer1->Enabled());
    QVERIFY(WaitForTitle(w, "c third", 3000));
    QVERIFY(w.Timer1->Enabled());
    const int held = w.velTrackBar1->Position();
    QTest::mouseRelease(w.velTrackBar1, Qt::LeftButton, {}, SliderPoint(*w.velTrackBar1, held));
    QVERIFY(w.Timer1->Enabled());
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(w.Player()->Position() - held) < 300, 1000);
    QVERIFY(f.errors.empty());
}

void TestPlayback::setState(WindowFixture& f, State state)
{
    TfrmMain& w = f.window();
    switch (state) {
    case State::Start:
        break;
    case State::EmptyFolder:
        QVERIFY(ListFolder(w, folder("songs")));
        QVERIFY(ListFolder(w, folder("empty")));
        break;
    case State::OneSong:
        QVERIFY(ListFolder(w, folder("one")));
        break;
    case State::FirstCurrent:
        QVERIFY(ListFolder(w, folder("songs")));
        break;
    case State::MiddleCurrent:
    case State::LastCurrent:
        QVERIFY(ListFolder(w, folder("songs")));
        ClickRow(w, state == State::MiddleCurrent ? 1 : 2);
        break;
    case State::Playing:
    case State::Paused:
    case State::Resumed:
        listAndPlay(f, "songs");
        for (int clicks = state == State::Paused ? 1 : state == State::Resumed ? 2 : 0; clicks > 0; --clicks) {
            f.idlePass();
            QTest::mouseClick(w.btnPause, Qt::LeftButton);
        }
        break;
    case State::Stopped:
        listAndPlay(f, "songs");
        f.idlePass();
        QTest::mouseClick(w.btnStop, Qt::LeftButton);
        break;
    }
}

void TestPlayback::buttonStates_data()
{
    QTest::addColumn<State>("state");
    QTest::addColumn<QString>("buttons");   // play stop pause prior next
    QTest::addColumn<QString>("title");

    const QString none;
    QTest::newRow("no songs listed") << State::Start << "00000" << none;
    QTest::newRow("a folder without songs") << State::EmptyFolder << "00000" << none;
    QTest::newRow("one song") << State::OneSong << "10000" << none;
    QTest::newRow("first of three current") << State::FirstCurrent << "10001" << none;
    QTest::newRow("middle current") << State::MiddleCurrent << "10011" << none;
    QTest::newRow("last current") << State::LastCurrent << "10010" << none;
    QTest::newRow("playing") << State::Playing << "01101" << "a first";
    QTest::newRow("paused") << State::Paused << "01101" << QString::fromUtf8("暫停 Paused");
    QTest::newRow("resumed") << State::Resumed << "01101" << "a first";
    QTest::newRow("stopped") << State::Stopped << "10001" << "a first";
}

// The real loop runs the pass; the buttons and the title follow the state.
void TestPlayback::buttonStates()
{
    QFETCH(State, state);
    QFETCH(QString, buttons);
    QFETCH(QString, title);
    WindowFixture f;
    setState(f, state);
    if (QTest::currentTestFailed())
        return;
    WindowFixture::runLoop(50);
    const Buttons b = ButtonsOf(f.window());
    const auto bit = [&](int i) { return buttons.at(i) == '1'; };
    QCOMPARE(Describe(b), Describe({bit(0), bit(1), bit(2), bit(3), bit(4)}));
    QCOMPARE(f.window().pnlPlayFile->Caption(), ToSystemBytes(title));
    if (state == State::Paused)
        QCOMPARE(f.window().Player()->Mode(), mpPaused);
    if (state == State::Resumed)
        QCOMPARE(f.window().Player()->Mode(), mpPlaying);
    QCOMPARE(f.errors, std::vector<std::string>{});
}

// ---- Failed starts ----------------------------------------------------------

void TestPlayback::playBeforeAnyListingDoesNothing()
{
    WindowFixture f;
    TfrmMain& w = f.window();
    QTest::mouseClick(w.btnPlay, Qt::LeftButton);   // still enabled: no pass has run
    QVERIFY(!w.Player()->DeviceOpen());
    QVERIFY(!w.Timer1->Enabled());
    QCOMPARE(w.pnlPlayFile->Caption(), std::string());
    QVERIFY(f.errors.empty());
}

void TestPlayback::songThatIsNotMpegAudio()
{
    // The device's own text, as the window must report it.
    const std::string noise = (folder("bad") + "/b noise.mp3").toStdString();
    std::string deviceText;
    {
        TMediaPlayer probe(nullptr);
        probe.SetFileName(noise);
        try {
            probe.Open();
        } catch (const EMCIDeviceError& e) {
            deviceText = e.what();
        }
    }
    QVERIFY(!deviceText.empty());

    WindowFixture f;
    TfrmMain& w = f.window();
    listAndPlay(f, "bad");
    QVERIFY(WaitUntil([&] { return w.velTrackBar1->Position() > 0; }, 2500));
    DoubleClickRow(w, 1);

    QCOMPARE(f.errors, std::vector<std::string>{deviceText});
    QVERIFY(!w.Player()->DeviceOpen());
    QVERIFY(!w.Timer1->Enabled());
    QCOMPARE(w.pnlTime->Caption(), std::string("00:00"));
    QCOMPARE(w.velTrackBar1->Position(), 0);
    QCOMPARE(w.pnlPlayFile->Caption(), std::string("a good"));   // the previous song's name stays
    WindowFixture::runLoop(1200);                                  // no tick, no retry
    QCOMPARE(f.errors.size(), size_t(1));
    QVERIFY(w.btnPlay->Enabled() && !w.btnStop->Enabled() && !w.btnPause->Enabled());
    QCOMPARE(w.pnlPlayFile->Caption(), std::string("a good"));
}

void TestPlayback::unreadableLyricFile()
{
    WindowFixture f;
    TfrmMain& w = f.window();
    QVERIFY(ListFolder(w, folder("lyricfail")));
    DoubleClickRow(w, 1);   // "b song" with its lyrics
    QVERIFY(w.Player()->DeviceOpen());
    QCOMPARE(w.dxMemData2->RecordCount(), 1);

    DoubleClickRow(w, 0);   // "a socket": its lyric file cannot be opened
    QCOMPARE(f.errors.size(), size_t(1));
    QVERIFY2(f.errors[0].find("a socket.txt") != std::string::npos, f.errors[0].c_str());
    QVERIFY(!w.Player()->DeviceOpen());   // the song that played is stopped and closed
    QVERIFY(!w.Timer1->Enabled());
    QCOMPARE(w.memLyric->Text(), std::string());
    QCOMPARE(w.dxMemData2->RecordCount(), 0);
    QCOMPARE(w.pnlPlayFile->Caption(), std::string("b song"));
    WindowFixture::runLoop(50);
    QVERIFY(w.btnPlay->Enabled() && !w.btnStop->Enabled());
    QCOMPARE(f.errors.size(), size_t(1));
}

void TestPlayback::songRemovedAfterListing()
{
    QVERIFY(addSong("removed", "a stays", threeSeconds_, "[00:00.00]stays\n"));
    QVERIFY(addSong("removed", "b goes", threeSeconds_, "[00:00.00]goes\n"));
    WindowFixture f;
    TfrmMain& w = f.window();
    QVERIFY(ListFolder(w, folder("removed")));
    QVERIFY(QFile::remove(folder("removed") + "/a stays.mp3"));

    // Nothing plays yet: the play command does nothing at all.
    QTest::mouseClick(w.btnPlay, Qt::LeftButton);
    QVERIFY(!w.Player()->DeviceOpen());
    QVERIFY(!w.Timer1->Enabled());
    QCOMPARE(w.pnlPlayFile->Caption(), std::string());

    // A song plays: it goes on, with its lyrics and title.
    DoubleClickRow(w, 1);
    QCOMPARE(w.pnlPlayFile->Caption(), std::string("b goes"));
    DoubleClickRow(w, 0);
    QCOMPARE(w.Player()->Mode(), mpPlaying);
    QVERIFY(w.Timer1->Enabled());
    QCOMPARE(w.pnlPlayFile->Caption(), std::string("b goes"));
    QCOMPARE(Current(*w.dxMemData2, "Desc"), std::string("goes"));
    QVERIFY(f.errors.empty());
}

// ---- The seek slider --------------------------------------------------------

void TestPlayback::pressStopsTimerReleaseSeeks()
{
    WindowFixture f;
    TfrmMain& w = f.window();
    listAndPlay(f, "songs");
    TvelTrackBar& slider = *w.velTrackBar1;
    QVERIFY(WaitUntil([&] { return slider.Position() > 0; }, 2500));

    // The middle button puts the thumb where it is pressed.
    const QPoint at = SliderPoint(slider, slider.Max() * 70 / 100);
    QTest::mousePress(&slider, Qt::MiddleButton, {}, at);
    QVERIFY(!w.Timer1->Enabled());
    const int target = slider.Position();
    QVERIFY2(target > 1900 && target < 2300, qPrintable(QString::number(target)));
    QCOMPARE(w.pnlTime->Caption(), FormatPlayTime(target));
    QVERIFY(w.Player()->Position() < 1800);   // no seek before the release

    QTest::mouseRelease(&slider, Qt::MiddleButton, {}, at);
    QVERIFY(w.Timer1->Enabled());
    // A fresh period, ending just after the song reaches its next second.
    QVERIFY2(w.Timer1->RemainingTime() <= 1000 - target % 1000 + 100, qPrintable(QString::number(w.Timer1->RemainingTime())));
    QCOMPARE(slider.Position(), target);
    // Play returns at once; the device moves there a moment later.
    QTRY_VERIFY2_WITH_TIMEOUT(qAbs(w.Player()->Position() - target) < 300,
                              qPrintable(QString::number(w.Player()->Position())), 1000);
    QCOMPARE(w.Player()->Mode(), mpPlaying);
    QVERIFY(f.errors.empty());
}

void TestPlayback::dragPreviewsAndSeeksOnRelease()
{
    WindowFixture f;
    TfrmMain& w = f.window();
    listAndPlay(f, "songs");
    TvelTrackBar& slider = *w.velTrackBar1;
    QTest::mousePress(&slider, Qt::LeftButton, {}, SliderPoint(slider, slider.Position()));
    QVERIFY(!w.Timer1->Enabled());
    QTest::mouseMove(&slider, SliderPoint(slider, 1200));
    QCOMPARE(w.pnlTime->Caption(), std::string("00:01"));
    QCOMPARE(w.pnlCurrentText->Caption(), std::string("one"));
    QTest::mouseMove(&slider, SliderPoint(slider, 2700));
    QCOMPARE(w.pnlTime->Caption(), std::string("00:02"));
    QCOMPARE(w.pnlCurrentText->Caption(), std::string("one"));   // no line at 00:02
    QVERIFY(w.Player()->Position() < 1000);
    const int target = slider.Position();
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, SliderPoint(slider, 2700));
    QCOMPARE(slider.Position(), target);
    QVERIFY(w.Timer1->Enabled());
    // Play returns at once; the device moves there a moment later.
    QTRY_VERIFY2_WITH_TIMEOUT(qAbs(w.Player()->Position() - target) < 300,
                              qPrintable(QString::number(w.Player()->Position())), 1000);
    QVERIFY(f.errors.empty());
}

void TestPlayback::releaseWhilePausedEndsPause()
{
    WindowFixture f;
    TfrmMain& w = f.window();
    listAndPlay(f, "songs");
    f.idlePass();
    QTest::mouseClick(w.btnPause, Qt::LeftButton);
    f.idlePass();
    QCOMPARE(w.pnlPlayFile->Caption(), Text("暫停 Paused"));

    // The right button moves nothing, and seeks to where the thumb stands.
    TvelTrackBar& slider = *w.velTrackBar1;
    const QPoint at = SliderPoint(slider, slider.Position());
    QTest::mousePress(&slider, Qt::RightButton, {}, at);
    QVERIFY(!w.Timer1->Enabled());
    QTest::mouseRelease(&slider, Qt::RightButton, {}, at);
    QCOMPARE(w.Player()->Mode(), mpPlaying);
    QVERIFY(w.Timer1->Enabled());
    f.idlePass();
    QCOMPARE(w.pnlPlayFile->Caption(), std::string("a first"));
    QVERIFY(f.errors.empty());
}

void TestPlayback::releaseWhileNothingPlays()
{
    WindowFixture f;
    TfrmMain& w = f.window();
    TvelTrackBar& slider = *w.velTrackBar1;   // still the stored range, 0 to 100 ms
    const QPoint at = SliderPoint(slider, 80);
    QTest::mousePress(&slider, Qt::MiddleButton, {}, at);
    QTest::mouseRelease(&slider, Qt::MiddleButton, {}, at);
    QVERIFY(slider.Position() > 50);
    QCOMPARE(w.pnlTime->Caption(), std::string("00:00"));
    QVERIFY(!w.Timer1->Enabled());
    QVERIFY(!w.Player()->DeviceOpen());
    QVERIFY(f.errors.empty());
}

void TestPlayback::keyboardMoveDoesNotSeek()
{
    WindowFixture f;
    TfrmMain& w = f.window();
    listAndPlay(f, "songs");
    TvelTrackBar& slider = *w.velTrackBar1;
    QVERIFY(WaitUntil([&] { return slider.Position() > 0; }, 2500));
    slider.setFocus();
    QTest::keyClick(&slider, Qt::Key_End);
    QCOMPARE(slider.Position(), slider.Max());
    QCOMPARE(w.pnlTime->Caption(), std::string("00:03"));
    QCOMPARE(w.pnlCurrentText->Caption(), std::string("three"));
    QVERIFY(w.Timer1->Enabled());
    QVERIFY(w.Player()->Position() < 2000);

    // The next tick brings the slider back to where the song plays.
    QVERIFY(WaitUntil([&] { return slider.Position() < slider.Max(); }, 1500));
    QVERIFY(slider.Position() < slider.Max() - 500);
    QCOMPARE(w.pnlTime->Caption(), FormatPlayTime(slider.Position()));
    QVERIFY(f.errors.empty());
}

void TestPlayback::pauseHoldsTheReadOuts()
{
    WindowFixture f;
    TfrmMain& w = f.window();
    listAndPlay(f, "songs");
    QVERIFY(WaitUntil([&] { return w.velTrackBar1->Position() > 0; }, 2500));
    QTest::mouseClick(w.btnPause, Qt::LeftButton);
    WindowFixture::runLoop(1100);   // a tick takes the place where it paused
    const int position = w.velTrackBar1->Position();
    const std::string time = w.pnlTime->Caption();
    const std::string line = w.pnlCurrentText->Caption();
    WindowFixture::runLoop(1200);   // ticks go on, the position stands
    QVERIFY(w.Timer1->Enabled());
    QCOMPARE(w.velTrackBar1->Position(), position);
    QCOMPARE(w.pnlTime->Caption(), time);
    QCOMPARE(w.pnlCurrentText->Caption(), line);
    QCOMPARE(w.pnlPlayFile->Caption(), Text("暫停 Paused"));

    QTest::mouseClick(w.btnPause, Qt::LeftButton);   // plays on from the same place
    QCOMPARE(w.Player()->Mode(), mpPlaying);
    QVERIFY(qAbs(w.Player()->Position() - position) < 300);
    QVERIFY(f.errors.empty());
}

// ---- Previous and next ------------------------------------------------------

void TestPlayback::priorAtFirstNextAtLast()
{
    WindowFixture f;
    TfrmMain& w = f.window();
    listAndPlay(f, "songs");
    QVERIFY(WaitUntil([&] { return w.velTrackBar1->Position() > 0; }, 2500));

    // The user selects the last row: previous starts from the playing song,
    // the first, and plays it again from its beginning.
    ClickRow(w, 2);
    f.idlePass();
    QTest::mouseClick(w.btnPrior, Qt::LeftButton);
    QCOMPARE(w.dxMemData->RecNo(), 1);
    QCOMPARE(w.pnlPlayFile->Caption(), std::string("a first"));
    QVERIFY(w.Player()->Position() < 500);

    f.idlePass();   // the buttons follow the new current record
    QTest::mouseClick(w.btnNext, Qt::LeftButton);
    QCOMPARE(w.pnlPlayFile->Caption(), std::string("b second"));
    f.idlePass();
    QTest::mouseClick(w.btnNext, Qt::LeftButton);
    QCOMPARE(w.pnlPlayFile->Caption(), std::string("c third"));
    QCOMPARE(Current(*w.dxMemData2, "Desc"), std::string("c zero"));

    // At the last song, with the first row selected: next plays it again
    // from its beginning.
    ClickRow(w, 0);
    f.idlePass();
    WindowFixture::runLoop(450);
    const int played = w.Player()->Position();
    QVERIFY2(played >= 300, qPrintable(QString::number(played)));
    QTest::mouseClick(w.btnNext, Qt::LeftButton);
    QCOMPARE(w.dxMemData->RecNo(), 3);
    QCOMPARE(w.pnlPlayFile->Caption(), std::string("c third"));
    QCOMPARE(w.Player()->Mode(), mpPlaying);
    QVERIFY2(w.Player()->Position() < 150, qPrintable(QString::number(w.Player()->Position())));
    QVERIFY(f.errors.empty());
}

// The whole title is the key: a name cut to 40 bytes in the playlist is not
// found, so the step starts from the row the user selected.
void TestPlayback::titleLongerThanTheField()
{
    WindowFixture f;
    TfrmMain& w = f.window();
    QVERIFY(ListFolder(w, folder("long")));
    DoubleClickRow(w, 1);
    QCOMPARE(w.pnlPlayFile->Caption(), std::string(LongTitle));
    QCOMPARE(Current(*w.dxMemData, "FileName"), std::string(LongTitle).substr(0, 40));

    ClickRow(w, 0);
    f.idlePass();
    QTest::mouseClick(w.btnNext, Qt::LeftButton);
    QCOMPARE(w.dxMemData->RecNo(), 2);
    QCOMPARE(w.pnlPlayFile->Caption(), std::string(LongTitle));   // not "z last"

    // Not selected elsewhere: the step starts from the playing song's row.
    f.idlePass();
    QTest::mouseClick(w.btnNext, Qt::LeftButton);
    QCOMPARE(w.pnlPlayFile->Caption(), std::string("z last"));
    QVERIFY(f.errors.empty());
}

// The playlist keeps each path whole: a song whose path is longer than a
// short field would keep plays, and so does one whose path begins with the
// whole path of another, each under its own title.
void TestPlayback::everySongPlaysWhateverItsPathsLength()
{
    const QString songs = folder("paths");
    QVERIFY(QDir().mkpath(songs));
    const int room = 120 - int(QFile::encodeName(songs).size()) - 1 - 4;   // a path of 120 bytes
    QVERIFY(room > 10);
    QString chinese;
    for (int i = 0; i < 50; ++i)
        chinese += QString::fromUtf8("歌");   // 150 bytes
    const QStringList titles{QString(room, 'n'), QString(room, 'n') + ".mp3 live", chinese};
    for (const QString& title : titles)
        QVERIFY(addSong("paths", title, oneSecond_));
    QCOMPARE(QFile::encodeName(songs + "/" + titles[0] + ".mp3").size(), 120);

    WindowFixture f;
    TfrmMain& w = f.window();
    QVERIFY(ListFolder(w, songs));
    QCOMPARE(w.dxMemData->RecordCount(), 3);
    QStringList played, paths;
    for (int row = 0; row < 3; ++row) {
        DoubleClickRow(w, row);
        QVERIFY2(w.Player()->DeviceOpen(), qPrintable(QString::number(row)));
        played << QString::fromStdString(w.pnlPlayFile->Caption());
        paths << QString::fromStdString(w.Player()->FileName());
        QTest::mouseClick(w.btnStop, Qt::LeftButton);
    }
    played.sort();
    paths.sort();
    QStringList wantedTitles = titles, wantedPaths;
    wantedTitles.sort();
    for (const QString& title : wantedTitles)
        wantedPaths << songs + "/" + title + ".mp3";
    QCOMPARE(played, wantedTitles);
    QCOMPARE(paths, wantedPaths);
    QVERIFY(f.errors.empty());
}

// Its folder is reached in the folder tree and clicked there, its whole path
// of 4,000 bytes is listed, and the song plays.
void TestPlayback::aSongSixteenLongNamedFoldersDownPlays()
{
    const QStringList chain = MakeDeepChain(folder("deep"));
    QVERIFY(!chain.isEmpty());
    const QString songs = chain.last();
    const int room = 4000 - int(QFile::encodeName(songs).size()) - 1 - 4;
    QVERIFY(room > 40 && room < 250);
    const QString title = "周杰倫 - " + QString(room - 12, 'x');
    QVERIFY(addSong(songs.mid(dir_.path().size() + 1), title, oneSecond_));
    const QString path = songs + "/" + title + ".mp3";
    QCOMPARE(QFile::encodeName(path).size(), 4000);

    WindowFixture f;
    TfrmMain& w = f.window();
    QVERIFY(ListFolder(w, songs));
    QCOMPARE(w.dxMemData->RecordCount(), 1);
    QCOMPARE(w.dxMemData->Value(0, w.dxMemData->FieldByName("FileName2")->Index()), path.toStdString());
    DoubleClickRow(w, 0);
    QVERIFY(w.Player()->DeviceOpen());
    QCOMPARE(w.Player()->FileName(), path.toStdString());
    QTRY_VERIFY(w.Player()->Position() > 300);
    QVERIFY(f.errors.empty());
}

void TestPlayback::afterAnotherFolderWasListed()
{
    WindowFixture f;
    TfrmMain& w = f.window();
    listAndPlay(f, "songs");   // "a first"

    // The new folder holds a song of that name: the step starts from it.
    QVERIFY(ListFolder(w, folder("other")));
    QVERIFY(!w.Player()->DeviceOpen());   // the folder click stopped the song
    QCOMPARE(w.dxMemData->RecNo(), 1);
    f.idlePass();
    QTest::mouseClick(w.btnNext, Qt::LeftButton);
    QCOMPARE(w.pnlPlayFile->Caption(), std::string("k other"));

    // It does not: the step starts from the first row the listing left current.
    QVERIFY(ListFolder(w, folder("fresh")));
    f.idlePass();
    QTest::mouseClick(w.btnNext, Qt::LeftButton);
    QCOMPARE(w.pnlPlayFile->Caption(), std::string("y two"));
    QVERIFY(f.errors.empty());
}

// ---- Closing ----------------------------------------------------------------

void TestPlayback::closing_data()
{
    QTest::addColumn<State>("state");
    QTest::newRow("playing") << State::Playing;
    QTest::newRow("paused") << State::Paused;
    QTest::newRow("stopped") << State::Stopped;
}

void TestPlayback::closing()
{
    QFETCH(State, state);
    WindowFixture f;
    TfrmMain& w = f.window();
    setState(f, state);
    if (QTest::currentTestFailed())
        return;
    WindowFixture::runLoop(50);
    TvelTrackBar& slider = *w.velTrackBar1;
    slider.setFocus();
    QTest::keyClick(&slider, Qt::Key_End);   // the read-out now shows the song's length
    const std::string time = w.pnlTime->Caption();
    QVERIFY(time != "00:00");
    const std::string lyricText = w.memLyric->Text();
    QVERIFY(!lyricText.empty());
    // Only an open song has a running timer and lyric lines for the close to end.
    const bool open = state != State::Stopped;
    QCOMPARE(w.Timer1->Enabled(), open);
    QCOMPARE(w.dxMemData2->RecordCount(), open ? 4 : 0);
    if (open)
        QCOMPARE(w.pnlCurrentText->Caption(), std::string("three"));
    const QPointer<TMediaPlayer> player = w.Player();

    QVERIFY(w.close());
    QVERIFY(!w.isVisible());
    QVERIFY(player.isNull());   // freed by the close handler
    if (open) {
        // The stop ran: its slider reset found the line of 00:00 before the
        // lyric table closed.
        QVERIFY(!w.Timer1->Enabled());
        QCOMPARE(w.dxMemData2->RecordCount(), 0);
        QCOMPARE(w.pnlTime->Caption(), std::string("00:00"));
        QCOMPARE(slider.Position(), 0);
        QCOMPARE(w.pnlCurrentText->Caption(), std::string("zero"));
    } else {
        // No stop: the read-outs keep their texts.
        QCOMPARE(w.pnlTime->Caption(), time);
        QCOMPARE(slider.Position(), slider.Max());
    }
    QCOMPARE(w.memLyric->Text(), lyricText);
    QCOMPARE(w.pnlPlayFile->Caption(), state == State::Paused ? Text("暫停 Paused") : std::string("a first"));
    QVERIFY(f.errors.empty());
}

PLAYER_TEST_MAIN(TestPlayback)
#include "tst_playback.moc"
