// The folder tree's two ways of opening many folders, each from the key press
// to the painted tree, against a bare opendir/readdir + stat scan of the same
// folders in the same run:
// - Right on a folder of 20,000 subfolders;
// - the same with names in Chinese, and in a dozen scripts, so that many are drawn to be
//   measured and the widest are not all in one;
// - "*" on an open folder of 1,000 to 4,000 subfolders, each holding one,
//   which opens every one of them, and of 1,000 each holding five.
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

// A spread of the index, so that neighbouring folders differ.
unsigned spread(int i)
{
    return static_cast<unsigned>(i) * 2654435761u;
}

// Artists and albums as a music library names them: mixed case, some
// Chinese, some long.
std::string libraryName(int i)
{
    const char* const artists[] = {"Adele", "beatles", "Coldplay", "daft punk", "周杰倫", "Queen",
                                   "The Very Long Named Orchestra and Choir of the Northern Hemisphere"};
    const unsigned mixed = spread(i);
    char name[200];
    std::snprintf(name, sizeof name, "%s - Album %05u (%s)", artists[mixed % 7], mixed % 100000,
                  (mixed >> 8) % 2 ? "Live" : "Remastered Deluxe Edition");
    return name;
}

// Artists and albums of a world music library, each in its own script:
// Latin, Chinese, Japanese, Cyrillic and Greek drawn letter by letter, and
// Bengali, Tamil, Arabic, Devanagari, Thai and Burmese, whose letters join,
// reorder or stack; some hold an emoji or an accent written as a combining
// mark (as macOS stores names). Each script has short and long names, the
// longest of them about as wide, so no one script holds all the widest.
std::string mixedScriptName(int i)
{
    struct Album {
        const char* artist;
        const char* title;
    };
    static const Album albums[] = {
        {"Adele", "21"},
        {"Sigur Ro\u0301s", "A\u0301gætis byrjun"},
        {"Beyonce\u0301", "Lemonade"},
        {"Daft Punk", "Random Access Memories (Remaster)"},
        {"Ed Sheeran", "÷ (Divide) 🎸"},
        {"Bad Bunny", "Un Verano Sin Ti ☀️"},
        {"Mötley Crüe", "Dr. Feelgood"},
        {"周杰倫", "范特西"},
        {"王菲", "寓言"},
        {"鄧麗君", "淡淡幽情 十五週年紀念版 經典金曲全集 上冊"},
        {"五月天", "第二人生 末日版 🎤"},
        {"宇多田ヒカル", "First Love"},
        {"রবীন্দ্রনাথ ঠাকুর", "গীতবিতান"},
        {"হেমন্ত মুখোপাধ্যায়", "রবীন্দ্রসংগীত ও আধুনিক বাংলা গান ১"},
        {"অরিজিৎ সিং", "তুমি রবে নীরবে"},
        {"இளையராஜா", "புன்னகை மன்னன்"},
        {"ஏ. ஆர். ரகுமான்", "ரோஜா"},
        {"அனிருத் ரவிச்சந்தர்", "வேலையில்லா பட்டதாரி 2"},
        {"أم كلثوم", "ألف ليلة وليلة"},
        {"فيروز", "وحدن بيبقوا"},
        {"محمد عبد الوهاب", "الأعمال الكاملة، الجزء الأول والثاني"},
        {"लता मंगेशकर", "आयेगा आने वाला और अन्य सदाबहार गीत, भाग 1"},
        {"किशोर कुमार", "सदाबहार गीत"},
        {"आशा भोसले", "दम मारो दम"},
        {"เบิร์ด ธงไชย", "ชุดรับแขก"},
        {"คาราบาว", "เมด อิน ไทยแลนด์ ฉบับครบรอบ 25 ปี รีมาสเตอร์"},
        {"ปาล์มมี่", "ฤดูกาลที่แตกต่าง"},
        {"စိုင်းထီးဆိုင်", "ချစ်သူ့အိမ် နှင့် အကောင်းဆုံး သီချင်းများ ၁"},
        {"ထူးအိမ်သင်", "ရင်ခုန်သံ"},
        {"Кино", "Группа крови"},
        {"Алла Пугачёва", "Зеркало души"},
        {"Сплин", "Гранатовый альбом"},
        {"Гражданская оборона", "Поганая молодёжь (1985)"},
        {"Μίκης Θεοδωράκης", "Άξιον Εστί"},
        {"Χάρις Αλεξίου", "Τα Τσιγάρα"},
        {"Μάνος Χατζιδάκις", "Οι Μεγαλύτερες Επιτυχίες"},
    };
    constexpr unsigned kAlbums = sizeof albums / sizeof albums[0];
    const Album& album = albums[spread(i) % kAlbums];
    // The number keeps the names apart, as a collector's copies are.
    char name[300];
    std::snprintf(name, sizeof name, "%s - %s (%d)", album.artist, album.title, i + 1);
    return name;
}

