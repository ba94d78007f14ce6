#include "platform/data/FileSearch.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

struct SearchHandle {
    DIR* dir = nullptr;
    std::string folder;       // with a trailing "/"
    std::string namePattern;
    std::string plainTail;    // for a pattern "*" + plain text: that text, else empty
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

// Looked up relative to the open folder: only the name is resolved, not the
// whole path again for every entry.
int attributesOf(int folder, const char* name, int64_t& size)
{
    struct stat st {};
    // A link that leads nowhere is still an entry: describe the link itself.
    if (fstatat(folder, name, &st, 0) != 0 && fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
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

// For a pattern such as "*.mp3": the text after the "*" when a plain
// comparison of the name's end gives what fnmatch gives. It starts with "."
// (in the ASCII-compatible codesets a "." is never part of a multi-byte
// character, so what follows it is read byte by byte) and holds no letter
// that a non-ASCII character folds to ("K" for the Kelvin sign, "I").
std::string plainTailOf(const std::string& pattern)
{
    if (pattern.size() < 2 || pattern[0] != '*' || pattern[1] != '.')
        return {};
    for (size_t i = 1; i < pattern.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(pattern[i]);
        if (c < 0x20 || c >= 0x7F || std::strchr("*?[\\kKiI", c))
            return {};
    }
    return pattern.substr(1);
}

bool endsWithFolded(const char* name, size_t length, const std::string& tail)
{
    if (length < tail.size())
        return false;
    return strncasecmp(name + length - tail.size(), tail.c_str(), tail.size()) == 0;
}

// Reads entries until one matches and is not excluded.
int findMatch(TSearchRec& rec, SearchHandle& search)
{
    errno = 0;
    while (const dirent* entry = readdir(search.dir)) {
        const char* name = entry->d_name;
        const bool matches = search.plainTail.empty()
                                 ? fnmatch(search.namePattern.c_str(), name, FNM_CASEFOLD) == 0
                                 : endsWithFolded(name, std::strlen(name), search.plainTail);
        if (!matches)
            continue;
        int64_t size = 0;
        const int attr = attributesOf(dirfd(search.dir), name, size);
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
    search->plainTail = plainTailOf(search->namePattern);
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
