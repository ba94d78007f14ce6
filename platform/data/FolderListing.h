#pragma once
// The subfolders of one folder, as the folder tree lists them.
#include <string>
#include <vector>

// `name` under `folder`, with one "/" between them ("/" is the root).
std::string ChildPath(const std::string& folder, const std::string& name);

// The names of the folders directly in `folder`, hidden ones left out, in the
// order the system gives them; none when it cannot be read.
std::vector<std::string> Subfolders(const std::string& folder);

// Whether the entry `name` of `folder`, whose type readdir gave as `type`
// (a DT_ value), is a folder to list. The type spares a stat for all but
// links, which count when they lead to a folder, and entries whose type the
// file system does not give (DT_UNKNOWN, as some network and FUSE file
// systems do).
bool IsFolderEntry(const std::string& folder, const std::string& name, unsigned char type);
