#include "platform/data/FolderListing.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

FolderId IdOf(const struct stat& st)
{
    return {st.st_dev, st.st_ino};
}

// `name` in the open folder `at`, or a whole path with AT_FDCWD. Only links
// and untyped entries cost a stat.
FolderEntry ClassifyAt(int at, const char* name, unsigned char type, std::span<const FolderId> pathIds)
{
    if (type != DT_LNK && type != DT_UNKNOWN)
        return type == DT_DIR ? FolderEntry::Folder : FolderEntry::NotFolder;
    struct stat st {};
    if (fstatat(at, name, &st, 0) != 0 || !S_ISDIR(st.st_mode))
        return FolderEntry::NotFolder;
    const bool backUp = std::find(pathIds.begin(), pathIds.end(), IdOf(st)) != pathIds.end();
    return backUp ? FolderEntry::LeadsBackUp : FolderEntry::Folder;
}

}  // namespace

std::string ChildPath(const std::string& folder, const std::string& name)
{
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool IsFolderEntry(const std::string& folder, const std::string& name, unsigned char type)
{
    return ClassifyFolderEntry(folder, name, type, {}) != FolderEntry::NotFolder;
}

FolderEntry ClassifyFolderEntry(const std::string& folder, const std::string& name, unsigned char type,
                                std::span<const FolderId> pathIds)
{
    return ClassifyAt(AT_FDCWD, ChildPath(folder, name).c_str(), type, pathIds);
}

SubfolderListing Subfolders(const std::string& folder, std::span<const FolderId> idsAbove)
{
    SubfolderListing listing;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return listing;   // unreadable: shown without subfolders
    std::vector<FolderId> pathIds(idsAbove.begin(), idsAbove.end());
    struct stat self {};
    if (fstat(dirfd(dir), &self) == 0) {
        listing.id = IdOf(self);
        pathIds.push_back(listing.id);
    }
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '\0' || entry->d_name[0] == '.')
            continue;
        // Relative to the open folder: no path to build, and the entry is
        // the one in the folder whose id was taken.
        const FolderEntry kind = ClassifyAt(dirfd(dir), entry->d_name, entry->d_type, pathIds);
        if (kind != FolderEntry::NotFolder)
            listing.subfolders.push_back({entry->d_name, kind == FolderEntry::LeadsBackUp});
    }
    closedir(dir);
    return listing;
}
