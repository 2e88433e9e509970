// Reading a project file straight into the values, without building a JSON tree first (a show
// of thousands of titles is read on every open). It accepts and refuses exactly what
// from_json(Project) does on the parsed tree, with the same messages for wrong values; only
// the wording of syntax errors is its own, and in a file with several faults the one met first
// in the text is reported. The small records (settings, geometry) go through
// their own readers.

#include "app/document/ProjectFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace lumetra {
namespace {

using nlohmann::json;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A cursor over the text. The value readers skip white space first and leave p_ just past what
// they took, so calls must follow the order of the text. A fault leaves by exception, so no reader
// returns a half-read value. The text is only viewed and must outlive the reader.
class Reader {
public:
    explicit Reader(std::string_view text) : s_(text) {}

    // The position reported is p_ as it stands, which is why callers that have already stepped
    // over a wrong character step back before calling.
    [[noreturn]] void syntax(const std::string& what) const
    {
        decode::fail("not valid JSON at byte " + std::to_string(p_) + ": " + what);
    }

    // Skips white space without consuming what follows, so it can be repeated freely. '\0' stands
    // for the end of the text, but a zero byte in the text gives the same answer.
    char peek()
    {
        while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\n' || s_[p_] == '\r' || s_[p_] == '\t')) ++p_;
        return p_ < s_.size() ? s_[p_] : '\0';
    }

    void expect(char c)
    {
        if (peek() != c) syntax(std::string("expected '") + c + "'");
        ++p_;
    }

    void end()
    {
        // The position is compared as well because a zero byte left in the text also peeks as
        // '\0'.
        if (peek() != '\0' || p_ != s_.size()) syntax("unexpected text after the end");
    }

    // The kind of the next value, in the words of the tree reader's messages.
    std::string found()
    {
        switch (peek()) {
        case '{': return "an object";
        case '[': return "an array";
        case '"': return "a string";
        case 't':
        case 'f': return "a boolean";
        case 'n': return "null";
        case '\0': syntax("unexpected end of input");
        default: {
            // A number has to be read to tell its kind, so p_ is put back afterwards. A character
            // that starts no value fails in numberLexeme as a syntax error.
            const size_t start = p_;
            const bool integral = numberLexeme();
            p_ = start;
            return integral ? "an integer" : "a number";
        }
        }
    }

    // found() may itself throw: where no value starts here, the syntax error is reported instead
    // of the wrong kind.
    [[noreturn]] void expected(const char* what) { decode::fail(std::string("expected ") + what + ", found " + found()); }

    // Consumes the value only when it is null; otherwise p_ stays on the value, ready for the
    // reader the caller tries next.
    bool null()
    {
        if (peek() != 'n') return false;
        literal("null");
        return true;
    }

    std::u16string string()
    {
        if (peek() != '"') expected("a string");
        return stringBody();
    }

    bool boolean()
    {
        const char c = peek();
        if (c == 't') {
            literal("true");
            return true;
        }
        if (c == 'f') {
            literal("false");
            return false;
        }
        expected("a boolean");
    }

    int64_t integer()
    {
        // Whole values written with a fraction or exponent are taken too: 3.0 gives 3 and 1e3
        // gives 1000, while 2.5 is refused.
        const char c = peek();
        if (c != '-' && !isDigit(c)) expected("an integer");
        const size_t start = p_;
        const bool integral = numberLexeme();
        const char* first = s_.data() + start;
        const char* last = s_.data() + p_;
        if (integral) {
            int64_t value = 0;
            if (std::from_chars(first, last, value).ec == std::errc()) return value;
            // Tells apart the two refusals: 9223372036854775808 still fits 64 unsigned bits and is
            // "out of range", while anything larger, or below the lowest int64_t, counts as a
            // number.
            uint64_t big = 0;
            if (std::from_chars(first, last, big).ec == std::errc()) decode::fail("integer out of range");
            decode::fail("expected an integer, found a number"); // too large: a number to JSON readers
        }
        double value = 0;
        std::from_chars(first, last, value);
        // The upper bound is exclusive because 2^63 is a double but no int64_t; -2^63 is both, so
        // it is let in. Without these bounds the cast below would be undefined.
        if (std::isfinite(value) && std::trunc(value) == value && value >= -9223372036854775808.0
            && value < 9223372036854775808.0)
            return int64_t(value);
        decode::fail("expected an integer, found a number");
    }

