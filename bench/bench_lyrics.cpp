// Lyrics in the real window:
// 1. loading a 10,000-line lyric file as the play command does (memo, line
//    list, lyric table with its grid), time and peak memory, against reading
//    the same file into a string list alone. The time is taken inside the
//    play command itself, from its start to the end of the load, so that the
//    song's open that follows is not in it;
// 2. hostile lyric files at the memo's capacity: one 1 MB line of tags, and
//    the file of short tag lines that gives the most records ("[" and LF,
//    one record per two bytes): the time the window stands still loading it
//    and showing it, the rise of the peak memory, and what stays held after
//    the stop command;
// 3. one lookup of the moving line (the seek slider's change handler) in
//    lyric tables of 100, 10,000 and 1,000,000 records, beside the bare
//    lookup of the table and a binary search over a sorted std::vector.
//
// Peak memory is taken in a fresh child process per figure: the child resets
// its peak RSS (/proc/self/clear_refs), does the one thing, and prints how far
// the peak rose above the RSS it started from.
#include "bench/BenchCommon.h"
#include "tests/app/PlaylistDriving.h"
#include "tests/app/WindowFixture.h"
#include "tests/fixtures/Mp3Fixtures.h"
#include "app/SongText.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Memo.h"
#include "platform/base/TextFile.h"
#include "platform/base/TrackBar.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <malloc.h>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Lines as lyric files have them: a time tag, sometimes two, and text.
void writeLyricFile(const std::string& path, int lines)
{
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < lines; ++i) {
        const int cs = i * 37;
        char line[128];
        if (i % 10 == 0)
            std::snprintf(line, sizeof line, "[%02d:%02d.%02d][%02d:%02d.00]Chorus line %d, sung twice\r\n",
                          cs / 6000 % 100, cs / 100 % 60, cs % 100, (cs / 6000 + 3) % 100, cs / 100 % 60, i);
        else
            std::snprintf(line, sizeof line, "[%02d:%02d.%02d]The words of line %d of the song\r\n",
                          cs / 6000 % 100, cs / 100 % 60, cs % 100, i);
        out << line;
    }
}

struct Folder {
    std::string path;
    std::string lyrics;
};

// Songs whose lyric files are hostile, each under its own name.
struct Hostile {
    const char* song;
    const char* label;
};
const Hostile hostileFiles[] = {
    {"TagMegabyte", "one 1 MB line of [] tags"},
    {"TagLine", "one line of [] tags up to the capacity"},
    {"ShortLines", "\"[\" LF lines up to the capacity"},
};

std::string tagLine(size_t bytes)
{
    std::string line;
    while (line.size() + 2 <= bytes)
        line += "[]";
    return line;
}

bool writeHostile(const std::string& folder)
{
    std::string shortLines;
    while (shortLines.size() + 2 <= TMemo::Capacity)
        shortLines += "[\n";
    const std::pair<const char*, std::string> files[] = {
        {"TagMegabyte", tagLine(1024 * 1024)}, {"TagLine", tagLine(TMemo::Capacity)}, {"ShortLines", shortLines}};
    for (const auto& [song, text] : files) {
        std::ofstream(folder + "/" + song + ".txt", std::ios::binary) << text;
        if (!QFile::copy(QString::fromStdString(folder + "/Song.mp3"), QString::fromStdString(folder + "/" + song + ".mp3")))
            return false;
    }
    return true;
}

// A folder with "Song.mp3", its 10,000-line "Song.txt", and "Plain.mp3"
// without lyrics: playing Plain costs the same, less the lyrics.
bool makeSongs(const std::string& path, Folder& folder)
{
    Tone tone;
    tone.seconds = 30;
    tone.channels = 1;
    tone.rate = 22050;
    const QString dir = QString::fromStdString(path);
    if (MakeMp3(dir, "Song.mp3", tone, {"-b", "32"}).isEmpty() || !QFile::copy(dir + "/Song.mp3", dir + "/Plain.mp3"))
        return false;
    folder.path = path;
    folder.lyrics = path + "/Song.txt";
    writeLyricFile(folder.lyrics, 10000);
    return true;
}

