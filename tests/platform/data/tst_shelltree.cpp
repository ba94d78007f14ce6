// The folder tree on a real widget: its top nodes, folders only, Path, and
// the clicks.
#include "platform/data/ShellTreeView.h"
#include "tests/fixtures/DeepLibrary.h"
#include "tests/fixtures/ImagePlugins.h"
#include "tests/fixtures/FolderTreeDriving.h"

#include <QtTest>
#include <clocale>
#include <cstdlib>
#include <sys/stat.h>

namespace {

struct Tree {
    TShellTreeView view;
    std::vector<std::string> clicks;   // Path() as the click handler saw it

    Tree()
    {
        view.resize(400, 600);
        view.show();
        view.OnClick = [this](TObject* sender) {
            QCOMPARE(sender, &view);
            clicks.push_back(view.Path());
        };
    }
    QModelIndex child(const QModelIndex& parent, const QString& text)
    {
        view.expand(parent);   // lists the folder
        QAbstractItemModel* model = view.model();
        for (int row = 0; row < model->rowCount(parent); ++row)
            if (model->index(row, 0, parent).data().toString() == text)
                return model->index(row, 0, parent);
        return {};
    }
    QStringList children(const QModelIndex& parent)
    {
        view.expand(parent);
        QStringList names;
        for (int row = 0; row < view.model()->rowCount(parent); ++row)
            names << view.model()->index(row, 0, parent).data().toString();
        return names;
    }
    QModelIndex root() { return view.model()->index(0, 0, view.model()->index(0, 0)); }
    QModelIndex node(const QString& path) { return FolderNode(view, path.toStdString()); }
    void click(const QModelIndex& index, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(view.viewport(), button, {}, FolderClickPoint(view, index));
    }
};

QString realPath(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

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
        base_ = realPath(dir_.path());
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
        Tree t;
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
        Tree t;
        const QModelIndex folder = t.node(base_);
        QVERIFY(folder.isValid());
        QCOMPARE(t.children(folder), (QStringList{"A", "b", "c", "linked", QString("raw") + QChar(0xFFFD)}));
        QVERIFY(t.view.model()->hasChildren(t.child(folder, "c")));
        QCOMPARE(t.children(t.child(folder, "c")), QStringList{"deeper"});
    }

    void clickGivesPath()
    {
        Tree t;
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
        Tree t;
        const QModelIndex folder = t.node(base_);
        t.click(t.child(folder, "A"), Qt::RightButton);
        QVERIFY(t.clicks.empty());
        QCOMPARE(t.view.Path(), base_.toStdString() + "/A");
    }

    void noSelectionGivesEmptyPath()
    {
        Tree t;
        t.view.selectionModel()->clearSelection();
        QCOMPARE(t.view.Path(), std::string());
        // A click on the empty area below the nodes still raises OnClick.
        QTest::mouseClick(t.view.viewport(), Qt::LeftButton, {}, QPoint(200, 590));
        QCOMPARE(t.clicks, std::vector<std::string>{""});
    }

    // The tree lists a folder once and does not watch it.
    void noWatching()
    {
        Tree t;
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
    // start of its row is in view.
    void keysReachEveryDepth_data()
    {
        QTest::addColumn<int>("stepIn");
        QTest::newRow("Right, then Down") << int(Qt::Key_Down);
        QTest::newRow("Right, then Right") << int(Qt::Key_Right);
    }
    void keysReachEveryDepth()
    {
        QFETCH(int, stepIn);
        QTemporaryDir library;
        const QString top = realPath(library.path());
        const QStringList chain = MakeDeepChain(top);
        QVERIFY(!chain.isEmpty());
        QVERIFY(QFile::encodeName(chain.last()).size() > 3800);

        Tree t;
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

        // Back up: the deepest folder has no subfolders, so Left steps up;
        // each open folder then closes first.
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
        const QString top = realPath(library.path());
        const QStringList chain = MakeDeepChain(top);
        QVERIFY(!chain.isEmpty());

        Tree t;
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

    // A folder that is gone by the time it is opened shows no subfolders.
    void vanishedFolder()
    {
        QVERIFY(QDir(base_).mkdir("gone"));
        Tree t;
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