    std::vector<std::u16string> strings()
    {
        std::vector<std::u16string> list;
        // A null among the strings is refused, since string() takes nothing but a string.
        array([&](size_t i) { list.push_back(decode::atIndex(i, [&] { return string(); })); });
        return list;
    }

    // Calls member(key) at each value; member reads or skips it.
    template <class Member>
    void object(Member&& member)
    {
        // member must consume exactly one value, since a comma or the closing brace is looked for
        // right after it. A key that occurs twice is passed twice; what that means is left to
        // member.
        if (peek() != '{') expected("an object");
        ++p_;
        if (peek() == '}') {
            ++p_;
            return;
        }
        for (;;) {
            // Also reached after a comma, so a trailing one, as in {"a":1,}, is refused here.
            if (peek() != '"') syntax("expected a key");
            const std::u16string key = stringBody();
            expect(':');
            member(key);
            const char c = peek();
            ++p_;
            if (c == ',') continue;
            if (c == '}') return;
            // Back onto the wrong character, so that the message gives its byte and not the next
            // one.
            --p_;
            syntax("expected ',' or '}'");
        }
    }

    template <class Element>
    void array(Element&& element)
    {
        // element gets the index from 0 and must consume exactly one value. After a trailing comma
        // it is called once more, meets the bracket and has to fail on it.
        if (peek() != '[') expected("an array");
        ++p_;
        if (peek() == ']') {
            ++p_;
            return;
        }
        for (size_t i = 0;; ++i) {
            element(i);
            const char c = peek();
            ++p_;
            if (c == ',') continue;
            if (c == ']') return;
            --p_;
            syntax("expected ',' or ']'");
        }
    }

    // Steps over one value of any kind, checking its syntax. Iterative, so that no nesting depth
    // can exhaust the stack.
    void skip()
    {
        // The opening characters of the containers entered and not yet closed, innermost last. For
        // {"a":[1]} it grows to "{[", then the two closing characters empty it and the value is
        // complete.
        std::vector<char> open;
        for (;;) {
            // A value starts here.
            const char c = peek();
            if (c == '{' || c == '[') {
                ++p_;
                const char close = c == '{' ? '}' : ']';
                // An empty container is a whole value already: it is never pushed, and control
                // goes on to the loop below as after a number.
                if (peek() == close) {
                    ++p_;
                } else {
                    open.push_back(c);
                    // Within an object the key and colon are consumed here, so that the outer loop
                    // finds a value at its top in both kinds of container.
                    if (c == '{') memberKey();
                    continue;
                }
            } else if (c == '"') {
                stringBody();
            } else if (c == 't') {
                literal("true");
            } else if (c == 'f') {
                literal("false");
            } else if (c == 'n') {
                literal("null");
            } else if (c == '-' || isDigit(c)) {
                numberLexeme();
            } else {
                syntax(c == '\0' ? "unexpected end of input" : "unexpected character");
            }
            // After a value: close containers until one goes on.
            for (;;) {
                // Checked before looking further: what follows the outermost value belongs to the
                // caller.
                if (open.empty()) return;
                const char next = peek();
                if (next == ',') {
                    ++p_;
                    if (open.back() == '{') memberKey();
                    break;
                }
                // The closing character must match the innermost container, so [1} is refused.
                // Closing it completes a value of the container around it, hence another turn of
                // this loop.
                if ((next == '}' && open.back() == '{') || (next == ']' && open.back() == '[')) {
                    ++p_;
                    open.pop_back();
                    continue;
                }
                syntax("expected ',' or the end of a container");
            }
        }
    }

