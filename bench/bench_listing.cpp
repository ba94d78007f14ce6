// Listing folders of 1,000, 10,000 and 50,000 empty ".mp3" files through the
// real window (a click in its folder tree; table, grid and caption as the
// program has them), against a bare opendir/readdir + stat scan of the same
// folder in the same run.
#include "bench/BenchCommon.h"
#include "tests/app/PlaylistDriving.h"
#include "tests/app/WindowFixture.h"

#include <QApplication>
#include <QTemporaryDir>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>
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

}  // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    QApplication app(argc, argv);
    // All folders first: the tree lists a folder's subfolders once, when it
    // is first opened, and does not watch for new ones.
    const std::vector<int> counts{1000, 10000, 50000};
    QTemporaryDir dir;
    const std::string top = QFileInfo(dir.path()).canonicalFilePath().toStdString();
    for (const int count : counts) {
        const std::string folder = top + "/" + std::to_string(count);
        ::mkdir(folder.c_str(), 0755);
        bench::MakeMusicFolder(folder, count);
    }
    WindowFixture f;
    TfrmMain& w = f.window();
    playlist::ShowExplorer(w);

    std::printf("Listing a folder into the window's playlist (median of 3) against readdir+stat\n");
    std::printf("%8s %10s %12s %8s %22s\n", "files", "scan ms", "window ms", "ratio", "growth (x files)");
    double previous = 0;
    int previousCount = 0;
    for (const int count : counts) {
        const std::string folder = top + "/" + std::to_string(count);
        const QModelIndex node = playlist::FolderNode(*w.ShellTreeView1, folder);
        if (!node.isValid()) {
            std::fprintf(stderr, "the tree does not show %s\n", folder.c_str());
            return 1;
        }
        std::vector<double> scans, listings;
        int scanned = 0, listed = 0;
        for (int run = 0; run < 3; ++run) {
            scans.push_back(bench::BareScan(folder, scanned));
            listings.push_back(windowListing(w, node, listed));
        }
        if (listed != count || scanned != count) {
            std::fprintf(stderr, "listed %d, scanned %d of %d files\n", listed, scanned, count);
            return 1;
        }
        const double scan = bench::Median(scans);
        const double list = bench::Median(listings);
        char growth[48] = "-";
        if (previousCount) {
            const double n = static_cast<double>(count) / previousCount;
            const double nLogN = n * std::log(count) / std::log(previousCount);
            std::snprintf(growth, sizeof growth, "%.1f (x %.0f; n log n %.1f)", list / previous, n, nLogN);
        }
        std::printf("%8d %10.1f %12.1f %7.2fx %22s\n", count, scan, list, list / scan, growth);
        previous = list;
        previousCount = count;
    }
    return f.errors.empty() ? 0 : 1;
}
