// The folder tree's two ways of opening many folders, each from the key press
// to the painted tree, against a bare opendir/readdir + stat scan of the same
// folders in the same run:
// - Right on a folder of 20,000 subfolders;
// - "*" on an open folder of 1,000 to 4,000 subfolders, each holding one,
//   which opens every one of them.
// Each opening is on a fresh tree, so the folders are listed anew every time.
// An argument sets the number of runs of each figure (5).
#include "bench/BenchCommon.h"
#include "platform/data/ShellTreeView.h"
#include "tests/fixtures/FolderTreeDriving.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace {

using bench::Clock;
using bench::MillisecondsSince;

constexpr int kFolders = 20000;

// Subfolders named as a music library has them: artists and albums, mixed
// case, some Chinese, some long; with `albums`, each holds one album folder.
void makeFolders(const std::string& parent, int count, bool albums = false)
{
    const char* const artists[] = {"Adele", "beatles", "Coldplay", "daft punk", "周杰倫", "Queen",
                                   "The Very Long Named Orchestra and Choir of the Northern Hemisphere"};
    for (int i = 0; i < count; ++i) {
        const unsigned mixed = static_cast<unsigned>(i) * 2654435761u;
        char name[200];
        std::snprintf(name, sizeof name, "%s - Album %05u (%s)", artists[mixed % 7], mixed % 100000,
                      (mixed >> 8) % 2 ? "Live" : "Remastered Deluxe Edition");
        const std::string folder = parent + "/" + name;
        ::mkdir(folder.c_str(), 0755);
        if (albums)
            ::mkdir((folder + "/" + (mixed % 3 ? "Disc 1" : "Greatest Hits 1990-2005 (Remastered)")).c_str(), 0755);
    }
}

// The subfolders of `folder`, by readdir and a stat of each entry.
std::vector<std::string> scan(const std::string& folder)
{
    std::vector<std::string> found;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            const std::string path = folder + "/" + entry->d_name;
            struct stat st {};
            if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                found.push_back(path);
        }
        ::closedir(dir);
    }
    return found;
}

// The bare scan of `folder`, and with `deeper` of each subfolder too;
// `found` gets the folders found.
double bareScan(const std::string& folder, int& found, bool deeper = false)
{
    const auto start = Clock::now();
    const std::vector<std::string> subfolders = scan(folder);
    found = static_cast<int>(subfolders.size());
    if (deeper)
        for (const std::string& sub : subfolders)
            found += static_cast<int>(scan(sub).size());
    return MillisecondsSince(start);
}

void press(TShellTreeView& tree, Qt::Key key, const QString& text = {})
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&tree, &event);
}

// One opening with the Right key on the current folder, up to the painted
// tree; `rows` gets the subfolders shown.
double openOnce(const QString& path, int& rows)
{
    TShellTreeView tree;
    tree.resize(185, 400);
    tree.show();
    const QModelIndex node = FolderNode(tree, path.toStdString());
    tree.setCurrentIndex(node);
    tree.grab();
    const auto start = Clock::now();
    press(tree, Qt::Key_Right);
    QApplication::processEvents();
    tree.grab();
    const double ms = MillisecondsSince(start);
    rows = tree.model()->rowCount(node);
    return ms;
}

// One "*" on the open folder, up to the painted tree; `opened` gets the
// subfolders opened, `rows` the rows shown under them.
double openAllOnce(const QString& path, int& opened, int& rows)
{
    TShellTreeView tree;
    tree.resize(185, 400);
    tree.show();
    const QModelIndex node = FolderNode(tree, path.toStdString());
    tree.setCurrentIndex(node);
    press(tree, Qt::Key_Right);
    QApplication::processEvents();
    tree.grab();
    const auto start = Clock::now();
    press(tree, Qt::Key_Asterisk, "*");
    QApplication::processEvents();
    tree.grab();
    const double ms = MillisecondsSince(start);
    opened = rows = 0;
    QAbstractItemModel* model = tree.model();
    for (int row = 0; row < model->rowCount(node); ++row) {
        const QModelIndex sub = model->index(row, 0, node);
        opened += tree.isExpanded(sub);
        rows += model->rowCount(sub);
    }
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir dir;
    const std::string base = QFileInfo(dir.path()).canonicalFilePath().toStdString();
    const std::string top = base + "/Music";
    ::mkdir(top.c_str(), 0755);
    makeFolders(top, kFolders);

    std::vector<double> tree, scans;
    int rows = 0, found = 0;
    for (int run = 0; run < runs; ++run) {
        tree.push_back(openOnce(QString::fromStdString(top), rows));
        scans.push_back(bareScan(top, found));
    }
    if (rows != kFolders || found != kFolders) {
        std::printf("opening went wrong: the tree showed %d subfolders, the scan found %d, of %d\n", rows, found,
                    kFolders);
        return 1;
    }
    double t = bench::Median(tree), s = bench::Median(scans);
    std::printf("open a folder of %d subfolders in the tree (Right key to painted): %.1f ms\n", kFolders, t);
    std::printf("  bare readdir + stat of the same folder: %.1f ms; ratio %.1fx\n", s, t / s);

    for (const int count : {1000, 2000, 4000}) {
        const std::string artists = base + "/Artists " + std::to_string(count);
        ::mkdir(artists.c_str(), 0755);
        makeFolders(artists, count, true);
        tree.clear();
        scans.clear();
        int opened = 0;
        for (int run = 0; run < runs; ++run) {
            tree.push_back(openAllOnce(QString::fromStdString(artists), opened, rows));
            scans.push_back(bareScan(artists, found, true));
        }
        if (opened != count || rows != count || found != 2 * count) {
            std::printf("\"*\" went wrong: %d of %d subfolders opened, %d rows under them, the scan found %d\n",
                        opened, count, rows, found);
            return 1;
        }
        t = bench::Median(tree);
        s = bench::Median(scans);
        std::printf("\"*\" on an open folder of %d subfolders, each holding one (key to painted): %.1f ms\n", count, t);
        std::printf("  bare readdir + stat of all %d folders: %.1f ms; ratio %.1fx\n", count + 1, s, t / s);
    }
    return 0;
}