    // The text of the next value, for the readers of the small records.
    std::string_view raw()
    {
        // Moves past white space first, so that the view starts at the value itself.
        peek();
        const size_t start = p_;
        skip();
        return s_.substr(start, p_ - start);
    }

private:
    void literal(std::string_view word)
    {
        // Compares only the word's own length: in "nullx" the x is left for the caller, which
        // refuses it where a separator or the end is due.
        if (s_.substr(p_, word.size()) != word) syntax("invalid literal");
        p_ += word.size();
    }

    void memberKey()
    {
        if (peek() != '"') syntax("expected a key");
        // The key is decoded only for its checks and then dropped.
        stringBody();
        expect(':');
    }

    // Checks the number grammar of JSON and that the number fits a double, as the tree reader
    // does; true when it has no fraction and no exponent.
    bool numberLexeme()
    {
        // No white space is skipped here, so p_ must already be on the number's first character.
        const size_t start = p_;
        const bool integral = numberGrammar();
        const std::string_view lexeme = s_.substr(start, p_ - start);
        double value = 0;
        // from_chars gives the same error for a number too large and one too small. Only the first
        // is refused: 1e400 fails, 1e-400 passes and is read as 0.
        if (std::from_chars(lexeme.data(), lexeme.data() + lexeme.size(), value).ec == std::errc::result_out_of_range
            && tooLarge(lexeme))
            decode::fail("number overflow parsing '" + std::string(lexeme) + "'");
        return integral;
    }

    // Of a number out of the range of a double: whether it is too large (too small a one reads as 0).
    static bool tooLarge(std::string_view lexeme)
    {
        // Only the sign of the result matters: a number outside the range of a double is far from
        // 1, so a positive power of ten means too large. For 0.001e400 the digits give -3, the
        // exponent 400, together 397: too large.
        size_t i = lexeme.starts_with('-') ? 1 : 0;
        // The decimal exponent of the first significant digit, before the written exponent.
        long long magnitude = 0;
        bool significant = false;
        // Leading zeros count for nothing; each digit after the first significant one raises the
        // power by one, so 123 gives 2.
        for (; i < lexeme.size() && isDigit(lexeme[i]); ++i) {
            if (significant) ++magnitude;
            else if (lexeme[i] != '0') significant = true;
        }
        if (i < lexeme.size() && lexeme[i] == '.') {
            for (++i; i < lexeme.size() && isDigit(lexeme[i]); ++i) {
                // Once a significant digit is known, further decimals cannot change the power.
                if (significant) break;
                --magnitude;
                if (lexeme[i] != '0') significant = true;
            }
            while (i < lexeme.size() && isDigit(lexeme[i])) ++i;
        }
        long long exponent = 0;
        if (i < lexeme.size() && (lexeme[i] == 'e' || lexeme[i] == 'E')) {
            ++i;
            const bool negative = i < lexeme.size() && lexeme[i] == '-';
            if (i < lexeme.size() && (lexeme[i] == '-' || lexeme[i] == '+')) ++i;
            // Capped so that an exponent of any number of digits cannot overflow; the sign is
            // applied afterwards.
            for (; i < lexeme.size(); ++i) exponent = std::min(exponent * 10 + (lexeme[i] - '0'), 1'000'000'000LL);
            if (negative) exponent = -exponent;
        }
        return magnitude + exponent > 0;
    }

    bool numberGrammar()
    {
        bool integral = true;
        if (p_ < s_.size() && s_[p_] == '-') ++p_;
        if (p_ < s_.size() && s_[p_] == '0') {
            // Nothing may follow a leading 0 but a fraction or an exponent. Of 012 only the 0 is
            // taken, and the caller then meets the 1 where it wants a separator.
            ++p_;
        } else if (p_ < s_.size() && s_[p_] >= '1' && s_[p_] <= '9') {
            while (p_ < s_.size() && isDigit(s_[p_])) ++p_;
        } else {
            syntax("invalid number");
        }
        if (p_ < s_.size() && s_[p_] == '.') {
            integral = false;
            ++p_;
            // JSON wants at least one digit after the point, so "1." is refused; the exponent
            // below is held to the same.
            if (p_ >= s_.size() || !isDigit(s_[p_])) syntax("invalid number");
            while (p_ < s_.size() && isDigit(s_[p_])) ++p_;
        }
        if (p_ < s_.size() && (s_[p_] == 'e' || s_[p_] == 'E')) {
            integral = false;
            ++p_;
            if (p_ < s_.size() && (s_[p_] == '+' || s_[p_] == '-')) ++p_;
            if (p_ >= s_.size() || !isDigit(s_[p_])) syntax("invalid number");
            while (p_ < s_.size() && isDigit(s_[p_])) ++p_;
        }
        return integral;
    }

    unsigned hex4()
    {
        // Checked once for all four digits, so the loop can index without looking at the end
        // again.
        if (p_ + 4 > s_.size()) syntax("invalid \\u escape");
        unsigned value = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = s_[p_++];
            value <<= 4;
            if (isDigit(c)) value |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f') value |= unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') value |= unsigned(c - 'A' + 10);
            else syntax("invalid \\u escape");
        }
        return value;
    }

