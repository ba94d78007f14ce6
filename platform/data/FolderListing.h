#pragma once
// The subfolders of one folder, as the folder tree lists them.
#include <span>
#include <string>
#include <sys/types.h>
#include <vector>

// Which folder on disk a path leads to, whatever way it goes there.
struct FolderId {
    dev_t dev = 0;
    ino_t ino = 0;
    friend bool operator==(const FolderId&, const FolderId&) = default;
};

// `name` under `folder`, with one "/" between them ("/" is the root).
std::string ChildPath(const std::string& folder, const std::string& name);

// Whether the entry `name` of `folder`, whose type readdir gave as `type`
// (a DT_ value), is a folder to list. The type spares a stat for all but
// links, which count when they lead to a folder, and entries whose type the
// file system does not give (DT_UNKNOWN, as some network and FUSE file
// systems do).
bool IsFolderEntry(const std::string& folder, const std::string& name, unsigned char type);

// What an entry of a folder is to the tree. A folder that leads back up is
// one of the folders it lies in: the tree lists it but does not open it, or
// each level opened would hold the same folders again.
enum class FolderEntry { NotFolder, Folder, LeadsBackUp };

// As IsFolderEntry, and whether the folder is one of `pathIds`: the folder
// the entry is in and those above it on the tree's path. A typed folder
// (DT_DIR) is taken as new without a stat.
FolderEntry ClassifyFolderEntry(const std::string& folder, const std::string& name, unsigned char type,
                                std::span<const FolderId> pathIds);

struct Subfolder {
    std::string name;
    bool leadsBackUp = false;
};

struct SubfolderListing {
    FolderId id;   // of the folder listed; zero when it cannot be read
    std::vector<Subfolder> subfolders;
};

// The folders directly in `folder`, hidden ones left out, in the order the
// system gives them, none when it cannot be read; each told whether it leads
// back to `folder` itself or to one of `idsAbove`, the folders above it on
// the tree's path.
SubfolderListing Subfolders(const std::string& folder, std::span<const FolderId> idsAbove);
