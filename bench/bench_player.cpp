// The whole program playing a 60-second song in its window (headless, ALSA
// "default" to the PulseAudio null sink), against `mpg123 -q -o alsa` playing
// the same file to the same sink at the same time:
//  (a) whole-process CPU (user+sys) and peak resident memory of a run that
//      starts the window, lists the folder, plays the song to its end and
//      quits;
//  (b) wake-ups per second while playing, paused and stopped: the loop's
//      waits (each one an idle pass), the ticks of the position timer, and
//      the voluntary context switches of all the process's threads.
// Targets: CPU at most 1.5x mpg123's; paused or stopped, at most about one
// wake-up a second beyond the timer's ticks.
// Run through scripts/bench (it starts the PulseAudio null sink).
#include "bench/BenchCommon.h"
#include "tests/app/PlaybackDriver.h"
#include "platform/base/Application.h"
#include "platform/base/Buttons.h"
#include "platform/base/Timer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <thread>

namespace {

using bench::ChildRun;

// Voluntary context switches of every thread of this process so far.
long VoluntarySwitches()
{
    long total = 0;
    const QDir tasks("/proc/self/task");
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task) + "/status");
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:"))
                total += line.mid(24).trimmed().toLong();
    }
    return total;
}

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return bench::CpuSeconds(usage);
}

struct Counts {
    long waits = 0;   // the loop about to block: one idle pass each
    long ticks = 0;
    long switches = 0;
};

// The window as the program runs it, playing through ALSA. `mode` "play"
// plays the song to its end; "idle" measures playing, paused and stopped
// for a few seconds each. Figures go to stdout.
int RunWindow(int argc, char** argv, const std::string& mode, const QString& folder)
{
    TApplication app(argc, argv);
    app.Initialize();
    TApplication::SetErrorReport([](const std::string& message) { std::fprintf(stderr, "error: %s\n", message.c_str()); });
    // The speakers' level is not the benchmark's to change.
    ReplaceMixerDeviceForTests(std::make_shared<TestMixer>());
    std::unique_ptr<TfrmMain> form = ConstructForm(frmMain);
    form->show();
    TfrmMain& w = *form;

    Counts counts;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     [&] { ++counts.waits; });
    const TNotifyEvent tick = w.Timer1->OnTimer;
    w.Timer1->OnTimer = [&](TObject* sender) {
        ++counts.ticks;
        tick(sender);
    };

    if (!playback::ListFolder(w, folder))
        return 2;
    QTest::mouseClick(w.btnPlay, Qt::LeftButton);
    if (!w.Player()->DeviceOpen())
        return 3;

    if (mode == "play") {
        QElapsedTimer clock;
        clock.start();
        const double startCpu = ProcessCpuSeconds();
        const bool ended = playback::WaitUntil([&] { return !w.Player()->DeviceOpen(); }, 75000);
        std::printf("played %.1f s, %ld waits, %ld ticks, ended %d; CPU %.3f s to start, list and open the song, %.3f s "
                    "playing it to the stop\n",
                    double(clock.elapsed()) / 1000.0, counts.waits, counts.ticks, ended, startCpu,
                    ProcessCpuSeconds() - startCpu);
        return ended ? 0 : 4;
    }

    // Rates of the three states, each over a few seconds of the real loop.
    const auto measure = [&](const char* state, int ms) {
        WindowFixture::runLoop(500);   // let the change settle
        const Counts before{counts.waits, counts.ticks, VoluntarySwitches()};
        WindowFixture::runLoop(ms);
        const double seconds = ms / 1000.0;
        std::printf("%s %.2f %.2f %.2f\n", state, double(counts.waits - before.waits) / seconds,
                    double(counts.ticks - before.ticks) / seconds,
                    double(VoluntarySwitches() - before.switches) / seconds);
    };
    measure("playing", 5000);
    if (w.Player()->Mode() != mpPlaying || !w.Timer1->Enabled())
        std::fprintf(stderr, "warning: the song was not playing (mode %d, timer %d)\n", int(w.Player()->Mode()),
                     int(w.Timer1->Enabled()));
    QTest::mouseClick(w.btnPause, Qt::LeftButton);
    measure("paused", 5000);
    QTest::mouseClick(w.btnStop, Qt::LeftButton);
    measure("stopped", 5000);
    return 0;
}

void PrintRatio(const char* what, double ours, const char* peer, double theirs, const char* unit)
{
    std::printf("%-46s %8.3f %-3s  peer %-18s %8.3f %-3s  ratio %.2f\n", what, ours, unit, peer, theirs, unit,
                theirs > 0 ? ours / theirs : 0.0);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--window") {
        qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
        int qtArgc = 1;
        return RunWindow(qtArgc, argv, argv[2], QString::fromLocal8Bit(argv[3]));
    }

    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString folder = dir.path() + "/songs";
    QDir().mkpath(folder);
    const QString song = MakeMp3(folder, "a song of a minute.mp3", Tone{44100, 2, 60.0, 440.0, 0.0, 3000.0}, {"-b", "192"});
    if (song.isEmpty()) {
        std::fprintf(stderr, "lame failed\n");
        return 1;
    }
    playback::WriteText(folder + "/a song of a minute.txt", "[00:00.00]start\n[00:30.00]half way\n");
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    const std::string figures = (dir.path() + "/figures.txt").toStdString();

    // (a) the program and mpg123, side by side on the same sink.
    ChildRun peer;
    std::thread peerThread([&] { peer = bench::RunChild({"mpg123", "-q", "-o", "alsa", song.toStdString()}); });
    const ChildRun ours = bench::RunChild({self, "--window", "play", folder.toStdString()}, figures);
    peerThread.join();
    QFile played(QString::fromStdString(figures));
    played.open(QIODevice::ReadOnly);
    std::printf("window run: %s", played.readAll().constData());
    PrintRatio("(a) CPU to play 60 s, whole process (user+sys)", ours.cpuSeconds, "mpg123 -o alsa", peer.cpuSeconds,
               "s");
    PrintRatio("(a) peak resident memory", ours.peakMb, "mpg123 -o alsa", peer.peakMb, "MB");
    PrintRatio("(a) voluntary context switches per second", double(ours.voluntarySwitches) / ours.wallSeconds,
               "mpg123 -o alsa", double(peer.voluntarySwitches) / peer.wallSeconds, "/s");
    std::printf("    target: CPU ratio at most 1.50 -> %s\n",
                peer.cpuSeconds > 0 && ours.cpuSeconds <= 1.5 * peer.cpuSeconds ? "met" : "NOT met");

    // (b) wake-ups in each state.
    bench::RunChild({self, "--window", "idle", folder.toStdString()}, figures);
    QFile rates(QString::fromStdString(figures));
    rates.open(QIODevice::ReadOnly);
    std::printf("(b) per second:       loop waits  timer ticks  voluntary switches (all threads)\n");
    for (const QByteArray& line : rates.readAll().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() != 4)
            continue;
        const double waits = f[1].toDouble(), ticks = f[2].toDouble(), switches = f[3].toDouble();
        std::printf("    %-16s %11.2f %12.2f %19.2f", f[0].constData(), waits, ticks, switches);
        if (f[0] != "playing")
            std::printf("   beyond the timer: %.2f (target <= ~1) -> %s", waits - ticks,
                        waits - ticks <= 1.2 ? "met" : "NOT met");
        std::printf("\n");
    }
    return 0;
}