// Plays the named song of the listed folder; returns the play command's time.
// With `loadMs`, also times the lyric load inside the command: it runs first,
// before the song is opened, and ends with the lyric table's one notice that
// it holds the file's records (the grid is told before this program is).
// `*loadMs` gets the time from the command's start to that notice, -1 when no
// record was loaded.
double play(WindowFixture& f, const char* song, double* loadMs = nullptr)
{
    TfrmMain& w = f.window();
    w.dxMemData->MoveTo(playlist::Shown(*w.dxDBGrid1, "FileName").indexOf(song));
    TdxMemData& lyrics = *w.dxMemData2;
    Clock::time_point loaded{};
    QMetaObject::Connection watch;
    if (loadMs)
        watch = QObject::connect(&lyrics, &TdxMemData::currentChanged, [&] {
            if (loaded == Clock::time_point{} && lyrics.RecordCount() > 0)
                loaded = Clock::now();
        });
    const auto start = Clock::now();
    w.btnPlayClick(nullptr);
    const double ms = millisecondsSince(start);
    if (loadMs) {
        QObject::disconnect(watch);
        *loadMs = loaded == Clock::time_point{} ? -1 : std::chrono::duration<double, std::milli>(loaded - start).count();
    }
    w.btnStopClick(nullptr);
    return ms;
}

// Child process: one load, and the rise of the peak RSS in KiB.
int measureMemory(const std::string& what, const std::string& folder)
{
    if (what == "list") {
        resetPeak();
        const long before = bench::StatusKilobytes("VmRSS:");
        TStringList lines;
        lines.LoadFromFile(folder + "/Song.txt");
        std::printf("%ld\n", bench::StatusKilobytes("VmHWM:") - before);
        return lines.Count() == 10000 ? 0 : 1;
    }
    WindowFixture f;
    if (!playlist::ClickFolder(f.window(), folder))
        return 1;
    if (what != "song" && what != "plain" && what != "TagMegabyte") {
        // A hostile file: the peak rise while it loads and is shown, then
        // what stays held once the song is stopped.
        play(f, "Plain");
        TfrmMain& w = f.window();
        const long before = bench::StatusKilobytes("VmRSS:");
        resetPeak();
        w.dxMemData->MoveTo(playlist::Shown(*w.dxDBGrid1, "FileName").indexOf(QString::fromStdString(what)));
        w.btnPlayClick(nullptr);
        w.dxTabContainerDockSite2->setActiveChildIndex(1);   // the raw lyrics in front
        QApplication::processEvents();
        const long peak = bench::StatusKilobytes("VmHWM:") - before;
        w.btnStopClick(nullptr);
        w.dxTabContainerDockSite2->setActiveChildIndex(0);
        QApplication::processEvents();
        const long held = bench::StatusKilobytes("VmRSS:") - before;
        // How much of that is freed memory the allocator has not handed back.
        malloc_trim(0);
        std::printf("%ld %ld %ld\n", peak, held, bench::StatusKilobytes("VmRSS:") - before);
        return f.errors.empty() ? 0 : 1;
    }
    play(f, what == "song" ? "Song" : "Plain");   // warms up the player and the grid
    play(f, "Plain");
    resetPeak();
    const long before = bench::StatusKilobytes("VmRSS:");
    TfrmMain& w = f.window();
    w.dxMemData->MoveTo(playlist::Shown(*w.dxDBGrid1, "FileName").indexOf(what == "song" ? "Song" : "Plain"));
    w.btnPlayClick(nullptr);
    QApplication::processEvents();   // the grid shows the lines
    std::printf("%ld\n", bench::StatusKilobytes("VmHWM:") - before);
    return 0;
}

QByteArray childOutput(const char* what, const std::string& folder)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {"--memory", what, QString::fromStdString(folder)});
    if (!child.waitForFinished(120000) || child.exitCode() != 0)
        return {};
    return child.readAllStandardOutput().trimmed();
}

