#include "platform/base/Memo.h"

#include "platform/base/CodePage.h"
#include "platform/base/Exceptions.h"
#include "platform/base/TextFile.h"

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void TMemo::Clear()
{
    std::string().swap(pending_);
    clearDocument();
}

// Clearing even an empty document resets its layout and undo history, which
// costs as much as reading a short file: it is done only when there is text.
void TMemo::clearDocument()
{
    if (!document()->isEmpty())
        clear();
}

void TMemo::LoadFromFile(const std::string& path)
{
    std::string text = ReadTextFile(path, Capacity);
    if (text.size() > Capacity)
        throw EOutOfResources("Text exceeds memo capacity");
    if (isVisible()) {
        setPlainText(FromSystemBytes(text));
        return;
    }
    clearDocument();
    pending_ = std::move(text);
}

std::string TMemo::Text() const
{
    if (pending_.empty())
        return ToSystemBytes(toPlainText());
    // As the document would give it back: every line break a plain LF, and
    // the bytes through the code page's conversion.
    std::string text;
    text.reserve(pending_.size());
    for (size_t i = 0; i < pending_.size(); ++i) {
        if (pending_[i] != '\r') {
            text += pending_[i];
            continue;
        }
        text += '\n';
        if (i + 1 < pending_.size() && pending_[i + 1] == '\n')
            ++i;
    }
    return ToSystemBytes(FromSystemBytes(text));
}

void TMemo::showEvent(QShowEvent* event)
{
    if (!pending_.empty()) {
        // The document takes CR LF, lone CR and lone LF as line breaks.
        setPlainText(FromSystemBytes(pending_));
        std::string().swap(pending_);
    }
    QPlainTextEdit::showEvent(event);
}
