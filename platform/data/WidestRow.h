#pragma once
// How wide the tree draws the widest of a folder's rows, found without
// drawing each of thousands of names: drawing a name costs about as much as
// listing its folder.
#include <functional>

class QFont;
class QStandardItem;

// The width of the widest of `folder`'s rows `first` to `last`; 0 when the
// range is empty. `drawnWidth(row)` gives one row's width as the tree draws
// it. Names in plain text are estimated from `font` first, and only those
// that may be the widest are drawn; any other name is drawn.
int WidestRowWidth(const QStandardItem& folder, int first, int last, const QFont& font,
                   const std::function<int(int row)>& drawnWidth);