long childMemory(const char* what, const std::string& folder)
{
    const QByteArray out = childOutput(what, folder);
    return out.isEmpty() ? -1 : out.toLong();
}

// Each hostile file: how long the window stands still for the play command
// and for showing the raw lyrics, and the memory it takes.
void hostileFigures(WindowFixture& f, const Folder& folder)
{
    TfrmMain& w = f.window();
    std::printf("Hostile lyric files (memo capacity %zu bytes; median of 3)\n", TMemo::Capacity);
    std::printf("%-42s %8s %9s %9s %10s %10s %12s\n", "file", "records", "play ms", "memo ms", "peak MiB",
                "held MiB", "trimmed MiB");
    for (const Hostile& file : hostileFiles) {
        std::vector<double> playing, showing;
        int records = 0;
        std::string message;
        for (int run = 0; run < 3; ++run) {
            w.dxMemData->MoveTo(playlist::Shown(*w.dxDBGrid1, "FileName").indexOf(file.song));
            auto start = Clock::now();
            try {
                w.btnPlayClick(nullptr);
            } catch (const Exception& error) {
                message = error.Message();
            }
            QApplication::processEvents();   // the grid shows the lines
            playing.push_back(millisecondsSince(start));
            records = w.dxMemData2->RecordCount();
            start = Clock::now();
            w.dxTabContainerDockSite2->setActiveChildIndex(1);
            QApplication::processEvents();
            showing.push_back(millisecondsSince(start));
            if (message.empty())
                w.btnStopClick(nullptr);   // a failed start has reset the window already
            w.dxTabContainerDockSite2->setActiveChildIndex(0);
            w.memLyric->Clear();
            QApplication::processEvents();
        }
        const QList<QByteArray> memory =
            message.empty() ? childOutput(file.song, folder.path).split(' ') : QList<QByteArray>{};
        const auto mib = [&](int i) { return memory.size() == 3 ? memory[i].toDouble() / 1024 : -1.0; };
        std::printf("%-42s %8d %9.0f %9.0f %10.1f %10.1f %12.1f  %s\n", file.label, records, median(playing),
                    median(showing), mib(0), mib(1), mib(2), message.c_str());
    }
    // The tag reading alone, where the time grew with the cube of the length.
    const std::string megabyte = tagLine(1024 * 1024);
    std::vector<double> stripping;
    size_t kept = 0;
    for (int run = 0; run < 3; ++run) {
        const auto start = Clock::now();
        kept += StripTimeTags(megabyte).size();
        stripping.push_back(millisecondsSince(start));
    }
    std::printf("  StripTimeTags of the 1 MB tag line: %.2f ms (%zu bytes kept)\n", median(stripping), kept);
    std::printf("  bounds: the window still for at most about 1000 ms, memory up by at most about 200 MiB\n");
    std::printf("  held: resident after the stop command (the memo keeps its text); trimmed: after malloc_trim\n");
}

// Enough runs for a steady median on a shared, busy machine.
constexpr int kRuns = 21;