// Albums of a Chinese library: titles of 4 to 15 characters drawn from the
// 3,000 most common, with the year they came out, so that few pairs of
// characters repeat.
std::string chineseName(int i)
{
    unsigned mixed = spread(i);
    QString name;
    for (unsigned length = 4 + mixed % 12; length > 0; --length) {
        mixed = mixed * 1103515245u + 12345u;
        name += QChar(char16_t(0x4E00 + (mixed >> 8) % 3000));
    }
    return (name + QString(" (%1)").arg(1960 + i % 60) + QString(" %1").arg(i)).toStdString();
}

// `count` subfolders of `parent` named by `nameOf`, each holding `albums`
// album folders.
void makeFolders(const std::string& parent, int count, std::string (*nameOf)(int) = libraryName, int albums = 0)
{
    const char* const titles[] = {"Greatest Hits 1990-2005 (Remastered)", "Live at Wembley Stadium", "Unplugged",
                                  "The Early Years, Volume One", "Christmas Songs and Other Winter Tunes"};
    for (int i = 0; i < count; ++i) {
        const std::string folder = parent + "/" + nameOf(i);
        ::mkdir(folder.c_str(), 0755);
        if (albums == 1)
            ::mkdir((folder + "/" + (spread(i) % 3 ? "Disc 1" : titles[0])).c_str(), 0755);
        else
            for (int album = 0; album < albums; ++album)
                ::mkdir((folder + "/" + titles[album % 5] + " " + std::to_string(album / 5 + 1)).c_str(), 0755);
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

// Right on `folder` of kFolders subfolders, against the bare scan, each the
// median of `runs`; false when the tree or the scan missed some.
bool reportOpening(const std::string& folder, const char* named, int runs)
{
    std::vector<double> tree, scans;
    int rows = 0, found = 0;
    for (int run = 0; run < runs; ++run) {
        tree.push_back(openOnce(QString::fromStdString(folder), rows));
        scans.push_back(bareScan(folder, found));
    }
    if (rows != kFolders || found != kFolders) {
        std::printf("opening went wrong: the tree showed %d subfolders, the scan found %d, of %d\n", rows, found,
                    kFolders);
        return false;
    }
    const double t = bench::Median(tree), s = bench::Median(scans);
    std::printf("open a folder of %d subfolders%s in the tree (Right key to painted): %.1f ms\n", kFolders, named, t);
    std::printf("  bare readdir + stat of the same folder: %.1f ms; ratio %.1fx\n", s, t / s);
    return true;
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

    if (!reportOpening(top, "", runs))
        return 1;

    // Each artist holding one album, then five: the names of each folder
    // listed are compared with each other.
    const struct {
        int count;
        int albums;
    } libraries[] = {{1000, 1}, {2000, 1}, {4000, 1}, {1000, 5}};
    for (const auto& [count, albums] : libraries) {
        const std::string artists = base + "/Artists " + std::to_string(count) + " x" + std::to_string(albums);
        ::mkdir(artists.c_str(), 0755);
        makeFolders(artists, count, libraryName, albums);
        std::vector<double> tree, scans;
        int opened = 0, rows = 0, found = 0;
        for (int run = 0; run < runs; ++run) {
            tree.push_back(openAllOnce(QString::fromStdString(artists), opened, rows));
            scans.push_back(bareScan(artists, found, true));
        }
        if (opened != count || rows != count * albums || found != count * (albums + 1)) {
            std::printf("\"*\" went wrong: %d of %d subfolders opened, %d rows under them, the scan found %d\n",
                        opened, count, rows, found);
            return 1;
        }
        const double t = bench::Median(tree), s = bench::Median(scans);
        if (albums == 1)
            std::printf("\"*\" on an open folder of %d subfolders, each holding one (key to painted): %.1f ms\n", count, t);
        else
            std::printf("\"*\" on an open folder of %d subfolders, each holding %d (key to painted): %.1f ms\n", count,
                        albums, t);
        std::printf("  bare readdir + stat of all %d folders: %.1f ms; ratio %.1fx\n", count + 1, s, t / s);
    }

    const std::string chinese = base + "/Chinese";
    ::mkdir(chinese.c_str(), 0755);
    makeFolders(chinese, kFolders, chineseName);
    if (!reportOpening(chinese, " named in Chinese", runs))
        return 1;

    const std::string world = base + "/World";
    ::mkdir(world.c_str(), 0755);
    makeFolders(world, kFolders, mixedScriptName);
    if (!reportOpening(world, " named in mixed scripts", runs))
        return 1;
    return 0;
}
