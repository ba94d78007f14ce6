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
    pending_.clear();
    hasPending_ = false;
    clear();
}

void TMemo::LoadFromFile(const std::string& path)
{
    const std::string text = ReadTextFile(path, Capacity);
    if (text.size() > Capacity)
        throw EOutOfResources("Text exceeds memo capacity");
    setText(FromSystemBytes(text));
}

std::string TMemo::Text() const
{
    return ToSystemBytes(hasPending_ ? pending_ : toPlainText());
}

void TMemo::showEvent(QShowEvent* event)
{
    if (hasPending_) {
        setPlainText(pending_);
        pending_.clear();
        hasPending_ = false;
    }
    QPlainTextEdit::showEvent(event);
}

void TMemo::setText(const QString& text)
{
    if (isVisible()) {
        setPlainText(text);
        return;
    }
    clear();
    // Kept as the document will hold it: every line break a plain LF.
    pending_ = text;
    pending_.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    hasPending_ = true;
}