void loadingFigures(WindowFixture& f, const Folder& folder, const char* locale, bool withMemory)
{
    std::vector<double> withLyrics, loads, without, listOnly;
    for (int run = 0; run < kRuns; ++run) {
        double loadMs = 0;
        withLyrics.push_back(play(f, "Song", &loadMs));
        loads.push_back(loadMs);
        // As a listener goes from song to song: the next load finds the
        // memo and the table emptied by a song without lyrics.
        without.push_back(play(f, "Plain"));
        const auto start = Clock::now();
        TStringList lines;
        lines.LoadFromFile(folder.lyrics);
        listOnly.push_back(millisecondsSince(start));
    }
    std::vector<double> memoOnly;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = Clock::now();
        f.window().memLyric->LoadFromFile(folder.lyrics);
        memoOnly.push_back(millisecondsSince(start));
        f.window().memLyric->Clear();
    }
    // The parts of the load, each alone: reading the file, splitting it, and
    // the table fill of the same records without the tag reading.
    std::vector<double> readOnly, splitOnly, tableOnly;
    const std::string text = ReadTextFile(folder.lyrics);
    std::vector<std::pair<std::string, std::string>> records;
    for (const std::string& line : SplitLines(text)) {
        // Every line of this file starts with its tags.
        std::string rest = line;
        while (rest.size() > 1 && rest[0] == '[' && rest.find(']') != std::string::npos) {
            records.emplace_back(rest.substr(1, 5), StripTimeTags(line));
            rest.erase(0, rest.find(']') + 1);
        }
    }
    TfrmMain& w = f.window();
    for (int run = 0; run < kRuns; ++run) {
        auto start = Clock::now();
        const std::string bytes = ReadTextFile(folder.lyrics);
        readOnly.push_back(millisecondsSince(start));
        start = Clock::now();
        const std::vector<std::string> lines = SplitLines(bytes);
        splitOnly.push_back(millisecondsSince(start));
        start = Clock::now();
        w.dxMemData2->Close();
        w.dxMemData2->Open();
        w.dxMemData2->DisableControls();
        for (const auto& [id, desc] : records) {
            w.dxMemData2->Append();
            w.dxMemData2ID->SetAsString(id);
            w.dxMemData2Desc->SetAsString(desc);
            w.dxMemData2->Post();
        }
        w.dxMemData2->First();
        w.dxMemData2->EnableControls();
        tableOnly.push_back(millisecondsSince(start));
        w.dxMemData2->Close();
        w.dxMemData2->Open();
    }
    std::printf("Loading a 10,000-line lyric file in %s (median of %d)\n", locale, kRuns);
    if (*std::min_element(loads.begin(), loads.end()) < 0) {
        std::printf("  lyrics: not measured, the play command loaded no lyric record\n");
        return;
    }
    const double lyricMs = median(loads);
    const double listMs = median(listOnly);
    std::printf("  play command with lyrics %.2f ms, without %.2f ms\n", median(withLyrics), median(without));
    std::printf("  lyric load within it     %.2f ms   (its start to the filled lyric table)\n", lyricMs);
    std::printf("  string list alone        %.2f ms   ratio %.2fx (target <= 2x)\n", listMs, lyricMs / listMs);
    std::printf("  of which the memo        %.2f ms\n", median(memoOnly));
    std::printf("  parts alone: read %.2f ms, split %.2f ms, table fill of the %zu records %.2f ms\n",
                median(readOnly), median(splitOnly), records.size(), median(tableOnly));
    std::printf("  lyrics less the table fill %.2f ms   ratio %.2fx\n", lyricMs - median(tableOnly),
                (lyricMs - median(tableOnly)) / listMs);

    if (!withMemory)
        return;
    const long song = childMemory("song", folder.path);
    const long plain = childMemory("plain", folder.path);
    const long list = childMemory("list", folder.path);
    if (song < 0 || plain < 0 || list <= 0) {
        std::printf("  peak memory: not measured\n");
        return;
    }
    std::printf("  peak memory rise: play with lyrics %ld KiB, without %ld KiB: lyrics %ld KiB\n", song, plain,
                song - plain);
    std::printf("  string list alone %ld KiB   ratio %.2fx (target <= 3x)\n", list,
                static_cast<double>(song - plain) / static_cast<double>(list));
}

// Fills the window's lyric table as a loaded file would, without the memo.
void fillLyricTable(TfrmMain& w, int records)
{
    TdxMemData& table = *w.dxMemData2;
    table.Close();
    table.Open();
    table.DisableControls();
    for (int i = 0; i < records; ++i) {
        const int second = static_cast<int>((static_cast<long long>(i) * 7919) % 6000);
        table.Append();
        table.FieldByName("ID")->SetAsString(FormatPlayTime(second * 1000));
        table.FieldByName("Desc")->SetAsString("The words of line " + std::to_string(i));
        table.Post();
    }
    table.First();
    table.EnableControls();
}

