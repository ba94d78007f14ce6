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

std::multiset<int>& OpenFolderWidths::edgesAbove(const Entry& entry)
{
    return entry.parent ? this->entry(entry.parent).underOpen : top_;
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
    Entry* parent = opened.parent ? &entry(opened.parent) : nullptr;
    const int parentBefore = parent ? parent->widest() : 0;
    edgesAbove(opened).insert(opened.widest());
    if (parent)
        carryUp(parent, parentBefore);
}

void OpenFolderWidths::Closed(Folder folder)
{
    Entry& closed = entry(folder);
    if (!closed.open)
        return;
    closed.open = false;
    Entry* parent = closed.parent ? &entry(closed.parent) : nullptr;
    const int parentBefore = parent ? parent->widest() : 0;
    std::multiset<int>& above = edgesAbove(closed);
    above.erase(above.find(closed.widest()));
    if (parent)
        carryUp(parent, parentBefore);
}

// The widest edge under `changed` was `before`: each open folder's parent
// holds that edge, so replace it there and go on up while it changes.
void OpenFolderWidths::carryUp(Entry* changed, int before)
{
    while (changed->open) {
        const int after = changed->widest();
        if (after == before)
            return;
        Entry* parent = changed->parent ? &entry(changed->parent) : nullptr;
        const int parentBefore = parent ? parent->widest() : 0;
        std::multiset<int>& above = edgesAbove(*changed);
        above.erase(above.find(before));
        above.insert(after);
        if (!parent)
            return;
        changed = parent;
        before = parentBefore;
    }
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
