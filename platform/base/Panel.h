#pragma once
// A panel: a frame for other controls, or a read-out showing its caption.
// The caption is written only when it differs, so rewriting the same text
// causes no repaint (the idle pass relies on that to stay quiet).
#include <QLabel>
#include <string>

class TPanel : public QLabel {
    Q_OBJECT
public:
    explicit TPanel(QWidget* parent = nullptr);

    std::string Caption() const;
    void SetCaption(const std::string& text);

private:
    // The bytes last written, kept exact: a caption read back must give the
    // same bytes even where the code page does not convert cleanly.
    std::string caption_;
    QString shown_;
};
