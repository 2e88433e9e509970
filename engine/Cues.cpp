#include "engine/Cues.h"

#include <unicode/uregex.h>

#include <initializer_list>

namespace lumetra::cues {

const text::Regex& scriptCuePattern()
{
    // Possessive: a lazy name that may hold spaces would rescan `\s*` from every space of a long
    // run, quadratic on one line. Nothing the name gives back could help the rest to match, and
    // the name's trailing spaces are trimmed by every caller.
    static const text::Regex pattern(
        u"^([A-Z\u00C0-\u00D6\u00D8-\u00DE][A-Z\u00C0-\u00D6\u00D8-\u00DE0-9 .&'\u2019-]*+)"
        u"(\\s*\\((?:CONT'D|CONT\u2019D|V\\.O\\.|O\\.S\\.)\\))?$");
    return pattern;
}

const text::Regex& ownLineCuePattern()
{
    static const text::Regex pattern(
        u"^[A-Z\u00C0-\u00D6\u00D8-\u00DE][A-Z\u00C0-\u00D6\u00D8-\u00DE0-9 .\\&'\u2019-]{0,28}"
        u"(\\s*\\((?:CONT'D|CONT\u2019D|V\\.O\\.|O\\.S\\.)\\))?$");
    return pattern;
}

const text::Regex& colonCuePattern()
{
    static const text::Regex pattern(
        u"^\\[?([A-Z\u00C0-\u00D6\u00D8-\u00DE][\\p{L}0-9 .'\u2019-]{0,28}?)\\s*(\\([^()]*\\))?:+"
        u"(?:\\s+|(?=[\\p{L}(\u00AB\u201C\"]))(\\S.*)$");
    return pattern;
}

namespace {

bool isCapital(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7); }

// A line of name characters alone is the pattern's name, whole: the regex need not run on it.
bool isPlainName(std::u16string_view line)
{
    if (line.empty() || !isCapital(line.front())) return false;
    for (const char16_t c : line.substr(1)) {
        const bool nameCharacter = isCapital(c) || (c >= u'0' && c <= u'9') || c == u' ' || c == u'.' ||
                                   c == u'&' || c == u'\'' || c == u'\u2019' || c == u'-';
        if (!nameCharacter) return false;
    }
    return true;
}

} // namespace

std::optional<std::u16string> scriptCueName(std::u16string_view line)
{
    if (isTechnicalLine(line, Technical::cueStart)) return std::nullopt;
    if (isPlainName(line)) return text::trim(line);
    const auto match = scriptCuePattern().matchWhole(line);
    if (!match) return std::nullopt;
    return text::trim(match->group(line, 1));
}

bool isTechnicalLine(std::u16string_view line, Technical variant)
{
    // The two prefix tests run on every line of a script, so they need no regex.
    const auto startsWithAny = [line](std::initializer_list<std::u16string_view> prefixes) {
        for (const auto prefix : prefixes)
            if (text::startsWith(line, prefix)) return true;
        return false;
    };
    switch (variant) {
    case Technical::cueStart:
        return startsWithAny({u"LX", u"SOUND", u">"});
    case Technical::review:
        return startsWithAny({u"LX", u"SND", u"SOUND", u">"});
    case Technical::page: {
        static const text::Regex pattern(u"^(LX|SND|SOUND)\\b");
        return pattern.contains(line);
    }
    case Technical::imported: {
        static const text::Regex pattern(u"^(LX|SOUND|CUE|FX|MUSIC|>)\\b");
        return pattern.contains(line);
    }
    }
    return false;
}

bool isTechnicalName(std::u16string_view name)
{
    static const text::Regex pattern(u"^(LX|SOUND|NOTE)$", UREGEX_CASE_INSENSITIVE);
    return pattern.contains(name);
}

} // namespace lumetra::cues
