#include "app/document/OutsideText.h"

#include <algorithm>

namespace lumetra {
namespace {

bool isControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }
bool isKept(char16_t c) { return c == u'\t' || c == u'\n' || c == u'\r'; }

} // namespace

void dropControls(std::u16string& text)
{
    // A whole play is scanned once and copied in place only when it holds one.
    if (std::none_of(text.begin(), text.end(), [](char16_t c) { return isControl(c) && !isKept(c); })) return;
    size_t written = 0;
    for (const char16_t c : text) {
        if (c == u'\v' || c == u'\f' || c == 0x85) text[written++] = u'\n';
        else if (!isControl(c) || isKept(c)) text[written++] = c;
    }
    text.resize(written);
}

} // namespace lumetra
