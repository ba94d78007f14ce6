// Opening a folder of 20,000 subfolders in the folder tree, from the key
// press that opens it to the painted tree, against a bare opendir/readdir +
// stat scan of the same folder in the same run. Each opening is on a fresh
// tree, so the folder is listed anew every time.
#include "bench/BenchCommon.h"
#include "platform/data/ShellTreeView.h"
#include "tests/fixtures/FolderTreeDriving.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>
#include <sys/stat.h>

namespace {

using bench::Clock;
using bench::MillisecondsSince;

constexpr int kFolders = 20000;

// Subfolders named as a music library has them: artists and albums, mixed
// case, some Chinese, some long.
void makeFolders(const std::string& parent)
{
    const char* const artists[] = {"Adele", "beatles", "Coldplay", "daft punk", "周杰倫", "Queen",
                                   "The Very Long Named Orchestra and Choir of the Northern Hemisphere"};
    for (int i = 0; i < kFolders; ++i) {
        const unsigned mixed = static_cast<unsigned>(i) * 2654435761u;
        char name[200];
        std::snprintf(name, sizeof name, "%s - Album %05u (%s)", artists[mixed % 7], mixed % 100000,
                      (mixed >> 8) % 2 ? "Live" : "Remastered Deluxe Edition");
        ::mkdir((parent + "/" + name).c_str(), 0755);
    }
}

double bareScan(const std::string& folder, int& found)
{
    const auto start = Clock::now();
    found = 0;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            struct stat st {};
            if (::stat((folder + "/" + entry->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                ++found;
        }
        ::closedir(dir);
    }
    return MillisecondsSince(start);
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
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(&tree, &right);
    QApplication::processEvents();
    tree.grab();
    const double ms = MillisecondsSince(start);
    rows = tree.model()->rowCount(node);
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const std::string top = QFileInfo(dir.path()).canonicalFilePath().toStdString() + "/Music";
    ::mkdir(top.c_str(), 0755);
    makeFolders(top);

    std::vector<double> tree, scan;
    int rows = 0, found = 0;
    for (int run = 0; run < 5; ++run) {
        tree.push_back(openOnce(QString::fromStdString(top), rows));
        scan.push_back(bareScan(top, found));
    }
    if (rows != kFolders || found != kFolders) {
        std::printf("opening went wrong: the tree showed %d subfolders, the scan found %d, of %d\n", rows, found,
                    kFolders);
        return 1;
    }
    const double t = bench::Median(tree), s = bench::Median(scan);
    std::printf("open a folder of %d subfolders in the tree (Right key to painted): %.1f ms\n", kFolders, t);
    std::printf("  bare readdir + stat of the same folder: %.1f ms; ratio %.1fx\n", s, t / s);
    return 0;
}
