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

std::string readAll(int fd)
{
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    return text;
}

// The last line of a child's warnings that is not blank.
std::string lastLine(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text.substr(text.find_last_of('\n') + 1);
}

// Runs this program in `mode` and reads back its figures; on failure returns
// false with `why` saying how the child ended and its last warning.
bool runChild(const std::string& self, const char* mode, Sample& sample, std::string& why)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        why = "no pipe";
        return false;
    }
    // The platforms' warnings would bury the figures; they are kept apart,
    // to say why a run failed.
    FILE* warnings = std::tmpfile();
    const long long start = monotonicNs();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        if (warnings)
            dup2(fileno(warnings), STDERR_FILENO);
        execl(self.c_str(), self.c_str(), mode, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    const std::string text = readAll(out[0]);
    close(out[0]);
    int status = 0;
    const bool waited = pid > 0 && waitpid(pid, &status, 0) == pid;
    std::string warned;
    if (warnings) {
        std::rewind(warnings);
        warned = lastLine(readAll(fileno(warnings)));
        std::fclose(warnings);
    }
    long long mapped = 0;
    long kib = 0;
    if (!waited)
        why = "could not run";
    else if (WIFSIGNALED(status))
        why = "killed by signal " + std::to_string(WTERMSIG(status));
    else if (WEXITSTATUS(status) != 0)
        why = "exit code " + std::to_string(WEXITSTATUS(status));
    else if (std::sscanf(text.c_str(), "%lld %ld", &mapped, &kib) != 2)
        why = "printed no figures";
    else {
        sample = {static_cast<double>(mapped - start) / 1e6, kib};
        return true;
    }
    if (!warned.empty())
        why += ": " + warned;
    return false;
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
            std::string why;
            if (!runChild(self, modes[m], s, why)) {
                std::printf("a start-up run failed (%s, %s): %s\n", modes[m], platform, why.c_str());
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

// A private X server on a free display number, its warnings kept in `log`.
// By default Xvfb starts over each time its last client leaves, and a client
// that connects meanwhile is dropped: each run here is the server's only
// client, so the next one often came during that reset and failed to start.
// With -noreset the server lives on as a desktop's does.
struct XServer {
    pid_t pid = -1;
    std::string display;
    FILE* log = nullptr;
};

// False, with `why`, when the server did not start.
bool startXvfb(XServer& server, std::string& why)
{
    int fds[2];
    if (pipe(fds) != 0) {
        why = "no pipe";
        return false;
    }
    server.log = std::tmpfile();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (server.log)
            dup2(fileno(server.log), STDERR_FILENO);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char number[32] = {};
    const ssize_t n = pid > 0 ? read(fds[0], number, sizeof number - 1) : -1;
    close(fds[0]);
    if (n <= 0) {
        int status = 0;
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, &status, 0);
        }
        why = pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 127 ? "Xvfb is not installed"
                                                                           : "Xvfb did not start";
        return false;
    }
    server.pid = pid;
    server.display = ":" + std::to_string(std::atoi(number));
    return true;
}

// Why the server is gone, or "" while it runs.
std::string xvfbGone(const XServer& server)
{
    int status = 0;
    if (waitpid(server.pid, &status, WNOHANG) != server.pid)
        return {};
    std::string why = WIFSIGNALED(status) ? "Xvfb was killed by signal " + std::to_string(WTERMSIG(status))
                                          : "Xvfb ended with code " + std::to_string(WEXITSTATUS(status));
    std::rewind(server.log);
    const std::string last = lastLine(readAll(fileno(server.log)));
    return last.empty() ? why : why + ": " + last;
}

void stopXvfb(XServer& server)
{
    if (xvfbGone(server).empty()) {
        kill(server.pid, SIGTERM);
        waitpid(server.pid, nullptr, 0);
    }
    if (server.log)
        std::fclose(server.log);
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

    XServer xvfb;
    std::string why;
    if (!startXvfb(xvfb, why)) {
        std::printf("exec to window mapped under X: skipped, %s\n", why.c_str());
        return ok ? 0 : 1;
    }
    setenv("DISPLAY", xvfb.display.c_str(), 1);
    if (!compare(self, "xcb", runs)) {
        ok = false;
        why = xvfbGone(xvfb);
        std::printf("exec to window mapped under X: skipped, %s\n",
                    why.empty() ? "a run failed while Xvfb was running (above)" : why.c_str());
    }
    stopXvfb(xvfb);
    return ok ? 0 : 1;
}
