// Listing folders into the playlist through the real window: a click in the
// folder tree, the table and grid it fills, the caption, and the path the
// player is handed.
#include "tests/app/PlaylistDriving.h"
#include "tests/app/WindowFixture.h"
#include "app/SongText.h"
#include "tests/fixtures/Mp3Fixtures.h"
#include "tests/fixtures/ScratchDir.h"
#include "platform/docking/Docking.h"
#include "platform/base/FileNames.h"
#include "platform/base/Timer.h"

#include <QDir>
#include <QHelpEvent>
#include <QToolTip>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <clocale>
#include <dirent.h>
#include <filesystem>
#include <fnmatch.h>
#include <sys/stat.h>

using playlist::Column;

namespace {

std::string realPath(const QString& path)
{
    return QFileInfo(path).canonicalFilePath().toStdString();
}

bool makeFolder(const std::string& path)
{
    return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

// Records what the player holds after each scroll event of the playlist.
struct ScrollLog {
    explicit ScrollLog(TfrmMain& w) : window(w)
    {
        auto handler = w.dxMemData->AfterScroll;
        w.dxMemData->AfterScroll = [this, handler](TdxMemData* table) {
            handler(table);
            fileNames.push_back(window.Player()->FileName());
            devicesOpen.push_back(window.Player()->DeviceOpen());
        };
    }
    TfrmMain& window;
    std::vector<std::string> fileNames;
    std::vector<bool> devicesOpen;
};

// The tooltip that pointing at a cell brings up, or "" for none.
QString tooltipAt(QAbstractItemView& view, const QModelIndex& index)
{
    QToolTip::hideText();   // it fades out a moment later
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000))
        return "(a tooltip stays up)";
    view.scrollTo(index);
    const QPoint at = view.visualRect(index).center();
    QHelpEvent event(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

const char* const EmptyCaption = "檔案列表 ( 0 個檔案，大小：0.0 MB )";

}  // namespace

class TestPlaylist : public QObject {
    Q_OBJECT
    ScratchDir dir_;
    std::string base_;   // the temporary folder, symbolic links resolved

