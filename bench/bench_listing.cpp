// Listing folders of empty ".mp3" files through the real window (a click in
// its folder tree; table, grid and caption as the program has them), against
// a bare opendir/readdir + stat scan of the same folder in the same run: in
// en_US.UTF-8 up to 200,000 files for the growth, and in zh_TW.BIG5 with the
// names' Chinese in Big5.
#include "bench/BenchCommon.h"
#include "tests/app/PlaylistDriving.h"
#include "tests/app/WindowFixture.h"

#include <QApplication>
#include <dirent.h>
#include <QLocale>
#include <QTemporaryDir>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

using bench::Clock;
using bench::MillisecondsSince;

// One click on the folder's node: the listing runs inside it.
double windowListing(TfrmMain& w, const QModelIndex& node, int& found)
{
    const auto start = Clock::now();
    playlist::ClickNode(w, node);
    const double ms = MillisecondsSince(start);
    found = w.dxMemData->RecordCount();
    QApplication::processEvents();   // the grid paints once the listing is done
    return ms;
}

// Removes a folder of files by their bytes (Qt reads names as UTF-8, and
// the Big5 ones are not).
void removeFolder(const std::string& folder)
{
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            ::unlinkat(dirfd(dir), entry->d_name, 0);
        ::closedir(dir);
    }
    ::rmdir(folder.c_str());
}

struct Run {
    const char* locale;
    const char* chinese;   // 周杰倫 in the locale's codeset
    std::vector<int> counts;
};

// Lists each folder three times; prints the medians, the ratio to the scan
// and the growth from the folder before. False when a listing went wrong.
bool runLocale(const Run& run, const std::string& top)
{
    if (!std::setlocale(LC_ALL, run.locale)) {
        std::printf("%s: locale not generated here, skipped\n", run.locale);
        return true;
    }
    QLocale::setDefault(QLocale(QString::fromLatin1(run.locale).section('.', 0, 0)));
    // All folders first: the tree lists a folder's subfolders once, when it
    // is first opened, and does not watch for new ones.
    for (const int count : run.counts) {
        const std::string folder = top + "/" + run.locale + "-" + std::to_string(count);
        ::mkdir(folder.c_str(), 0755);
        bench::MakeMusicFolder(folder, count, run.chinese);
    }
    WindowFixture f;
    TfrmMain& w = f.window();
    playlist::ShowExplorer(w);

    std::printf("%s: listing a folder into the window's playlist (median of 3) against readdir+stat\n", run.locale);
    std::printf("%8s %10s %12s %8s %26s\n", "files", "scan ms", "window ms", "ratio", "growth (x files)");
    double previous = 0;
    int previousCount = 0;
    for (const int count : run.counts) {
        const std::string folder = top + "/" + run.locale + "-" + std::to_string(count);
        const QModelIndex node = FolderNode(*w.ShellTreeView1, folder);
        if (!node.isValid()) {
            std::fprintf(stderr, "the tree does not show %s\n", folder.c_str());
            f.errors.push_back("folder not shown");
            break;
        }
        std::vector<double> scans, listings;
        int scanned = 0, listed = 0;
        for (int r = 0; r < 3; ++r) {
            scans.push_back(bench::BareScan(folder, scanned));
            listings.push_back(windowListing(w, node, listed));
        }
        if (listed != scanned || scanned < count * 99 / 100) {   // a few names of the big folders repeat
            std::fprintf(stderr, "listed %d, scanned %d of %d files\n", listed, scanned, count);
            f.errors.push_back("listing incomplete");
            break;
        }
        const double scan = bench::Median(scans);
        const double list = bench::Median(listings);
        char growth[48] = "-";
        if (previousCount) {
            const double n = static_cast<double>(count) / previousCount;
            const double nLogN = n * std::log(count) / std::log(previousCount);
            std::snprintf(growth, sizeof growth, "%.1f (x %.0f; n log n %.1f)", list / previous, n, nLogN);
        }
        std::printf("%8d %10.1f %12.1f %7.2fx %26s\n", scanned, scan, list, list / scan, growth);
        previous = list;
        previousCount = count;
    }
    // The big folders go before the next run makes its own, also after a
    // listing that went wrong.
    for (const int count : run.counts)
        removeFolder(top + "/" + run.locale + "-" + std::to_string(count));
    return f.errors.empty();
}

}  // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    QApplication app(argc, argv);
    QTemporaryDir dir;   // under TMPDIR, /tmp by default; removed at the end
    const std::string top = QFileInfo(dir.path()).canonicalFilePath().toStdString();
    const std::vector<Run> runs{
        {"en_US.UTF-8", "\xe5\x91\xa8\xe6\x9d\xb0\xe5\x80\xab", {1000, 10000, 50000, 200000}},
        {"zh_TW.BIG5", "\xa9\x50\xaa\x4e\xad\xdb", {10000, 50000}},
    };
    bool ok = true;
    for (const Run& run : runs)
        ok = runLocale(run, top) && ok;
    return ok ? 0 : 1;
}
