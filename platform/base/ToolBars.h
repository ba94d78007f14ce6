#pragma once
// The cool bar holds tool bars in bands, one band a row; a tool bar lines its
// controls up left to right and lends its image list to its tool buttons.
#include <QFrame>

class TImageList;

class TToolBar : public QFrame {
    Q_OBJECT
public:
    explicit TToolBar(QWidget* parent = nullptr);

    const TImageList* Images() const { return images_; }
    // Hands the list to every tool button on the bar.
    void SetImages(const TImageList* images);

private:
    const TImageList* images_ = nullptr;
};

class TCoolBar : public QFrame {
    Q_OBJECT
public:
    explicit TCoolBar(QWidget* parent = nullptr);
};
