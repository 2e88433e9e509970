/*
 * Underlines misspelt words one text block at a time; a block met while the dictionary loads is
 * left plain and sets a flag, and the checker's load notice later repeats the whole document.
 */
#include "app/editor/SpellingHighlighter.h"

#include "app/editor/SpellChecker.h"

namespace lumetra {

SpellingHighlighter::SpellingHighlighter(SpellChecker& checker, std::optional<std::u16string> language,
                                         std::set<std::u16string> names, QObject* parent)
    : QSyntaxHighlighter(parent), checker_(checker), language_(std::move(language)), names_(std::move(names))
{
    // A notice may concern another dictionary, so the text is redone only if a block was passed
    // over and this language has finished loading.
    loaded_ = checker_.whenLoaded([this] {
        if (!awaitsDictionary_ || checker_.isLoading(language_)) return;
        awaitsDictionary_ = false;
        if (document()) rehighlight();
    });
}

QTextCharFormat SpellingHighlighter::misspeltFormat()
{
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    format.setUnderlineColor(Qt::red);
    return format;
}

void SpellingHighlighter::highlightBlock(const QString& text)
{
    if (checker_.isLoading(language_)) {
        awaitsDictionary_ = true;
        return;
    }
    for (const MisspelledWord& word : checker_.misspelledWords(text.toStdU16String(), language_, names_))
        setFormat(int(word.start), int(word.length), misspeltFormat());
}

} // namespace lumetra
