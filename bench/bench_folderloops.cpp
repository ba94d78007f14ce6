// The folder tree where links lead back up, "*" pressed again and again:
// - a folder holding "here -> ." and, one level down, "again -> ..", beside
//   four real folders: rows added and resident memory after each of 8 presses;
// - "/" of this machine (with /proc, whose N/root leads to "/"): rows, memory
//   and time after each of 4 presses on the root node, stopped early past
//   4 GB resident.
// Each press is timed from the key to the painted tree.
#include "bench/BenchCommon.h"
#include "platform/data/ShellTreeView.h"
#include "tests/fixtures/FolderTreeDriving.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using bench::Clock;
using bench::MillisecondsSince;

constexpr double kMbLimit = 4096;

// Resident memory of this program.
double residentMb()
{
    return bench::StatusKilobytes("VmRSS:") / 1024.0;
}

// Every row the model holds below `node`, listed or not shown.
long rowsBelow(const QAbstractItemModel& model, const QModelIndex& node)
{
    long rows = 0;
    std::vector<QModelIndex> folders{node};
    while (!folders.empty()) {
        const QModelIndex folder = folders.back();
        folders.pop_back();
        const int count = model.rowCount(folder);
        rows += count;
        for (int row = 0; row < count; ++row)
            folders.push_back(model.index(row, 0, folder));
    }
    return rows;
}

// One "*" on the current folder, up to the painted tree; its milliseconds.
double pressStar(TShellTreeView& tree)
{
    const auto start = Clock::now();
    QKeyEvent event(QEvent::KeyPress, Qt::Key_Asterisk, Qt::NoModifier, "*");
    QApplication::sendEvent(&tree, &event);
    QApplication::processEvents();
    tree.grab();
    return MillisecondsSince(start);
}

// Presses "*" on `node` `presses` times, printing what each added.
void pressAgainAndAgain(TShellTreeView& tree, const QModelIndex& node, int presses)
{
    tree.setCurrentIndex(node);
    tree.grab();
    long before = rowsBelow(*tree.model(), node);
    for (int press = 1; press <= presses; ++press) {
        const double ms = pressStar(tree);
        const long rows = rowsBelow(*tree.model(), node);
        const double mb = residentMb();
        std::printf("  press %d: %ld rows (+%ld), %.0f MB resident, %.1f ms\n", press, rows, rows - before, mb, ms);
        std::fflush(stdout);
        before = rows;
        if (mb > kMbLimit) {
            std::printf("  stopped: past %.0f MB resident\n", kMbLimit);
            return;
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    QApplication app(argc, argv);
    {
        QTemporaryDir dir;
        const std::string top = QFileInfo(dir.path()).canonicalFilePath().toStdString() + "/top";
        for (const char* folder : {"", "/a", "/a/deep", "/b", "/b/inner"})
            ::mkdir((top + folder).c_str(), 0755);
        if (::symlink(".", (top + "/here").c_str()) != 0 || ::symlink("..", (top + "/a/again").c_str()) != 0) {
            std::printf("cannot make the links\n");
            return 1;
        }
        TShellTreeView tree;
        tree.resize(185, 400);
        tree.show();
        std::printf("\"*\" on a folder of 4 folders and 2 links back up (6 rows on disk), %.0f MB resident before:\n",
                    residentMb());
        pressAgainAndAgain(tree, FolderNode(tree, top), 8);
    }
    {
        TShellTreeView tree;
        tree.resize(185, 400);
        tree.show();
        std::printf("\"*\" on \"/\", %.0f MB resident before:\n", residentMb());
        pressAgainAndAgain(tree, FolderNode(tree, "/"), 4);
    }
    return 0;
}