    std::string folder(const char* name) const { return base_ + "/" + name; }

private slots:
    void initTestCase();
    void listsSongsInLocaleOrder();
    void listsWhatTheSearchFinds();
    void longNamesAreCutPathsKeptWhole();
    void captionGivesCountAndSize_data();
    void captionGivesCountAndSize();
    void rootFolderGivesDoubleSeparators();
    void topNodeIsSearchedFromTheCurrentFolder();
    void folderThatIsGoneEmptiesThePlaylist();
    void clickWithoutSelectionKeepsThePlaylist();
    void clickDuringASongStopsItFirst_data();
    void clickDuringASongStopsItFirst();
    void playerFileNameAcrossListings();
    void nextLeavesNamesTheCollationCannotTellApart();
    void onlyThePlaylistGridShowsHints();
};

void TestPlaylist::initTestCase()
{
    // The order and the separators the expectations are written for.
    QVERIFY2(std::setlocale(LC_ALL, "en_US.UTF-8"), "en_US.UTF-8 is missing: run scripts/install-deps");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QVERIFY(dir_.isValid());
    base_ = realPath(dir_.path());
}

void TestPlaylist::listsSongsInLocaleOrder()
{
    const std::string songs = folder("order");
    QVERIFY(makeFolder(songs));
    for (const char* name : {"Zoo.mp3", "apple.mp3", "Rain.mp3"})
        QVERIFY(playlist::MakeFile(songs + "/" + name));

    WindowFixture f;
    TfrmMain& w = f.window();
    QVERIFY(playlist::ClickFolder(w, songs));

    QCOMPARE(Column(*w.dxMemData, w.dxMemDataFileName), (std::vector<std::string>{"apple", "Rain", "Zoo"}));
    QCOMPARE(Column(*w.dxMemData, w.dxMemDataFileName2),
             (std::vector<std::string>{songs + "/apple.mp3", songs + "/Rain.mp3", songs + "/Zoo.mp3"}));
    QCOMPARE(playlist::Shown(*w.dxDBGrid1, "FileName"), (QStringList{"apple", "Rain", "Zoo"}));
    QCOMPARE(w.dxMemData->RecNo(), 1);
    QCOMPARE(w.dxDBGrid1->currentIndex().row(), 0);
    QCOMPARE(w.Player()->FileName(), songs + "/apple.mp3");
    QVERIFY(!w.Player()->DeviceOpen());   // the name is only stored

    // RecId keeps the order in which the folder gave the names.
    std::vector<std::string> searchOrder;
    DIR* d = opendir(songs.c_str());
    while (const dirent* entry = readdir(d))
        if (fnmatch("*.mp3", entry->d_name, 0) == 0)
            searchOrder.push_back(StripExtension(entry->d_name));
    closedir(d);
    const TField* recId = w.dxMemData->FieldByName("RecId");
    std::vector<std::string> byRecId(3);
    for (int row = 0; row < 3; ++row)
        byRecId.at(std::stoul(w.dxMemData->Value(row, recId->Index())) - 1) =
            w.dxMemData->Value(row, w.dxMemDataFileName->Index());
    QCOMPARE(byRecId, searchOrder);
    QVERIFY(f.errors.empty());
}

// Case is ignored in the pattern; hidden files are songs too; a folder with a
// song's name is not; only the last extension goes.
void TestPlaylist::listsWhatTheSearchFinds()
{
    const std::string songs = folder("found");
    QVERIFY(makeFolder(songs));
    for (const char* name : {"Song.MP3", ".Demo.mp3", "Rain.live.mp3", "notes.txt", "Tone.mp3.bak", "mp3"})
        QVERIFY(playlist::MakeFile(songs + "/" + name));
    QVERIFY(makeFolder(songs + "/Live.mp3"));

    WindowFixture f;
    TfrmMain& w = f.window();
    QVERIFY(playlist::ClickFolder(w, songs));
    QCOMPARE(Column(*w.dxMemData, w.dxMemDataFileName), (std::vector<std::string>{".Demo", "Rain.live", "Song"}));
    QCOMPARE(Column(*w.dxMemData, w.dxMemDataFileName2),
             (std::vector<std::string>{songs + "/.Demo.mp3", songs + "/Rain.live.mp3", songs + "/Song.MP3"}));
    QCOMPARE(w.dpnlFileList->Caption(), QString::fromUtf8("檔案列表 ( 3 個檔案，大小：0.0 MB )"));
}

// Names keep 40 bytes, cut by bytes (here inside a character); paths are
// kept whole, and the player gets the whole path.
void TestPlaylist::longNamesAreCutPathsKeptWhole()
{
    const std::string songs = folder("long");
    QVERIFY(makeFolder(songs));
    std::string fiftyBytes;
    for (int i = 0; i < 16; ++i)
        fiftyBytes += "歌";   // 3 bytes each
    fiftyBytes += "xx";
    QCOMPARE(fiftyBytes.size(), size_t(50));
    const std::string longName = std::string(130 - songs.size() - 1 - 4, 'a') + ".mp3";
    const std::string longPath = songs + "/" + longName;
    QCOMPARE(longPath.size(), size_t(130));
    QVERIFY(playlist::MakeFile(songs + "/" + fiftyBytes + ".mp3"));
    QVERIFY(playlist::MakeFile(longPath));

    WindowFixture f;
    TfrmMain& w = f.window();
    QVERIFY(playlist::ClickFolder(w, songs));
    QCOMPARE(Column(*w.dxMemData, w.dxMemDataFileName),
             (std::vector<std::string>{std::string(40, 'a'), fiftyBytes.substr(0, 40)}));
    QCOMPARE(Column(*w.dxMemData, w.dxMemDataFileName2),
             (std::vector<std::string>{longPath, songs + "/" + fiftyBytes + ".mp3"}));
    QCOMPARE(w.Player()->FileName(), longPath);
    // 13 whole characters, then the first byte of the 14th.
    QCOMPARE(playlist::Shown(*w.dxDBGrid1, "FileName").at(1),
             QString::fromUtf8(fiftyBytes.substr(0, 39).c_str()) + QChar(0xFFFD));
}

void TestPlaylist::captionGivesCountAndSize_data()
{
    QTest::addColumn<QList<qint64>>("songSizes");
    QTest::addColumn<QString>("caption");
    QTest::newRow("no songs") << QList<qint64>{} << QString::fromUtf8(EmptyCaption);
    QTest::newRow("one song of 1 MB") << QList<qint64>{1048576}
                                      << QString::fromUtf8("檔案列表 ( 1 個檔案，大小：1.0 MB )");
    QTest::newRow("three making 12,345,678 bytes")
        << QList<qint64>{4115226, 4115226, 4115226} << QString::fromUtf8("檔案列表 ( 3 個檔案，大小：11.8 MB )");
    QTest::newRow("a quarter MB rounds up") << QList<qint64>{262144}
                                            << QString::fromUtf8("檔案列表 ( 1 個檔案，大小：0.3 MB )");
    QTest::newRow("thousands separator")
        << QList<qint64>{1000000000, 1000000000} << QString::fromUtf8("檔案列表 ( 2 個檔案，大小：1,907.3 MB )");
    QTest::newRow("largest 32-bit total") << QList<qint64>{2147483647}
                                          << QString::fromUtf8("檔案列表 ( 1 個檔案，大小：2,048.0 MB )");
    QTest::newRow("two of 1.5 GiB") << QList<qint64>{1610612736, 1610612736}
                                    << QString::fromUtf8("檔案列表 ( 2 個檔案，大小：3,072.0 MB )");
    QTest::newRow("one of 4 GiB + 1 MiB") << QList<qint64>{4295999488}
                                          << QString::fromUtf8("檔案列表 ( 1 個檔案，大小：4,097.0 MB )");
}

// Sparse songs of chosen sizes; a large file that is no song does not count.
void TestPlaylist::captionGivesCountAndSize()
{
    QFETCH(QList<qint64>, songSizes);
    QFETCH(QString, caption);
    const std::string songs = folder("sizes-") + QTest::currentDataTag();
    QVERIFY(makeFolder(songs));
    for (int i = 0; i < songSizes.size(); ++i)
        QVERIFY(playlist::MakeFile(songs + "/song" + std::to_string(i) + ".mp3", songSizes[i]));
    QVERIFY(playlist::MakeFile(songs + "/cover.jpg", 5000000));
    QVERIFY(makeFolder(songs + "/Extra.mp3"));

    WindowFixture f;
    TfrmMain& w = f.window();
    QVERIFY(playlist::ClickFolder(w, songs));
    QCOMPARE(w.dpnlFileList->Caption(), caption);
    QCOMPARE(w.dxMemData->RecordCount(), int(songSizes.size()));
    QCOMPARE(w.dxDBGrid1->model()->rowCount(), int(songSizes.size()));
}

// The root's path already ends in "/": its songs get paths with "//", which
// name the same files. A folder built by the test becomes this process's "/"
// for the duration (needs root).
void TestPlaylist::rootFolderGivesDoubleSeparators()
{
    const std::string top = folder("rootfs");
    QVERIFY(makeFolder(top));
    QVERIFY(playlist::MakeFile(top + "/Rain.mp3", 524288));
    QVERIFY(playlist::MakeFile(top + "/apple.mp3", 524288));

    WindowFixture f;
    TfrmMain& w = f.window();
    QVERIFY(playlist::ShowExplorer(w));
    const QModelIndex rootNode = FolderNode(*w.ShellTreeView1, "/");

    struct RootGuard {
        int oldRoot = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int oldCwd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        bool entered = false;
        bool enter(const std::string& path)
        {
            entered = ::chroot(path.c_str()) == 0 && ::chdir("/") == 0;
            return entered;
        }
        ~RootGuard()
        {
            if (entered && (::fchdir(oldRoot) != 0 || ::chroot(".") != 0 || ::fchdir(oldCwd) != 0))
                qFatal("could not leave the test's root folder");
            ::close(oldRoot);
            ::close(oldCwd);
        }
    } guard;
    if (!guard.enter(top))
        QSKIP("making a folder the root needs root");

    QVERIFY(playlist::ClickNode(w, rootNode));
    QCOMPARE(w.ShellTreeView1->Path(), std::string("/"));
    QCOMPARE(Column(*w.dxMemData, w.dxMemDataFileName2), (std::vector<std::string>{"//apple.mp3", "//Rain.mp3"}));
    QCOMPARE(w.Player()->FileName(), std::string("//apple.mp3"));
    QVERIFY(FileExists(w.Player()->FileName()));
    QCOMPARE(w.dpnlFileList->Caption(), QString::fromUtf8("檔案列表 ( 2 個檔案，大小：1.0 MB )"));
}

// The top node's path is its display name, which the search takes as a
// folder under the current one: normally there is none, so nothing is listed.
void TestPlaylist::topNodeIsSearchedFromTheCurrentFolder()
{
    const std::string songs = folder("before-top");
    QVERIFY(makeFolder(songs));
    QVERIFY(playlist::MakeFile(songs + "/One.mp3"));
    const std::string current = folder("cwd");
    QVERIFY(makeFolder(current));
    const QString previousCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(QString::fromStdString(current)));
    struct Restore {
        QString path;
        ~Restore() { QDir::setCurrent(path); }
    } restore{previousCurrent};