void lookupFigures(TfrmMain& w)
{
    std::printf("One lookup of the moving line (handler: time text, lookup, current line, grid)\n");
    std::printf("%10s %14s %14s %16s %10s\n", "records", "handler us", "Locate us", "vector bisect us",
                "growth");
    w.velTrackBar1->SetMax(6000000);
    double first = 0;
    int firstCount = 0;
    for (const int records : {100, 10000, 1000000}) {
        fillLyricTable(w, records);
        QApplication::processEvents();
        std::vector<std::string> sorted = playlist::Column(*w.dxMemData2, w.dxMemData2ID);
        // Keys of records in the table, spread over it: every lookup finds one.
        std::vector<std::string> keys;
        std::vector<int> positions;
        for (size_t i = 0; i < 4096; ++i) {
            const std::string& id = sorted[(i * 7919) % sorted.size()];
            keys.push_back(id);
            // Every step changes the position (the half second), so the handler runs.
            positions.push_back((std::stoi(id.substr(0, 2)) * 60 + std::stoi(id.substr(3, 2))) * 1000 +
                                static_cast<int>(i % 2) * 500);
        }

        const int lookups = 20000;
        auto start = Clock::now();
        for (int i = 0; i < lookups; ++i)
            w.velTrackBar1->SetPosition(positions[static_cast<size_t>(i) % positions.size()]);
        const double handler = millisecondsSince(start) * 1000 / lookups;

        int found = 0;
        start = Clock::now();
        for (int i = 0; i < lookups; ++i)
            found += w.dxMemData2->Locate("ID", keys[static_cast<size_t>(i) % keys.size()]) ? 1 : 0;
        const double locate = millisecondsSince(start) * 1000 / lookups;

        start = Clock::now();
        long peerFound = 0;
        for (int i = 0; i < lookups; ++i)
            peerFound += std::binary_search(sorted.begin(), sorted.end(), keys[static_cast<size_t>(i) % keys.size()]);
        const double peer = millisecondsSince(start) * 1000 / lookups;

        char growth[32] = "-";
        if (firstCount)
            std::snprintf(growth, sizeof growth, "%.1fx", locate / first);
        else {
            first = locate;
            firstCount = records;
        }
        std::printf("%10d %14.2f %14.3f %16.3f %10s   (%d/%ld found)\n", records, handler, locate, peer, growth,
                    found, peerFound);
        QApplication::processEvents();
    }
    std::printf("  logarithmic growth from 100 to 1,000,000 records would be about %.1fx\n",
                std::log(1000000.0) / std::log(100.0));
}

}  // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == "--memory")
        return measureMemory(args[2].toStdString(), args[3].toStdString());

    QTemporaryDir dir;
    Folder folder;
    if (!makeSongs(QFileInfo(dir.path()).canonicalFilePath().toStdString(), folder) || !writeHostile(folder.path)) {
        std::fprintf(stderr, "could not make the songs (is lame installed?)\n");
        return 1;
    }
    WindowFixture f;
    if (!playlist::ClickFolder(f.window(), folder.path)) {
        std::fprintf(stderr, "could not list %s\n", folder.path.c_str());
        return 1;
    }
    // "--loading": the loading figures alone, for a profiler's run.
    const bool loadingOnly = args.contains("--loading");
    bool first = true;
    for (const char* locale : {"en_US.UTF-8", "zh_TW.BIG5"}) {
        if (!std::setlocale(LC_ALL, locale)) {
            std::printf("Loading a 10,000-line lyric file in %s: the locale is not generated here\n", locale);
            continue;
        }
        loadingFigures(f, folder, locale, first && !loadingOnly);
        first = false;
    }
    if (loadingOnly)
        return f.errors.empty() ? 0 : 1;
    std::setlocale(LC_ALL, "");
    hostileFigures(f, folder);
    lookupFigures(f.window());
    return f.errors.empty() ? 0 : 1;
}
