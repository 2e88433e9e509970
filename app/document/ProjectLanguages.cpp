#include "app/document/ProjectLanguages.h"

#include "app/document/TitleEditing.h"
#include "app/document/TitleMaking.h"
#include "engine/Fitting.h"
#include "engine/Resplit.h"
#include "engine/Script.h"
#include "engine/Text.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <unordered_map>
#include <utility>

namespace lumetra {

namespace {

TitleLanguage* languageWithCode(Project& project, std::u16string_view code)
{
    if (!project.languages) return nullptr;
    for (auto& language : *project.languages)
        if (language.code == code) return &language;
    return nullptr;
}

void removeTranslations(Project& project, const std::u16string& code)
{
    // Only the titles the removal changes are written (an empty list goes too): the others stay
    // shared with the project's earlier versions.
    const Titles& titles = project.titles;
    for (size_t i = 0; i < titles.size(); ++i)
        if (const auto& translations = titles[i].translations; translations && (translations->empty() || translations->contains(code)))
            project.titles[i].setLines({}, code);
}

} // namespace

void setLanguageScript(Project& project, std::u16string_view scriptText, std::u16string_view code)
{
    if (TitleLanguage* language = languageWithCode(project, code)) language->scriptText = std::u16string(scriptText);
}

namespace {

void forEachTranslatedText(const Project& project, std::u16string_view otherScriptText,
                           const std::function<void(size_t title, std::u16string&& text)>& visit)
{
    if (project.titles.empty()) return;
    // The script's speeches are needed whole only when some title is placed by its text; otherwise
    // their speakers do, and a long play's dialogue is not copied once more. Speakers are kept as
    // ids, titles' speeches as 32-bit numbers: a play's counts stay far below that.
    SpeakerIds names;
    std::vector<int32_t> speakers;
    std::vector<int32_t> speeches;
    speeches.reserve(project.titles.size());
    {
        std::vector<std::optional<int64_t>> indices;
        if (titlesPlacedByText(project.titles)) {
            const auto blocks = parseScript(PackedText::Utf16(project.scriptText));
            indices = titleSpeechIndices(project.titles, blocks);
            speakers.reserve(blocks.size());
            for (const auto& block : blocks) speakers.push_back(names.idOf(block.who));
        } else {
            indices = titleSpeechIndices(project.titles, {});
            forEachSpeechBlock(PackedText::Utf16(project.scriptText), [&](SpeechBlock&& block) {
                speakers.push_back(names.idOf(block.who));
                return true;
            });
        }
        for (const auto& index : indices)
            speeches.push_back(index && *index >= 0 && *index < std::numeric_limits<int32_t>::max() ? static_cast<int32_t>(*index) : -1);
    }
    // A title's weight is its length, read when its speech is placed rather than kept for all.
    const Titles& titles = project.titles;
    const auto length = [&titles](size_t title) -> int64_t {
        return title < titles.size() ? static_cast<int64_t>(text::graphemeCount(titles[title].lines.joined(u" "))) : 1;
    };
    forEachAlignedTitleText(std::move(speeches), length, std::move(speakers), names, otherScriptText, visit);
}

} // namespace

std::vector<std::u16string> translatedTexts(const Project& project, std::u16string_view otherScriptText)
{
    std::vector<std::u16string> texts(project.titles.size());
    forEachTranslatedText(project, otherScriptText,
                          [&texts](size_t title, std::u16string&& text) { texts[title] = std::move(text); });
    return texts;
}

void alignTranslatedScript(Project& project, std::u16string_view code, std::u16string_view scriptText,
                           const MeasureContext& measure)
{
    const std::u16string key(code);
    // Each speech's texts are placed as they are made, so that the texts and the lines made of
    // them are never all held at once.
    forEachTranslatedText(project, scriptText, [&](size_t title, std::u16string&& text) {
        const std::u16string collapsed = text::collapseWhiteSpace(text);
        std::u16string().swap(text);
        if (!collapsed.empty()) project.titles[title].setLines(wrapTitle(collapsed, measure), key);
    });
}

void realignLanguage(Project& project, std::u16string_view code, const MeasureContext& measure)
{
    const TitleLanguage* language = languageWithCode(project, code);
    if (!language || !language->scriptText) return;
    const PackedText script = *language->scriptText; // the titles change below, the script not
    removeTranslations(project, language->code);
    alignTranslatedScript(project, code, PackedText::Utf16(script), measure);
}

void realignAllLanguages(Project& project, const MeasureContext& measure)
{
    if (!project.languages) return;
    // Only the titles change below: the languages, and their scripts, are read where they are.
    for (const auto& language : *project.languages) {
        removeTranslations(project, language.code);
        if (language.scriptText)
            alignTranslatedScript(project, language.code, PackedText::Utf16(*language.scriptText), measure);
    }
}

bool wouldChangeTranslations(const Project& project, std::u16string_view code, std::u16string_view scriptText,
                             const MeasureContext& measure)
{
    Project copy = project;
    setLanguageScript(copy, scriptText, code);
    realignLanguage(copy, code, measure);
    const std::u16string key(code);
    for (size_t i = 0; i < project.titles.size(); ++i)
        if (std::as_const(copy.titles)[i].linesIn(key) != project.titles[i].linesIn(key)) return true;
    return false;
}

void applyTranslations(Project& project, const std::vector<std::u16string>& texts, const std::vector<Uuid>& ids,
                       const std::optional<std::u16string>& code, const MeasureContext& measure)
{
    const size_t pairs = std::min(texts.size(), ids.size());
    if (pairs == 0) return;
    std::unordered_map<Uuid, size_t> firstWithId;
    for (size_t i = project.titles.size(); i-- > 0;) firstWithId[project.titles[i].id] = i;
    for (size_t n = 0; n < pairs; ++n) {
        const std::u16string text = text::collapseWhiteSpace(texts[n]);
        if (text.empty()) continue;
        const auto found = firstWithId.find(ids[n]);
        if (found == firstWithId.end()) continue;
        project.titles[found->second].setLines(wrapTitle(text, measure), code);
    }
}

void removeLanguage(Project& project, std::u16string_view code)
{
    if (project.languages) {
        std::erase_if(*project.languages, [&](const TitleLanguage& language) { return language.code == code; });
        if (project.languages->empty()) project.languages.reset();
    }
    if (project.projectedLanguage == code) project.projectedLanguage.reset();
    removeTranslations(project, std::u16string(code));
}

void changeLanguageCode(Project& project, std::u16string_view oldCode, std::u16string_view newCode)
{
    if (oldCode == newCode) return;
    if (project.titlesLanguage == newCode) return;
    if (languageWithCode(project, newCode)) return;
    TitleLanguage* language = languageWithCode(project, oldCode);
    if (!language) return;

    const std::u16string from(oldCode), to(newCode);
    language->code = to;
    if (project.projectedLanguage == from) project.projectedLanguage = to;
    for (auto& title : project.titles) {
        auto lines = title.linesIn(from);
        title.setLines({}, from);
        title.setLines(std::move(lines), to); // no lines removes any text under the new code
    }
}

} // namespace lumetra
