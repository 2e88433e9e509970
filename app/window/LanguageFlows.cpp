/*
 * Starts translations and changes the languages of a project. A translation first stores the
 * inline edit, then checks that the window may change, and passes rows or a complete job to the
 * window's translation. A language change alters a copy of the project and hands it to the
 * document under an undo name. The edited language lives in the window state, outside that copy,
 * so removing or renaming a language has to move it separately and in the right order.
 */
#include "app/window/LanguageFlows.h"

#include "app/window/StateWrites.h"
#include "app/document/AddedScripts.h"
#include "app/document/LanguageDetection.h"
#include "app/document/ProjectLanguages.h"
#include "app/document/TitleEditing.h"
#include "app/project/LumetraDocument.h"
#include "app/translation/TranslationJob.h"
#include "app/translation/TranslationSetup.h"
#include "app/window/FlowHost.h"
#include "engine/Script.h"

#include <algorithm>

namespace lumetra {

LanguageFlows::LanguageFlows(FlowHost& window, WindowTranslation& translation, TranslationSetup& setup, QObject* parent)
    : QObject(parent), window_(window), translation_(translation), setup_(setup)
{
}

// The edit under way is stored first; nothing starts while another job runs.
void LanguageFlows::translateSelected(const std::vector<Uuid>& ids, TranslationService service)
{
    window_.endEditing();
    if (window_.isClosed() || !window_.canChangeProject()) return;
    translation_.translate(selectedRows(window_.project(), ids), window_.state().editLanguage, service);
}

void LanguageFlows::translateMissing(TranslationService service)
{
    // The rows are picked from the project, so the edit has to be in it before they are chosen.
    window_.endEditing();
    if (window_.isClosed() || !window_.canChangeProject()) return;
    translation_.translate(missingRows(window_.project(), window_.state().editLanguage), window_.state().editLanguage,
                           service);
}

std::vector<TranslationService> LanguageFlows::missingServices()
{
    // Without an added language there is nothing a translation could fill.
    if (window_.project().languageCodes().empty()) return {};
    return setup_.services(QString::fromStdU16String(titlesLanguageCode(window_.state().editLanguage)));
}

// The first answer wins: the given code, the project's own setting, the language recognised in the
// script, then "en". With no code given and "de" set in the project, the script is not looked at.
std::u16string LanguageFlows::titlesLanguageCode(const std::optional<std::u16string>& code)
{
    if (code) return *code;
    if (window_.project().titlesLanguage) return *window_.project().titlesLanguage;
    const PackedText& script = window_.project().scriptText;
    // Recognition reads the whole script, so its result is kept with the text it came from and
    // made anew once the project's script no longer shares with that text. A script without a
    // recognisable language is remembered too, as an empty result.
    if (!recognised_ || !recognised_->first.sharesWith(script))
        recognised_.emplace(script, dominantLanguage(PackedText::Utf16(script)));
    return recognised_->second.value_or(u"en");
}

void LanguageFlows::translateIntoNewLanguage(const std::u16string& code, TranslationService service)
{
    window_.endEditing();
    if (window_.isClosed() || !window_.canChangeProject()) return;
    const Project& p = window_.project();
    const std::vector<SpeechBlock> blocks = parseScript(PackedText::Utf16(p.scriptText));
    std::vector<Speech> speeches;
    for (const SpeechBlock& block : blocks)
        speeches.push_back({QString::fromStdU16String(block.who), QString::fromStdU16String(block.text)});
    TranslationJob job;
    job.kind = TranslationJob::Kind::newLanguage;
    // Counts the script's blocks alone and so marks where the handwritten titles begin in the list
    // of speeches. With 3 blocks and 2 such titles the list has 5 entries, and the one at index 3
    // + i belongs to row i of the job.
    job.speeches = static_cast<int64_t>(blocks.size());
    // Titles written by hand come after the script's speeches.
    for (const TitleItem& title : p.titles) {
        // Titles tied to a speech are covered by the script already, and empty ones hold nothing
        // to translate. A title adds both a row and a speech or neither, which keeps the two lists
        // in step.
        if (title.speech || title.lines.empty()) continue;
        job.rows.push_back(title.id);
        QStringList lines;
        // A packed line holds either Latin-1 or UTF-16 and is converted by the form it has, with
        // its length given.
        for (const PackedLine line : title.lines)
            lines << (line.isLatin1() ? QString::fromLatin1(line.latin1().data(), qsizetype(line.size()))
                                      : QString::fromUtf16(line.utf16().data(), qsizetype(line.size())));
        speeches.push_back({QString::fromStdU16String(title.who), lines.join(u' ')});
    }
    job.store = code;
    // Asked without a code, so the source is the language of the titles themselves, even while
    // another one is being edited.
    job.source = titlesLanguageCode(std::nullopt);
    job.target = code;
    job.service = service;
    translation_.startTranslation(std::move(job), std::move(speeches));
}

void LanguageFlows::removeLanguage(const std::u16string& code)
{
    if (window_.isClosed() || !window_.canChangeProject()) return;
    // Left before the language goes, so the state never names a language the project has lost.
    if (window_.state().editLanguage == code) window_.setState(write::editLanguage(std::nullopt));
    Project p = window_.project();
    lumetra::removeLanguage(p, code);
    //: Undo name
    window_.document().setProject(std::move(p), tr("Remove Language"));
}

void LanguageFlows::changeLanguage(const std::u16string& oldCode, const std::u16string& newCode)
{
    if (window_.isClosed() || !window_.canChangeProject()) return;
    Project p = window_.project();
    changeLanguageCode(p, oldCode, newCode);
    // The edited language follows only a rename that really happened.
    const auto codes = p.languageCodes();
    // Both tests are needed: the new code must be there and the old one gone. Changing "fr" to
    // "fr" fails the second test and does not count as a rename.
    const bool renamed = std::find(codes.begin(), codes.end(), newCode) != codes.end()
                         && std::find(codes.begin(), codes.end(), oldCode) == codes.end();
    // Decided before the project is stored but applied after it, when the new code exists in the
    // document's project.
    const bool follow = renamed && window_.state().editLanguage == oldCode;
    //: Undo name
    window_.document().setProject(std::move(p), tr("Change Language"));
    if (follow) window_.setState(write::editLanguage(newCode));
}

void LanguageFlows::setTitlesLanguage(const std::optional<std::u16string>& code)
{
    if (window_.isClosed() || !window_.canChangeProject()) return;
    Project p = window_.project();
    // When the call reports no change, the copy is dropped and no undo step appears.
    if (!lumetra::setTitlesLanguage(p, code)) return;
    //: Undo name: the language the titles were made from was changed
    window_.document().setProject(std::move(p), tr("Change Titles Language"));
}

void LanguageFlows::setSpokenLanguage(const std::optional<std::u16string>& code)
{
    if (window_.isClosed() || !window_.canChangeProject()) return;
    Project p = window_.project();
    // An empty code clears the setting. It is part of the project, not of the window state, so
    // undo brings the former one back.
    p.spokenLanguage = code;
    //: Undo name: the language of the spoken script was changed
    window_.document().setProject(std::move(p), tr("Change Spoken Language"));
}

void LanguageFlows::setProjectedLanguage(const std::optional<std::u16string>& code)
{
    if (window_.isClosed() || !window_.canChangeProject()) return;
    Project p = window_.project();
    // Independent of the edited language, which stays as it is when the display's language
    // changes.
    p.projectedLanguage = code;
    //: Undo name: the language on the titles display was changed
    window_.document().setProject(std::move(p), tr("Change Projected Language"));
}

} // namespace lumetra
