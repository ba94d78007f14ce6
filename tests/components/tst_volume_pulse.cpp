// The volume controller on the real speakers: ALSA's "default" card reaching
// the PulseAudio null sink. And with no mixer at all, in a child process,
// since ALSA reads its configuration once per process.
#include "components/KXVolumeController.h"
#include "tests/fixtures/SinkMixer.h"

#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

namespace {

constexpr char kChildFlag[] = "--no-mixer-child";

// How many connections this process holds to the sound server.
int ServerConnections()
{
    const QString mine = QString("application.process.id = \"%1\"").arg(QCoreApplication::applicationPid());
    return int(sink::Pactl({"list", "clients"}).count(mine));
}

// The child: the program's start-up writes and reads on a mixer that is not
// there. Prints what the reads gave; an escaping error would end it.
int RunWithoutMixer()
{
    BeginOpeningMixer();
    HMIXER mixer = 0;
    const MMRESULT open = mixerOpen(&mixer, 0, 0, 0, 0);
    TkxVolumeController controller(nullptr);
    controller.SetMute(false);
    controller.SetVolume(9);
    controller.SetBalance(0);
    const int volume = controller.Volume();
    const int balance = controller.Balance();
    controller.SetMute(true);
    std::printf("open=%u volume=%d balance=%d mute=%d\n", open, volume, balance, controller.Mute() ? 1 : 0);
    return 0;
}

}  // namespace

class TestVolumeOnSpeakers : public QObject {
    Q_OBJECT

private slots:

    // The program's start: the mixer begins connecting before anything
    // else (this is the process's first mixer use), then the controller's
    // writes arrive in order over that one connection.
    void startUpUnmutesAndReadsNineAsEight()
    {
        REQUIRE_NULL_SINK();
        sink::SetMuted(true);
        sink::SetVolumes(65536, 30000);
        BeginOpeningMixer();
        TkxVolumeController controller(nullptr);
        QVERIFY(!sink::Muted());
        controller.SetMute(false);
        controller.SetVolume(9);  // with the balance read at start, -54
        QCOMPARE(sink::Volumes(), (QList<int>{5898, 2713}));
        controller.SetBalance(0);
        QCOMPARE(sink::Volumes(), (QList<int>{5898, 5898}));
        QCOMPARE(controller.Volume(), 8);
        QCOMPARE(controller.Balance(), 0);
        controller.SetVolume(8);
        QCOMPARE(sink::Volumes(), (QList<int>{5242, 5242}));
        QVERIFY(!sink::Muted());
        QCOMPARE(ServerConnections(), 1);
    }

    void volumeAndBalanceChangeTheSink()
    {
        REQUIRE_NULL_SINK();
        TkxVolumeController controller(nullptr);
        controller.SetBalance(0);
        controller.SetVolume(50);
        QCOMPARE(sink::Volumes(), (QList<int>{32767, 32767}));
        controller.SetBalance(-25);
        QCOMPARE(sink::Volumes(), (QList<int>{32767, 24575}));
        QCOMPARE(controller.Balance(), -25);
        QCOMPARE(controller.Volume(), 49);
    }

    void muteMutesAndUnmutesTheSink()
    {
        REQUIRE_NULL_SINK();
        TkxVolumeController controller(nullptr);
        controller.SetBalance(0);
        controller.SetVolume(30);
        controller.SetMute(true);
        QVERIFY(sink::Muted());
        controller.SetVolume(40);  // the volume moves, the sink stays muted
        QVERIFY(sink::Muted());
        controller.SetMute(false);
        QVERIFY(!sink::Muted());
        QCOMPARE(sink::Volumes(), (QList<int>{26214, 26214}));
    }

    void destructionLeavesTheSinkAsLastWritten()
    {
        REQUIRE_NULL_SINK();
        {
            TkxVolumeController controller(nullptr);
            controller.SetBalance(0);
            controller.SetVolume(20);
            controller.SetMute(true);
        }
        QCOMPARE(sink::Volumes(), (QList<int>{13107, 13107}));
        QVERIFY(sink::Muted());
        sink::SetMuted(false);
    }

    // No server and no card: the reads give 0, nothing is raised, and the
    // mute flag still follows its writes.
    void withoutAnyMixerReadsGiveZero_data()
    {
        QTest::addColumn<QByteArray>("alsaConfig");
        QTest::newRow("server gone") << QByteArray("ctl.!default { type pulse }\n");
        QTest::newRow("no card") << QByteArray("ctl.!default { type hw card 99 }\n");
    }
    void withoutAnyMixerReadsGiveZero()
    {
        QFETCH(QByteArray, alsaConfig);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile config(dir.filePath("asound.conf"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(alsaConfig);
        config.close();

        QProcess child;
        auto environment = QProcessEnvironment::systemEnvironment();
        // Set explicitly: libpulse would otherwise look through HOME and XDG.
        environment.insert("PULSE_SERVER", "unix:" + dir.filePath("no-server"));
        environment.insert("PULSE_COOKIE", dir.filePath("no-cookie"));
        environment.insert("ALSA_CONFIG_PATH", config.fileName());
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {kChildFlag});
        QVERIFY(child.waitForFinished(20000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(),
                 QString("open=2 volume=0 balance=0 mute=1"));
    }
};

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], kChildFlag) == 0)
        return RunWithoutMixer();
    QCoreApplication app(argc, argv);
    TestVolumeOnSpeakers test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_volume_pulse.moc"