    // At the opening quote; strict UTF-8, as the tree parser is.
    std::u16string stringBody()
    {
        ++p_;
        std::u16string out;
        for (;;) {
            // The common case: a run of plain ASCII.
            size_t run = p_;
            // Stops at whatever needs its own treatment: the closing quote, a backslash, a control
            // character or a byte beyond ASCII.
            while (run < s_.size()) {
                const auto b = static_cast<unsigned char>(s_[run]);
                if (b < 0x20 || b >= 0x80 || b == '"' || b == '\\') break;
                ++run;
            }
            // Each byte of the run is below 0x80 and so is its own UTF-16 unit; a whole run is
            // appended at once.
            out.append(s_.begin() + std::ptrdiff_t(p_), s_.begin() + std::ptrdiff_t(run));
            p_ = run;
            if (p_ >= s_.size()) syntax("unterminated string");
            const auto b = static_cast<unsigned char>(s_[p_]);
            if (b == '"') {
                ++p_;
                return out;
            }
            if (b < 0x20) syntax("control character in a string");
            if (b == '\\') {
                escape(out);
                continue;
            }
            utf8Sequence(out);
        }
    }

    void escape(std::u16string& out)
    {
        ++p_;
        if (p_ >= s_.size()) syntax("unterminated string");
        const char c = s_[p_++];
        switch (c) {
        case '"': out += u'"'; return;
        case '\\': out += u'\\'; return;
        case '/': out += u'/'; return;
        case 'b': out += u'\b'; return;
        case 'f': out += u'\f'; return;
        case 'n': out += u'\n'; return;
        case 'r': out += u'\r'; return;
        case 't': out += u'\t'; return;
        case 'u': break;
        default: syntax("invalid escape");
        }
        const unsigned unit = hex4();
        // A low half is valid only right after a high one, and the branch below consumes that pair
        // together. One met here is therefore alone.
        if (unit >= 0xDC00 && unit <= 0xDFFF) syntax("lone low surrogate in \\u escape");
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (s_.substr(p_, 2) != "\\u") syntax("high surrogate without its low half");
            p_ += 2;
            const unsigned low = hex4();
            if (low < 0xDC00 || low > 0xDFFF) syntax("high surrogate without its low half");
            out += char16_t(unit);
            out += char16_t(low);
            return;
        }
        out += char16_t(unit);
    }

    void utf8Sequence(std::u16string& out)
    {
        const auto lead = static_cast<unsigned char>(s_[p_]);
        size_t length = 0;
        char32_t c = 0;
        char32_t minimum = 0;
        // C0 and C1 could only begin overlong forms of ASCII, and leads above F4 only code points
        // past 10FFFF, so neither is in these ranges.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            c = lead & 0x1F;
            minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            c = lead & 0x0F;
            minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            c = lead & 0x07;
            minimum = 0x10000;
        } else {
            syntax("invalid UTF-8");
        }
        if (p_ + length > s_.size()) syntax("invalid UTF-8");
        for (size_t k = 1; k < length; ++k) {
            const auto b = static_cast<unsigned char>(s_[p_ + k]);
            if ((b & 0xC0) != 0x80) syntax("invalid UTF-8");
            // Each continuation byte adds six bits: for C3 A9, 3 shifted by six with 0x29 gives
            // E9.
            c = (c << 6) | (b & 0x3F);
        }
        // The lead byte alone does not rule out overlong forms such as E0 80 80, encoded
        // surrogates such as ED A0 80, or values past 10FFFF such as F4 90 80 80.
        if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) syntax("invalid UTF-8");
        p_ += length;
        if (c >= 0x10000) {
            // Splits into a surrogate pair: 1F600 less 10000 is F600, whose upper ten bits 3D give
            // D83D and lower ten bits 200 give DE00.
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }

    std::string_view s_;
    // Byte offset of the next unread character.
    size_t p_ = 0;
};

