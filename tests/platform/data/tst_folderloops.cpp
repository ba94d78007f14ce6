// The folder tree on links that lead back up to a folder above them: listed
// as folders, never opened, so no key or click walks round the loop.
#include "platform/data/FolderListing.h"
#include "platform/data/ShellTreeView.h"
#include "tests/fixtures/FolderTreeDriving.h"
#include "tests/fixtures/ShownFolderTree.h"

#include <QtTest>
#include <clocale>
#include <dirent.h>
#include <sys/stat.h>

namespace {

bool makeLink(const QString& target, const QString& link)
{
    return ::symlink(target.toUtf8().constData(), link.toUtf8().constData()) == 0;
}

// The rows the tree shows below `top`, each as its names from `top` down,
// read by stepping down the shown rows as a person would.
QStringList shownBelow(const QTreeView& view, const QModelIndex& top)
{
    QStringList shown;
    for (QModelIndex row = view.indexBelow(top); row.isValid(); row = view.indexBelow(row)) {
        QStringList names;
        QModelIndex up = row;
        for (; up.isValid() && up != top; up = up.parent())
            names.prepend(up.data().toString());
        if (up != top)
            break;   // past the last row below `top`
        shown << names.join('/');
    }
    return shown;
}

FolderId idOf(const QString& path)
{
    struct stat st {};
    ::stat(path.toUtf8().constData(), &st);
    return {st.st_dev, st.st_ino};
}

}  // namespace

class TestFolderLoops : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString top_;   // the folder whose links lead back up

