#include "app/document/PackedText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace lumetra {
namespace {

// A text whose every code unit fits in a byte is held as bytes; any other as UTF-16. Either way it
// reads back as the UTF-16 it was made of, through every reader, and compares as that text.
TEST(PackedText, TextsOfEveryScriptReadBackAsTheirUTF16)
{
    std::u16string longLatin1;
    while (longLatin1.size() < 400000) longLatin1 += u"ANNA\nCaf\u00e9 au lait, \u00a0\u00ff\u0080 \"tout\".\r\n\n";
    struct Case {
        const char* name;
        std::u16string text;
        bool latin1;
    };
    const std::vector<Case> cases = {
        {"empty", u"", true},
        {"ASCII", u"HAMLET\nTo be, or not to be.\n\n", true},
        {"Latin-1 and controls", std::u16string(u"\x01\t\u0080\u00a0\u00e9\u00ff\r\n") + u'\0' + u"x", true},
        {"empty lines", u"\n\n\n", true},
        {"one unit past a byte", u"Caf\u00e9\u0100", false},
        {"a Cyrillic line among Latin ones", u"ANNA\nHello.\n\nBORIS\n\u041f\u0440\u0438\u0432\u0435\u0442.\n", false},
        {"Hebrew and Arabic", u"\u05e9\u05dc\u05d5\u05dd \u0645\u0631\u062d\u0628\u0627", false},
        {"surrogate pairs", u"\U0001F3AD masks \U0001D11E", false},
        {"a lone surrogate half", u"lone \xD800 half", false},
        {"long Latin-1", longLatin1, true},
        {"long with one wide unit at the end", longLatin1 + u"\u2019", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const PackedText& packed : {PackedText(std::u16string_view(c.text)), PackedText(std::u16string(c.text))}) {
            EXPECT_EQ(packed.isLatin1(), c.latin1);
            EXPECT_EQ(packed.size(), c.text.size());
            EXPECT_EQ(packed.empty(), c.text.empty());
            EXPECT_TRUE(packed.str() == c.text);
            EXPECT_TRUE(PackedText::Utf16(packed).view() == c.text);
            EXPECT_TRUE(packed == c.text);
            EXPECT_TRUE(packed == PackedText(c.text)) << "equal texts are equal however made";
            bool same = true;
            for (size_t i = 0; i < c.text.size(); ++i) same = same && packed[i] == c.text[i];
            EXPECT_TRUE(same);
            if (c.latin1) EXPECT_EQ(packed.latin1().size(), c.text.size());
            else EXPECT_TRUE(packed.utf16() == c.text);
            if (!c.text.empty()) {
                // One unit changed anywhere, to one that still fits a byte or to one that does not.
                for (const char16_t other : {u'\u00fe', u'\u0101'}) {
                    for (const size_t at : {size_t(0), c.text.size() / 2, c.text.size() - 1}) {
                        std::u16string changed = c.text;
                        changed[at] = changed[at] == other ? u'x' : other;
                        EXPECT_FALSE(packed == changed);
                        EXPECT_FALSE(packed == PackedText(changed));
                    }
                }
                EXPECT_FALSE(packed == std::u16string_view(c.text).substr(1));
            }
        }
    }
}

// A reader's UTF-16 copy of a long text held as bytes lives as long as the reader, and the text it
// was made from may go first.
TEST(PackedText, AReadersCopyOutlivesTheText)
{
    std::u16string text;
    while (text.size() < 300000) text += u"ANNA\nCaf\u00e9.\n\n";
    auto packed = std::make_unique<PackedText>(text);
    const PackedText::Utf16 units(*packed);
    packed.reset();
    EXPECT_TRUE(units.view() == text);

    // A text held as UTF-16 is read where it is, and kept for the reader.
    auto wide = std::make_unique<PackedText>(text + u"\u2019");
    const PackedText::Utf16 view(*wide);
    EXPECT_EQ(view.view().data(), wide->utf16().data());
    wide.reset();
    EXPECT_TRUE(view.view() == text + u"\u2019");
}

TEST(PackedText, CopiesShareOneTextOnManyThreads)
{
    const PackedText text(u"GERTRUDE\nO Hamlet, speak no more.\n");
    const PackedText copy = text;
    EXPECT_TRUE(copy.sharesWith(text));
    EXPECT_FALSE(PackedText(text.str()).sharesWith(text));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&text] {
            for (int i = 0; i < 10000; ++i) {
                PackedText other = text;
                const PackedText::Utf16 units(other);
                other = PackedText();
                if (units.view().size() != text.size()) std::abort();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_TRUE(text == u"GERTRUDE\nO Hamlet, speak no more.\n");
}

} // namespace
} // namespace lumetra
