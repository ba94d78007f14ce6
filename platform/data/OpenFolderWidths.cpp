#include "platform/data/OpenFolderWidths.h"

#include <utility>

OpenFolderWidths::OpenFolderWidths(std::function<Folder(Folder)> parentOf) : parentOf_(std::move(parentOf)) {}

OpenFolderWidths::Entry& OpenFolderWidths::entry(Folder folder)
{
    auto [at, added] = entries_.try_emplace(folder);
    if (added)
        at->second.parent = parentOf_(folder);
    return at->second;
}

// Edits the edges held above `below` (its parent's, or the top's), then
// carries the change of the parent's widest edge on up.
template <class Edit>
void OpenFolderWidths::changeAbove(const Entry& below, Edit edit)
{
    if (!below.parent) {
        edit(top_);
        return;
    }
    Entry& parent = entry(below.parent);
    const int before = parent.widest();
    edit(parent.underOpen);
    carryUp(&parent, before);
}

void OpenFolderWidths::Listed(Folder folder, int edge)
{
    Entry& listed = entry(folder);
    const int before = listed.widest();
    listed.own = std::max(listed.own, edge);
    carryUp(&listed, before);
}

void OpenFolderWidths::Opened(Folder folder)
{
    Entry& opened = entry(folder);
    if (opened.open)
        return;
    opened.open = true;
    changeAbove(opened, [&](std::multiset<int>& above) { above.insert(opened.widest()); });
}

void OpenFolderWidths::Closed(Folder folder)
{
    Entry& closed = entry(folder);
    if (!closed.open)
        return;
    closed.open = false;
    changeAbove(closed, [&](std::multiset<int>& above) { above.erase(above.find(closed.widest())); });
}

// The widest edge under `changed` was `before`. An open folder's parent
// holds that edge, so it is replaced there, and so on up while it changes.
void OpenFolderWidths::carryUp(Entry* changed, int before)
{
    const int after = changed->widest();
    if (!changed->open || after == before)
        return;
    changeAbove(*changed, [&](std::multiset<int>& above) {
        above.erase(above.find(before));
        above.insert(after);
    });
}

int OpenFolderWidths::Widest() const
{
    return top_.empty() ? 0 : *top_.rbegin();
}

void OpenFolderWidths::Clear()
{
    entries_.clear();
    top_.clear();
}
