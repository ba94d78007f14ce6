#pragma once
// The memo: an editable, wrapping text box without scroll bars. Its text is
// bytes of the system code page, shown through the code page's conversion.
#include <QPlainTextEdit>
#include <string>

class TMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    // The most text the memo takes. Far above any lyric file, and low enough
    // that a huge file picked up by mistake fails cleanly instead of stalling
    // the window.
    static constexpr size_t Capacity = 16u * 1024u * 1024u;

    explicit TMemo(QWidget* parent = nullptr);

    void Clear();
    // Loads the whole file; raises EFOpenError, or EOutOfResources "Text
    // exceeds memo capacity" when the text is larger than Capacity.
    void LoadFromFile(const std::string& path);
    std::string Text() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setText(const QString& text);

    // Laying out a long text is most of the cost of loading one, and the memo
    // usually sits on a tab behind another: text given while it is hidden
    // waits here until it is first shown.
    QString pending_;
    bool hasPending_ = false;
};
