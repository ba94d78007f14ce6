#include "platform/base/FileNames.h"

#include <climits>
#include <cwchar>
#include <sys/stat.h>

namespace {

// Byte offset of the last character-start byte equal to one of `delimiters`,
// or npos. Multibyte characters are stepped over whole.
std::string::size_type lastDelimiter(const std::string& s, const char* delimiters)
{
    std::mbstate_t state{};
    std::string::size_type found = std::string::npos;
    std::string::size_type i = 0;
    while (i < s.size()) {
        const unsigned char byte = static_cast<unsigned char>(s[i]);
        if (byte < 0x80) {
            for (const char* d = delimiters; *d; ++d)
                if (s[i] == *d)
                    found = i;
            ++i;
            continue;
        }
        const size_t n = std::mbrlen(s.data() + i, s.size() - i, &state);
        if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2) || n == 0) {
            state = std::mbstate_t{};
            ++i;   // an invalid or cut byte stands alone
        } else {
            i += n;
        }
    }
    return found;
}

}  // namespace

std::string ExtractFileExt(const std::string& path)
{
    const auto at = lastDelimiter(path, "./");
    if (at == std::string::npos || path[at] != '.')
        return {};
    return path.substr(at);
}

std::string ExtractFileName(const std::string& path)
{
    const auto at = lastDelimiter(path, "/");
    return at == std::string::npos ? path : path.substr(at + 1);
}

bool FileExists(const std::string& path)
{
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}