    WindowFixture f;
    TfrmMain& w = f.window();
    QVERIFY(playlist::ClickFolder(w, songs));
    QVERIFY(playlist::ClickNode(w, playlist::ComputerNode(w)));
    QCOMPARE(w.ShellTreeView1->Path(), std::string("Computer"));
    QCOMPARE(w.dxMemData->RecordCount(), 0);
    QCOMPARE(w.dxDBGrid1->model()->rowCount(), 0);
    QCOMPARE(w.dpnlFileList->Caption(), QString::fromUtf8(EmptyCaption));
    QCOMPARE(w.Player()->FileName(), songs + "/One.mp3");

    QVERIFY(makeFolder(current + "/Computer"));
    QVERIFY(playlist::MakeFile(current + "/Computer/Here.mp3"));
    QVERIFY(playlist::ClickNode(w, playlist::ComputerNode(w)));
    QCOMPARE(Column(*w.dxMemData, w.dxMemDataFileName2), std::vector<std::string>{"Computer/Here.mp3"});
}

// A folder removed after the tree showed it gives an empty playlist; the
// player keeps the path it had.
void TestPlaylist::folderThatIsGoneEmptiesThePlaylist()
{
    const std::string songs = folder("kept");
    const std::string gone = folder("gone");
    QVERIFY(makeFolder(songs));
    QVERIFY(makeFolder(gone));
    QVERIFY(playlist::MakeFile(songs + "/Kept.mp3", 2097152));

    WindowFixture f;
    TfrmMain& w = f.window();
    QVERIFY(playlist::ClickFolder(w, songs));
    const QModelIndex goneNode = FolderNode(*w.ShellTreeView1, gone);
    QVERIFY(goneNode.isValid());
    QVERIFY(::rmdir(gone.c_str()) == 0);
    QVERIFY(playlist::ClickNode(w, goneNode));
    QCOMPARE(w.ShellTreeView1->Path(), gone);
    QCOMPARE(w.dxMemData->RecordCount(), 0);
    QCOMPARE(w.dpnlFileList->Caption(), QString::fromUtf8(EmptyCaption));
    QCOMPARE(w.Player()->FileName(), songs + "/Kept.mp3");
    QVERIFY(f.errors.empty());
}

