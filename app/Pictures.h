#pragma once
// The window's pictures, drawn here: the dock icons, the media bar's images
// (41 sound on, 42 muted) and the five transport buttons' picture strips.
#include <QPixmap>

class TImageList;

enum class TransportGlyph { Play, Pause, Prior, Next, Stop };

void FillDockIcons(TImageList& list);    // 12 pictures: 0 folder, 1 lyrics
void FillMediaImages(TImageList& list);  // 43 pictures: 41 sound on, 42 muted
QPixmap TransportStrip(TransportGlyph glyph);  // 32 x 16: normal, then disabled
