#pragma once

// Gathers the runs of one document paragraph and makes the `Paragraph` the import expects.

#include "engine/Paragraph.h"

#include <string>
#include <string_view>

namespace lumetra {

class ParagraphBuilder {
public:
    // A run of text in one font; tabs and line breaks come as the characters they are.
    void append(std::u16string_view text, bool italic);
    // White space collapsed to single spaces and trimmed; a direction when at least one run is not
    // only white space and every such run is italic. Resets the builder.
    Paragraph finish();

private:
    std::u16string text_;
    bool counted_ = false;
    bool allItalic_ = true;
};

} // namespace lumetra
