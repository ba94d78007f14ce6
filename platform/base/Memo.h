#pragma once
// The memo: an editable, wrapping text box without scroll bars. Its text is
// bytes of the system code page, shown through the code page's conversion.
#include <QPlainTextEdit>
#include <string>

class TMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    // The most text the memo takes. Far above any lyric file (a few KB; even
    // 10,000 lines stay under 500 KB), and low enough that the worst file of
    // short tag lines, one lyric record per two bytes, loads and shows in
    // well under a second and about 150 MB; a larger file fails cleanly.
    static constexpr size_t Capacity = 512u * 1024u;

    explicit TMemo(QWidget* parent = nullptr);

    void Clear();
    // Loads the whole file; raises EFOpenError, or EOutOfResources "Text
    // exceeds memo capacity" when the text is larger than Capacity.
    void LoadFromFile(const std::string& path);
    std::string Text() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void clearDocument();

    // Converting and laying out a long text is most of the cost of loading
    // one, and the memo usually sits on a tab behind another: a file loaded
    // while it is hidden waits here, as the file's bytes, until it is first
    // shown.
    std::string pending_;
};
