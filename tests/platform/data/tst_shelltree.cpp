// The folder tree on a real widget: its top nodes, folders only, Path, and
// the clicks.
#include "platform/data/ShellTreeView.h"
#include "tests/fixtures/ImagePlugins.h"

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
    // The node of an absolute folder path, opening the folders on the way.
    QModelIndex node(const QString& path)
    {
        QModelIndex index = root();
        for (const QString& part : path.split('/', Qt::SkipEmptyParts)) {
            index = child(index, part);
            if (!index.isValid())
                break;
        }
        return index;
    }
    void click(const QModelIndex& index, Qt::MouseButton button = Qt::LeftButton)
    {
        view.scrollTo(index);
        QTest::mouseClick(view.viewport(), button, {}, view.visualRect(index).center());
    }
};

QString realPath(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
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
        QCOMPARE(t.children(folder), (QStringList{"A", "b", "c", QString("raw") + QChar(0xFFFD)}));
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
