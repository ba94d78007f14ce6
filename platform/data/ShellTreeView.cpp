#include "platform/data/ShellTreeView.h"

#include "platform/base/CodePage.h"
#include "platform/base/DrawnPictures.h"
#include "platform/data/ShellFolderModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <algorithm>
#include <vector>

const char* const TShellTreeView::ComputerName = "Computer";

namespace {
constexpr int PathRole = ShellFolderModel::PathRole;
constexpr int VirtualRole = ShellFolderModel::VirtualRole;

// The tree's second picture; the folder is shared with the window.
void drawComputer(QPainter& p)
{
    p.setPen(QColor(50, 50, 50));
    p.setBrush(QColor(90, 150, 210));
    p.drawRect(QRectF(1.5, 1.5, 13, 9));
    p.setBrush(QColor(120, 120, 120));
    p.drawRect(QRectF(5.5, 10.5, 5, 2));
    p.drawRect(QRectF(2.5, 12.5, 11, 2));
}
}  // namespace

TShellTreeView::TShellTreeView(QWidget* parent)
    : QTreeView(parent),
      model_(new ShellFolderModel(this)),
      widths_([this](OpenFolderWidths::Folder folder) { return folderAbove(folder); }),
      plainWidths_(font())
{
    setModel(model_);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setIndentation(19);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One column as wide as the widest name shown, scrolled by the pixel: a
    // stretched column would cut deep names, and a scroll by whole columns
    // would jump across the tree in one step.
    header()->setStretchLastSection(false);
    setHorizontalScrollMode(ScrollPerPixel);
    connect(this, &QTreeView::expanded, this, &TShellTreeView::folderOpened);
    connect(this, &QTreeView::collapsed, this, &TShellTreeView::folderClosed);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &TShellTreeView::rowsListed);
    fill();
}

void TShellTreeView::fill()
{
    model_->clear();
    widths_.Clear();
    widths_.Opened(model_->invisibleRootItem());   // the top rows always show
    auto* computer = new QStandardItem(QIcon(DrawnPicture(drawComputer)), FromSystemBytes(ComputerName));
    computer->setData(true, VirtualRole);
    computer->setEditable(false);
    model_->appendRow(computer);
    computer->appendRow(model_->folderItem(QStringLiteral("/"), "/"));
    expand(computer->index());
    setCurrentIndex(computer->index());
}

std::string TShellTreeView::Path() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return {};
    const QModelIndex node = selected.first();
    if (node.data(VirtualRole).toBool())
        return ToSystemBytes(node.data(Qt::DisplayRole).toString());
    return node.data(PathRole).toByteArray().toStdString();
}

void TShellTreeView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    QScrollBar* sideways = horizontalScrollBar();
    const int kept = sideways->value();
    QTreeView::scrollTo(index, hint);
    sideways->setValue(kept);
}

// Right opens a closed folder or steps into an open one; Left closes an open
// folder or steps up to the one above. Qt's own handling depends on the style
// and on where the sideways scroll bar stands; these keys must not.
void TShellTreeView::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex before = currentIndex();
    const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
    {
        // "*" opens every folder below in one go, laid out once at the end;
        // a refit at each would lay the tree out again each time.
        const QScopedValueRollback fitAtTheEnd(holdFit_, true);
        if (plain && before.isValid() && event->key() == Qt::Key_Right)
            openOrStepIn(before);
        else if (plain && before.isValid() && event->key() == Qt::Key_Left)
            closeOrStepOut(before);
        else
            QTreeView::keyPressEvent(event);
    }
    fitColumn();

    switch (event->key()) {
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
    case Qt::Key_Home: case Qt::Key_End: case Qt::Key_PageUp: case Qt::Key_PageDown:
        followCurrentSideways();
        break;
    default:
        if (currentIndex() != before)   // a folder found by typing its name
            followCurrentSideways();
    }
}

void TShellTreeView::openOrStepIn(const QModelIndex& folder)
{
    if (!isExpanded(folder)) {
        expand(folder);
        return;
    }
    const QModelIndex first = model_->index(0, 0, folder);
    if (first.isValid())
        setCurrentIndex(first);
}

void TShellTreeView::closeOrStepOut(const QModelIndex& folder)
{
    if (isExpanded(folder) && model_->rowCount(folder) > 0) {
        collapse(folder);
        return;
    }
    if (folder.parent().isValid())
        setCurrentIndex(folder.parent());
}

