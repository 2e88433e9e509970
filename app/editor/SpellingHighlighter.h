#pragma once

// Spell checking while typing: underlines, block by block, the words the checker does not know,
// in a language with the play's character names as known words. Attached to a text document only
// while its field has the focus. Words are underlined once their dictionary has loaded.

#include <QSyntaxHighlighter>

#include <memory>
#include <optional>
#include <set>
#include <string>

namespace lumetra {

class SpellChecker;

class SpellingHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    SpellingHighlighter(SpellChecker& checker, std::optional<std::u16string> language, std::set<std::u16string> names,
                        QObject* parent = nullptr);

    // The underline of an unknown word: red and wavy, as spell checkers draw it.
    static QTextCharFormat misspeltFormat();

protected:
    void highlightBlock(const QString& text) override;

private:
    SpellChecker& checker_;
    std::optional<std::u16string> language_;
    std::set<std::u16string> names_;
    bool awaitsDictionary_ = false;
    std::shared_ptr<void> loaded_; // hears of dictionaries loaded
};

} // namespace lumetra
