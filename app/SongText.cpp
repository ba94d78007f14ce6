/*
 * Cuts song paths and lyric lines by index, and formats millisecond times, all as byte strings.
 */
#include "app/SongText.h"

#include "platform/base/FileNames.h"

std::string StripExtension(const std::string& name)
{
    // With no extension the suffix is empty and the whole name comes back.
    return name.substr(0, name.size() - ExtractFileExt(name).size());
}

std::string StripTimeTags(const std::string& line)
{
    return line.substr(TimeTagsEnd(line));
}

// Walks the tags with an index: one pass over the line, however many tags
// it has.
std::string::size_type TimeTagsEnd(std::string_view line, std::string::size_type start)
{
    while (start < line.size() && line[start] == '[') {
        const auto close = line.find(']', start);
        // An unclosed "[" ends the walk, which leaves it in the text.
        if (close == std::string_view::npos)
            break;
        start = close + 1;
    }
    return start;
}

std::string FormatPlayTime(std::int32_t ms)
{
    // For 75500 ms: 75 seconds, 1 minute, 15 left over, giving "01:15".
    const std::int32_t seconds = ms / 1000;
    const std::int32_t minutes = seconds / 60;
    const std::int32_t secondsPart = seconds - minutes * 60;
    auto twoDigits = [](std::int32_t part) {
        std::string text = std::to_string(part);
        if (part < 10)
            text.insert(text.begin(), '0');
        return text;
    };
    return twoDigits(minutes) + ":" + twoDigits(secondsPart);
}
