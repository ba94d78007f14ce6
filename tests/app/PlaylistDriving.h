#pragma once
// Driving the window's folder tree and reading its playlist, for the tests
// and benchmarks that list folders through the real window.
#include "app/Unit1.h"
#include "platform/data/DBGrid.h"
#include "platform/docking/DockingSites.h"
#include "platform/data/MemData.h"
#include "platform/data/ShellTreeView.h"
#include "tests/fixtures/FolderTreeDriving.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPropertyAnimation>
#include <QString>
#include <QTest>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace playlist {

// Slides the explorer panel out from its auto-hide tab, as pointing at the
// tab does, so that the tree can be clicked.
inline bool ShowExplorer(TfrmMain& w)
{
    if (w.ShellTreeView1->isVisible())
        return true;
    w.dsHost->ShowAutoHidden(w.dpnlExplorer);
    QElapsedTimer waited;
    waited.start();
    while (w.dsHost->SlideAnimation()->state() == QAbstractAnimation::Running && waited.elapsed() < 3000)
        QTest::qWait(10);
    return w.ShellTreeView1->isVisible();
}

// A real left click on a node of the window's tree: it selects the node and
// raises the tree's OnClick, which lists the folder.
inline bool ClickNode(TfrmMain& w, const QModelIndex& node)
{
    if (!node.isValid() || !ShowExplorer(w)) {
        qWarning("cannot click: %s", node.isValid() ? "the explorer panel stays hidden" : "no such folder node");
        return false;
    }
    TShellTreeView& tree = *w.ShellTreeView1;
    const QPoint where = FolderClickPoint(tree, node);
    if (!tree.viewport()->rect().contains(where) || tree.indexAt(where) != node) {
        qWarning("cannot click: the node lies outside the tree's view");
        return false;
    }
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, where);
    return true;
}

inline bool ClickFolder(TfrmMain& w, const std::string& path)
{
    return ClickNode(w, FolderNode(*w.ShellTreeView1, path));
}

// The top node, "Computer".
inline QModelIndex ComputerNode(TfrmMain& w)
{
    return w.ShellTreeView1->model()->index(0, 0);
}

// One column of a table in table order.
inline std::vector<std::string> Column(const TdxMemData& table, const TField* field)
{
    std::vector<std::string> values;
    for (int row = 0; row < table.RecordCount(); ++row)
        values.push_back(table.Value(row, field->Index()));
    return values;
}

// What a grid shows in one column, row by row.
inline QStringList Shown(const TdxDBGrid& grid, const std::string& fieldName)
{
    int column = -1;
    for (int c = 0; c < grid.ColumnCount(); ++c)
        if (grid.Columns(c)->FieldName() == fieldName)
            column = c;
    QStringList texts;
    for (int row = 0; row < grid.model()->rowCount(); ++row)
        texts << grid.model()->index(row, column).data().toString();
    return texts;
}

// An empty file, or a sparse one of `size` bytes (no disk space used).
inline bool MakeFile(const std::string& path, off_t size = 0)
{
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool sized = ::ftruncate(fd, size) == 0;
    ::close(fd);
    return sized;
}

}  // namespace playlist
