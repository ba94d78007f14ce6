// The window end to end through ALSA "default" to the shared PulseAudio null
// sink (scripts/pulse start): a listed folder plays, the sink's monitor
// carries the song's tone, the time read-out shows a second when the song
// gets there, the end of the first song brings the second, and
// the end of the last leaves the sink silent. With CI set, a missing server
// is a failure.
#include "tests/app/PlaybackDriver.h"
#include "platform/media/AlsaOutput.h"
#include "platform/base/Panel.h"
#include "platform/base/Timer.h"
#include "tests/fixtures/SinkMonitor.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>
#include <optional>

using namespace playback;

namespace {

constexpr int kRate = 44100;

// pactl's output, or nothing when it failed.
std::optional<QString> Pactl(const QStringList& args)
{
    QProcess pactl;
    pactl.start("pactl", args);
    if (!pactl.waitForFinished(5000) || pactl.exitStatus() != QProcess::NormalExit || pactl.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
}

}  // namespace

class TestPlaybackAlsa : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString sink_;
    QString volume_, mute_;   // the sink's settings before the test, restored after

private slots:
    void initTestCase()
    {
        std::setlocale(LC_ALL, "C.UTF-8");
        QVERIFY(dir_.isValid());
        sink_ = qEnvironmentVariable("PLAYER_NULL_SINK");
        if (!qEnvironmentVariableIsSet("PULSE_SERVER") || sink_.isEmpty() || !Pactl({"info"})) {
            if (qEnvironmentVariableIsSet("CI"))
                QFAIL("no PulseAudio test server: run eval \"$(scripts/pulse start)\"");
            QSKIP("no PulseAudio test server: run eval \"$(scripts/pulse start)\"");
        }
        // Full volume and unmuted, so the monitor carries the song as played.
        volume_ = Pactl({"get-sink-volume", sink_}).value_or("").section('/', 1, 1).trimmed();
        mute_ = Pactl({"get-sink-mute", sink_}).value_or("").endsWith("yes") ? "1" : "0";
        QVERIFY(Pactl({"set-sink-volume", sink_, "100%"}));
        QVERIFY(Pactl({"set-sink-mute", sink_, "0"}));

        const QString songs = dir_.path() + "/songs";
        QVERIFY(QDir().mkpath(songs));
        QVERIFY(!MakeMp3(songs, "a first.mp3", Tone{kRate, 2, 2.0, 1000.0}, {"-b", "128"}).isEmpty());
        QVERIFY(!MakeMp3(songs, "b second.mp3", Tone{kRate, 2, 1.0, 1000.0}, {"-b", "128"}).isEmpty());
        QVERIFY(WriteText(songs + "/a first.txt", "[00:00.00]first line\n[00:01.00]second line\n"));
    }

    void cleanupTestCase()
    {
        if (!volume_.isEmpty())
            Pactl({"set-sink-volume", sink_, volume_});
        if (!mute_.isEmpty())
            Pactl({"set-sink-mute", sink_, mute_});
    }

    void listPlayAdvanceAndStop()
    {
        WindowFixture f;   // the test mixer: the speakers' level is not ours to change
        TMediaPlayer::SetOutputFactory([] { return std::make_unique<AlsaOutput>("default"); });
        TfrmMain& w = f.window();
        SinkMonitor monitor(sink_, dir_.path() + "/monitor.raw");
        QVERIFY(monitor.Flowing());

        // Where the song stood when "00:01" was first painted: through ALSA
        // and the sound server the song's clock runs apart from the timer's.
        int secondOnePaintedAt = -1;
        PaintWatch watch([&](QWidget*) {
            if (secondOnePaintedAt < 0 && w.pnlTime->Caption() == "00:01")
                secondOnePaintedAt = w.Player()->Position();
        });
        w.pnlTime->installEventFilter(&watch);

        QVERIFY(ListFolder(w, dir_.path() + "/songs"));
        QTest::mouseClick(w.btnPlay, Qt::LeftButton);
        QCOMPARE(w.pnlPlayFile->Caption(), std::string("a first"));
        QVERIFY(w.Timer1->Enabled());
        QTest::qWait(300);
        const std::vector<int16_t> playing = monitor.Record(500);
        QVERIFY2(playing.size() > kRate / 4, "the monitor recorded nothing");
        const double tone = Strength(playing, 1000);
        QVERIFY2(tone > 4000, qPrintable(QString("1 kHz at %1").arg(tone)));

        QVERIFY(WaitUntil([&] { return w.velTrackBar1->Position() > 0; }, 2500));
        QCOMPARE(w.pnlTime->Caption(), FormatPlayTime(w.velTrackBar1->Position()));

        // The device's completion notice ends the first song; the second follows.
        QVERIFY(WaitUntil([&] { return w.pnlPlayFile->Caption() == "b second"; }, 4000));
        qInfo("\"00:01\" painted at %d ms of the song", secondOnePaintedAt);
        QVERIFY2(secondOnePaintedAt >= 1000 && secondOnePaintedAt <= 1200, qPrintable(QString::number(secondOnePaintedAt)));
        QVERIFY(WaitUntil([&] { return !w.Player()->DeviceOpen(); }, 4000));
        QVERIFY(!w.Timer1->Enabled());
        QCOMPARE(w.pnlPlayFile->Caption(), std::string("b second"));
        QTest::qWait(100);
        const std::vector<int16_t> after = monitor.Record(300);
        QVERIFY2(Rms(after) < 50, qPrintable(QString("RMS %1 after the last song").arg(Rms(after))));
        QCOMPARE(f.errors, std::vector<std::string>{});
    }
};

QTEST_MAIN(TestPlaybackAlsa)
#include "tst_playback_alsa.moc"
