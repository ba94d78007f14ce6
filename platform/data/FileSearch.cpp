#include "platform/data/FileSearch.h"

#include <cerrno>
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

struct SearchHandle {
    DIR* dir = nullptr;
    std::string folder;       // with a trailing "/"
    std::string namePattern;
    int excludeAttr = 0;
    ~SearchHandle()
    {
        if (dir)
            closedir(dir);
    }
};

TSearchRec::TSearchRec() = default;
TSearchRec::~TSearchRec() = default;
TSearchRec::TSearchRec(TSearchRec&&) noexcept = default;
TSearchRec& TSearchRec::operator=(TSearchRec&&) noexcept = default;

namespace {

int attributesOf(const std::string& folder, const std::string& name, int64_t& size)
{
    const std::string path = folder + name;
    struct stat st {};
    // A link that leads nowhere is still an entry: describe the link itself.
    if (stat(path.c_str(), &st) != 0 && lstat(path.c_str(), &st) != 0) {
        size = 0;
        return name[0] == '.' ? faHidden : 0;
    }
    size = static_cast<int64_t>(st.st_size);
    int attr = 0;
    if (S_ISDIR(st.st_mode))
        attr |= faDirectory;
    if (name[0] == '.')
        attr |= faHidden;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        attr |= faReadOnly;
    return attr;
}

// Reads entries until one matches and is not excluded.
int findMatch(TSearchRec& rec, SearchHandle& search)
{
    errno = 0;
    while (const dirent* entry = readdir(search.dir)) {
        const std::string name = entry->d_name;
        if (fnmatch(search.namePattern.c_str(), name.c_str(), FNM_CASEFOLD) != 0)
            continue;
        int64_t size = 0;
        const int attr = attributesOf(search.folder, name, size);
        if (attr & search.excludeAttr)
            continue;
        rec.Name = name;
        rec.Size = size;
        rec.Attr = attr;
        return 0;
    }
    return errno ? errno : ENOENT;
}

}  // namespace

int FindFirst(const std::string& pattern, int attr, TSearchRec& rec)
{
    FindClose(rec);
    auto search = std::make_unique<SearchHandle>();
    const auto slash = pattern.rfind('/');
    if (slash == std::string::npos) {
        search->folder = "./";
        search->namePattern = pattern;
    } else {
        search->folder = pattern.substr(0, slash + 1);
        search->namePattern = pattern.substr(slash + 1);
    }
    search->excludeAttr = ~attr & (faHidden | faSysFile | faVolumeID | faDirectory);
    search->dir = opendir(search->folder.c_str());
    if (!search->dir)
        return errno ? errno : ENOENT;
    const int result = findMatch(rec, *search);
    if (result == 0)
        rec.handle_ = std::move(search);
    return result;
}

int FindNext(TSearchRec& rec)
{
    if (!rec.handle_)
        return EBADF;
    return findMatch(rec, *rec.handle_);
}

void FindClose(TSearchRec& rec)
{
    rec.handle_.reset();
}
