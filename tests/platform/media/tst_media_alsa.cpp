// The media player through ALSA "default" to a PulseAudio null sink: the
// sink's monitor must carry the song's tone while it plays and silence after
// Stop. Starts its own servers with scripts/pulse; a server that cannot start
// is a failure with CI set, and a skip that ctest reports elsewhere.
#include "platform/media/AlsaOutput.h"
#include "platform/base/Exceptions.h"
#include "platform/media/MediaPlayer.h"
#include "tests/fixtures/Mp3Fixtures.h"
#include "tests/fixtures/SinkMonitor.h"
#include "tests/fixtures/PrivatePulse.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <signal.h>
#include <thread>

namespace {

constexpr int kRate = 44100;

// The playback streams of the server PULSE_SERVER names, one line each.
QStringList SinkInputs()
{
    QProcess pactl;
    pactl.start("pactl", {"list", "short", "sink-inputs"});
    if (!pactl.waitForFinished(10000) || pactl.exitCode() != 0)
        return {"pactl failed: " + pactl.errorString() + " " + QString::fromLocal8Bit(pactl.readAllStandardError())};
    return QString::fromUtf8(pactl.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// Stop, Close and Open give up on a stalled server after about a second; a
// little more is left for the calls around the wait on a busy machine.
constexpr qint64 kGiveUpBoundMs = 1500;

// A server of the test's own that ALSA "default" reaches while it lives, and
// that the test can stall (SIGSTOP) and resume. A stall is also ended from a
// thread of its own after `resumeAfter`, so that a window thread stuck on
// the server fails the check instead of hanging the test.
class StallableServer {
public:
    explicit StallableServer(std::chrono::milliseconds resumeAfter) : resumeAfter_(resumeAfter)
    {
        if (!runtime_.isValid()) {
            why_ = "cannot make its runtime folder: " + runtime_.errorString();
            return;
        }
        vars_ = PulseStart(runtime_.path(), &why_);
        QFile pidFile(runtime_.path() + "/pulse/pid");
        if (pidFile.open(QIODevice::ReadOnly))
            pid_ = pidFile.readAll().trimmed().toInt();
        shared_ = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", vars_.value("PULSE_SERVER").toUtf8());
    }
    ~StallableServer()
    {
        Resume();
        qputenv("PULSE_SERVER", shared_);
        PulseStop(runtime_.path());
    }
    bool Started() const { return vars_.contains("PULSE_SERVER") && pid_ > 0; }
    QString Why() const { return why_.isEmpty() ? "no pid file" : why_; }

    void Stall()
    {
        Resume();
        ::kill(pid_, SIGSTOP);
        std::lock_guard lock(mutex_);
        stalled_ = true;
        watchdog_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            if (!resumed_.wait_for(lock, resumeAfter_, [&] { return !stalled_; }))
                ::kill(pid_, SIGCONT);
        });
    }
    void Resume()
    {
        {
            std::lock_guard lock(mutex_);
            if (!stalled_)
                return;
            stalled_ = false;
            ::kill(pid_, SIGCONT);
            resumed_.notify_all();
        }
        watchdog_.join();
    }

private:
    QTemporaryDir runtime_{"/tmp/player-stall-XXXXXX"};
    QMap<QString, QString> vars_;
    QString why_;
    QByteArray shared_;
    pid_t pid_ = 0;
    const std::chrono::milliseconds resumeAfter_;
    std::mutex mutex_;
    std::condition_variable resumed_;
    bool stalled_ = false;
    std::thread watchdog_;
};

// Time the window thread spends in one call, in ms.
template <typename Call>
qint64 TimeOf(Call call)
{
    QElapsedTimer clock;
    clock.start();
    call();
    return clock.elapsed();
}

} // namespace

class TestMediaAlsa : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QTemporaryDir runtime_{"/tmp/player-media-XXXXXX"};
    QWidget owner_;
    QString song_, shortSong_;
    QString sink_;