[[noreturn]] void missing(std::string_view key) { throw DecodingError(std::string(key), "required key missing"); }

[[noreturn]] void nullRequired(std::string_view key)
{
    throw DecodingError(std::string(key), "null where a value is required");
}

std::u16string requiredString(Reader& r, std::string_view key)
{
    // Null is tested first to get its own message, rather than the wrong-kind message string()
    // would give.
    if (r.null()) nullRequired(key);
    return decode::at(key, [&] { return r.string(); });
}

std::optional<std::u16string> optionalString(Reader& r, std::string_view key)
{
    // Null and an absent key come to the same; the caller assigns the result, so a later null also
    // clears what an earlier duplicate key had set.
    if (r.null()) return std::nullopt;
    return decode::at(key, [&] { return r.string(); });
}

template <class Record>
Record smallRecord(Reader& r, std::string_view key)
{
    // The record's text is cut out by skip(), which has then checked its syntax, and goes through
    // a small JSON tree to the type's own from_json.
    return decode::at(key, [&] {
        const std::string_view text = r.raw();
        return json::parse(text).get<Record>();
    });
}

// The pool comes from the caller and spans all the titles of one array, as the same act, scene and
// speaker recur from title to title.
TitleItem title(Reader& r, SharedTextPool& names)
{
    TitleItem t;
    // Presence is tracked apart from the values, because an empty string or an empty list is a
    // valid value and must not pass for a missing key.
    bool id = false, act = false, scene = false, who = false, lines = false;
    r.object([&](const std::u16string& key) {
        if (key == u"id") {
            const auto text = requiredString(r, "id");
            const auto parsed = Uuid::parse(text);
            if (!parsed) throw DecodingError("id", "not a UUID: \"" + utf8(text) + "\"");
            t.id = *parsed;
            id = true;
        } else if (key == u"act") {
            t.act = names.shared(requiredString(r, "act"));
            act = true;
        } else if (key == u"scene") {
            t.scene = names.shared(requiredString(r, "scene"));
            scene = true;
        } else if (key == u"who") {
            t.who = names.shared(requiredString(r, "who"));
            who = true;
        } else if (key == u"lines") {
            if (r.null()) nullRequired("lines");
            t.lines = decode::at("lines", [&] { return r.strings(); });
            lines = true;
        } else if (key == u"speech") {
            // Cleared first so that the last of duplicate keys decides, even when it is null.
            t.speech.reset();
            if (!r.null()) t.speech = decode::at("speech", [&] { return speechNumber(r.integer()); });
        } else if (key == u"translations") {
            t.translations.reset();
            // Leaves only this call for the one key; the object goes on with its next member.
            if (r.null()) return;
            t.translations = decode::at("translations", [&] {
                Translations map;
                r.object([&](const std::u16string& code) {
                    map[code] = decode::at(utf8(code), [&] { return r.strings(); });
                });
                return map;
            });
        } else {
            // Unknown keys are ignored, but their values must still be valid JSON.
            r.skip();
        }
    });
    // Asked only once the object is closed, as keys may come in any order; of several missing keys
    // the first in this order is named.
    if (!id) missing("id");
    if (!act) missing("act");
    if (!scene) missing("scene");
    if (!who) missing("who");
    if (!lines) missing("lines");
    return t;
}

