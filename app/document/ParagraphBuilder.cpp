#include "app/document/ParagraphBuilder.h"

#include "engine/Text.h"

namespace lumetra {

void ParagraphBuilder::append(std::u16string_view text, bool italic)
{
    text_ += text;
    if (text::isBlank(text)) return;
    counted_ = true;
    allItalic_ = allItalic_ && italic;
}

Paragraph ParagraphBuilder::finish()
{
    Paragraph paragraph;
    paragraph.text = text::collapseWhiteSpace(text_);
    paragraph.isDirection = counted_ && allItalic_;
    *this = ParagraphBuilder();
    return paragraph;
}

} // namespace lumetra