private slots:
    void initTestCase()
    {
        std::setlocale(LC_ALL, "C.UTF-8");
        QVERIFY(dir_.isValid());
        const QString base = RealPath(dir_.path());
        top_ = base + "/top";
        QDir d(base);
        for (const char* name : {"top/a/deep", "top/p/q/leaf", "y/inner"})
            QVERIFY(d.mkpath(name));
        QFile song(top_ + "/p/q/song.mp3");
        QVERIFY(song.open(QIODevice::WriteOnly));
        const struct {
            const char* link;
            const char* target;
        } links[] = {
            {"top/p/q/self", "."},  {"top/p/q/up", ".."}, {"top/p/q/up2", "../.."}, {"top/p/q/root", "/"},
            {"top/p/q/side", "../../a"}, {"top/down", "p/q"}, {"top/x", "../y"}, {"y/back", "../top"},
            {"y/itself", "."},
        };
        for (const auto& l : links)
            QVERIFY2(makeLink(l.target, base + "/" + l.link), l.link);
    }

    // However often "*" is pressed, the tree holds what is on disk: each
    // loop link once, in its sorted place, with nothing under it; a link
    // elsewhere opens.
    void starEndsAtWhatIsOnDisk()
    {
        QTemporaryDir dir;
        const QString top = RealPath(dir.path()) + "/top";
        QDir d(RealPath(dir.path()));
        for (const char* name : {"top/a/deep", "top/b", "other/inner"})
            QVERIFY(d.mkpath(name));
        QVERIFY(makeLink(".", top + "/here"));
        QVERIFY(makeLink("..", top + "/a/again"));
        QVERIFY(makeLink("../other", top + "/elsewhere"));

        ShownFolderTree t;
        const QModelIndex node = t.node(top);
        t.click(node);
        for (int press = 0; press < 8; ++press)
            QTest::keyClick(&t.view, Qt::Key_Asterisk, Qt::NoModifier);
        const QStringList onDisk{"a", "a/again", "a/deep", "b", "elsewhere", "elsewhere/inner", "here"};
        QCOMPARE(shownBelow(t.view, node), onDisk);

        QAbstractItemModel* model = t.view.model();
        for (const QString& loop : {QString("here"), QString("a/again")}) {
            const QModelIndex link = t.node(top + "/" + loop);
            QVERIFY2(link.isValid(), qPrintable(loop));
            QVERIFY2(!model->hasChildren(link), qPrintable(loop));
            t.view.setCurrentIndex(link);
            QTest::keyClick(&t.view, Qt::Key_Right);
            QTest::keyClick(&t.view, Qt::Key_Right);
            QCOMPARE(model->rowCount(link), 0);
            QCOMPARE(t.view.currentIndex(), link);
        }
        QCOMPARE(shownBelow(t.view, node), onDisk);
    }

    // Each link, reached by keys down the tree: one that leads back to a
    // folder on its path is listed but does not open; a click on it gives
    // its own path. Others open as any folder does.
    void linksOnTheirPath_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("leadsBackUp");
        QTest::newRow("to its own folder") << "p/q/self" << true;
        QTest::newRow("to the parent") << "p/q/up" << true;
        QTest::newRow("to the grandparent") << "p/q/up2" << true;
        QTest::newRow("to the root, absolute") << "p/q/root" << true;
        QTest::newRow("back through the link above") << "x/back" << true;
        QTest::newRow("to the folder of the link above") << "x/itself" << true;
        QTest::newRow("to a folder beside") << "p/q/side" << false;
        QTest::newRow("to a folder below") << "down" << false;
        QTest::newRow("to a folder outside") << "x" << false;
    }
    void linksOnTheirPath()
    {
        QFETCH(QString, link);
        QFETCH(bool, leadsBackUp);
        ShownFolderTree t;
        const QString path = top_ + "/" + link;
        const QModelIndex node = t.node(path);
        QVERIFY(node.isValid());
        QCOMPARE(node.data().toString(), link.section('/', -1));
        t.click(node);
        QCOMPARE(t.clicks, std::vector<std::string>{path.toStdString()});

        QAbstractItemModel* model = t.view.model();
        QCOMPARE(model->hasChildren(node), !leadsBackUp);
        QTest::keyClick(&t.view, Qt::Key_Right);
        QTest::keyClick(&t.view, Qt::Key_Right);
        QCOMPARE(model->rowCount(node) > 0, !leadsBackUp);
        QCOMPARE(t.view.currentIndex() != node, !leadsBackUp);   // stepped into its first subfolder
    }

    // Entries whose type readdir does not give are told apart by their stat
    // alike: a folder among those on the path leads back up.
    void untypedEntries_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("entry");
        const int notFolder = int(FolderEntry::NotFolder), folder = int(FolderEntry::Folder),
                  backUp = int(FolderEntry::LeadsBackUp);
        const struct {
            const char* name;
            int type;
            int entry;
        } rows[] = {
            {"self", DT_UNKNOWN, backUp},    {"up", DT_UNKNOWN, backUp},   {"up2", DT_UNKNOWN, backUp},
            {"root", DT_UNKNOWN, backUp},    {"leaf", DT_UNKNOWN, folder}, {"side", DT_UNKNOWN, folder},
            {"song.mp3", DT_UNKNOWN, notFolder}, {"gone", DT_UNKNOWN, notFolder},
            {"self", DT_LNK, backUp},        {"side", DT_LNK, folder},     {"leaf", DT_DIR, folder},
        };
        for (const auto& row : rows)
            QTest::addRow("%s, %s", row.name, row.type == DT_UNKNOWN ? "no type" : "typed")
                << QString(row.name) << row.type << row.entry;
    }
    void untypedEntries()
    {
        QFETCH(QString, name);
        QFETCH(int, type);
        QFETCH(int, entry);
        const std::vector<FolderId> path{idOf("/"), idOf(top_), idOf(top_ + "/p"), idOf(top_ + "/p/q")};
        const FolderEntry found = ClassifyFolderEntry((top_ + "/p/q").toStdString(), name.toStdString(),
                                                      static_cast<unsigned char>(type), path);
        QCOMPARE(int(found), entry);
    }
};

QTEST_MAIN(TestFolderLoops)
#include "tst_folderloops.moc"
