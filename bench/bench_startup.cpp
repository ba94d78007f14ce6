// Start-up: from creating the application object to the window's first idle
// pass, and the resident memory then, for the player's window and for a bare
// Qt main window with a label, each in fresh processes of this program.
#include "app/Unit1.h"
#include "platform/base/Application.h"
#include "platform/base/ApplicationEvents.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
        status.ignore(1 << 16, '\n');
    }
    return 0;
}

// Runs the loop until its first idle moment, then prints "ms kib".
int measureUntilIdle(QElapsedTimer& clock)
{
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     [&clock] {
                         std::printf("%.2f %ld\n", static_cast<double>(clock.nsecsElapsed()) / 1e6, residentKiB());
                         std::fflush(stdout);
                         QCoreApplication::exit(0);
                     });
    return QCoreApplication::exec();
}

int runPlayer(int argc, char** argv)
{
    QElapsedTimer clock;
    clock.start();
    TApplication application(argc, argv);
    Application->Initialize();
    Application->CreateForm(frmMain);
    frmMain->show();
    return measureUntilIdle(clock);
}

int runBare(int argc, char** argv)
{
    QElapsedTimer clock;
    clock.start();
    qputenv("QT_NO_GLIB", "1");
    QApplication application(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QLabel("MP3"));
    window.resize(795, 509);
    window.show();
    return measureUntilIdle(clock);
}

struct Sample {
    double ms;
    long kib;
};

std::vector<Sample> sample(const QString& program, const QString& mode, int runs)
{
    std::vector<Sample> samples;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        child.start(program, {mode});
        child.waitForFinished(30000);
        Sample s{};
        if (std::sscanf(child.readAllStandardOutput().constData(), "%lf %ld", &s.ms, &s.kib) == 2)
            samples.push_back(s);
    }
    return samples;
}

Sample median(std::vector<Sample> samples)
{
    std::sort(samples.begin(), samples.end(), [](auto a, auto b) { return a.ms < b.ms; });
    Sample m = samples[samples.size() / 2];
    std::sort(samples.begin(), samples.end(), [](auto a, auto b) { return a.kib < b.kib; });
    m.kib = samples[samples.size() / 2].kib;
    return m;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "player")
        return runPlayer(argc, argv);
    if (mode == "bare")
        return runBare(argc, argv);

    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    const int runs = 7;
    const auto player = sample(self, "player", runs);
    const auto bare = sample(self, "bare", runs);
    if (player.empty() || bare.empty()) {
        std::fprintf(stderr, "a start-up run failed\n");
        return 1;
    }
    const Sample p = median(player);
    const Sample b = median(bare);
    std::printf("start-up to first idle pass (median of %d, %s):\n", runs, qgetenv("QT_QPA_PLATFORM").constData());
    std::printf("  player window  %8.1f ms  %7.1f MB RSS\n", p.ms, p.kib / 1024.0);
    std::printf("  bare Qt window %8.1f ms  %7.1f MB RSS\n", b.ms, b.kib / 1024.0);
    std::printf("  ratio          %8.2fx    %7.2fx\n", p.ms / b.ms, static_cast<double>(p.kib) / b.kib);
    return 0;
}
