// The volume controller against a PulseAudio server of this test's own,
// which it restarts and pauses (SIGSTOP): a 6-channel null sink in ALSA's
// 5.1 order, where every channel follows the volume and balance; the mixer
// comes back after the server restarts; a paused server holds a call about
// a second, and once it runs again it gets the latest values; a server that
// answers only after the controller was made still gets the start's writes,
// and the controller says so only once they are on the sink.
#include "components/KXVolumeController.h"
#include "tests/fixtures/SinkMixer.h"
#include "tests/fixtures/PrivatePulse.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>

namespace {

constexpr char kSinkArgs[] = "channels=6 channel_map=front-left,front-right,rear-left,rear-right,front-center,lfe";

// The sink's raw volume by channel name.
QMap<QString, int> ChannelVolumes()
{
    QMap<QString, int> volumes;
    for (const auto& [name, volume] : sink::Channels())
        volumes[name] = volume;
    return volumes;
}

QMap<QString, int> Expected(int left, int right)
{
    const int louder = std::max(left, right);
    return {{"front-left", left}, {"rear-left", left}, {"front-right", right},
            {"rear-right", right}, {"front-center", louder}, {"lfe", louder}};
}

// Level v (balance 0) as the sink shows it.
int Raw(int volume)
{
    const long long level = volume * 65535LL / 100;
    return int((level * 65536 + 32767) / 65535);
}

// Muted at 50 %, as a server may come up.
void MuteAtHalf()
{
    sink::SetMuted(true);
    sink::Pactl({"set-sink-volume", sink::Name(), "50%"});
}

// The longest single call made through Run, and the longest time the event
// loop went without running (the controller's own tries run there).
class Holds {
public:
    Holds()
    {
        ticks_.setInterval(20);
        QObject::connect(&ticks_, &QTimer::timeout, [this] {
            gap_ = std::max(gap_, sinceTick_.restart());
        });
    }

    template <class Call>
    void Run(Call call)
    {
        QElapsedTimer clock;
        clock.start();
        call();
        call_ = std::max(call_, clock.elapsed());
    }

    // From now on; again after the test itself held the loop.
    void WatchLoop()
    {
        sinceTick_.start();
        ticks_.start();
    }

    qint64 LongestCall() const { return call_; }
    qint64 LongestLoopGap() const { return gap_; }

private:
    QTimer ticks_;
    QElapsedTimer sinceTick_;
    qint64 call_ = 0;
    qint64 gap_ = 0;
};

// What the sink showed, and what a read of the controller gave, each time
// the controller said its mixer answered.
struct Answer {
    bool muted;
    QMap<QString, int> channels;
    int volume;
    bool operator==(const Answer&) const = default;
};

// A controller started as the window starts it, with what is watched of it.
struct WindowStart {
    Holds holds;
    std::vector<Answer> answers;
    std::unique_ptr<TkxVolumeController> controller;
};

// The program's start as the window makes it: the stored values, then the
// read its slider takes (0: the mixer has not answered). The window listens
// for the mixer's late answer from the start on; so do the answers.
void StartAsTheWindowDoes(WindowStart& start)
{
    Holds& holds = start.holds;
    std::vector<Answer>& answers = start.answers;
    std::unique_ptr<TkxVolumeController>& controller = start.controller;
    holds.Run([&] { controller = std::make_unique<TkxVolumeController>(nullptr); });
    QObject::connect(controller.get(), &TkxVolumeController::MixerAnswered, [&answers, c = controller.get()] {
        answers.push_back({sink::Muted(), ChannelVolumes(), c->Volume()});
    });
    holds.Run([&] { controller->SetMute(false); });
    holds.Run([&] { controller->SetVolume(9); });
    holds.Run([&] { controller->SetBalance(0); });
    int volume = -1;
    holds.Run([&] { volume = controller->Volume(); });
    QCOMPARE(volume, 0);
}

// The sink shows the start's writes, unmuted at 9 %; the controller said
// its mixer answered once they were there, and a read then gave 8, as after
// a start where the server answered at once. From then on the slider and the
// mute button reach it too; no call, and no try of the controller's own,
// held the program much more than the second promised.
void StartsWritesThenEveryWriteArrive(WindowStart& start, const char* since)
{
    Holds& holds = start.holds;
    const std::vector<Answer>& answers = start.answers;
    TkxVolumeController& controller = *start.controller;
    QElapsedTimer clock;
    clock.start();
    QTRY_VERIFY_WITH_TIMEOUT(!sink::Muted() && ChannelVolumes() == Expected(Raw(9), Raw(9)), 5000);
    qInfo("the start's writes showed %lld ms after %s", clock.elapsed(), since);
    QTRY_COMPARE(answers.size(), size_t(1));
    QCOMPARE(answers[0], (Answer{false, Expected(Raw(9), Raw(9)), 8}));

    holds.Run([&] { controller.SetVolume(30); });
    QCOMPARE(ChannelVolumes(), Expected(Raw(30), Raw(30)));
    holds.Run([&] { controller.SetMute(true); });
    QVERIFY(sink::Muted());
    qInfo("longest call %lld ms, longest event loop gap %lld ms", holds.LongestCall(), holds.LongestLoopGap());
    QVERIFY2(holds.LongestCall() < 1500, qPrintable(QString::number(holds.LongestCall())));
    QVERIFY2(holds.LongestLoopGap() < 1500, qPrintable(QString::number(holds.LongestLoopGap())));
    QCOMPARE(answers.size(), size_t(1));
}

}  // namespace