void TestPlaylist::clickWithoutSelectionKeepsThePlaylist()
{
    const std::string songs = folder("unselected");
    QVERIFY(makeFolder(songs));
    QVERIFY(playlist::MakeFile(songs + "/B.mp3", 1048576));
    QVERIFY(playlist::MakeFile(songs + "/A.mp3", 1048576));

    WindowFixture f;
    TfrmMain& w = f.window();
    QVERIFY(playlist::ClickFolder(w, songs));
    w.dxMemData->Next();   // B current
    const QString caption = w.dpnlFileList->Caption();
    w.ShellTreeView1->selectionModel()->clearSelection();
    QCOMPARE(w.ShellTreeView1->Path(), std::string());
    w.ShellTreeView1Click(nullptr);
    QCOMPARE(Column(*w.dxMemData, w.dxMemDataFileName), (std::vector<std::string>{"A", "B"}));
    QCOMPARE(w.dxMemData->RecNo(), 2);
    QCOMPARE(w.dpnlFileList->Caption(), caption);
    QCOMPARE(w.Player()->FileName(), songs + "/B.mp3");
}

void TestPlaylist::clickDuringASongStopsItFirst_data()
{
    QTest::addColumn<bool>("paused");
    QTest::addColumn<bool>("sameFolder");   // else: no folder selected
    QTest::newRow("playing, same folder") << false << true;
    QTest::newRow("paused, same folder") << true << true;
    QTest::newRow("playing, nothing selected") << false << false;
}

