#include "platform/data/ShellTreeView.h"

#include "platform/base/CodePage.h"
#include "platform/base/DrawnPictures.h"

#include <QCollator>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <algorithm>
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
        struct stat st {};
        if (stat(childPath(folder, name).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            names.push_back(name);
    }
    closedir(dir);
    return names;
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
