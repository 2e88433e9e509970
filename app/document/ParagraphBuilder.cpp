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
    paragraph.text = collapseWhiteSpace(text_);
    paragraph.isDirection = counted_ && allItalic_;
    *this = ParagraphBuilder();
    return paragraph;
}

std::u16string collapseWhiteSpace(std::u16string_view text)
{
    std::u16string result;
    bool pendingSpace = false;
    for (size_t i = 0; i < text.size();) {
        const char32_t c = text::codePointAt(text, i);
        const size_t next = i + (c > 0xFFFF ? 2 : 1);
        if (text::isWhiteSpace(c)) {
            pendingSpace = !result.empty();
        } else {
            if (pendingSpace) result += u' ';
            pendingSpace = false;
            result.append(text.substr(i, next - i));
        }
        i = next;
    }
    return result;
}

} // namespace lumetra