// The stop comes before the listing: no scroll event of the new listing sees
// an open device. The folder listed again starts from its first song.
void TestPlaylist::clickDuringASongStopsItFirst()
{
    QFETCH(bool, paused);
    QFETCH(bool, sameFolder);
    const std::string songs = folder("playing");
    QVERIFY(makeFolder(songs));
    Tone tone;
    tone.seconds = 3;
    for (const char* name : {"First.mp3", "Second.mp3"})
        if (!QFileInfo::exists(QString::fromStdString(songs + "/" + name)))
            QVERIFY(!MakeMp3(QString::fromStdString(songs), name, tone, {"-b", "64"}).isEmpty());
    QFile lyrics(QString::fromStdString(songs + "/Second.txt"));
    QVERIFY(lyrics.open(QIODevice::WriteOnly));
    lyrics.write("[00:00]Start\n[00:01]Later\n");
    lyrics.close();

    WindowFixture f;
    TfrmMain& w = f.window();
    QVERIFY(playlist::ClickFolder(w, songs));
    QTest::mouseClick(w.dxDBGrid1->viewport(), Qt::LeftButton, {},
                      w.dxDBGrid1->visualRect(w.dxDBGrid1->model()->index(1, 1)).center());
    QCOMPARE(w.dxMemData->RecNo(), 2);
    f.idlePass();
    QVERIFY(w.btnPlay->Enabled());
    QTest::mouseClick(w.btnPlay, Qt::LeftButton);
    QVERIFY(w.Player()->DeviceOpen());
    QCOMPARE(w.dxMemData2->RecordCount(), 2);
    if (paused)
        QTest::mouseClick(w.btnPause, Qt::LeftButton);

    ScrollLog log(w);
    if (sameFolder) {
        QVERIFY(playlist::ClickFolder(w, songs));
    } else {
        // Only the two top nodes shown: a click below them hits no node.
        w.ShellTreeView1->collapse(FolderNode(*w.ShellTreeView1, "/"));
        w.ShellTreeView1->selectionModel()->clearSelection();
        QVERIFY(playlist::ShowExplorer(w));
        QTest::mouseClick(w.ShellTreeView1->viewport(), Qt::LeftButton, {},
                          w.ShellTreeView1->viewport()->rect().bottomLeft() + QPoint(5, -5));
    }
    QVERIFY(!w.Player()->DeviceOpen());
    QVERIFY(!w.Timer1->Enabled());
    QVERIFY(!w.dxMemData2->Active());
    QCOMPARE(w.pnlTime->Caption(), std::string("00:00"));
    f.idlePass();
    QVERIFY(w.btnPlay->Enabled());   // the playing mark is clear
    QVERIFY(!w.btnStop->Enabled());
    if (sameFolder) {
        QCOMPARE(log.devicesOpen, (std::vector<bool>{false, false, false}));
        QCOMPARE(w.dxMemData->RecNo(), 1);
        QCOMPARE(w.Player()->FileName(), songs + "/First.mp3");
    } else {
        QVERIFY(log.fileNames.empty());   // nothing listed
        QCOMPARE(w.dxMemData->RecNo(), 2);
        QCOMPARE(w.Player()->FileName(), songs + "/Second.mp3");
    }
    QVERIFY(f.errors.empty());
}