private slots:
    // A server of our own: the shared test server's sink volume belongs to
    // the mixer tests, which may turn it down while these run.
    void initTestCase()
    {
        QVERIFY(dir_.isValid() && runtime_.isValid());
        QString why;
        const auto vars = PulseStart(runtime_.path(), &why);
        sink_ = vars.value("PLAYER_NULL_SINK");
        if (!why.isEmpty()) {
            // Skipped outside CI only; ctest reports the skip (CMakeLists.txt).
            const QString message = "cannot start a PulseAudio server of the test's own: " + why;
            if (qEnvironmentVariableIsSet("CI"))
                QFAIL(qPrintable(message));
            QSKIP(qPrintable(message));
        }
        // Before the first use of ALSA: its "default" goes to a running server.
        qputenv("PULSE_SERVER", vars["PULSE_SERVER"].toUtf8());
        song_ = MakeMp3(dir_.path(), "tone.mp3", Tone{kRate, 2, 12.0, 1000.0}, {"-b", "128"});
        shortSong_ = MakeMp3(dir_.path(), "short.mp3", Tone{kRate, 2, 0.6, 1000.0}, {"-b", "128"});
        QVERIFY(!song_.isEmpty() && !shortSong_.isEmpty());
        // A new server's sink takes a second or two to start running.
        TMediaPlayer player(&owner_);
        player.SetFileName(shortSong_.toStdString());
        player.Open();
        QSignalSpy notices(&player, &TMediaPlayer::Notified);
        player.Play();
        QVERIFY(notices.wait(10000));
    }

    void cleanupTestCase()
    {
        PulseStop(runtime_.path());
    }

    void toneWhilePlayingSilenceAfterStop()
    {
        SinkMonitor monitor(sink_, dir_.path() + "/monitor.raw");
        QVERIFY(monitor.Started());
        TMediaPlayer player(&owner_);
        player.SetFileName(song_.toStdString());
        player.Open();
        player.Play();
        QVERIFY(monitor.Flowing());
        QTest::qWait(200);
        // Against the clock, not the 500 ms asked for: a loaded machine
        // oversleeps.
        QElapsedTimer clock;
        clock.start();
        const int heard = player.Position();
        const std::vector<int16_t> playing = monitor.Record(500);
        const int advanced = player.Position() - heard;
        const qint64 elapsed = clock.elapsed();
        const QByteArray why = player.ErrorMessage().c_str();
        QVERIFY2(playing.size() > kRate / 4, "the monitor recorded nothing");
        const double tone = Strength(playing, 1000);
        QVERIFY2(tone > 4000, qPrintable(QString("1 kHz at %1 %2").arg(tone).arg(why)));
        QVERIFY(Strength(playing, 700) < tone / 20);
        QVERIFY(Strength(playing, 1400) < tone / 20);
        QVERIFY2(std::abs(advanced - elapsed) < 150,
                 qPrintable(QString("position advanced %1 ms in %2 %3").arg(advanced).arg(elapsed).arg(why)));

        player.Stop();
        QCOMPARE(player.Mode(), mpStopped);
        // What the monitor still delivers late may carry the tone: only the
        // second half of the recording must be silent.
        QTest::qWait(100);
        std::vector<int16_t> stopped = monitor.Record(400);
        QVERIFY2(stopped.size() > kRate / 8, "the monitor stopped recording");
        stopped.erase(stopped.begin(), stopped.begin() + stopped.size() / 2);
        QVERIFY2(Rms(stopped) < 50, qPrintable(QString("RMS %1 after Stop").arg(Rms(stopped))));
        player.Close();
    }

    // Each seek, pause and stop restarts the output, and the PulseAudio
    // plugin has no timing for its new stream at first: what the output
    // holds must still be known then, not reported as a failure.
    void delayIsKnownRightAfterARestart()
    {
        AlsaOutput output;
        output.Open(kRate, 2);
        const long chunk = output.ChunkFrames();
        QVERIFY(chunk > 0);
        const std::vector<int16_t> silence(size_t(chunk) * 2);
        try {
            for (int round = 0; round < 20; ++round) {
                output.Drop();
                QCOMPARE(output.Delay(), 0L);
                QCOMPARE(output.Write(silence.data(), chunk), chunk);
                const long held = output.Delay();
                QVERIFY2(held >= 0 && held <= chunk, qPrintable(QString("holds %1 of %2").arg(held).arg(chunk)));
            }
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
    }

    void completionNoticeAfterTheLastSampleIsHeard()
    {
        TMediaPlayer player(&owner_);
        player.SetFileName(shortSong_.toStdString());
        player.Open();
        QSignalSpy notices(&player, &TMediaPlayer::Notified);
        QElapsedTimer clock;
        clock.start();
        player.Play();
        QVERIFY(notices.wait(3000));
        QVERIFY2(clock.elapsed() >= player.Length() - 50, qPrintable(QString("ended after %1 ms %2").arg(clock.elapsed()).arg(player.ErrorMessage().c_str())));
        QCOMPARE(player.Mode(), mpStopped);
        QCOMPARE(player.Position(), player.Length());
    }

    // The player's destructor closes its device: the server is left with no
    // stream of it, whether the song was playing or paused.
    void destroyingThePlayerEndsItsStream_data()
    {
        QTest::addColumn<bool>("paused");
        QTest::newRow("playing") << false;
        QTest::newRow("paused") << true;
    }
    void destroyingThePlayerEndsItsStream()
    {
        QFETCH(bool, paused);
        QVERIFY2(SinkInputs().isEmpty(), qPrintable("streams before: " + SinkInputs().join("; ")));
        auto player = std::make_unique<TMediaPlayer>(&owner_);
        player->SetFileName(song_.toStdString());
        player->Open();
        player->Play();
        QTest::qWait(300);
        QVERIFY2(player->Mode() == mpPlaying, player->ErrorMessage().c_str());
        const QStringList streams = SinkInputs();
        QVERIFY2(streams.size() == 1, qPrintable("streams while playing: " + streams.join("; ")));
        if (paused) {
            player->Pause();
            QCOMPARE(player->Mode(), mpPaused);
            // The pause restarts the output on the device's thread, after
            // Pause has returned, and the PulseAudio plugin restarts by
            // ending its stream and making a new one: in between the server
            // has none. The player is destroyed once paused in earnest, with
            // the new stream in place.
            QStringList now;
            QVERIFY2(QTest::qWaitFor([&] {
                now = SinkInputs();
                return now.size() == 1 && now != streams;
            }, 5000), qPrintable("streams once paused: " + now.join("; ")));
        }
        player.reset();
        const QStringList left = SinkInputs();
        QVERIFY2(left.isEmpty(), qPrintable("streams left: " + left.join("; ")));
    }

    // A sound server that goes away while a song plays: the device reports
    // stopped and posts its notice; nothing hangs; the next open says why.
    void soundServerGoesAway()
    {
        QTemporaryDir runtime("/tmp/player-lost-XXXXXX");
        QVERIFY(runtime.isValid());
        QString why;
        const auto vars = PulseStart(runtime.path(), &why);
        QVERIFY2(why.isEmpty(), qPrintable("could not start a private PulseAudio server: " + why));
        const QByteArray shared = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", vars["PULSE_SERVER"].toUtf8());
        // A failing check must not leave the server running.
        const auto cleanup = qScopeGuard([&] {
            qputenv("PULSE_SERVER", shared);
            PulseStop(runtime.path());
        });
        TMediaPlayer player(&owner_);
        player.SetFileName(song_.toStdString());
        try {
            player.Open();
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
        QSignalSpy notices(&player, &TMediaPlayer::Notified);
        player.Play();
        QTest::qWait(300);
        QVERIFY2(player.Mode() == mpPlaying, player.ErrorMessage().c_str());
        PulseStop(runtime.path());
        QVERIFY(notices.wait(6000));
        QCOMPARE(player.Mode(), mpStopped);
        QVERIFY(!player.ErrorMessage().empty());
        QElapsedTimer clock;
        clock.start();
        player.Stop();
        player.Close();
        QVERIFY(clock.elapsed() < 1000);
        try {
            player.Open();
            QFAIL("opened with no sound server");
        } catch (const EMCIDeviceError& e) {
            QVERIFY2(QString(e.what()).startsWith("The sound output cannot be opened: "), e.what());
        }
    }

    // A stalled sound server blocks every call of the output. Stop and Close
    // give up on the device's thread within about a second; after the server
    // resumes, the next Play plays.
    void stalledServerFreezesNoStopOrClose()
    {
        StallableServer server(std::chrono::seconds(6));
        QVERIFY2(server.Started(), qPrintable("could not start a private PulseAudio server: " + server.Why()));
        TMediaPlayer player(&owner_);
        player.SetFileName(song_.toStdString());
        player.Open();
        player.Play();
        QTest::qWait(500);
        QVERIFY2(player.Mode() == mpPlaying, player.ErrorMessage().c_str());

        server.Stall();
        QTest::qWait(300);
        const qint64 stopMs = TimeOf([&] { player.Stop(); });
        QVERIFY2(stopMs < kGiveUpBoundMs, qPrintable(QString("Stop waited %1 ms").arg(stopMs)));
        QCOMPARE(player.Mode(), mpStopped);
        server.Resume();

        // Let the device's thread finish what it was stuck in.
        QTest::qWait(500);
        player.Play();
        // A server just resumed catches up for a second or so.
        QTest::qWait(2000);
        const int from = player.Position();
        QTest::qWait(1000);
        QVERIFY2(player.Mode() == mpPlaying, player.ErrorMessage().c_str());
        QVERIFY2(player.Position() - from >= 800,
                 qPrintable(QString("played %1 ms in a second %2").arg(player.Position() - from).arg(player.ErrorMessage().c_str())));

        server.Stall();
        QTest::qWait(300);
        const qint64 closeMs = TimeOf([&] { player.Close(); });
        QVERIFY2(closeMs < kGiveUpBoundMs, qPrintable(QString("Close waited %1 ms").arg(closeMs)));
        QVERIFY(!player.DeviceOpen());
        server.Resume();
    }

    // An open while the server is stalled fails within about a second and
    // says why; once the server answers again, songs open and play.
    void stalledServerFailsTheOpenQuickly()
    {
        StallableServer server(std::chrono::seconds(8));
        QVERIFY2(server.Started(), qPrintable("could not start a private PulseAudio server: " + server.Why()));
        TMediaPlayer player(&owner_);
        player.SetFileName(song_.toStdString());
        server.Stall();
        QString message;
        const qint64 openMs = TimeOf([&] {
            try {
                player.Open();
            } catch (const EMCIDeviceError& e) {
                message = e.what();
            }
        });
        QVERIFY2(openMs < kGiveUpBoundMs, qPrintable(QString("Open waited %1 ms").arg(openMs)));
        QVERIFY2(message.contains("did not answer"), qPrintable("error: " + message));
        QVERIFY(!player.DeviceOpen());
        server.Resume();

        try {
            player.Open();
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
        player.Play();
        QTest::qWait(500);
        const int from = player.Position();
        QTest::qWait(1000);
        QVERIFY2(player.Position() - from >= 800,
                 qPrintable(QString("played %1 ms in a second %2").arg(player.Position() - from).arg(player.ErrorMessage().c_str())));
        player.Close();
    }
};

QTEST_MAIN(TestMediaAlsa)
#include "tst_media_alsa.moc"
