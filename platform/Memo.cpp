/*
 * A wrapping text box without scroll bars whose text passes to and from files and callers as bytes
 * in the system code page.
 */
#include "platform/Memo.h"

#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/TextFile.h"

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void TMemo::Clear()
{
    clear();
}

void TMemo::LoadFromFile(const std::string& path)
{
    const std::string text = ReadTextFile(path, Capacity);
    // Text over Capacity throws before setPlainText runs, so the memo keeps its old contents.
    if (text.size() > Capacity)
        throw EOutOfResources("Text exceeds memo capacity");
    setPlainText(FromSystemBytes(text));
}

std::string TMemo::Text() const
{
    return ToSystemBytes(toPlainText());
}