// Scrolls sideways only as far as needed to show the current folder's open
// mark, picture and name; a name wider than the view shows from its start.
void TShellTreeView::followCurrentSideways()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    QScrollBar* sideways = horizontalScrollBar();
    const int offset = sideways->value();
    const int nameStart = visualRect(current).left() + offset;
    const int start = std::max(0, nameStart - indentation());
    const int end = nameStart + rowWidth(current);
    const int width = viewport()->width();
    if (start < offset)
        sideways->setValue(start);
    else if (end > offset + width)
        sideways->setValue(std::min(start, end - width));
}

// Rows come while the tree lays itself out, as it lists a folder it opens: a
// refit there would lay it out again under its own feet. So their width is
// noted now and the column fitted once the event in hand is done, if the
// folder's opening has not fitted it already.
void TShellTreeView::rowsListed(const QModelIndex& folder, int first, int last)
{
    widths_.Listed(itemOf(folder), widestRowEdge(folder, first, last));
    if (fitQueued_)
        return;
    fitQueued_ = true;
    QMetaObject::invokeMethod(this, [this] {
        fitQueued_ = false;
        fitColumn();
    }, Qt::QueuedConnection);
}

void TShellTreeView::folderOpened(const QModelIndex& folder)
{
    widths_.Opened(itemOf(folder));
    fitColumn();
}

void TShellTreeView::folderClosed(const QModelIndex& folder)
{
    widths_.Closed(itemOf(folder));
    fitColumn();
}

// A new font or style draws every row at another width: measure every listed
// folder again. Rare, so a pass over all rows is fine here.
void TShellTreeView::measureAgain()
{
    plainWidths_ = PlainTextWidths(font());
    widths_.Clear();
    widths_.Opened(model_->invisibleRootItem());
    std::vector<QModelIndex> folders{QModelIndex()};
    while (!folders.empty()) {
        const QModelIndex folder = folders.back();
        folders.pop_back();
        const int rows = model_->rowCount(folder);
        if (rows > 0)
            widths_.Listed(itemOf(folder), widestRowEdge(folder, 0, rows - 1));
        if (folder.isValid() && isExpanded(folder))
            widths_.Opened(itemOf(folder));
        for (int row = 0; row < rows; ++row)
            folders.push_back(model_->index(row, 0, folder));
    }
    fitColumn();
}

// The column is as wide as the widest row shown, so no name is cut and the
// scroll bar reaches every part of it; never narrower than the view, so the
// highlight of a row runs across it.
void TShellTreeView::fitColumn()
{
    if (holdFit_)
        return;
    const int width = std::max(widths_.Widest(), viewport()->width());
    if (width != columnWidth(0)) {
        setColumnWidth(0, width);
        updateGeometries();   // the scroll bar's range, before a key scrolls
    }
}

// The right edge of the widest of the folder's rows `first` to `last`.
int TShellTreeView::widestRowEdge(const QModelIndex& folder, int first, int last) const
{
    if (first > last)
        return 0;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int widest = WidestRowWidth(*itemOf(folder), first, last, plainWidths_, [&](int row) {
        return itemDelegate()->sizeHint(option, model_->index(row, 0, folder)).width();
    });
    return visualIndentation(model_->index(first, 0, folder)) + widest;
}

// A node's item stands for it in the widths; the model's invisible root
// stands for the top, which holds the top rows.
QStandardItem* TShellTreeView::itemOf(const QModelIndex& folder) const
{
    return folder.isValid() ? model_->itemFromIndex(folder) : model_->invisibleRootItem();
}

OpenFolderWidths::Folder TShellTreeView::folderAbove(OpenFolderWidths::Folder folder) const
{
    const auto* item = static_cast<const QStandardItem*>(folder);
    if (item == model_->invisibleRootItem())
        return nullptr;
    return item->parent() ? item->parent() : model_->invisibleRootItem();
}

// Picture, name and margins, as the tree draws the row.
int TShellTreeView::rowWidth(const QModelIndex& node) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    return itemDelegate()->sizeHint(option, node).width();
}

int TShellTreeView::visualIndentation(const QModelIndex& node) const
{
    int depth = 0;
    for (QModelIndex above = node.parent(); above.isValid(); above = above.parent())
        ++depth;
    return depth * indentation();   // the top nodes have no open mark of their own
}

void TShellTreeView::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    fitColumn();   // the column is never narrower than the view
}

void TShellTreeView::changeEvent(QEvent* event)
{
    QTreeView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        measureAgain();
}

void TShellTreeView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        const QModelIndex node = indexAt(event->position().toPoint());
        if (node.isValid())
            setCurrentIndex(node);
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void TShellTreeView::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && OnClick)
        RaiseEvent([this] { OnClick(this); });
}