TitleLanguage language(Reader& r)
{
    TitleLanguage l;
    bool code = false;
    r.object([&](const std::u16string& key) {
        if (key == u"code") {
            l.code = requiredString(r, "code");
            code = true;
        } else if (key == u"scriptName") {
            l.scriptName = optionalString(r, "scriptName");
        } else if (key == u"scriptText") {
            l.scriptText = optionalString(r, "scriptText");
        } else if (key == u"translatedBy") {
            l.translatedBy = optionalString(r, "translatedBy");
        } else {
            r.skip();
        }
    });
    if (!code) missing("code");
    return l;
}

Project project(Reader& r, size_t titleLimit)
{
    Project p;
    bool format = false, scriptText = false, titles = false, settings = false;
    r.object([&](const std::u16string& key) {
        if (key == u"format") {
            p.format = requiredString(r, "format");
            format = true;
        } else if (key == u"scriptText") {
            p.scriptText = requiredString(r, "scriptText");
            scriptText = true;
        } else if (key == u"titles") {
            if (r.null()) nullRequired("titles");
            // A second "titles" key replaces the first list instead of adding to it.
            p.titles.clear();
            decode::at("titles", [&] {
                SharedTextPool names;
                r.array([&](size_t i) {
                    // Thrown before the title is read: with a limit of 2, the third title (index
                    // 2) ends the reading and a file of exactly two passes.
                    if (i >= titleLimit) throw TooManyTitles(titleLimit);
                    p.titles.push_back(decode::atIndex(i, [&] { return title(r, names); }));
                });
            });
            titles = true;
        } else if (key == u"settings") {
            if (r.null()) nullRequired("settings");
            p.settings = smallRecord<ProjectSettings>(r, "settings");
            settings = true;
        } else if (key == u"scriptName") {
            p.scriptName = optionalString(r, "scriptName");
        } else if (key == u"titlesLanguage") {
            p.titlesLanguage = optionalString(r, "titlesLanguage");
        } else if (key == u"spokenScriptName") {
            p.spokenScriptName = optionalString(r, "spokenScriptName");
        } else if (key == u"spokenScriptText") {
            p.spokenScriptText = optionalString(r, "spokenScriptText");
        } else if (key == u"spokenLanguage") {
            p.spokenLanguage = optionalString(r, "spokenLanguage");
        } else if (key == u"projectedLanguage") {
            p.projectedLanguage = optionalString(r, "projectedLanguage");
        } else if (key == u"geometry") {
            p.geometry.reset();
            if (!r.null()) p.geometry = smallRecord<OutputGeometry>(r, "geometry");
        } else if (key == u"titlesNeedRemake") {
            p.titlesNeedRemake.reset();
            if (!r.null()) p.titlesNeedRemake = decode::at("titlesNeedRemake", [&] { return r.boolean(); });
        } else if (key == u"languages") {
            p.languages.reset();
            if (r.null()) return;
            // Made before any element is read, so that an empty array gives an empty list,
            // distinct from null, which gives none.
            p.languages.emplace();
            decode::at("languages", [&] {
                r.array([&](size_t i) { p.languages->push_back(decode::atIndex(i, [&] { return language(r); })); });
            });
        } else {
            r.skip();
        }
    });
    if (!format) missing("format");
    if (!scriptText) missing("scriptText");
    if (!titles) missing("titles");
    if (!settings) missing("settings");
    return p;
}

} // namespace

// In the initializers the name means the parameter, also within the message; the member is set
// from it.
TooManyTitles::TooManyTitles(size_t limit)
    : std::runtime_error("more than " + std::to_string(limit) + " titles"), limit(limit)
{
}

Project decodeProject(std::string_view bytes, size_t titleLimit)
{
    Reader r(bytes);
    Project p = project(r, titleLimit);
    // Must come after the object is read: only then is anything but white space an error. A throw
    // here drops the finished project, so no part of a faulty file reaches the caller.
    r.end();
    return p;
}

} // namespace lumetra
