#include "platform/base/TextFile.h"

#include "platform/base/Exceptions.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void raiseOpenError(const std::string& path, const char* reason)
{
    throw EFOpenError("Cannot open file \"" + path + "\". " + reason);
}

[[noreturn]] void raiseOpenError(const std::string& path, int error)
{
    raiseOpenError(path, std::strerror(error));
}

// Closes the descriptor on every path out of the reader.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

}  // namespace

std::string ReadTextFile(const std::string& path, size_t limit)
{
    // O_NONBLOCK keeps a FIFO or socket planted under the name from hanging
    // the window; such a thing is no text file.
    Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0)
        raiseOpenError(path, errno);
    struct stat info {};
    if (::fstat(file.fd, &info) != 0)
        raiseOpenError(path, errno);
    if (S_ISDIR(info.st_mode))
        raiseOpenError(path, EISDIR);
    // A FIFO, a device or anything else that is no file gives no text: never
    // read one (a FIFO could keep the window waiting, /dev/zero never ends).
    if (!S_ISREG(info.st_mode))
        raiseOpenError(path, "Not a regular file");

    // Read straight into the string, sized by the file's length (and grown
    // should the file grow meanwhile): no copy through a buffer, no regrowth.
    const size_t expected = static_cast<size_t>(std::max<off_t>(info.st_size, 0));
    const size_t cap = limit == std::string::npos ? limit : limit + 1;   // one byte past the limit tells it apart
    std::string text(std::min(std::max<size_t>(expected + 1, 4096), cap), '\0');
    size_t used = 0;
    while (used <= limit) {
        if (used == text.size())
            text.resize(std::min(std::max<size_t>(text.size() * 2, 65536), cap));
        const ssize_t n = ::read(file.fd, text.data() + used, text.size() - used);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EFOpenError("Cannot read file \"" + path + "\". " + std::strerror(errno));
        }
        if (n == 0)
            break;
        const void* nul = std::memchr(text.data() + used, '\0', static_cast<size_t>(n));
        if (nul) {
            used = static_cast<size_t>(static_cast<const char*>(nul) - text.data());
            break;   // the text ends at its first NUL byte
        }
        used += static_cast<size_t>(n);
    }
    text.resize(used);
    return text;
}

bool NextLine(std::string_view text, size_t& at, std::string_view& line)
{
    if (at >= text.size())
        return false;
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* stop = begin + at;
#if defined(__SSE2__)
    // Sixteen bytes at a time: the first CR or LF among them, if any.
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    while (end - stop >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(stop));
        const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, lf), _mm_cmpeq_epi8(block, cr)));
        if (hits) {
            stop += __builtin_ctz(static_cast<unsigned>(hits));
            break;
        }
        stop += 16;
    }
#endif
    while (stop < end && *stop != '\n' && *stop != '\r')
        ++stop;
    line = std::string_view(begin + at, static_cast<size_t>(stop - (begin + at)));
    if (stop == end)
        at = text.size();
    else
        at = static_cast<size_t>(stop - begin) + ((*stop == '\r' && stop + 1 < end && stop[1] == '\n') ? 2 : 1);
    return true;
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    size_t at = 0;
    std::string_view line;
    while (NextLine(text, at, line))
        lines.emplace_back(line);
    return lines;
}
