#pragma once
// Names, captions and lyric text are byte strings in the system's code page,
// the codeset of the user's locale (UTF-8 on most systems, Big5 in a zh_TW.BIG5
// locale). Qt shows UTF-16, so every byte string crosses here on its way to a
// control and back.
#include <QString>
#include <string>
#include <string_view>

// The locale's codeset name as iconv knows it, e.g. "UTF-8" or "BIG5".
std::string SystemCodeset();

// Bytes in the system code page to display text; bytes that do not convert
// are shown as U+FFFD rather than dropped.
QString FromSystemBytes(std::string_view bytes);

// Display text back to bytes in the system code page; characters the code
// page cannot hold become "?".
std::string ToSystemBytes(const QString& text);

// The program's own texts are written in the sources as UTF-8; this gives
// them as bytes of the system code page.
std::string SystemText(const char* utf8);
