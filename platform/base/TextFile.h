#pragma once
// Reading a text file the way the memo and the string list load one: the
// whole file as bytes of the system code page, ending at its first NUL byte,
// lines ending at CR LF, a lone CR or a lone LF. No byte-order mark is
// recognised.
#include <string>
#include <string_view>
#include <vector>

// Opens the file read-only and reads it whole. Linux has no share modes: the
// nearest to "others may read but not write" is that we never write or lock
// it. Raises EFOpenError naming the file and the system's reason. Reading
// stops once more than `limit` bytes are in, so a caller with a capacity
// never pulls a huge file into memory.
std::string ReadTextFile(const std::string& path, size_t limit = std::string::npos);

std::vector<std::string> SplitLines(const std::string& text);

// Steps through the lines of `text` as SplitLines cuts them, without copying
// them: false once `at` has passed the last line.
bool NextLine(std::string_view text, size_t& at, std::string_view& line);

// A list of lines loaded from a file.
class TStringList {
public:
    void LoadFromFile(const std::string& path) { lines_ = SplitLines(ReadTextFile(path)); }
    int Count() const { return static_cast<int>(lines_.size()); }
    const std::string& Strings(int index) const { return lines_.at(static_cast<size_t>(index)); }

private:
    std::vector<std::string> lines_;
};
