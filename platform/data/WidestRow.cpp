#include "platform/data/WidestRow.h"

#include <QStandardItem>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

// Whether the text engine draws the character as one glyph of its own
// advance, moved only by the kerning of its neighbours. Letters that join
// (Arabic), reorder or stack (the Indic and South-East Asian scripts),
// combining marks, surrogate pairs (emoji and the rarer scripts), and
// control and format characters (a tab to its tab stop, a newline, a soft
// hyphen) are not: they are drawn to be known.
bool isPlain(char16_t unit)
{
    const QChar c(unit);
    if (c.isSurrogate())
        return false;
    switch (c.category()) {
    case QChar::Mark_NonSpacing: case QChar::Mark_SpacingCombining: case QChar::Mark_Enclosing:
    case QChar::Other_Control: case QChar::Other_Format: case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse: case QChar::Other_NotAssigned:
    case QChar::Separator_Line: case QChar::Separator_Paragraph:
        return false;
    default:
        break;
    }
    switch (c.script()) {
    case QChar::Script_Common: case QChar::Script_Latin: case QChar::Script_Greek: case QChar::Script_Cyrillic:
    case QChar::Script_Armenian: case QChar::Script_Georgian: case QChar::Script_Han:
    case QChar::Script_Hiragana: case QChar::Script_Katakana: case QChar::Script_Bopomofo:
        return true;
    case QChar::Script_Hangul:
        return unit >= 0xAC00 && unit <= 0xD7A3;   // whole syllables; loose jamo combine
    default:
        return false;
    }
}

// Whether the character may be kerned with its neighbours. Ideographs,
// kana, hangul syllables and the full-width forms stand each on a square of
// its own; measuring each of their pairs would cost more than drawing a
// folder of Chinese names.
bool mayKern(char16_t unit)
{
    if ((unit >= 0x3000 && unit <= 0x303F) || (unit >= 0xFF00 && unit <= 0xFFEF))
        return false;   // CJK punctuation, full-width forms
    switch (QChar::script(unit)) {
    case QChar::Script_Han: case QChar::Script_Hiragana: case QChar::Script_Katakana:
    case QChar::Script_Bopomofo: case QChar::Script_Hangul:
        return false;
    default:
        return true;
    }
}

}  // namespace

PlainTextWidths::PlainTextWidths(const QFont& font)
    : metrics_(font),
      asciiAdvances_(kAscii, std::numeric_limits<qreal>::quiet_NaN()),
      asciiKerning_(kAscii * kAscii, std::numeric_limits<qreal>::quiet_NaN())
{
}

std::optional<qreal> PlainTextWidths::Width(const QString& text)
{
    qreal width = 0;
    char16_t before = 0;
    for (const QChar c : text) {
        const qreal advance = advanceOf(c.unicode());
        if (advance < 0)
            return std::nullopt;
        width += advance;
        if (before)
            width += kerningOf(before, c.unicode());
        before = c.unicode();
    }
    return width;
}

qreal PlainTextWidths::advanceOf(char16_t c)
{
    auto measure = [&] { return isPlain(c) ? metrics_.horizontalAdvance(QChar(c)) : -1; };
    if (c < kAscii) {
        qreal& advance = asciiAdvances_[c];
        if (std::isnan(advance))
            advance = measure();
        return advance;
    }
    auto [at, added] = advances_.try_emplace(c, 0);
    if (added)
        at->second = measure();
    return at->second;
}

// Called only once both characters' advances are known.
qreal PlainTextWidths::kerningOf(char16_t a, char16_t b)
{
    auto measure = [&] { return metrics_.horizontalAdvance(QString(QChar(a)) + QChar(b)) - advanceOf(a) - advanceOf(b); };
    if (a < kAscii && b < kAscii) {
        qreal& kerning = asciiKerning_[a * kAscii + b];
        if (std::isnan(kerning))
            kerning = measure();
        return kerning;
    }
    if (!mayKern(a) || !mayKern(b))
        return 0;
    auto [at, added] = kerning_.try_emplace(char32_t(a) << 16 | b, 0);
    if (added)
        at->second = measure();
    return at->second;
}

int WidestRowWidth(const QStandardItem& folder, int first, int last, PlainTextWidths& plain,
                   const std::function<int(int row)>& drawnWidth)
{
    if (first > last)
        return 0;
    if (first == last)
        return drawnWidth(first);
    std::vector<std::pair<qreal, int>> estimates;   // (width, row) of the plain names
    qreal widestEstimate = 0;
    int widest = 0;
    for (int row = first; row <= last; ++row) {
        if (const std::optional<qreal> estimate = plain.Width(folder.child(row)->text())) {
            estimates.emplace_back(*estimate, row);
            widestEstimate = std::max(widestEstimate, *estimate);
        } else {
            widest = std::max(widest, drawnWidth(row));
        }
    }
    // The estimate is the engine's own sum; the slack covers what it leaves
    // out, such as a ligature, so every name near the widest is drawn.
    const qreal slack = 1 + widestEstimate / 50;
    for (const auto& [estimate, row] : estimates)
        if (estimate >= widestEstimate - slack)
            widest = std::max(widest, drawnWidth(row));
    return widest;
}
