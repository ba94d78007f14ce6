/*
 * Shows a byte caption as plain text and gives back the written bytes when read.
 */
#include "platform/base/Panel.h"

#include "platform/base/CodePage.h"

TPanel::TPanel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

std::string TPanel::Caption() const
{
    // Text set through QLabel directly is converted back instead.
    return text() == shown_ ? caption_ : ToSystemBytes(text());
}

void TPanel::SetCaption(const std::string& text)
{
    if (text == Caption())
        return;
    caption_ = text;
    shown_ = FromSystemBytes(text);
    setText(shown_);
}
