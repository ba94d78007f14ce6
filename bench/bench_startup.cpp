// Start-up: from exec to the main window mapped and painted, and the resident
// memory once the window is idle, for the player and for a bare Qt main
// window with one Chinese label, each in fresh processes of this program.
// Measured offscreen and under X (a private Xvfb server, when installed).
#include "app/Unit1.h"
#include "platform/base/Application.h"
#include "platform/mixer/TestMixer.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

long long monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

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

// Notes the moment the first top-level window has been exposed and painted
// (the loop's first idle moment after the expose), lets the window settle,
// then prints "mapped-ns rss-kib" and quits.
class MapWatch : public QObject {
public:
    MapWatch()
    {
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (exposed_ && mappedNs_ == 0) {
                mappedNs_ = monotonicNs();
                QTimer::singleShot(500, this, [this] { settled_ = true; });
            } else if (settled_) {
                std::printf("%lld %ld\n", mappedNs_, residentKiB());
                std::fflush(stdout);
                settled_ = false;
                QCoreApplication::exit(0);
            }
        });
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<QWindow*>(watched);
        if (event->type() == QEvent::Expose && window && window->isExposed())
            exposed_ = true;
        return false;
    }

private:
    bool exposed_ = false;
    bool settled_ = false;
    long long mappedNs_ = 0;
};

// withMixer false: a mixer that answers at once stands in for the sound
// server, to show what the window costs apart from the mixer's start writes.
int runPlayer(int argc, char** argv, bool withMixer)
{
    if (!withMixer)
        ReplaceMixerDeviceForTests(std::make_shared<TestMixer>());
    // As the program block does.
    qputenv("QT_NO_GLIB", "1");
    std::setlocale(LC_ALL, "");
    BeginOpeningMixer();
    TApplication application(argc, argv);
    MapWatch watch;
    qApp->installEventFilter(&watch);
    Application->Initialize();
    Application->CreateForm(frmMain);
    return Application->Run();
}

int runBare(int argc, char** argv)
{
    qputenv("QT_NO_GLIB", "1");  // the dispatcher the player uses too
    QApplication application(argc, argv);
    MapWatch watch;
    application.installEventFilter(&watch);
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("撥放工具列")));
    window.resize(795, 509);
    window.show();
    return QApplication::exec();
}

struct Sample {
    double ms;
    long kib;
};

// Runs this program in `mode` and reads back its figures; false on failure.
bool runChild(const std::string& self, const char* mode, Sample& sample)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return false;
    const long long start = monotonicNs();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        // The offscreen platform's warnings would bury the figures.
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, STDERR_FILENO);
        execl(self.c_str(), self.c_str(), mode, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    long long mapped = 0;
    long kib = 0;
    if (std::sscanf(text.c_str(), "%lld %ld", &mapped, &kib) != 2)
        return false;
    sample = {static_cast<double>(mapped - start) / 1e6, kib};
    return true;
}

template <class T>
T medianOf(std::vector<T> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Alternates the runs so all meet the same machine load.
bool compare(const std::string& self, const char* platform, int runs)
{
    setenv("QT_QPA_PLATFORM", platform, 1);
    const char* const modes[] = {"bare", "player", "player-test-mixer"};
    std::vector<double> ms[3];
    std::vector<long> kib[3];
    for (int i = 0; i < runs; ++i) {
        for (int m = 0; m < 3; ++m) {
            Sample s{};
            if (!runChild(self, modes[m], s)) {
                std::fprintf(stderr, "a start-up run failed (%s, %s)\n", modes[m], platform);
                return false;
            }
            ms[m].push_back(s.ms);
            kib[m].push_back(s.kib);
        }
    }
    const double bareMs = medianOf(ms[0]);
    const long bareKib = medianOf(kib[0]);
    std::printf("exec to window mapped, %s (median of %d; ratio to the bare window):\n", platform, runs);
    const char* const labels[] = {"bare window, one Chinese label", "player window",
                                  "player, mixer answering at once"};
    for (int m = 0; m < 3; ++m) {
        const double t = medianOf(ms[m]);
        const long k = medianOf(kib[m]);
        std::printf("  %-32s %7.1f ms %5.2fx   %6.1f MB RSS once idle %5.2fx\n", labels[m], t, t / bareMs,
                    k / 1024.0, static_cast<double>(k) / bareKib);
    }
    return true;
}

// A private X server on a free display number; its pid, or -1.
pid_t startXvfb(std::string& display)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, STDERR_FILENO);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char number[32] = {};
    const ssize_t n = pid > 0 ? read(fds[0], number, sizeof number - 1) : -1;
    close(fds[0]);
    if (n <= 0) {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        return -1;
    }
    display = ":" + std::to_string(std::atoi(number));
    return pid;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "player" || mode == "player-test-mixer")
        return runPlayer(argc, argv, mode == "player");
    if (mode == "bare")
        return runBare(argc, argv);

    char path[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return 1;
    const std::string self(path, static_cast<size_t>(length));
    const int runs = 9;
    bool ok = compare(self, "offscreen", runs);

    std::string display;
    const pid_t xvfb = startXvfb(display);
    if (xvfb < 0) {
        std::printf("exec to window mapped under X: skipped, Xvfb did not start\n");
        return ok ? 0 : 1;
    }
    setenv("DISPLAY", display.c_str(), 1);
    ok = compare(self, "xcb", runs) && ok;
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    return ok ? 0 : 1;
}
