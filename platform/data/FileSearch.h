#pragma once
// Folder search over byte-string paths: the entries of one folder whose names
// match a wildcard pattern ("*", "?"), case ignored.
#include <cstdint>
#include <memory>
#include <string>

// Attribute bits of a search entry and of the search's attribute mask.
constexpr int faReadOnly = 0x01;
constexpr int faHidden = 0x02;    // a name starting with "."
constexpr int faSysFile = 0x04;
constexpr int faVolumeID = 0x08;
constexpr int faDirectory = 0x10;
constexpr int faArchive = 0x20;
constexpr int faAnyFile = 0x3F;

struct SearchHandle;

// One entry found, and the open search. Move only: the search is released
// by FindClose or when the record goes away.
struct TSearchRec {
    std::string Name;        // the entry's name, without its folder
    int64_t Size = 0;        // the size in bytes
    int Attr = 0;            // faDirectory, faHidden, faReadOnly bits

    TSearchRec();
    ~TSearchRec();
    TSearchRec(TSearchRec&&) noexcept;
    TSearchRec& operator=(TSearchRec&&) noexcept;

private:
    friend int FindFirst(const std::string&, int, TSearchRec&);
    friend int FindNext(TSearchRec&);
    friend void FindClose(TSearchRec&);
    std::unique_ptr<SearchHandle> handle_;
};

// pattern: folder, "/", then a name pattern; without "/" the current folder
// is searched. attr: the hidden, system and directory bits of entries that
// may be returned (faAnyFile returns everything). Returns 0 with the first
// entry in rec, or an error number (ENOENT when nothing matches).
int FindFirst(const std::string& pattern, int attr, TSearchRec& rec);
// 0 with the next entry in rec, or an error number when there is none.
int FindNext(TSearchRec& rec);
// Releases the search; harmless when nothing is open.
void FindClose(TSearchRec& rec);
