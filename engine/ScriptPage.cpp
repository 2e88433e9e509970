#include "engine/ScriptPage.h"

#include "engine/Cues.h"
#include "engine/Script.h"

namespace lumetra {

namespace {

void replaceAll(std::u16string& s, std::u16string_view what)
{
    size_t at = 0;
    while ((at = s.find(what, at)) != std::u16string::npos) s.erase(at, what.size());
}

std::u16string withoutEmphasis(std::u16string s)
{
    replaceAll(s, u"**");
    replaceAll(s, u"*");
    replaceAll(s, u"_");
    return s;
}

bool endsParagraph(std::u16string_view trimmed)
{
    return trimmed.empty() || trimmed == u"===" ||
           (text::startsWith(trimmed, u"[[") && text::endsWith(trimmed, u"]]"));
}

// The title page runs from the first line, when it looks like "Key:", to the first blank line.
size_t firstLineOfPlay(const std::vector<std::u16string_view>& lines)
{
    if (!script::titlePagePattern().contains(text::trimView(lines.front()))) return 0;
    size_t i = 0;
    while (i < lines.size() && !text::isBlank(lines[i])) ++i;
    return i;
}

} // namespace

void flushActionElement(std::vector<std::u16string>& pending, std::vector<ScriptElement>& elements)
{
    if (pending.empty()) return;
    ScriptElement element;
    element.id = static_cast<int64_t>(elements.size());
    element.kind = ScriptElement::Kind::action;
    element.text = text::join(pending, u"\n");
    elements.push_back(std::move(element));
    pending.clear();
}

ScriptPageText scriptPage(std::u16string_view text)
{
    std::u16string withoutCRs;
    const std::vector<std::u16string_view> lines = script::scriptLineViews(text, withoutCRs);
    // With CRs or a leading mark the lines view a copy; the script's own lines, cut at the same LFs,
    // are where a dialogue line is found in the text.
    const std::vector<std::u16string_view> ownLines =
        withoutCRs.empty() ? std::vector<std::u16string_view>() : text::split(text, u'\n');
    const auto inText = [text](std::u16string_view s) {
        return s.data() >= text.data() && s.data() + s.size() <= text.data() + text.size();
    };
    // Lines that are not the text's own characters, placed when the buffer holding them is final.
    std::u16string rewritten;
    struct Placement {
        size_t element = 0;
        size_t line = 0;
        size_t at = 0;
        size_t length = 0;
    };
    std::vector<Placement> placements;

    const size_t n = lines.size();
    std::vector<ScriptElement> elements;
    std::vector<std::u16string> pending;
    int64_t speeches = 0;

    auto append = [&elements](ScriptElement::Kind kind, std::u16string elementText) {
        ScriptElement element;
        element.id = static_cast<int64_t>(elements.size());
        element.kind = kind;
        element.text = std::move(elementText);
        elements.push_back(std::move(element));
        return &elements.back();
    };

    size_t i = firstLineOfPlay(lines);
    while (i < n) {
        const std::u16string r = text::rightTrim(lines[i]);
        const std::u16string_view t = text::trimView(lines[i]);
        if (text::startsWith(r, u"/*")) break;
        if (endsParagraph(t)) {
            flushActionElement(pending, elements);
            ++i;
            continue;
        }
        if (auto heading = script::actHeading(r)) {
            flushActionElement(pending, elements);
            append(ScriptElement::Kind::act, std::move(*heading));
            ++i;
            continue;
        }
        if (auto heading = script::sceneHeading(r)) {
            flushActionElement(pending, elements);
            append(ScriptElement::Kind::scene, std::move(*heading));
            ++i;
            continue;
        }
        if (auto who = script::cueAt(lines, i)) {
            flushActionElement(pending, elements);
            size_t e = i + 1;
            while (e < n && !text::isBlank(lines[e])) ++e;
            const std::vector<std::u16string> dialogue(lines.begin() + static_cast<std::ptrdiff_t>(i + 1),
                                                       lines.begin() + static_cast<std::ptrdiff_t>(e));
            const auto count = static_cast<int64_t>(groupSpeechLines(dialogue).size());
            ScriptElement* speech = append(ScriptElement::Kind::speech, std::move(*who));
            speech->lines.reserve(e - i - 1);
            for (size_t k = i + 1; k < e; ++k) {
                const std::u16string_view trimmed = text::trimView(lines[k]);
                const bool isDirection = script::wholeLineParentheticalPattern().fullMatch(trimmed);
                const std::u16string shown = withoutEmphasis(std::u16string(trimmed));
                std::u16string_view own;
                if (inText(trimmed) && trimmed == shown) {
                    own = trimmed;
                } else if (k < ownLines.size() && !shown.empty()) {
                    if (const size_t at = ownLines[k].find(shown); at != std::u16string_view::npos)
                        own = ownLines[k].substr(at, shown.size());
                }
                if (own.empty() && !shown.empty()) {
                    placements.push_back({elements.size() - 1, speech->lines.size(), rewritten.size(), shown.size()});
                    rewritten += shown;
                }
                speech->lines.push_back({own, isDirection});
            }
            speech->blocks = {speeches, speeches + count};
            speeches += count;
            i = e;
            continue;
        }
        const std::u16string_view f = text::startsWith(t, u"!") ? t.substr(1) : t;
        // Lighting and sound cues, never shown; an "SND" line that is a cue was taken as one before.
        if (cues::isTechnicalLine(f, cues::Technical::page)) {
            ++i;
            continue;
        }
        if (text::startsWith(t, u">")) {
            flushActionElement(pending, elements);
            append(ScriptElement::Kind::centered, withoutEmphasis(text::trim(trimCharacters(t, u"><"))));
        } else {
            pending.push_back(withoutEmphasis(std::u16string(f)));
        }
        ++i;
    }
    flushActionElement(pending, elements);

    ScriptPageText page;
    if (!placements.empty()) {
        page.rewritten = std::make_shared<const std::u16string>(std::move(rewritten));
        const std::u16string_view held = *page.rewritten;
        for (const Placement& p : placements) elements[p.element].lines[p.line].text = held.substr(p.at, p.length);
    }
    page.elements = std::move(elements);
    return page;
}

} // namespace lumetra
