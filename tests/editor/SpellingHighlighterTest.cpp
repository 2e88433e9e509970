/*
 * Holds back the dictionary's loading so that one document can be looked at before and after it.
 * The underlines are read from the block layout's formats, where the highlighter leaves them,
 * apart from the document's own text formatting.
 */
#include "app/editor/SpellChecker.h"
#include "app/editor/SpellingHighlighter.h"
#include "app/services/ApplicationServices.h"

#include "tests/support/AppFixture.h"
#include "tests/support/HeldDictionaryLoading.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace lumetra {
namespace {

using testing::waitUntil;

std::vector<std::pair<int, int>> underlined(QTextDocument& document)
{
    std::vector<std::pair<int, int>> ranges;
    // Only the first block is looked at, so a test's text must stay in one paragraph.
    for (const QTextLayout::FormatRange& range : document.firstBlock().layout()->formats())
        if (range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
            ranges.emplace_back(range.start, range.length);
    return ranges;
}

// While the dictionary loads the field underlines nothing; once it has, the unknown words are.
TEST(SpellingHighlighter, UnderlinesOnceTheDictionaryHasLoaded)
{
    testing::HeldDictionaryLoading held;
    SpellChecker checker({LUMETRA_TEST_DATA "/hunspell"});
    checker.loadInBackground(postToMainThread());
    QTextDocument document(QStringLiteral("Good nihgt, ANNA."));
    SpellingHighlighter highlighter(checker, u"en", {u"ANNA"});
    highlighter.setDocument(&document);
    ASSERT_TRUE(waitUntil([&] { return held.holding(); }, 5000));
    // Handles what is already queued, so that an early underline would show in the next check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(underlined(document).empty());
    held.release();
    ASSERT_TRUE(waitUntil([&] { return !underlined(document).empty(); }, 5000));
    // "nihgt" starts after the five characters of "Good "; ANNA is a given name and gets no range.
    EXPECT_EQ(underlined(document), (std::vector<std::pair<int, int>>{{5, 5}}));
}

} // namespace
} // namespace lumetra
