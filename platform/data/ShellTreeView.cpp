#include "platform/data/ShellTreeView.h"

#include "platform/base/CodePage.h"
#include "platform/base/DrawnPictures.h"

#include <QCollator>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <algorithm>
#include <functional>
#include <unordered_map>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

const char* const TShellTreeView::ComputerName = "Computer";

namespace {
constexpr int PathRole = Qt::UserRole + 1;     // the folder's path bytes
constexpr int ListedRole = Qt::UserRole + 2;   // its subfolders are listed
constexpr int VirtualRole = Qt::UserRole + 3;  // a node that is no folder

std::string childPath(const std::string& folder, const std::string& name)
{
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The names of the folders directly in `folder`, hidden ones left out.
std::vector<std::string> subfolders(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return names;   // unreadable: shown without subfolders
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.')
            continue;
        // The entry's type spares a stat for all but links, which count when
        // they lead to a folder, and file systems that do not give it.
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat st {};
            isFolder = stat(childPath(folder, name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        if (isFolder)
            names.push_back(name);
    }
    closedir(dir);
    return names;
}
// The row of the child whose name is drawn widest; -1 without children.
// Every row has the same picture, so the widest name makes the widest row.
// Shaping each of 20,000 names takes longer than listing them, so each name
// is first summed from cached character advances, and only the names nearest
// the widest sum are measured whole: kerning moves a drawn name a little from
// its sum.
int widestName(const QStandardItem& folder, const QFontMetrics& metrics)
{
    constexpr int kMeasuredWhole = 64;
    std::unordered_map<char16_t, int> advances;
    std::vector<std::pair<int, int>> sums;   // (summed advance, row)
    sums.reserve(static_cast<std::size_t>(folder.rowCount()));
    for (int row = 0; row < folder.rowCount(); ++row) {
        int sum = 0;
        for (const QChar c : folder.child(row)->text()) {
            auto [at, added] = advances.try_emplace(c.unicode(), 0);
            if (added)
                at->second = metrics.horizontalAdvance(c);
            sum += at->second;
        }
        sums.emplace_back(sum, row);
    }
    const auto nearest = sums.begin() + std::min<std::ptrdiff_t>(kMeasuredWhole, std::ssize(sums));
    std::partial_sort(sums.begin(), nearest, sums.end(), std::greater<>());
    int widestRow = -1;
    int widest = -1;
    for (auto it = sums.begin(); it != nearest && it->first >= sums.front().first * 9 / 10; ++it) {
        const int advance = metrics.horizontalAdvance(folder.child(it->second)->text());
        if (advance > widest) {
            widest = advance;
            widestRow = it->second;
        }
    }
    return widestRow;
}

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

// Lists a folder's subfolders when its node is first expanded, so the tree
// never reads more than the user opens.
class ShellFolderModel : public QStandardItemModel {
public:
    using QStandardItemModel::QStandardItemModel;

    bool hasChildren(const QModelIndex& parent) const override
    {
        return unlisted(parent) || QStandardItemModel::hasChildren(parent);
    }
    bool canFetchMore(const QModelIndex& parent) const override { return unlisted(parent); }
    void fetchMore(const QModelIndex& parent) override
    {
        QStandardItem* item = itemFromIndex(parent);
        if (!item || !unlisted(parent))
            return;
        item->setData(true, ListedRole);
        const std::string folder = item->data(PathRole).toByteArray().toStdString();
        std::vector<std::pair<QString, std::string>> children;
        for (const std::string& name : subfolders(folder))
            children.emplace_back(FromSystemBytes(name), name);
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::sort(children.begin(), children.end(),
                  [&](const auto& a, const auto& b) { return collator.compare(a.first, b.first) < 0; });
        QList<QStandardItem*> rows;
        for (const auto& [text, name] : children)
            rows.append(folderItem(text, childPath(folder, name)));
        if (!rows.isEmpty())
            item->appendRows(rows);
    }

    QStandardItem* folderItem(const QString& text, const std::string& path)
    {
        if (folderIcon_.isNull())
            folderIcon_ = QIcon(DrawnPicture(DrawFolder));
        auto* item = new QStandardItem(folderIcon_, text);
        item->setData(QByteArray::fromStdString(path), PathRole);
        item->setData(false, ListedRole);
        item->setEditable(false);
        return item;
    }

    QIcon folderIcon_;  // one picture shared by every folder

private:
    bool unlisted(const QModelIndex& parent) const
    {
        return parent.isValid() && !parent.data(VirtualRole).toBool() && !parent.data(ListedRole).toBool();
    }
};

TShellTreeView::TShellTreeView(QWidget* parent) : QTreeView(parent), model_(new ShellFolderModel(this))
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
    connect(this, &QTreeView::expanded, this, &TShellTreeView::rememberOpened);
    connect(this, &QTreeView::collapsed, this, &TShellTreeView::fitColumnToShownFolders);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &TShellTreeView::fitColumnToShownFolders);
    fill();
}

void TShellTreeView::fill()
{
    model_->clear();
    auto* computer = new QStandardItem(QIcon(DrawnPicture(drawComputer)), FromSystemBytes(ComputerName));
    computer->setData(true, VirtualRole);
    computer->setEditable(false);
    computer->appendRow(model_->folderItem(QStringLiteral("/"), "/"));
    model_->appendRow(computer);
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
    if (plain && before.isValid() && event->key() == Qt::Key_Right)
        openOrStepIn(before);
    else if (plain && before.isValid() && event->key() == Qt::Key_Left)
        closeOrStepOut(before);
    else
        QTreeView::keyPressEvent(event);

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

void TShellTreeView::rememberOpened(const QModelIndex& folder)
{
    const bool known = std::any_of(opened_.begin(), opened_.end(),
                                   [&](const Opened& open) { return open.folder == folder; });
    if (!known)
        opened_.push_back({QPersistentModelIndex(folder), -1});
    fitColumnToShownFolders();
}

// The column is as wide as the widest row shown, so no name is cut and the
// scroll bar reaches every part of it; never narrower than the view, so the
// highlight of a row runs across it.
void TShellTreeView::fitColumnToShownFolders()
{
    int width = 0;
    for (int row = 0; row < model_->rowCount(); ++row)
        width = std::max(width, rowWidth(model_->index(row, 0)));
    for (Opened& open : opened_) {
        if (!shown(open.folder))
            continue;
        if (open.widestRow < 0)
            open.widestRow = widestChildRow(open.folder);
        const QModelIndex widest = model_->index(open.widestRow, 0, open.folder);
        if (widest.isValid())
            width = std::max(width, visualIndentation(widest) + rowWidth(widest));
    }
    width = std::max(width, viewport()->width());
    if (width != columnWidth(0)) {
        setColumnWidth(0, width);
        updateGeometries();   // the scroll bar's range, before a key scrolls
    }
}

// Open, and every folder above it open too.
bool TShellTreeView::shown(const QModelIndex& folder) const
{
    for (QModelIndex node = folder; node.isValid(); node = node.parent())
        if (!isExpanded(node))
            return false;
    return folder.isValid();
}

int TShellTreeView::widestChildRow(const QModelIndex& folder) const
{
    const QStandardItem* item = model_->itemFromIndex(folder);
    return item ? widestName(*item, fontMetrics()) : -1;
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
    fitColumnToShownFolders();   // the column is never narrower than the view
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
