#pragma once
// The folder tree: a virtual "Computer" node on top, the root folder "/"
// under it, and below that every folder that is not hidden, listed the first
// time its node is expanded. It does not watch for changes. Every name shows
// whole at any depth: the tree scrolls sideways when it is wider than its
// view, and follows the current folder sideways as the keys move it.
#include "platform/base/Events.h"

#include <QPersistentModelIndex>
#include <QTreeView>
#include <string>
#include <vector>

class QStandardItem;
class ShellFolderModel;

class TShellTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit TShellTreeView(QWidget* parent = nullptr);

    // "" with nothing selected; the full path of a selected folder in the
    // system code page ("/" for the root); the display name of the virtual
    // top node.
    std::string Path() const;

    // Raised on a left mouse click anywhere in the tree, after the click has
    // selected. A right click selects without raising it.
    TNotifyEvent OnClick;

    // The display name of the virtual top node.
    static const char* const ComputerName;

    // Up and down only: a sideways scroll inside a mouse press would move the
    // folder under the pointer, and the keys follow sideways themselves.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Builds the top nodes and selects the top one.
    void fill();

    void openOrStepIn(const QModelIndex& folder);
    void closeOrStepOut(const QModelIndex& folder);
    void followCurrentSideways();

    void rememberOpened(const QModelIndex& folder);
    void fitColumnToShownFolders();
    bool shown(const QModelIndex& folder) const;
    int widestChildRow(const QModelIndex& folder) const;
    int rowWidth(const QModelIndex& node) const;
    int visualIndentation(const QModelIndex& node) const;

    ShellFolderModel* model_;

    // Every folder ever opened, with the row of its widest subfolder name
    // (-1 until its subfolders are listed): the widest row under each open
    // folder decides the tree's width, without measuring every row again.
    struct Opened {
        QPersistentModelIndex folder;
        int widestRow = -1;
    };
    std::vector<Opened> opened_;
};
