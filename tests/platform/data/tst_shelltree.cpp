// The folder tree on a real widget: its top nodes, folders only, Path, and
// the clicks.
#include "platform/data/FolderListing.h"
#include "platform/data/ShellTreeView.h"
#include "platform/data/WidestRow.h"
#include "tests/fixtures/DeepLibrary.h"
#include "tests/fixtures/ImagePlugins.h"
#include "tests/fixtures/FolderTreeDriving.h"
#include "tests/fixtures/ShownFolderTree.h"

#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QtTest>
#include <clocale>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace {

// The width the tree's item delegate asks for to draw a row whole: a cell
// narrower than this shows its name cut with "…".
int WholeRowWidth(const TShellTreeView& view, const QModelIndex& index)
{
    struct Access : QTreeView {
        using QAbstractItemView::initViewItemOption;
    };
    QStyleOptionViewItem option;
    (view.*(&Access::initViewItemOption))(&option);
    return view.itemDelegate()->sizeHint(option, index).width();
}

// Where the widest row shown ends, from the tree's left edge: the scroll
// range must reach it and go no further (or be the view's width, when every
// row fits). Every row is looked at, as a person scrolling through would.
int WidestShownRowEnd(const TShellTreeView& view)
{
    const int offset = view.horizontalScrollBar()->value();
    int end = 0;
    for (QModelIndex row = view.model()->index(0, 0); row.isValid(); row = view.indexBelow(row))
        end = std::max(end, view.visualRect(row).left() + offset + WholeRowWidth(view, row));
    return end;
}

// How far to the right the scroll bar reaches.
int ScrollReach(const TShellTreeView& view)
{
    return view.horizontalScrollBar()->maximum() + view.viewport()->width();
}

// Counts the rows the tree measures through its delegate.
class CountingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        ++measured;
        return QStyledItemDelegate::sizeHint(option, index);
    }
    mutable long measured = 0;
};

// Counts every read of a folder's data, the name among them: a pass over the
// rows reads them, whatever it does with them.
class CountingItem : public QStandardItem {
public:
    explicit CountingItem(std::shared_ptr<long> reads) : reads_(std::move(reads)) {}
    QVariant data(int role) const override
    {
        ++*reads_;
        return QStandardItem::data(role);
    }
    QStandardItem* clone() const override { return new CountingItem(reads_); }

private:
    std::shared_ptr<long> reads_;
};

}  // namespace

class TestShellTree : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString base_;

