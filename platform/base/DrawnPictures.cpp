/*
 * Paints small pictures in code: DrawnPicture hands a cleared, antialiased square to a drawing
 * function such as DrawFolder.
 */
#include "platform/base/DrawnPictures.h"

QPixmap DrawnPicture(const std::function<void(QPainter&)>& draw, int size)
{
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    return picture;
}

void DrawFolder(QPainter& p)
{
    p.setPen(QColor(150, 110, 20));
    p.setBrush(QColor(240, 200, 80));
    // Half-pixel coordinates keep one-pixel edges sharp.
    p.drawRect(QRectF(1.5, 4.5, 13, 9));
    p.drawRect(QRectF(1.5, 2.5, 5, 2));
}
