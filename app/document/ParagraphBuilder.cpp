#include "app/document/ParagraphBuilder.h"

#include "app/document/OutsideText.h"
#include "engine/Text.h"

namespace lumetra {

void ParagraphBuilder::append(std::u16string_view text, bool italic)
{
    // A damaged file's NULs and other control characters go before they are counted as text.
    std::u16string run(text);
    dropControls(run);
    text_ += run;
    if (text::isBlank(run)) return;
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
