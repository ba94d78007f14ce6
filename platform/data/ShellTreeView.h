#pragma once
// The folder tree: a virtual "Computer" node on top, the root folder "/"
// under it, and below that every folder that is not hidden, listed the first
// time its node is expanded. It does not watch for changes. Every name shows
// whole at any depth: the tree scrolls sideways when it is wider than its
// view, and follows the current folder sideways as the keys move it.
#include "platform/base/Events.h"
#include "platform/data/OpenFolderWidths.h"
#include "platform/data/WidestRow.h"

#include <QTreeView>
#include <string>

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
    void changeEvent(QEvent* event) override;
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

    void rowsListed(const QModelIndex& folder, int first, int last);
    void folderOpened(const QModelIndex& folder);
    void folderClosed(const QModelIndex& folder);
    void measureAgain();
    void fitColumn();
    int widestRowEdge(const QModelIndex& folder, int first, int last) const;
    int rowWidth(const QModelIndex& node) const;
    int visualIndentation(const QModelIndex& node) const;
    QStandardItem* itemOf(const QModelIndex& folder) const;
    OpenFolderWidths::Folder folderAbove(OpenFolderWidths::Folder folder) const;

    ShellFolderModel* model_;

    // The widest row under the open folders decides the column's width.
    OpenFolderWidths widths_;
    mutable PlainTextWidths plainWidths_;   // the font's advances and kerning, kept
    bool holdFit_ = false;     // inside a key press: fitted once, at its end
    bool fitQueued_ = false;   // rows came: fitted once the event is done
};
