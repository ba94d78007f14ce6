#include "platform/base/FileNames.h"

#include <sys/stat.h>

// A plain search for the last delimiter byte is exact: in every codeset a
// locale can have (UTF-8, Big5, GBK, GB18030, Shift_JIS, EUC-*), bytes below
// 0x30 only ever stand for themselves, never inside a multibyte character;
// Big5's trail bytes, for one, are 0x40-0x7E and 0xA1-0xFE.

std::string ExtractFileExt(const std::string& path)
{
    const auto at = path.find_last_of("./");
    if (at == std::string::npos || path[at] != '.')
        return {};
    return path.substr(at);
}

std::string ExtractFileName(const std::string& path)
{
    const auto at = path.rfind('/');
    return at == std::string::npos ? path : path.substr(at + 1);
}

bool FileExists(const std::string& path)
{
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}
