/*
 * Maps a choice id, a plain string, to one of the scripts stored in a project, for labelling,
 * reading and writing. The ids built for the picker are the ones the reading and storing functions
 * take apart again, so both sides must agree on the language prefix. Storing a language's text
 * also fills the caller's map of base texts, which the later check for changed languages reads.
 * The way back to a title reads the titles' script afresh and matches speech numbers against
 * paragraph ranges.
 */
#include "app/structure/StructurePane.h"

#include "app/document/Languages.h"
#include "app/document/ProjectLanguages.h"
#include "engine/ScriptReview.h"
#include "engine/Text.h"

#include <QCoreApplication>

#include <algorithm>

namespace lumetra {
namespace {

QString qstring(std::u16string_view s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }

QString languageBase(const std::optional<std::u16string>& code)
{
    if (code) {
        if (const auto name = languageName(code)) return qstring(*name);
    }
    //: Label of the script the titles are cut from, when its language is not known
    return QCoreApplication::translate("StructurePane", "Language of the titles");
}

const TitleLanguage* languageWith(const Project& project, std::u16string_view code)
{
    if (!project.languages) return nullptr;
    for (const TitleLanguage& language : *project.languages) {
        if (language.code == code) return &language;
    }
    return nullptr;
}

// "language:fr" gives "fr", and a choice without the prefix gives nothing. The result is a view
// into chosen and must not outlive it.
std::optional<std::u16string_view> languageCodeOf(std::u16string_view chosen)
{
    if (!text::startsWith(chosen, languageChoicePrefix)) return std::nullopt;
    return chosen.substr(languageChoicePrefix.size());
}

} // namespace

QString languageLabel(const std::optional<std::u16string>& code, const std::optional<std::u16string>& name)
{
    const QString base = languageBase(code);
    return name ? base + QStringLiteral(" · ") + qstring(*name) : base;
}

// The titles' script comes first and is offered even when its text is empty, so the list has at
// least one entry. A language needs a script text, though an empty one is enough, while the spoken
// script must have content. A translating service takes precedence over a script name in the
// label.
std::vector<StructureChoice> structureChoices(const Project& project)
{
    std::vector<StructureChoice> choices{
        {std::u16string(titlesChoice), languageLabel(project.titlesLanguage, project.scriptName)}};
    if (project.languages) {
        for (const TitleLanguage& language : *project.languages) {
            if (!language.scriptText) continue;
            QString source;
            if (language.translatedBy)
                //: Label of a language's script; %1 is the service that translated it
                source = QCoreApplication::translate("StructurePane", "Translated by %1").arg(qstring(*language.translatedBy));
            else if (language.scriptName)
                source = qstring(*language.scriptName);
            else
                //: Label of a language's script typed in by the operator
                source = QCoreApplication::translate("StructurePane", "Written by hand");
            choices.push_back({std::u16string(languageChoicePrefix) + language.code,
                               languageBase(language.code) + QStringLiteral(" · ") + source});
        }
    }
    if (project.spokenScriptText && !project.spokenScriptText->empty()) {
        //: Label of the spoken script in the structure review; %1 is its language and file
        choices.push_back({std::u16string(spokenChoice), QCoreApplication::translate("StructurePane", "%1 (spoken)")
                                                             .arg(languageLabel(project.spokenLanguage,
                                                                                project.spokenScriptName))});
    }
    return choices;
}

std::vector<std::u16string> structureChoiceIds(const Project& project)
{
    std::vector<std::u16string> ids;
    for (StructureChoice& choice : structureChoices(project)) ids.push_back(std::move(choice.id));
    return ids;
}

// A language that is unknown or has no script falls through to the titles' script. The spoken
// choice does not: without a text it gives a default-constructed one.
PackedText structureScript(const Project& project, std::u16string_view chosen)
{
    if (chosen == spokenChoice) return project.spokenScriptText.value_or(PackedText());
    if (const auto code = languageCodeOf(chosen)) {
        if (const TitleLanguage* language = languageWith(project, *code); language && language->scriptText)
            return *language->scriptText;
    }
    return project.scriptText;
}

void storeStructure(Project& project, std::u16string_view chosen, const std::u16string& text,
                    std::map<std::u16string, std::u16string>& languageBases)
{
    if (chosen == spokenChoice) {
        project.spokenScriptText = text;
        return;
    }
    if (const auto code = languageCodeOf(chosen)) {
        const std::u16string key(*code);
        // The base has to be read before setLanguageScript replaces the text. Later corrections
        // find the key present and leave the base alone, so it stays the text from before the
        // first correction. A language without a script gets an empty base.
        if (!languageBases.count(key)) {
            const TitleLanguage* language = languageWith(project, key);
            languageBases[key] = language && language->scriptText ? language->scriptText->str() : u"";
        }
        setLanguageScript(project, text, key);
        return;
    }
    project.scriptText = text;
    project.titlesNeedRemake = true;
}

bool sameTitleTexts(const Titles& a, const Titles& b)
{
    // Passing both ends makes lists of different length unequal. Other fields of a title, such as
    // its id, do not count.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TitleItem& x, const TitleItem& y) {
        return x.who == y.who && x.lines == y.lines;
    });
}

std::vector<std::u16string> languagesChangedByHand(const Project& project,
                                                   const std::map<std::u16string, std::u16string>& languageBases,
                                                   const MeasureContext& measure)
{
    std::vector<std::u16string> codes;
    for (const auto& [code, base] : languageBases) {
        if (wouldChangeTranslations(project, code, base, measure)) codes.push_back(code);
    }
    std::sort(codes.begin(), codes.end());
    return codes;
}

// Paragraphs before the focus, and those with no speech range or an empty one, are skipped. The
// first paragraph left decides alone: if no title falls in its range the answer is empty, and
// later paragraphs are not tried.
std::optional<Uuid> titleOfStructureFocus(const Project& project, int64_t focus)
{
    const std::vector<ReviewParagraph> paragraphs = reviewParagraphs(PackedText::Utf16(project.scriptText));
    const auto ranges = speechBlockRangesByParagraph(paragraphs);
    for (const ReviewParagraph& p : paragraphs) {
        if (p.id < focus) continue;
        const auto it = ranges.find(p.id);
        if (it == ranges.end() || it->second.lower >= it->second.upper) continue;
        for (const TitleItem& title : project.titles) {
            // The upper bound is exclusive: a range from 4 to 7 accepts a title of speech 4, 5 or
            // 6, but not 7. Titles without a speech number never match.
            if (title.speech && *title.speech >= it->second.lower && *title.speech < it->second.upper) return title.id;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace lumetra