private slots:
    void initTestCase()
    {
        std::setlocale(LC_ALL, "C.UTF-8");
        QVERIFY(dir_.isValid());
        base_ = RealPath(dir_.path());
        QDir d(base_);
        for (const char* name : {"b", "A", ".hidden", "c/deeper"})
            QVERIFY(d.mkpath(name));
        QFile file(d.filePath("song.mp3"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A link counts as a folder when it leads to one.
        QVERIFY(QFile::link(d.filePath("c"), d.filePath("linked")));
        QVERIFY(QFile::link(d.filePath("song.mp3"), d.filePath("file link")));
        QVERIFY(QFile::link(d.filePath("nowhere"), d.filePath("broken link")));
        // A name that is not valid UTF-8 keeps its bytes in Path.
        QVERIFY(::mkdir((base_.toStdString() + "/raw\xff").c_str(), 0755) == 0);
    }

    void cleanupTestCase()
    {
        // Qt cannot name this folder to remove it.
        ::rmdir((base_.toStdString() + "/raw\xff").c_str());
    }

    void topNodeSelectedAtStart()
    {
        ShownFolderTree t;
        QAbstractItemModel* model = t.view.model();
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->index(0, 0).data().toString(), QString("Computer"));
        QCOMPARE(t.view.Path(), std::string("Computer"));
        QCOMPARE(t.children(model->index(0, 0)), QStringList{"/"});
        QVERIFY(t.view.isExpanded(model->index(0, 0)));
        QVERIFY(t.clicks.empty());   // filling raises no click

        // Both kinds of node have a picture, drawn without the image plugins
        // (checked in the first test: a plugin once loaded stays loaded).
        t.children(t.root());
        QVERIFY(!model->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
        QVERIFY(!t.root().data(Qt::DecorationRole).value<QIcon>().isNull());
        QVERIFY(!t.root().model()->index(0, 0, t.root()).data(Qt::DecorationRole).value<QIcon>().isNull());
        t.view.grab();
        QCOMPARE(LoadedImagePlugins(), QStringList());
    }

    void foldersOnlyNoHiddenSorted()
    {
        ShownFolderTree t;
        const QModelIndex folder = t.node(base_);
        QVERIFY(folder.isValid());
        QCOMPARE(t.children(folder), (QStringList{"A", "b", "c", "linked", QString("raw") + QChar(0xFFFD)}));
        QVERIFY(t.view.model()->hasChildren(t.child(folder, "c")));
        QCOMPARE(t.children(t.child(folder, "c")), QStringList{"deeper"});
    }

    void clickGivesPath()
    {
        ShownFolderTree t;
        t.click(t.root());
        QCOMPARE(t.clicks, std::vector<std::string>{"/"});
        const QModelIndex folder = t.node(base_);
        t.click(t.child(folder, "b"));
        QCOMPARE(t.clicks.back(), base_.toStdString() + "/b");
        t.click(t.child(folder, QString("raw") + QChar(0xFFFD)));
        QCOMPARE(t.clicks.back(), base_.toStdString() + "/raw\xff");
        t.click(t.view.model()->index(0, 0));
        QCOMPARE(t.clicks.back(), std::string("Computer"));
    }

    // A right click selects without raising OnClick; the next left click
    // lists what it selected.
    void rightClickSelects()
    {
        ShownFolderTree t;
        const QModelIndex folder = t.node(base_);
        t.click(t.child(folder, "A"), Qt::RightButton);
        QVERIFY(t.clicks.empty());
        QCOMPARE(t.view.Path(), base_.toStdString() + "/A");
    }

    void noSelectionGivesEmptyPath()
    {
        ShownFolderTree t;
        t.view.selectionModel()->clearSelection();
        QCOMPARE(t.view.Path(), std::string());
        // A click on the empty area below the nodes still raises OnClick.
        QTest::mouseClick(t.view.viewport(), Qt::LeftButton, {}, QPoint(200, 590));
        QCOMPARE(t.clicks, std::vector<std::string>{""});
    }

    // The tree lists a folder once and does not watch it.
    void noWatching()
    {
        ShownFolderTree t;
        const QModelIndex folder = t.node(base_);
        const QStringList before = t.children(folder);
        QVERIFY(QDir(base_).mkdir("late"));
        QTest::qWait(50);
        QCOMPARE(t.children(folder), before);
        QVERIFY(QDir(base_).rmdir("late"));
    }

    // Right opens a folder, then steps into it (Down does too); Left closes
    // it, then steps up. At every depth the current folder stays current,
    // its name is drawn whole, and the view follows it sideways so that the
    // start of its row is in view. A folder opened and found empty has
    // nothing to close: Left steps up from it at once.
    void keysReachEveryDepth_data()
    {
        QTest::addColumn<int>("stepIn");
        QTest::addColumn<bool>("openTheDeepest");
        QTest::newRow("Right, then Down") << int(Qt::Key_Down) << false;
        QTest::newRow("Right, then Right") << int(Qt::Key_Right) << false;
        QTest::newRow("Right, then Right; the deepest opened") << int(Qt::Key_Right) << true;
    }
    void keysReachEveryDepth()
    {
        QFETCH(int, stepIn);
        QFETCH(bool, openTheDeepest);
        QTemporaryDir library;
        const QString top = RealPath(library.path());
        const QStringList chain = MakeDeepChain(top);
        QVERIFY(!chain.isEmpty());
        QVERIFY(QFile::encodeName(chain.last()).size() > 3800);

        ShownFolderTree t;
        t.view.resize(185, 400);   // the folder panel's width
        t.click(t.node(top));
        QCOMPARE(t.view.Path(), top.toStdString());

        auto currentInView = [&](const QString& path) {
            const QModelIndex current = t.view.currentIndex();
            QCOMPARE(t.view.Path(), path.toStdString());
            const QRect row = t.view.visualRect(current);
            QVERIFY2(row.width() >= WholeRowWidth(t.view, current), qPrintable(path.right(20)));
            QVERIFY2(row.left() >= 0 && row.left() < t.view.viewport()->width(),
                     qPrintable(QString("row starts at %1").arg(row.left())));
            QVERIFY(t.view.viewport()->rect().contains(QPoint(row.left() + 1, row.center().y())));
        };
        for (const QString& folder : chain) {
            QTest::keyClick(&t.view, Qt::Key_Right);   // opens
            QTest::keyClick(&t.view, Qt::Key(stepIn));  // steps in
            currentInView(folder);
            if (QTest::currentTestFailed())
                return;
        }

        // The scroll bar reaches the end of the widest row, the deepest one.
        QScrollBar* sideways = t.view.horizontalScrollBar();
        QVERIFY(sideways->isVisible());
        sideways->setValue(sideways->maximum());
        const QModelIndex deepest = t.view.currentIndex();
        QVERIFY(t.view.visualRect(deepest).left() + WholeRowWidth(t.view, deepest) <= t.view.viewport()->width());

        // Back up: the deepest folder has no subfolders, so Left steps up,
        // open or not; each open folder then closes first.
        if (openTheDeepest) {
            QTest::keyClick(&t.view, Qt::Key_Right);
            QVERIFY(t.view.isExpanded(deepest));
            QCOMPARE(t.view.model()->rowCount(deepest), 0);
        }
        QTest::keyClick(&t.view, Qt::Key_Left);
        currentInView(chain[14]);
        for (int level = 14; level >= 1; --level) {
            QTest::keyClick(&t.view, Qt::Key_Left);   // closes
            QVERIFY(!t.view.isExpanded(t.view.currentIndex()));
            QTest::keyClick(&t.view, Qt::Key_Left);   // steps up
            currentInView(chain[level - 1]);
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(t.clicks, std::vector<std::string>{top.toStdString()});   // keys raise no click
    }

    // A click selects the folder under the pointer however deep it lies (a
    // left click lists it too), and keeps the tree where it was, so the next
    // key starts from that folder.
    void clickOnADeepFolder_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::newRow("left") << Qt::LeftButton;
        QTest::newRow("right") << Qt::RightButton;
    }
    void clickOnADeepFolder()
    {
        QFETCH(Qt::MouseButton, button);
        QTemporaryDir library;
        const QString top = RealPath(library.path());
        const QStringList chain = MakeDeepChain(top);
        QVERIFY(!chain.isEmpty());

        ShownFolderTree t;
        t.view.resize(185, 400);
        const QModelIndex deepest = t.node(chain.last());
        QVERIFY(deepest.isValid());
        const QPoint where = FolderClickPoint(t.view, deepest);
        const int sideways = t.view.horizontalScrollBar()->value();
        QVERIFY(sideways > 0);   // the row starts past the panel's edge
        QTest::mouseClick(t.view.viewport(), button, {}, where);
        QCOMPARE(t.view.Path(), chain.last().toStdString());
        QCOMPARE(t.clicks.size(), button == Qt::LeftButton ? 1u : 0u);
        QCOMPARE(t.view.horizontalScrollBar()->value(), sideways);

        QTest::keyClick(&t.view, Qt::Key_Up);
        QCOMPARE(t.view.Path(), chain[14].toStdString());
    }

    // The entry's type from readdir decides without a stat, but for links
    // and for file systems that give no type (some network and FUSE ones),
    // where the entry itself is looked at.
    void entryTypes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("folder");
        const struct {
            const char* name;
            int type;
            bool folder;
        } rows[] = {
            {"A", DT_DIR, true},         {"song.mp3", DT_REG, false},      {"linked", DT_LNK, true},
            {"file link", DT_LNK, false}, {"broken link", DT_LNK, false},  {"A", DT_UNKNOWN, true},
            {"linked", DT_UNKNOWN, true}, {"song.mp3", DT_UNKNOWN, false}, {"file link", DT_UNKNOWN, false},
            {"broken link", DT_UNKNOWN, false}, {"not there", DT_UNKNOWN, false},
        };
        for (const auto& row : rows)
            QTest::addRow("%s, %s", row.name, row.type == DT_UNKNOWN ? "no type" : "typed")
                << QString(row.name) << row.type << row.folder;
    }
    void entryTypes()
    {
        QFETCH(QString, name);
        QFETCH(int, type);
        QFETCH(bool, folder);
        QCOMPARE(IsFolderEntry(base_.toStdString(), name.toStdString(), static_cast<unsigned char>(type)), folder);
    }

    // The scroll range follows what is shown as folders close and open
    // again, by key and by mouse: closing one shrinks it to the widest row
    // still shown; opening it again shows its open subfolders' rows whole.
    void widthsFollowClosingAndOpening()
    {
        QTemporaryDir library;
        const QString top = RealPath(library.path());
        const QStringList chain = MakeDeepChain(top);
        QVERIFY(!chain.isEmpty());
        // Beside the chain, a folder wider than its first eight rows and
        // narrower than its deepest.
        const QString wide = "Zz " + QString(200, QChar('W'));
        QVERIFY(QDir(top).mkdir(wide));

        ShownFolderTree t;
        t.view.resize(185, 400);
        t.click(t.node(top));
        for (int level = 0; level < chain.size(); ++level) {
            QTest::keyClick(&t.view, Qt::Key_Right);
            QTest::keyClick(&t.view, Qt::Key_Right);
        }
        QCOMPARE(t.view.Path(), chain.last().toStdString());
        const int deepestEnd = WidestShownRowEnd(t.view);
        QCOMPARE(ScrollReach(t.view), deepestEnd);

        auto reachesTheWidestShown = [&](const char* step) {
            const int end = WidestShownRowEnd(t.view);
            QVERIFY2(ScrollReach(t.view) == std::max(end, t.view.viewport()->width()),
                     qPrintable(QString("%1: the scroll bar reaches %2, the widest row shown ends at %3")
                                    .arg(step).arg(ScrollReach(t.view)).arg(end)));
        };

        // Closed half-way down by the keys, with the folders below it open,
        // then opened again.
        for (int level = 15; level > 7; --level)
            QTest::keyClick(&t.view, Qt::Key_Up);
        QCOMPARE(t.view.Path(), chain[7].toStdString());
        QTest::keyClick(&t.view, Qt::Key_Left);
        QVERIFY(!t.view.isExpanded(t.view.currentIndex()));
        reachesTheWidestShown("level 8 closed");
        const QModelIndex wideNode = t.node(top + "/" + wide);
        QCOMPARE(ScrollReach(t.view), t.view.visualRect(wideNode).left() + t.view.horizontalScrollBar()->value() +
                                          WholeRowWidth(t.view, wideNode));
        QVERIFY(ScrollReach(t.view) < deepestEnd);
        QTest::keyClick(&t.view, Qt::Key_Right);
        reachesTheWidestShown("level 8 open again");
        QCOMPARE(ScrollReach(t.view), deepestEnd);

        // The top closed by a click on its open mark, and opened again the
        // same way.
        const QModelIndex topNode = t.node(top);
        auto clickOpenMark = [&] {
            const QPoint onPicture = FolderClickPoint(t.view, topNode);
            QTest::mouseClick(t.view.viewport(), Qt::LeftButton, {},
                              onPicture - QPoint(t.view.indentation() / 2 + 8, 0));
        };
        const std::size_t clicks = t.clicks.size();
        clickOpenMark();
        QVERIFY(!t.view.isExpanded(topNode));
        reachesTheWidestShown("the top closed");
        // Like any click, it is a click of the tree, for the folder selected.
        QCOMPARE(t.clicks.size(), clicks + 1);
        QCOMPARE(t.clicks.back(), chain[7].toStdString());
        clickOpenMark();
        QVERIFY(t.view.isExpanded(topNode));
        reachesTheWidestShown("the top open again");
        QCOMPARE(ScrollReach(t.view), deepestEnd);

        // A bigger font draws every row wider.
        QFont bigger = t.view.font();
        bigger.setPointSize(bigger.pointSize() * 2);
        t.view.setFont(bigger);
        reachesTheWidestShown("a bigger font");
        QVERIFY(ScrollReach(t.view) > deepestEnd);
    }

    // "*" opens every folder below the current one, thousands at a time in
    // a large library. Each then shows its rows whole, and each opening costs
    // the measure of its own rows only, not of every folder open before it.
    void openingAllFoldersBelow()
    {
        QTemporaryDir library;
        const QString top = RealPath(library.path());
        auto makeArtists = [&](const QString& folder, int count) {
            for (int i = 0; i < count; ++i) {
                const QString artist = QString("Artist %1 %2").arg(i, 4, 10, QChar('0')).arg(QString(i % 37, QChar('n')));
                if (!QDir(folder).mkpath(artist + "/Album " + QString(i % 53, QChar('m'))))
                    return false;
            }
            return true;
        };
        const int small = 100, large = 400;
        QVERIFY(makeArtists(top + "/small", small));
        QVERIFY(makeArtists(top + "/large", large));

        struct Work {
            long measured = 0;   // rows measured through the delegate
            long reads = 0;      // reads of a folder's data
        };
        auto openAll = [&](const QString& folder, int count) -> std::optional<Work> {
            ShownFolderTree t;
            t.view.resize(185, 400);
            auto* delegate = new CountingDelegate(&t.view);
            t.view.setItemDelegate(delegate);
            auto reads = std::make_shared<long>(0);
            static_cast<QStandardItemModel*>(t.view.model())->setItemPrototype(new CountingItem(reads));
            t.click(t.node(folder));
            QTest::keyClick(&t.view, Qt::Key_Right);
            const Work before{delegate->measured, *reads};
            QTest::keyClick(&t.view, Qt::Key_Asterisk, Qt::NoModifier);
            QCoreApplication::processEvents();
            const Work work{delegate->measured - before.measured, *reads - before.reads};
            const QModelIndex node = t.node(folder);
            for (int row = 0; row < count; ++row) {
                const QModelIndex artist = t.view.model()->index(row, 0, node);
                if (!t.view.isExpanded(artist) || t.view.model()->rowCount(artist) != 1)
                    return std::nullopt;
            }
            if (ScrollReach(t.view) != WidestShownRowEnd(t.view))
                return std::nullopt;
            return work;
        };
        const std::optional<Work> forSmall = openAll(top + "/small", small);
        const std::optional<Work> forLarge = openAll(top + "/large", large);
        QVERIFY2(forSmall && forLarge, "a folder was not opened with its row, or the scroll range was off");
        // Four times the folders: about four times the work, not sixteen.
        QVERIFY2(forLarge->measured < 6 * forSmall->measured && forLarge->reads < 6 * forSmall->reads,
                 qPrintable(QString("rows measured: %1 for %2 folders, %3 for %4; reads: %5, %6")
                                .arg(forSmall->measured).arg(small).arg(forLarge->measured).arg(large)
                                .arg(forSmall->reads).arg(forLarge->reads)));
    }

    // "*" on folders listed before, opened once and closed: Qt opens them
    // all in one go, and every album row shows once it is done. Each album
    // is wider than the one before, so each opening widens the column.
    void openingAllFoldersListedBefore()
    {
        QTemporaryDir library;
        const QString top = RealPath(library.path());
        const int artists = 50;
        auto album = [](int i) { return QString("Album %1 ").arg(i, 2, 10, QChar('0')) + QString(i, QChar('W')); };
        for (int i = 0; i < artists; ++i)
            QVERIFY(QDir(top).mkpath(QString("Artist %1/").arg(i, 2, 10, QChar('0')) + album(i)));

        ShownFolderTree t;
        t.view.resize(185, 400);
        t.click(t.node(top));
        QTest::keyClick(&t.view, Qt::Key_Right);
        for (int i = 0; i < artists; ++i) {
            QTest::keyClick(&t.view, Qt::Key_Down);
            QTest::keyClick(&t.view, Qt::Key_Right);   // lists the album
            QTest::keyClick(&t.view, Qt::Key_Left);    // closes the artist
        }
        QCOMPARE(t.view.Path(), QString(top + "/Artist 49").toStdString());
        t.click(t.node(top));
        QTest::keyClick(&t.view, Qt::Key_Asterisk, Qt::NoModifier);
        QCoreApplication::processEvents();

        QStringList shown;
        for (QModelIndex row = t.node(top); row.isValid(); row = t.view.indexBelow(row))
            if (!t.view.visualRect(row).isEmpty())
                shown << row.data().toString();
        for (int i = 0; i < artists; ++i)
            QVERIFY2(shown.contains(album(i)), qPrintable(album(i).left(8) + " does not show; rows shown: " +
                                                          QString::number(shown.size())));
    }

    // In a panel wider than every name, the column fills the view: a
    // selected row's highlight runs across it, and a click right of a name
    // selects that folder.
    void shortNamesInAWidePanel()
    {
        QTemporaryDir library;
        const QString top = RealPath(library.path());
        for (const char* name : {"A", "B", "C"})
            QVERIFY(QDir(top).mkpath(name));
        ShownFolderTree t;
        t.view.resize(600, 400);
        const QModelIndex folder = t.node(top);
        const QModelIndex a = t.child(folder, "A");
        const QModelIndex b = t.child(folder, "B");
        t.view.scrollTo(b);
        QCoreApplication::processEvents();   // the tree as a person sees it
        const int rightEdge = t.view.viewport()->width() - 4;

        QTest::mouseClick(t.view.viewport(), Qt::LeftButton, {}, QPoint(rightEdge, t.view.visualRect(b).center().y()));
        QCOMPARE(t.view.Path(), QString(top + "/B").toStdString());
        QCOMPARE(t.clicks.back(), QString(top + "/B").toStdString());

        const QImage shown = t.view.viewport()->grab().toImage();
        const QRect selected = t.view.visualRect(b);
        const QColor highlight = shown.pixelColor(selected.left() + WholeRowWidth(t.view, b) + 2, selected.center().y());
        QVERIFY(highlight != shown.pixelColor(rightEdge, t.view.visualRect(a).center().y()));
        QCOMPARE(shown.pixelColor(rightEdge, selected.center().y()), highlight);
    }

    // Two open folders whose widest rows are equally wide: closing one keeps
    // the other's rows whole.
    void equalWidestRows()
    {
        QTemporaryDir library;
        const QString top = RealPath(library.path());
        const QString album = "Greatest Hits " + QString(40, QChar('W'));
        for (const char* artist : {"Artist A", "Artist B"})
            QVERIFY(QDir(top).mkpath(QString(artist) + "/" + album));
        ShownFolderTree t;
        t.view.resize(185, 400);
        t.click(t.node(top));
        QTest::keyClick(&t.view, Qt::Key_Right);
        for (int artist = 0; artist < 2; ++artist) {
            QTest::keyClick(&t.view, Qt::Key_Down);
            QTest::keyClick(&t.view, Qt::Key_Right);
            QTest::keyClick(&t.view, Qt::Key_Down);   // onto the album
        }
        const int albumEnd = WidestShownRowEnd(t.view);
        QVERIFY(albumEnd > t.view.viewport()->width());
        QCOMPARE(ScrollReach(t.view), albumEnd);

        t.click(t.node(top + "/Artist A"));
        QTest::keyClick(&t.view, Qt::Key_Left);
        QVERIFY(!t.view.isExpanded(t.node(top + "/Artist A")) && t.view.isExpanded(t.node(top + "/Artist B")));
        QCOMPARE(WidestShownRowEnd(t.view), albumEnd);
        QCOMPARE(ScrollReach(t.view), albumEnd);
    }

    // A "*" that comes without its text, as a synthetic key may, leaves the
    // listing of the folders it opens to the tree's next layout, after the
    // key: the scroll range follows once that is done.
    void openingAllFoldersBelowByAKeyWithoutText()
    {
        QTemporaryDir library;
        const QString top = RealPath(library.path());
        for (const QString& album : QStringList{"Disc 1", "Greatest Hits " + QString(120, QChar('W')), "Live"})
            QVERIFY(QDir(top).mkpath("Artist " + album.left(4) + "/" + album));

        ShownFolderTree t;
        t.view.resize(185, 400);
        t.click(t.node(top));
        QTest::keyClick(&t.view, Qt::Key_Right);
        const int before = ScrollReach(t.view);
        QKeyEvent star(QEvent::KeyPress, Qt::Key_Asterisk, Qt::NoModifier);
        QCoreApplication::sendEvent(&t.view, &star);
        QTRY_VERIFY(ScrollReach(t.view) > before);
        QCOMPARE(ScrollReach(t.view), WidestShownRowEnd(t.view));
    }

    // Every name is drawn whole, whatever it holds: the scroll range ends
    // where the widest row ends as the tree draws it. Beside each name stands
    // a Latin one drawn a few pixels narrower or wider, "nnn…" or "P.P.…",
    // the second kerned much narrower than its letters' widths summed: a
    // plain sum of advances misses a tab's stop, a second line, shaping and
    // kerning, and so takes the narrower of two names for the wider.
    void namesInAnyScript_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<bool>("wider");   // the Latin name is drawn wider
        const struct {
            const char* row;
            const char* name;
        } rows[] = {
            {"tabs", "a\tb\tc\td\te\tf\tg"},
            {"two lines", "Live at the Royal Albert Hall\nDisc two: the encores, the interviews and the rehearsals"},
            {"soft hyphens", "Sym\u00ADpho\u00ADnie Num\u00ADmer neun in d-Moll, Fi\u00ADna\u00ADle: Pres\u00ADto, Sym\u00ADpho\u00ADnie Num\u00ADmer neun"},
            {"Bengali", "রবীন্দ্রসঙ্গীত - গান, রবীন্দ্রসঙ্গীত - গান, রবীন্দ্রসঙ্গীত - গান, রবীন্দ্রসঙ্গীত"},
            {"Tamil", "இளையராஜா - திரையிசைப் பாடல்கள் தொகுப்பு, இளையராஜா"},
            {"Burmese", "မြန်မာ့ ဂီတ သီချင်းများ - ရွှေဂီတ စုစည်းမှု, မြန်မာ့ ဂီတ သီချင်းများ"},
            {"Arabic", "أم كلثوم - أغاني الزمن الجميل، الجزء الأول، أم كلثوم - أغاني"},
            {"Devanagari", "लता मंगेशकर - सदाबहार फ़िल्मी गीत संग्रह, लता मंगेशकर - सदाबहार"},
            {"Thai", "เพลงลูกทุ่งไทย - รวมเพลงฮิตตลอดกาล, เพลงลูกทุ่งไทย - รวมเพลงฮิต"},
            {"emoji", "🎵🎶🎸🎹🥁🎺🎻🎷 Party Mix 🎉🎊 🎵🎶🎸🎹🥁🎺🎻🎷"},
            {"combining marks", "Cafe\u0301 del Mar - Cha\u0302teau d\u0301e\u0300te\u0301 - Ro\u0308yksopp - Cafe\u0301 del Mar"},
            {"Latin", "Symphony no. 9 in d minor, finale: presto, symphony no. 9"},
        };
        for (const auto& row : rows) {
            const QString name = QString::fromUtf8(row.name);
            QTest::addRow("%s, \"nnn…\" narrower", row.row) << name << QString("n") << false;
            QTest::addRow("%s, \"nnn…\" wider", row.row) << name << QString("n") << true;
            QTest::addRow("%s, \"P.P.…\" narrower", row.row) << name << QString("P.") << false;
        }
    }
    void namesInAnyScript()
    {
        QFETCH(QString, name);
        QFETCH(QString, unit);
        QFETCH(bool, wider);
        QTemporaryDir library;
        const QString top = RealPath(library.path());
        QVERIFY(QDir(top).mkpath("measured/" + name) && QDir(top).mkpath("measured/" + unit) &&
                QDir(top).mkpath("shown/" + name));

        ShownFolderTree t;
        t.view.resize(284, 400);
        const QModelIndex measured = t.node(top + "/measured");
        const int nameRow = WholeRowWidth(t.view, t.child(measured, name));
        const int unitRow = WholeRowWidth(t.view, t.child(measured, unit));
        QVERIFY2(nameRow > 300, qPrintable(QString("the name is drawn %1 px wide").arg(nameRow)));
        // The Latin name: as many units as stay 3 px narrower when drawn, or
        // as few as are 3 px wider.
        const QFontMetricsF metrics(t.view.font());
        auto drawnWith = [&](const QString& text) {
            return unitRow + metrics.horizontalAdvance(text) - metrics.horizontalAdvance(unit);
        };
        QString beside = unit;
        while (drawnWith(beside + unit) < nameRow - 3)
            beside += unit;
        if (wider)
            while (drawnWith(beside) < nameRow + 3)
                beside += unit;
        QVERIFY(QDir(top).mkpath("shown/" + beside));
        t.view.collapse(measured);

        const QModelIndex shown = t.node(top + "/shown");
        const int besideRow = WholeRowWidth(t.view, t.child(shown, beside));
        QVERIFY(wider ? besideRow > nameRow : besideRow < nameRow);
        const int end = WidestShownRowEnd(t.view);
        QVERIFY2(ScrollReach(t.view) == end,
                 qPrintable(QString("the scroll range ends at %1, the widest row at %2").arg(ScrollReach(t.view)).arg(end)));
    }

    // A font of another shape orders the names anew: in a monospaced one the
    // longer row of narrow letters is drawn wider than the shorter row of
    // wide ones, the other way round from a proportional one.
    void anotherFontOrdersNamesAnew()
    {
        QTemporaryDir library;
        const QString top = RealPath(library.path());
        const QString narrow = "Album " + QString(60, QChar('i')), wide = "Album " + QString(30, QChar('M'));
        for (const QString& name : {narrow, wide})
            QVERIFY(QDir(top).mkpath(name));
        ShownFolderTree t;
        t.view.resize(185, 400);
        const QModelIndex folder = t.node(top);
        t.view.setCurrentIndex(folder);
        QTest::keyClick(&t.view, Qt::Key_Right);
        QVERIFY(WholeRowWidth(t.view, t.child(folder, wide)) > WholeRowWidth(t.view, t.child(folder, narrow)));
        QCOMPARE(ScrollReach(t.view), WidestShownRowEnd(t.view));

        t.view.setFont(QFont("DejaVu Sans Mono", t.view.font().pointSize()));
        QVERIFY(WholeRowWidth(t.view, t.child(folder, narrow)) > WholeRowWidth(t.view, t.child(folder, wide)));
        QCOMPARE(ScrollReach(t.view), WidestShownRowEnd(t.view));
    }

    // A name in plain text is estimated within a pixel of the width the text
    // engine lays it out at, far inside the slack of the names drawn; any
    // other name is not estimated but drawn.
    void nameEstimates_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plain");
        const struct {
            const char* name;
            bool plain;
        } rows[] = {
            {"Symphony no. 9 in d minor, finale: presto", true},  {" AVAV To. Ty.P.P.P. r.r.r.", true},
            {"office affluent waffle", true},                      {"Гражданская оборона - Поганая молодёжь (1985)", true},
            {"Μάνος Χατζιδάκις - Οι Μεγαλύτερες Επιτυχίες", true}, {"周杰倫 - 七里香 (2004)", true},
            {"宇多田ヒカル - First Love", true},                   {"한국 노래 모음집", true},
            {"周杰倫「七里香」（２００４）、青花瓷 Jay Chou", true},   {"ヨルシカ - だから僕は音楽を辞めた", true},
            {"A", true},                                            {"", true},
            {"a\tb", false},                                       {"Live\nDisc two", false},
            {"Sym\u00ADpho\u00ADnie", false},                     {"Cafe\u0301 del Mar", false},
            {"রবীন্দ্রসঙ্গীত - গান", false},                          {"أم كلثوم - أغاني", false},
            {"เพลงลูกทุ่งไทย", false},                                {"Ed Sheeran - ÷ (Divide) 🎸", false},
            {"Bad Bunny - Un Verano Sin Ti ☀️", false},             {"می‌خواهم", false},
        };
        for (const auto& row : rows)
            QTest::newRow(row.name) << QString::fromUtf8(row.name) << row.plain;
    }
    void nameEstimates()
    {
        QFETCH(QString, name);
        QFETCH(bool, plain);
        TShellTreeView view;
        const QFontMetricsF metrics(view.font());
        PlainTextWidths widths(view.font());
        const std::optional<qreal> estimate = widths.Width(name);
        QCOMPARE(estimate.has_value(), plain);
        if (estimate)
            QVERIFY2(std::abs(*estimate - metrics.horizontalAdvance(name)) <= 1,
                     qPrintable(QString("estimated %1, laid out %2").arg(*estimate).arg(metrics.horizontalAdvance(name))));
    }

    // A folder that is gone by the time it is opened shows no subfolders.
    void vanishedFolder()
    {
        QVERIFY(QDir(base_).mkdir("gone"));
        ShownFolderTree t;
        const QModelIndex folder = t.node(base_);
        const QModelIndex gone = t.child(folder, "gone");
        QVERIFY(gone.isValid());
        QVERIFY(QDir(base_).rmdir("gone"));
        QCOMPARE(t.children(gone), QStringList{});
        QVERIFY(!t.view.model()->hasChildren(gone));
    }
};

QTEST_MAIN(TestShellTree)
#include "tst_shelltree.moc"
