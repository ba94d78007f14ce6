#pragma once
// Song names, lyric lines and time text, over byte strings of the system
// code page.
#include <cstdint>
#include <string>
#include <string_view>

// The name without its last extension ("Rain.live.mp3" -> "Rain.live"); a dot
// before the last "/" is no extension.
std::string StripExtension(const std::string& name);

// The lyric line without its leading "[...]" tags, for as long as the rest
// still starts with "[" and holds a "]".
std::string StripTimeTags(const std::string& line);

// Where the text after the leading tags of `line`, read from `start` on,
// begins: the cut StripTimeTags makes, found without copying the line.
std::string::size_type TimeTagsEnd(std::string_view line, std::string::size_type start = 0);

// Milliseconds as "mm:ss": minutes uncapped, each part at least two digits.
// It is both the elapsed-time read-out and the lyric lookup key.
std::string FormatPlayTime(std::int32_t ms);
