#pragma once
// How wide the tree draws the widest of a folder's rows, found without
// drawing each of thousands of names: drawing a name costs about as much as
// listing its folder.
#include <QFontMetricsF>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

class QStandardItem;

// The drawn width of plain text as the text engine lays it out: each
// character's advance, unrounded, plus the kerning of each pair, which moves
// "P.P.P." or "AVAV" by a tenth or more. Each advance and pair is measured
// once for the font and kept, so a folder of five names costs five sums.
class PlainTextWidths {
public:
    explicit PlainTextWidths(const QFont& font);

    // None for text that is not plain: letters that join, reorder or stack,
    // combining marks, surrogate pairs, control and format characters.
    std::optional<qreal> Width(const QString& text);

private:
    qreal advanceOf(char16_t c);
    qreal kerningOf(char16_t a, char16_t b);

    static constexpr char16_t kAscii = 128;

    QFontMetricsF metrics_;
    // Most names are mostly ASCII: its advances and pairs stand in tables,
    // NaN until measured; the rest in maps.
    std::vector<qreal> asciiAdvances_;
    std::vector<qreal> asciiKerning_;
    std::unordered_map<char16_t, qreal> advances_;   // -1: not plain
    std::unordered_map<char32_t, qreal> kerning_;
};

// The width of the widest of `folder`'s rows `first` to `last`; 0 when the
// range is empty. `drawnWidth(row)` gives one row's width as the tree draws
// it. Names in plain text are estimated first, and only those that may be
// the widest are drawn; any other name is drawn.
int WidestRowWidth(const QStandardItem& folder, int first, int last, PlainTextWidths& plain,
                   const std::function<int(int row)>& drawnWidth);
