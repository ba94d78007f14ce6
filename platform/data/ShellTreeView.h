#pragma once
// The folder tree: a virtual "Computer" node on top, the root folder "/"
// under it, and below that every folder that is not hidden, listed the first
// time its node is expanded. It does not watch for changes.
#include "platform/base/Events.h"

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

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Builds the top nodes and selects the top one.
    void fill();

    ShellFolderModel* model_;
};
