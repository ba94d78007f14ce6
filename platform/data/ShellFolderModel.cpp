#include "platform/data/ShellFolderModel.h"

#include "platform/base/CodePage.h"
#include "platform/base/DrawnPictures.h"
#include "platform/data/FolderListing.h"

#include <QCollator>
#include <algorithm>
#include <utility>
#include <vector>

bool ShellFolderModel::hasChildren(const QModelIndex& parent) const
{
    return unlisted(parent) || QStandardItemModel::hasChildren(parent);
}

bool ShellFolderModel::canFetchMore(const QModelIndex& parent) const
{
    return unlisted(parent);
}

void ShellFolderModel::fetchMore(const QModelIndex& parent)
{
    QStandardItem* item = itemFromIndex(parent);
    if (!item || !unlisted(parent))
        return;
    item->setData(true, ListedRole);
    const std::string folder = item->data(PathRole).toByteArray().toStdString();
    SubfolderListing listing = Subfolders(folder, idsAbove(*item));
    item->setData(QVariant::fromValue(listing.id), IdRole);
    std::vector<std::pair<QString, Subfolder>> children;
    for (Subfolder& sub : listing.subfolders)
        children.emplace_back(FromSystemBytes(sub.name), std::move(sub));
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(children.begin(), children.end(),
              [&](const auto& a, const auto& b) { return collator.compare(a.first, b.first) < 0; });
    QList<QStandardItem*> rows;
    for (const auto& [text, sub] : children)
        rows.append(folderItem(text, ChildPath(folder, sub.name), sub.leadsBackUp));
    if (!rows.isEmpty())
        item->appendRows(rows);
}

QStandardItem* ShellFolderModel::folderItem(const QString& text, const std::string& path, bool leadsBackUp)
{
    if (folderIcon_.isNull())
        folderIcon_ = QIcon(DrawnPicture(DrawFolder));
    // Made from the model's prototype, as the model makes its own items.
    QStandardItem* item = itemPrototype() ? itemPrototype()->clone() : new QStandardItem;
    item->setIcon(folderIcon_);
    item->setText(text);
    item->setData(QByteArray::fromStdString(path), PathRole);
    // Its folders are already shown above it: taken as listed, and empty, it
    // has no open mark, and no key or click goes round the loop again.
    item->setData(leadsBackUp, ListedRole);
    item->setEditable(false);
    return item;
}

// The folders on the node's path from "/", whatever links the path went
// through, each read from its listed node.
std::vector<FolderId> ShellFolderModel::idsAbove(const QStandardItem& folder)
{
    std::vector<FolderId> ids;
    for (const QStandardItem* above = folder.parent(); above; above = above->parent())
        if (const QVariant id = above->data(IdRole); id.isValid())
            ids.push_back(id.value<FolderId>());
    return ids;
}

bool ShellFolderModel::unlisted(const QModelIndex& parent) const
{
    return parent.isValid() && !parent.data(VirtualRole).toBool() && !parent.data(ListedRole).toBool();
}
