#pragma once
// The right edge of the widest row a folder tree shows, kept as folders are
// listed, opened and closed. A row shows when every folder above it is open.
//
// Each folder keeps the edge of its own widest row and, apart, the widest
// edge shown under each of its open subfolders, sorted. A change walks up from
// the folder it concerns and stops at the first folder whose widest edge it
// leaves as it was, or that is closed: with thousands of folders open, one
// opening or closing costs a few sorted insertions, not a pass over them all.
// The edges under a closed folder are kept, so opening it again shows its
// open subfolders' rows at once.
#include <algorithm>
#include <functional>
#include <set>
#include <unordered_map>

class OpenFolderWidths {
public:
    using Folder = const void*;

    // `parentOf` gives a folder's parent, or nullptr for one at the top.
    explicit OpenFolderWidths(std::function<Folder(Folder)> parentOf);

    // The folder's rows, or more of them, are listed; `edge` is the right
    // edge of the widest of them.
    void Listed(Folder folder, int edge);
    void Opened(Folder folder);
    void Closed(Folder folder);

    // The right edge of the widest row under the open top folders; 0 when
    // nothing is shown.
    int Widest() const;

    // Forgets every folder, its edge and whether it is open.
    void Clear();

private:
    struct Entry {
        Folder parent = nullptr;
        bool open = false;
        int own = 0;                     // its widest row's edge
        std::multiset<int> underOpen;    // the widest edge under each open subfolder
        int widest() const { return underOpen.empty() ? own : std::max(own, *underOpen.rbegin()); }
    };

    Entry& entry(Folder folder);
    template <class Edit>
    void changeAbove(const Entry& below, Edit edit);
    void carryUp(Entry* changed, int before);

    std::function<Folder(Folder)> parentOf_;
    std::unordered_map<Folder, Entry> entries_;
    std::multiset<int> top_;   // the widest edge under each open top folder
};