// The player's name through a sequence of listings, event by event: appends
// hand over the new, empty record only when the previous listing had songs;
// First hands over the first song only when this listing has songs.
void TestPlaylist::playerFileNameAcrossListings()
{
    const std::string a = folder("seq-a");
    const std::string b = folder("seq-b");
    const std::string none = folder("seq-none");
    for (const std::string& path : {a, b, none})
        QVERIFY(makeFolder(path));
    for (const char* name : {"A2.mp3", "A1.mp3"})
        QVERIFY(playlist::MakeFile(a + "/" + name));
    for (const char* name : {"B2.mp3", "B1.mp3"})
        QVERIFY(playlist::MakeFile(b + "/" + name));

    WindowFixture f;
    TfrmMain& w = f.window();
    ScrollLog log(w);
    // A name the listing has no reason to touch, to see whether it does.
    w.Player()->SetFileName("untouched");

    QVERIFY(playlist::ClickFolder(w, a));   // first listing
    QCOMPARE(log.fileNames, (std::vector<std::string>{"untouched", "untouched", a + "/A1.mp3"}));

    log.fileNames.clear();
    QVERIFY(playlist::ClickFolder(w, b));   // after one with songs
    QCOMPARE(log.fileNames, (std::vector<std::string>{"", "", b + "/B1.mp3"}));

    log.fileNames.clear();
    QVERIFY(playlist::ClickFolder(w, none));   // without songs
    QCOMPARE(log.fileNames, std::vector<std::string>{b + "/B1.mp3"});
    QCOMPARE(w.Player()->FileName(), b + "/B1.mp3");

    log.fileNames.clear();
    QVERIFY(playlist::ClickFolder(w, a));   // after one without songs
    QCOMPARE(log.fileNames, (std::vector<std::string>{b + "/B1.mp3", b + "/B1.mp3", a + "/A1.mp3"}));
    QVERIFY(f.errors.empty());
}

// Names whose bytes differ only where they are no valid text read the same to
// the collation; the lookup of the playing title still finds that very song,
// so Next moves on instead of playing it again.
void TestPlaylist::nextLeavesNamesTheCollationCannotTellApart()
{
    const std::string songs = folder("cafe");
    QVERIFY(makeFolder(songs));
    Tone tone;
    tone.seconds = 3;
    const QString made = MakeMp3(QString::fromStdString(songs), "made.mp3", tone, {"-b", "64"});
    QVERIFY(!made.isEmpty());
    for (const char* name : {"Caf\xe8.mp3", "Caf\xe9.mp3", "Zed.mp3"})
        QVERIFY(std::filesystem::copy_file(made.toStdString(), songs + "/" + name));
    QVERIFY(std::filesystem::remove(made.toStdString()));

    WindowFixture f;
    TfrmMain& w = f.window();
    QVERIFY(playlist::ClickFolder(w, songs));
    const auto names = Column(*w.dxMemData, w.dxMemDataFileName);
    QCOMPARE(names.size(), size_t(3));
    QCOMPARE(names[2], std::string("Zed"));
    QVERIFY(names[0] != names[1]);
    QTest::mouseClick(w.dxDBGrid1->viewport(), Qt::LeftButton, {},
                      w.dxDBGrid1->visualRect(w.dxDBGrid1->model()->index(1, 1)).center());
    QTest::mouseClick(w.btnPlay, Qt::LeftButton);
    QVERIFY(w.Player()->DeviceOpen());
    QCOMPARE(w.pnlPlayFile->Caption(), names[1]);

    f.idlePass();
    QVERIFY(w.btnNext->Enabled());
    QTest::mouseClick(w.btnNext, Qt::LeftButton);
    QCOMPARE(w.dxMemData->RecNo(), 3);
    QCOMPARE(w.pnlPlayFile->Caption(), std::string("Zed"));
    QCOMPARE(w.Player()->FileName(), songs + "/Zed.mp3");
    QVERIFY(w.Player()->DeviceOpen());
    QTest::mouseClick(w.btnStop, Qt::LeftButton);
    QVERIFY(f.errors.empty());
}

// Pointing at a playlist cell shows its text; the lyric grid shows no hints.
void TestPlaylist::onlyThePlaylistGridShowsHints()
{
    const std::string songs = folder("hints");
    QVERIFY(makeFolder(songs));
    QVERIFY(playlist::MakeFile(songs + "/Rain.mp3"));

    WindowFixture f;
    TfrmMain& w = f.window();
    QVERIFY(playlist::ClickFolder(w, songs));
    QCOMPARE(tooltipAt(*w.dxDBGrid1, w.dxDBGrid1->model()->index(0, 1)), QString("Rain"));

    w.dxMemData2->Append();
    w.dxMemData2ID->SetAsString("00:01");
    w.dxMemData2Desc->SetAsString("Hello");
    w.dxMemData2->Post();
    const QModelIndex line = w.dxDBGrid2->model()->index(0, 2);
    QCOMPARE(line.data().toString(), QString("Hello"));
    QVERIFY(w.dxDBGrid2->isVisible());
    QCOMPARE(tooltipAt(*w.dxDBGrid2, line), QString());
}

QTEST_MAIN(TestPlaylist)
#include "tst_playlist.moc"