class TestVolumeOnOwnServer : public QObject {
    Q_OBJECT
    QTemporaryDir runtime_{"/tmp/player-mixer-XXXXXX"};

    bool Start(QString* why = nullptr)
    {
        const auto vars = PulseStart(runtime_.path(), why, kSinkArgs);
        if (vars.isEmpty())
            return false;
        qputenv("PULSE_SERVER", vars["PULSE_SERVER"].toUtf8());
        qputenv("PLAYER_NULL_SINK", vars["PLAYER_NULL_SINK"].toUtf8());
        return true;
    }

    void Stop()
    {
        PulseStop(runtime_.path());
    }

    pid_t ServerPid()
    {
        QFile file(runtime_.filePath("pulse/pid"));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt() : 0;
    }

    // Stops the server and lets the mixer find its connection lost, so that
    // the next controller's open connects afresh, as at the program's start;
    // then waits out the mixer's pause after that failed reopen.
    void StopAndForgetTheServer()
    {
        Stop();
        QTRY_VERIFY(!sink::Available());
        TkxVolumeController(nullptr).SetMute(false);
        QTest::qWait(1100);
    }

private slots:
    // Before any mixer call: ALSA's "default" reaches this server.
    void initTestCase()
    {
        QVERIFY(runtime_.isValid());
        QString why;
        if (!Start(&why)) {
            const QString message = "cannot start a PulseAudio test server (scripts/pulse start): " + why;
            if (qEnvironmentVariableIsSet("CI"))
                QFAIL(qPrintable(message));
            QSKIP(qPrintable(message));
        }
        QCOMPARE(ChannelVolumes().size(), 6);
    }

    void cleanupTestCase() { Stop(); }

    // The program starts while the server is down (the process's first
    // mixer use): the early open fails and the start goes on without a
    // mixer, its controller without controls. Once the server is back, the
    // device opens again a second later, and a controller made then reaches
    // the sink.
    void serverMissingAtStartComesBackLater()
    {
        Stop();
        QTRY_VERIFY(!sink::Available());
        BeginOpeningMixer();
        TkxVolumeController atStart(nullptr);
        atStart.SetMute(false);
        atStart.SetVolume(9);
        atStart.SetBalance(0);
        QCOMPARE(atStart.Volume(), 0);

        QVERIFY(Start());
        QTest::qWait(1100);
        TkxVolumeController later(nullptr);
        later.SetBalance(0);
        later.SetVolume(30);
        QCOMPARE(ChannelVolumes(), Expected(Raw(30), Raw(30)));
        QCOMPARE(later.Volume(), 29);
    }

