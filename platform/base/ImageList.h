#pragma once
// A list of same-sized pictures addressed by index, as tool bars, dock panels
// and their tabs show them.
#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <vector>

class TImageList : public QObject {
    Q_OBJECT
public:
    explicit TImageList(QObject* AOwner, int width = 16, int height = 16);

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Count() const { return static_cast<int>(images_.size()); }

    void Add(const QPixmap& picture);
    // The picture at index, or an empty icon for an index out of range.
    QIcon Icon(int index) const;
    QPixmap Picture(int index) const;

private:
    int width_;
    int height_;
    std::vector<QPixmap> images_;
};
