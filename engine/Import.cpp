#include "engine/Import.h"

#include "engine/Cues.h"
#include "engine/Script.h"

#include <unicode/uchar.h>
#include <unicode/uregex.h>

#include <algorithm>

namespace lumetra {

namespace {

const text::Regex& actPattern()
{
    static const text::Regex pattern(u"^(ACT|ATTO)\\b", UREGEX_CASE_INSENSITIVE);
    return pattern;
}

const text::Regex& scenePattern()
{
    static const text::Regex pattern(u"^(SCENE|SCENA)\\b", UREGEX_CASE_INSENSITIVE);
    return pattern;
}

const text::Regex& heading1StylePattern()
{
    static const text::Regex pattern(u"^Heading ?1$", UREGEX_CASE_INSENSITIVE);
    return pattern;
}

const text::Regex& heading23StylePattern()
{
    static const text::Regex pattern(u"^Heading ?[23]$", UREGEX_CASE_INSENSITIVE);
    return pattern;
}

const text::Regex& parenthesisedLinePattern()
{
    static const text::Regex pattern(u"^\\(.*\\)$");
    return pattern;
}

const text::Regex& bracketedLinePattern()
{
    static const text::Regex pattern(u"^\\[.*\\]$");
    return pattern;
}

const text::Regex& parentheticalPattern()
{
    static const text::Regex pattern(u"\\s*\\(([^()]*)\\)\\s*");
    return pattern;
}

const text::Regex& leadingPunctuationPattern()
{
    static const text::Regex pattern(u"^[.,;:](?!\\.)\\s*");
    return pattern;
}

// Characters that let a paragraph carry on the speech before it in the colon convention.
constexpr std::u16string_view kContinuationCharacters = u".,;:\u2026-\u2013\u2014";

bool continuesSpeech(std::u16string_view t)
{
    if (t.empty()) return false;
    const char32_t first = text::firstCodePoint(t);
    return u_islower(static_cast<UChar32>(first)) || kContinuationCharacters.find(t[0]) != std::u16string_view::npos;
}

// Whether the script text reader takes `cue`, standing between a blank line and dialogue, as a
// cue. A colon name outside the cue grammar would otherwise be written and then silently lost.
bool readsBackAsCue(const std::u16string& cue)
{
    const std::vector<std::u16string> lines = {std::u16string(), cue, u"-"};
    return script::cueAt(lines, 1).has_value();
}

// The script text being written, one line at a time; kept as one string, not a list of lines
// joined at the end, so that a long play is not held twice.
class Output {
public:
    // Room for about `size` code units, so that the text is not grown, and held, at twice its size.
    explicit Output(size_t size) { text_.reserve(size); }
    void empty() { add({}); }
    void line(std::u16string_view text) { add(text); }
    void lines(const std::vector<std::u16string>& texts)
    {
        for (const auto& t : texts) add(t);
    }
    void direction(std::u16string_view t)
    {
        empty();
        addMarked(u"!", t);
        empty();
    }
    void check(std::u16string_view t)
    {
        empty();
        add(u"[[check]]");
        addMarked(u"!", t);
        empty();
    }
    std::u16string text() && { return std::move(text_); }

private:
    void add(std::u16string_view t)
    {
        if (started_) text_ += u'\n';
        started_ = true;
        text_ += t;
    }
    void addMarked(std::u16string_view mark, std::u16string_view t)
    {
        add(mark);
        text_ += t;
    }
    std::u16string text_;
    bool started_ = false;
};

// The speech text of a colon paragraph: the parenthetical before the colon, then the speech.
std::u16string colonSpeech(std::u16string_view t, const text::Match& m)
{
    const auto parenthetical = m.group(t, 2);
    std::u16string speech;
    if (!parenthetical.empty()) {
        speech = parenthetical;
        speech += u' ';
    }
    speech += m.group(t, 3);
    return speech;
}

// Whether a line reads the same with its white space collapsed: single spaces between words only.
bool isCollapsed(std::u16string_view line)
{
    for (size_t i = 0; i < line.size(); ++i) {
        const char16_t c = line[i];
        if (c == u' ') {
            if (i == 0 || i + 1 == line.size() || line[i + 1] == u' ') return false;
        } else if (c < 0x80 ? (c >= u'\t' && c <= u'\r') : text::isWhiteSpace(c)) {
            return false; // every white space character is in the basic plane
        }
    }
    return true;
}

// `line` with its white space collapsed as the document readers do, added to `out`.
void appendCollapsed(std::u16string& out, std::u16string_view line)
{
    const size_t start = out.size();
    size_t i = 0;
    while (i < line.size()) {
        const char32_t c = text::codePointAt(line, i);
        const size_t width = c > 0xFFFF ? 2 : 1;
        if (text::isWhiteSpace(c)) {
            if (out.size() > start && out.back() != u' ') out.push_back(u' ');
        } else {
            out.append(line, i, width);
        }
        i += width;
    }
    if (out.size() > start && out.back() == u' ') out.pop_back();
}

// The lines of plain text as paragraphs, told one at a time: CRs removed and a leading mark
// dropped as the script readers do, white space collapsed as the document readers do. A line is a
// view of the text where it has nothing to remove, else of a copy of that line alone: a text of
// many short lines is then held once, with nothing kept per line.
class PlainParagraphs {
public:
    explicit PlainParagraphs(std::u16string_view text) : text_(text) {}
    // visit(std::u16string_view) for each line in order; a view lasts until the next call.
    template <class Visit>
    void forEach(Visit visit) const
    {
        constexpr size_t npos = std::u16string_view::npos;
        std::u16string withoutCRs, collapsed;
        size_t start = 0;
        for (bool first = true;; first = false) {
            const size_t end = text_.find(u'\n', start);
            std::u16string_view line = text_.substr(start, end == npos ? npos : end - start);
            if (line.find(u'\r') != npos) {
                withoutCRs.clear();
                for (const char16_t c : line)
                    if (c != u'\r') withoutCRs.push_back(c);
                line = withoutCRs;
            }
            if (first && !line.empty() && line.front() == u'\uFEFF') line.remove_prefix(1);
            if (!isCollapsed(line)) {
                collapsed.clear();
                appendCollapsed(collapsed, line);
                line = collapsed;
            }
            visit(line);
            if (end == npos) break;
            start = end + 1;
        }
    }

private:
    std::u16string_view text_;
};

// A document's paragraphs, told one at a time as plain text's are.
class DocumentParagraphs {
public:
    explicit DocumentParagraphs(const std::vector<Paragraph>& paragraphs) : paragraphs_(paragraphs) {}
    template <class Visit>
    void forEach(Visit visit) const
    {
        for (const Paragraph& p : paragraphs_) visit(p);
    }

private:
    const std::vector<Paragraph>& paragraphs_;
};

// A paragraph of a document, or a line of plain text: no direction, no style.
std::u16string_view textOf(const Paragraph& p) { return p.text; }
std::u16string_view textOf(std::u16string_view line) { return line; }
bool isDirectionOf(const Paragraph& p) { return p.isDirection; }
bool isDirectionOf(std::u16string_view) { return false; }
std::u16string_view styleOf(const Paragraph& p) { return p.style; }
std::u16string_view styleOf(std::u16string_view) { return {}; }

// Whether the speeches the script text reader finds account for the play: at least as many as
// the speaker analysis finds cues of either convention outside the title page. A capital title
// over a subtitle reads as one speech, and a document saved as text without blank lines reads as
// one long speech; neither may hide the play's cues.
bool scriptAccountsForPlay(size_t speeches, const PlainParagraphs& paragraphs)
{
    SpeakerCounting counting;
    bool first = true;
    bool titlePage = false; // up to the first blank line
    paragraphs.forEach([&](std::u16string_view t) {
        if (first) titlePage = script::titlePagePattern().contains(t);
        first = false;
        if (titlePage && !t.empty()) return;
        titlePage = false;
        counting.add(t);
    });
    const SpeakerAnalysis analysis = std::move(counting).result();
    return speeches >= static_cast<size_t>(std::max(analysis.colonTotal, analysis.ownLineTotal));
}

} // namespace

std::vector<std::u16string> splitSpeechLines(std::u16string_view speech)
{
    const std::u16string separated = parentheticalPattern().replaceAll(speech, u"\n($1)\n");
    std::vector<std::u16string> lines;
    for (auto piece : text::split(separated, u'\n')) {
        std::u16string line = text::trim(piece);
        if (const auto m = leadingPunctuationPattern().find(line)) line.erase(0, static_cast<size_t>(m->end(0)));
        if (!line.empty()) lines.push_back(std::move(line));
    }
    return lines;
}

bool looksLikeMissedSpeech(std::u16string_view t, const NameSet& firstWords)
{
    if (const auto m = cues::colonCuePattern().find(t)) {
        if (!cues::isTechnicalName(text::trim(m->group(t, 1)))) return true;
    }
    std::u16string_view first;
    for (auto piece : text::split(t, u' ')) {
        if (!piece.empty()) {
            first = piece;
            break;
        }
    }
    if (first.empty()) return false;
    std::u16string letters;
    for (size_t i = 0; i < first.size();) {
        const char32_t c = text::codePointAt(first, i);
        if (u_isalpha(static_cast<UChar32>(c))) text::appendCodePoint(letters, c);
        i += c > 0xFFFF ? 2 : 1;
    }
    return firstWords.contains(text::upper(letters)) && text::graphemeCount(first) < text::graphemeCount(t);
}

namespace {

// `paragraphs` tells its paragraphs (a Paragraph or a line's text) in order, as often as asked.
template <typename Paragraphs>
std::u16string importAll(const Paragraphs& paragraphs)
{
    SpeakerCounting counting;
    // Each paragraph comes out about as long as it went in, with a few marks and blank lines
    // around; a blank one as one line end.
    size_t expected = 0;
    paragraphs.forEach([&](const auto& p) {
        const std::u16string_view t = textOf(p);
        counting.add(t);
        expected += t.empty() ? 1 : t.size() + 8;
    });
    const SpeakerAnalysis analysis = std::move(counting).result();

    Output out(expected);
    bool continuing = false;
    bool dialogueStarted = false;
    paragraphs.forEach([&](const auto& p) {
        const std::u16string_view t = textOf(p);
        const bool isDirection = isDirectionOf(p);
        const std::u16string_view style = styleOf(p);
        const bool wasContinuing = continuing;
        continuing = false;
        if (t.empty()) {
            out.empty();
            return;
        }
        if ((actPattern().contains(t) && t.size() < 40) || heading1StylePattern().contains(style)) {
            out.empty();
            out.line(std::u16string(u"#").append(t));
            out.empty();
            return;
        }
        if ((scenePattern().contains(t) && t.size() < 40) || heading23StylePattern().contains(style)) {
            out.empty();
            out.line(std::u16string(u".").append(t));
            out.empty();
            return;
        }

        if (analysis.convention == CueConvention::ownLine) {
            const bool isName = analysis.ownLineNames.contains(t);
            if (cues::isTechnicalLine(t, cues::Technical::imported) && !isName) {
                out.empty();
            } else if (isName) {
                out.empty();
                const std::u16string* correction = analysis.ownLineCorrections.find(t);
                out.line(correction ? *correction : t);
                continuing = dialogueStarted = true;
            } else if (wasContinuing) {
                if (isDirection) {
                    out.direction(t);
                } else if (parenthesisedLinePattern().contains(t)) {
                    out.line(t);
                    continuing = true;
                } else if (bracketedLinePattern().contains(t)) {
                    out.direction(t);
                } else {
                    out.lines(splitSpeechLines(t));
                    continuing = true;
                }
            } else if (isDirection || parenthesisedLinePattern().contains(t) || bracketedLinePattern().contains(t)) {
                out.direction(t);
            } else if (dialogueStarted && looksLikeMissedSpeech(t, analysis.firstWords)) {
                out.check(t);
            } else {
                out.direction(t);
            }
            return;
        }

        if (cues::isTechnicalLine(t, cues::Technical::imported)) {
            out.empty();
            return;
        }
        if (const auto m = cues::colonCuePattern().find(t)) {
            const std::u16string name = text::trim(m->group(t, 1));
            if (analysis.colonNames.contains(name)) {
                const std::u16string* correction = analysis.colonCorrections.find(name);
                const std::u16string cue = text::upper(correction ? *correction : name);
                std::vector<std::u16string> speech = splitSpeechLines(colonSpeech(t, *m));
                if (readsBackAsCue(cue) && !speech.empty()) {
                    out.empty();
                    out.line(cue);
                    out.lines(std::move(speech));
                    continuing = dialogueStarted = true;
                } else {
                    out.check(t);
                }
                return;
            }
        }
        if (isDirection || parenthesisedLinePattern().contains(t)) {
            out.direction(t);
        } else if (wasContinuing && continuesSpeech(t)) {
            out.lines(splitSpeechLines(t));
            continuing = true;
        } else if (dialogueStarted && looksLikeMissedSpeech(t, analysis.firstWords)) {
            out.check(t);
        } else {
            out.direction(t);
        }
    });
    return std::move(out).text();
}

} // namespace

std::u16string importParagraphs(const std::vector<Paragraph>& paragraphs)
{
    return importAll(DocumentParagraphs(paragraphs));
}

namespace {

// The script text of plain text, or nothing when the text reads as a script as it is.
std::optional<std::u16string> importedPlainText(std::u16string_view text)
{
    // Only the number of speeches is needed: no block is kept.
    size_t speeches = 0;
    forEachSpeechBlock(text, [&speeches](SpeechBlock&&) {
        ++speeches;
        return true;
    });
    const PlainParagraphs paragraphs(text);
    if (speeches > 0 && scriptAccountsForPlay(speeches, paragraphs)) return std::nullopt;
    return importAll(paragraphs);
}

} // namespace

std::u16string importPlainText(std::u16string_view text)
{
    auto imported = importedPlainText(text);
    return imported ? std::move(*imported) : std::u16string(text);
}

std::u16string importOwnedPlainText(std::u16string text)
{
    auto imported = importedPlainText(text);
    return imported ? std::move(*imported) : std::move(text);
}

} // namespace lumetra
