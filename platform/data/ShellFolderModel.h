#pragma once
// The folder tree's items: a folder's subfolders are listed when its node is
// first expanded, so the tree never reads more than the user opens.
#include <QIcon>
#include <QStandardItemModel>
#include <string>
#include <vector>

struct FolderId;

class ShellFolderModel : public QStandardItemModel {
public:
    static constexpr int PathRole = Qt::UserRole + 1;     // the folder's path bytes
    static constexpr int ListedRole = Qt::UserRole + 2;   // its subfolders are listed
    static constexpr int VirtualRole = Qt::UserRole + 3;  // a node that is no folder
    static constexpr int IdRole = Qt::UserRole + 4;       // the FolderId, once listed

    using QStandardItemModel::QStandardItemModel;

    bool hasChildren(const QModelIndex& parent) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // A folder's node, not yet listed, named `text`, for the folder at `path`.
    // One that leads back up to a folder above it is never listed.
    QStandardItem* folderItem(const QString& text, const std::string& path, bool leadsBackUp = false);

private:
    bool unlisted(const QModelIndex& parent) const;
    static std::vector<FolderId> idsAbove(const QStandardItem& folder);

    QIcon folderIcon_;  // one picture shared by every folder
};
