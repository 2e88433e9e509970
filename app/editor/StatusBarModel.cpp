/*
 * Turns a plain snapshot of the list's state into the ordered entries of a status bar.
 * statusBarItems builds the measure summary itself but takes the language choices ready-made in
 * its state; it reads them just to decide whether the picker appears. The texts written here are
 * looked up in one translation context, "StatusBar". Nothing is kept between calls, so a changed
 * state needs a new call.
 */
#include "app/editor/StatusBarModel.h"

#include "app/document/Languages.h"

#include <QCoreApplication>

namespace lumetra {
namespace {

// With n left at -1 the translation keeps any %n as it is; a count of 0 or more replaces %n and
// picks the plural form. Texts with %n therefore have to pass their count here.
QString tr(const char* text, int n = -1) { return QCoreApplication::translate("StatusBar", text, nullptr, n); }

// A view need not end in a null character, so the length goes along; without it the conversion
// could read past the end.
QString qstring(std::u16string_view s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }

} // namespace

std::vector<LanguageChoice> languageChoices(const Project& project)
{
    std::vector<LanguageChoice> choices;
    // An absent list and an empty one give the same empty result, on which statusBarItems leaves
    // the picker out.
    if (!project.languages || project.languages->empty()) return choices;
    const auto own = languageName(project.titlesLanguage);
    //: The picker's entry for the titles' own text when their language has no name.
    choices.push_back({std::nullopt, own ? qstring(*own) : tr("Language of the titles")});
    for (const std::u16string& code : project.languageCodes()) {
        const auto name = languageName(code);
        // A code without a known name is shown as the code itself, so the entry can still be told
        // apart and chosen.
        choices.push_back({code, qstring(name ? *name : code)});
    }
    return choices;
}

QString measureSummary(const MeasureContext& measure) { return measureSummary(measure.nominalChars, measure.maxLines); }

QString measureSummary(int64_t nominalChars, int64_t maxLines)
{
    const qlonglong chars = nominalChars;
    if (maxLines == 1) {
        //: What a title may hold; %1 is a number of characters.
        return tr("1 line · about %1 characters per line").arg(chars);
    }
    //: What a title may hold; %1 lines, %2 characters.
    return tr("%1 lines · about %2 characters per line").arg(qlonglong(maxLines)).arg(chars);
}

QString translateMissingItem(TranslationService service)
{
    //: An item of the Translate Missing menu; %1 is the service's name.
    return tr("With %1").arg(qstring(serviceName(service)));
}

std::vector<StatusBarItem> statusBarItems(const StatusBarState& state)
{
    using Kind = StatusBarItem::Kind;
    std::vector<StatusBarItem> items;
    if (!state.languages.empty()) {
        //: Help text of the language picker under the titles.
        items.push_back({Kind::languagePicker, {}, {}, tr("The language shown and edited in the list of titles")});
    }
    //: The number of titles of the project.
    items.push_back({Kind::count, tr("%n titles", int(state.counts.count)), {}, {}});
    if (state.counts.untranslated >= 1) {
        //: Titles that have no text in the shown language.
        items.push_back({Kind::untranslated, tr("%n not translated", int(state.counts.untranslated)),
                         QStringLiteral("character.bubble"),
                         tr("Titles with no text in this language: the original is shown in grey")});
        // Needs both a title to translate and a service to do it, hence the nesting.
        if (!state.missingServices.empty()) {
            items.push_back({Kind::translateMissing, tr("Translate Missing"), {},
                             tr("Translate the titles that have no text in this language, announcements included")});
        }
    }
    if (state.counts.blank >= 1) {
        items.push_back({Kind::blank, tr("%n blank (blackout)", int(state.counts.blank)), QStringLiteral("moon.fill"),
                         tr("Blank titles: the output goes dark when they are live")});
    }
    if (state.nominalChars && state.maxLines) {
        items.push_back({Kind::measure, measureSummary(*state.nominalChars, *state.maxLines), {}, {}});
    }
    // While a correction mode is on, the two entries that offer corrections stay visible with
    // their counts but are disabled.
    const bool free = !state.correction.has_value();
    if (state.counts.overflowing >= 1) {
        items.push_back({Kind::doNotFit, tr("%n do not fit", int(state.counts.overflowing)),
                         QStringLiteral("exclamationmark.triangle.fill"),
                         tr("Correct the titles that do not fit, one by one"), free});
    }
    // An absent count and a count of 0 both leave the entry out.
    if (state.spellingCount && *state.spellingCount >= 1) {
        items.push_back({Kind::spelling, tr("%n spelling", int(*state.spellingCount)),
                         QStringLiteral("textformat.abc.dottedunderline"),
                         tr("Correct spelling, title by title (the spelling check underlines what to check while a "
                            "title is edited; there is no grammar check on Linux)"),
                         free});
    }
    return items;
}

} // namespace lumetra
