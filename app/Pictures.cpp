/*
 * Paints the window's small pictures with QPainter onto transparent pixmaps. The list fillers pad
 * with blank 16 x 16 pictures so that drawn ones land at fixed indexes, and the strip function
 * paints one glyph twice, side by side, dark then grey.
 */
#include "app/Pictures.h"

#include "platform/base/DrawnPictures.h"
#include "platform/base/ImageList.h"

#include <QPainter>
#include <QPainterPath>

namespace {

QPixmap blank()
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    return picture;
}

void drawLyrics(QPainter& p)
{
    p.setPen(QColor(60, 60, 60));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 1.5, 10, 13));
    p.setPen(QColor(0, 90, 180));
    // y takes 4, 7 and 10, giving three ruled lines; the half-pixel offsets centre each one-pixel
    // line on a pixel row.
    for (int y = 4; y <= 12; y += 3)
        p.drawLine(QPointF(4.5, y + 0.5), QPointF(10.5, y + 0.5));
}

void drawSpeaker(QPainter& p, bool muted)
{
    QPainterPath body;
    body.moveTo(1.5, 5.5);
    body.lineTo(4.5, 5.5);
    body.lineTo(8.5, 2.5);
    body.lineTo(8.5, 13.5);
    body.lineTo(4.5, 10.5);
    body.lineTo(1.5, 10.5);
    body.closeSubpath();
    p.setPen(QColor(40, 40, 40));
    p.setBrush(QColor(90, 90, 90));
    p.drawPath(body);
    p.setBrush(Qt::NoBrush);
    if (muted) {
        p.setPen(QPen(QColor(200, 0, 0), 1.6));
        p.drawLine(QPointF(10.5, 5.5), QPointF(14.5, 10.5));
        p.drawLine(QPointF(14.5, 5.5), QPointF(10.5, 10.5));
    } else {
        p.setPen(QPen(QColor(0, 110, 200), 1.2));
        // Angles are in sixteenths of a degree, so each arc spans -60 to +60 degrees and opens
        // rightward.
        p.drawArc(QRectF(7, 5, 5, 6), -60 * 16, 120 * 16);
        p.drawArc(QRectF(7, 3, 8, 10), -60 * 16, 120 * 16);
    }
}

void drawTransport(QPainter& p, TransportGlyph glyph, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The tip sits at right, so Prior's right value below left points the triangle leftward.
    auto triangle = [&](qreal left, qreal right) {
        QPainterPath path;
        path.moveTo(left, 3);
        path.lineTo(right, 8);
        path.lineTo(left, 13);
        path.closeSubpath();
        p.drawPath(path);
    };
    switch (glyph) {
    case TransportGlyph::Play:
        triangle(4, 13);
        break;
    case TransportGlyph::Pause:
        p.drawRect(QRectF(4, 3, 3, 10));
        p.drawRect(QRectF(9, 3, 3, 10));
        break;
    case TransportGlyph::Prior:
        p.drawRect(QRectF(3, 3, 2, 10));
        triangle(13, 5);
        break;
    case TransportGlyph::Next:
        triangle(3, 11);
        p.drawRect(QRectF(11, 3, 2, 10));
        break;
    case TransportGlyph::Stop:
        p.drawRect(QRectF(4, 4, 8, 8));
        break;
    }
}

}  // namespace

void FillDockIcons(TImageList& list)
{
    list.Add(DrawnPicture(DrawFolder));
    list.Add(DrawnPicture(drawLyrics));
    // On an empty list the folder and lyrics pictures take indexes 0 and 1, and blanks fill 2 to
    // 11.
    while (list.Count() < 12)
        list.Add(blank());
}

void FillMediaImages(TImageList& list)
{
    // Padding to 41 first puts the sounding speaker at 41 and the muted one at 42, the indexes the
    // mute button expects.
    while (list.Count() < 41)
        list.Add(blank());
    list.Add(DrawnPicture([](QPainter& p) { drawSpeaker(p, false); }));
    list.Add(DrawnPicture([](QPainter& p) { drawSpeaker(p, true); }));
}

QPixmap TransportStrip(TransportGlyph glyph)
{
    QPixmap strip(32, 16);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    drawTransport(painter, glyph, QColor(20, 20, 20));
    // The grey copy lands 16 pixels right, in the strip's right half.
    painter.translate(16, 0);
    drawTransport(painter, glyph, QColor(160, 160, 160));
    return strip;
}
