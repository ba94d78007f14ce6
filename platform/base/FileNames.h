#pragma once
// File-name routines over byte strings in the system code page. On this
// system "/" separates folders; the extension delimiters are "." and "/".
// No locale codeset uses "/" or "." inside a multibyte character (Big5 does
// use "\\" and "|" as trail bytes, but those are no delimiters here).
#include <string>

// The extension with its dot, or "" when the last delimiter is not a ".".
std::string ExtractFileExt(const std::string& path);

// The part after the last "/".
std::string ExtractFileName(const std::string& path);

// True only for an existing file that is not a folder.
bool FileExists(const std::string& path);
