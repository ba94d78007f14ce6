#pragma once
// What the benchmarks share: timing, this program's memory, a folder of empty ".mp3" files with the
// bare directory scan to hold a listing against, and running a peer program
// (mpg123, cat) as a child to measure what it costs.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A line of /proc/self/status in kB, such as "VmRSS:" or "VmHWM:"; -1
// when it is not there.
inline long StatusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    return -1;
}

inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// count empty files named as a music folder has them: mixed case, shared
// prefixes, spread order; one artist's name is Chinese, in the given bytes
// (UTF-8 or Big5).
inline void MakeMusicFolder(const std::string& folder, int count, const char* chinese = "周杰倫")
{
    const char* const artists[] = {"Adele", "beatles", "Coldplay", "daft punk", "Eagles", chinese, "Queen"};
    for (int i = 0; i < count; ++i) {
        const unsigned mixed = static_cast<unsigned>(i) * 2654435761u;
        char name[128];
        std::snprintf(name, sizeof name, "%s - Track %05u %s.mp3", artists[mixed % 7], mixed % 100000,
                      (mixed >> 8) % 2 ? "Live" : "remaster");
        const int fd = ::open((folder + "/" + name).c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::close(fd);
    }
}

// The peer of a listing: the directory scan alone, with a size lookup per
// match. Returns its milliseconds; `found` gets the files matched.
inline double BareScan(const std::string& folder, int& found)
{
    const auto start = Clock::now();
    found = 0;
    long long bytes = 0;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return MillisecondsSince(start);
    while (const dirent* entry = ::readdir(dir)) {
        if (::fnmatch("*.mp3", entry->d_name, FNM_CASEFOLD) != 0)
            continue;
        struct stat st {};
        if (::stat((folder + "/" + entry->d_name).c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
            bytes += st.st_size;
            ++found;
        }
    }
    ::closedir(dir);
    return MillisecondsSince(start);
}

inline double CpuSeconds(const rusage& usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct ChildRun {
    double cpuSeconds = 0;   // user + system
    double peakMb = 0;       // peak resident memory
    long voluntarySwitches = 0;
    double wallSeconds = 0;
};

// Runs a command to its end, its output to `out` (or /dev/null). All zero
// when it cannot be started.
inline ChildRun RunChild(const std::vector<std::string>& args, const std::string& out = "/dev/null")
{
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid < 0)
        return {};
    if (pid == 0) {
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0)
            ::dup2(fd, STDOUT_FILENO);
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) != pid)
        if (errno != EINTR)
            return {};
    ChildRun run;
    run.cpuSeconds = CpuSeconds(usage);
    run.peakMb = double(usage.ru_maxrss) / 1024.0;
    run.voluntarySwitches = usage.ru_nvcsw;
    run.wallSeconds = MillisecondsSince(start) / 1000.0;
    return run;
}

}  // namespace bench
