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
    std::vector<std::pair<QString, std::string>> children;
    for (const std::string& name : Subfolders(folder))
        children.emplace_back(FromSystemBytes(name), name);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(children.begin(), children.end(),
              [&](const auto& a, const auto& b) { return collator.compare(a.first, b.first) < 0; });
    QList<QStandardItem*> rows;
    for (const auto& [text, name] : children)
        rows.append(folderItem(text, ChildPath(folder, name)));
    if (!rows.isEmpty())
        item->appendRows(rows);
}

QStandardItem* ShellFolderModel::folderItem(const QString& text, const std::string& path)
{
    if (folderIcon_.isNull())
        folderIcon_ = QIcon(DrawnPicture(DrawFolder));
    // Made from the model's prototype, as the model makes its own items.
    QStandardItem* item = itemPrototype() ? itemPrototype()->clone() : new QStandardItem;
    item->setIcon(folderIcon_);
    item->setText(text);
    item->setData(QByteArray::fromStdString(path), PathRole);
    item->setData(false, ListedRole);
    item->setEditable(false);
    return item;
}

bool ShellFolderModel::unlisted(const QModelIndex& parent) const
{
    return parent.isValid() && !parent.data(VirtualRole).toBool() && !parent.data(ListedRole).toBool();
}
