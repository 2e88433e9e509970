#pragma once

// The word rules of the cutting: how a text falls into words and what each word is (a sentence
// end, punctuation, a weak word, a conjunction, a glue word). What each costs is the cutting's
// (engine/Fitting).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra {

// Words that keep their trailing white space; joining consecutive words gives back the text.
// A word ends before white space or just after an em dash. Leading white space is dropped.
std::vector<std::u16string> tokenize(std::u16string_view text);
// The same words as offsets into the text: word i is [starts[i], starts[i + 1]); the last entry
// is the text's length. Empty for a text without words.
std::vector<size_t> wordStarts(std::u16string_view text);
// The same into `starts`, which is emptied first: its room is reused.
void wordStarts(std::u16string_view text, std::vector<size_t>& starts);

bool endsSentence(std::u16string_view word);
// One of the short words a line or title should rather not end on; compared as given (lower case).
bool isWeakWord(std::u16string_view word);
bool endsInPunctuation(std::u16string_view word);

namespace words {

// A word as the word lists compare it: lower-cased, the characters of `strip` trimmed off both ends.
std::u16string folded(std::u16string_view word, std::u16string_view strip);
// Compared as given (folded): a conjunction opens a clause; a glue word binds to the word after it.
bool isConjunction(std::u16string_view word);
bool isGlueWord(std::u16string_view word);
// The white space a word ends with, in code units.
size_t trailingWhiteSpace(std::u16string_view word);

// What the cutting asks of a word (a token, white space and all), found in one pass.
struct Traits {
    bool sentenceEnd = false;     // endsSentence
    bool clauseEnd = false;       // the trimmed word ends with ";", ":" or an em dash
    bool commaEnd = false;        // ... or with ","
    bool punctuationEnd = false;  // endsInPunctuation of the trimmed word
    bool weakBeforeComma = false; // isWeakWord(folded(trimmed, ","))
    bool weakLineEnd = false;     // isWeakWord(folded(trimmed, ",."))
    bool conjunction = false;     // isConjunction(folded(trimmed, ",;"))
    bool glue = false;            // isGlueWord(folded(trimmed, ",;"))
};
Traits traits(std::u16string_view word);

} // namespace words

} // namespace lumetra
