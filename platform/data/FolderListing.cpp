#include "platform/data/FolderListing.h"

#include <dirent.h>
#include <sys/stat.h>

std::string ChildPath(const std::string& folder, const std::string& name)
{
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool IsFolderEntry(const std::string& folder, const std::string& name, unsigned char type)
{
    if (type != DT_LNK && type != DT_UNKNOWN)
        return type == DT_DIR;
    struct stat st {};
    return stat(ChildPath(folder, name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> Subfolders(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return names;   // unreadable: shown without subfolders
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.')
            continue;
        if (IsFolderEntry(folder, name, entry->d_type))
            names.push_back(name);
    }
    closedir(dir);
    return names;
}
