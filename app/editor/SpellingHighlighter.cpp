#include "app/editor/SpellingHighlighter.h"

#include "app/editor/SpellChecker.h"

namespace lumetra {

SpellingHighlighter::SpellingHighlighter(SpellChecker& checker, std::optional<std::u16string> language,
                                         std::set<std::u16string> names, QObject* parent)
    : QSyntaxHighlighter(parent), checker_(checker), language_(std::move(language)), names_(std::move(names))
{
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
    for (const MisspelledWord& word : checker_.misspelledWords(text.toStdU16String(), language_, names_))
        setFormat(int(word.start), int(word.length), misspeltFormat());
}

} // namespace lumetra
