#include "platform/base/TextFile.h"

#include "platform/base/Exceptions.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void raiseOpenError(const std::string& path, int error)
{
    throw EFOpenError("Cannot open file \"" + path + "\". " + std::strerror(error));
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
    if (!S_ISREG(info.st_mode))
        raiseOpenError(path, EACCES);

    std::string text;
    char buffer[65536];
    while (text.size() <= limit) {
        const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EFOpenError("Cannot read file \"" + path + "\". " + std::strerror(errno));
        }
        if (n == 0)
            break;
        const void* nul = std::memchr(buffer, '\0', static_cast<size_t>(n));
        if (nul) {
            text.append(buffer, static_cast<const char*>(nul) - buffer);
            break;   // the text ends at its first NUL byte
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    const std::string::size_type size = text.size();
    while (start < size) {
        std::string::size_type end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + ((text[end] == '\r' && end + 1 < size && text[end + 1] == '\n') ? 2 : 1);
    }
    return lines;
}
