#pragma once
// Small pictures drawn in code. The system's icon theme and its image
// plugins would cost more at start-up than every picture the window shows.
#include <QPainter>
#include <QPixmap>

#include <functional>

// A transparent picture of the given size with `draw` painted on it,
// antialiased.
QPixmap DrawnPicture(const std::function<void(QPainter&)>& draw, int size = 16);

// A closed folder, on a 16 x 16 picture.
void DrawFolder(QPainter& p);
