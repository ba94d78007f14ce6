/*
 * Stores pictures by index: Add fits each to the list's size, and the lookups give an empty
 * picture for any index out of range.
 */
#include "platform/base/ImageList.h"

TImageList::TImageList(QObject* AOwner, int width, int height) : QObject(AOwner), width_(width), height_(height) {}

void TImageList::Add(const QPixmap& picture)
{
    // The aspect ratio is kept, so a 32 x 16 picture becomes 16 x 8, not 16 x 16.
    images_.push_back(picture.size() == QSize(width_, height_) ? picture
                                                               : picture.scaled(width_, height_, Qt::KeepAspectRatio,
                                                                                Qt::SmoothTransformation));
}

QIcon TImageList::Icon(int index) const
{
    return index >= 0 && index < Count() ? QIcon(images_[static_cast<size_t>(index)]) : QIcon();
}

QPixmap TImageList::Picture(int index) const
{
    return index >= 0 && index < Count() ? images_[static_cast<size_t>(index)] : QPixmap();
}