    // The server is paused when the program starts and answers 2.5 s
    // later: the controller's open is given up after a second, and once the
    // server answers the controller finds its controls, unmutes the sink and
    // sets the start's volume.
    void serverPausedAtStartGetsTheStartsWritesLater()
    {
        StopAndForgetTheServer();
        QVERIFY(Start());
        MuteAtHalf();
        const pid_t server = ServerPid();
        QVERIFY(server > 0);
        QCOMPARE(::kill(server, SIGSTOP), 0);
        const auto resume = qScopeGuard([&] { ::kill(server, SIGCONT); });
        QElapsedTimer paused;
        paused.start();

        WindowStart start;
        StartAsTheWindowDoes(start);
        if (QTest::currentTestFailed())
            return;
        start.holds.WatchLoop();
        QTest::qWait(int(std::max<qint64>(0, 2500 - paused.elapsed())));
        QCOMPARE(::kill(server, SIGCONT), 0);
        StartsWritesThenEveryWriteArrive(start, "the server went on");
    }

    // No server when the program starts; it is started later: the
    // controller's tries find it, and the start's writes reach its sink.
    void serverStartedAfterTheProgramGetsTheStartsWrites()
    {
        StopAndForgetTheServer();
        WindowStart start;
        StartAsTheWindowDoes(start);
        if (QTest::currentTestFailed())
            return;
        start.holds.WatchLoop();
        QTest::qWait(1500);  // tries that find no server

        QVERIFY(Start());
        MuteAtHalf();  // before the event loop runs the next try
        start.holds.WatchLoop();
        StartsWritesThenEveryWriteArrive(start, "the server was up");
    }

    void everyChannelFollows()
    {
        TkxVolumeController controller(nullptr);
        controller.SetBalance(0);
        controller.SetVolume(0);
        QCOMPARE(ChannelVolumes(), Expected(0, 0));
        controller.SetVolume(50);
        QCOMPARE(ChannelVolumes(), Expected(32767, 32767));
        controller.SetBalance(-50);
        QCOMPARE(ChannelVolumes(), Expected(32767, 16383));
        QCOMPARE(controller.Balance(), -50);
        controller.SetBalance(100);  // with the volume just read back, 49
        QCOMPARE(ChannelVolumes(), Expected(0, Raw(49)));
        QCOMPARE(controller.Volume(), 48);
        QCOMPARE(controller.Balance(), 100);
    }

    // Restarted while idle, and gone while the slider moves: the next write
    // after it is back (and, after a failed open, a second later) arrives.
    void comesBackAfterTheServerRestarts()
    {
        TkxVolumeController controller(nullptr);
        controller.SetBalance(0);
        controller.SetVolume(20);
        QCOMPARE(sink::Volumes().value(0), Raw(20));

        Stop();
        QTRY_VERIFY(!sink::Available());
        QVERIFY(Start());
        controller.SetVolume(30);
        QCOMPARE(ChannelVolumes(), Expected(Raw(30), Raw(30)));
        controller.SetMute(true);
        QVERIFY(sink::Muted());

        Stop();
        QTRY_VERIFY(!sink::Available());
        QElapsedTimer clock;
        clock.start();
        for (int volume = 0; volume <= 40; ++volume)
            controller.SetVolume(volume);
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(Start());
        QTest::qWait(1100);
        controller.SetVolume(40);
        QCOMPARE(ChannelVolumes(), Expected(Raw(40), Raw(40)));
        controller.SetMute(false);
        QVERIFY(!sink::Muted());
    }

    void pausedServerHoldsTheCallerAboutASecond()
    {
        TkxVolumeController controller(nullptr);
        controller.SetBalance(0);
        controller.SetVolume(20);
        const pid_t server = ServerPid();
        QVERIFY(server > 0);
        QCOMPARE(::kill(server, SIGSTOP), 0);
        const auto resume = qScopeGuard([&] { ::kill(server, SIGCONT); });

        QElapsedTimer clock;
        clock.start();
        controller.SetVolume(30);
        QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
        clock.restart();
        for (int volume = 31; volume <= 60; ++volume)
            controller.SetVolume(volume);
        controller.SetMute(true);
        controller.Volume();
        QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));

        ::kill(server, SIGCONT);
        QTRY_COMPARE(ChannelVolumes(), Expected(Raw(60), Raw(60)));
        QTRY_VERIFY(sink::Muted());
        controller.SetVolume(70);
        QCOMPARE(ChannelVolumes(), Expected(Raw(70), Raw(70)));
        controller.SetMute(false);
        QVERIFY(!sink::Muted());
        QCOMPARE(controller.Volume(), 69);
    }
};

QTEST_GUILESS_MAIN(TestVolumeOnOwnServer)
#include "tst_volume_server.moc"
