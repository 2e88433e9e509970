#include "app/window/WindowAlerts.h"

#include "app/document/Languages.h"

#include <QCoreApplication>
#include <QStringList>

#include <unicode/listformatter.h>

#include <memory>

namespace lumetra {
namespace {

QString tr(const char* text) { return QCoreApplication::translate("WindowAlerts", text); }

QString qstring(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

// "French, German and Italian" in the interface language.
QString formatList(const QStringList& items)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::ListFormatter> formatter(
        icu::ListFormatter::createInstance(icu::Locale::getDefault(), ULISTFMT_TYPE_AND, ULISTFMT_WIDTH_WIDE, status));
    if (U_FAILURE(status) || !formatter) return items.join(QStringLiteral(", "));
    std::vector<icu::UnicodeString> parts;
    for (const QString& item : items)
        parts.emplace_back(reinterpret_cast<const UChar*>(item.utf16()), static_cast<int32_t>(item.size()));
    icu::UnicodeString joined;
    formatter->format(parts.data(), static_cast<int32_t>(parts.size()), joined, status);
    if (U_FAILURE(status)) return items.join(QStringLiteral(", "));
    return QString(reinterpret_cast<const QChar*>(joined.getBuffer()), joined.length());
}

// The heading of an error alert names what failed; the message says why.
QString failureTitle(FailedJob job)
{
    switch (job) {
    case FailedJob::importScript:
        //: Alert title: importing a script failed
        return tr("The script could not be imported.");
    case FailedJob::importSpokenScript:
        //: Alert title: importing the script spoken on stage failed
        return tr("The spoken script could not be imported.");
    case FailedJob::addLanguage:
        //: Alert title: adding a language from a script in that language failed
        return tr("The language could not be added.");
    case FailedJob::importTitles:
        //: Alert title: importing titles back from a translator's file failed
        return tr("The titles could not be imported.");
    case FailedJob::exportTitles:
        //: Alert title: exporting the titles to a file failed
        return tr("The titles could not be exported.");
    case FailedJob::translate:
        //: Alert title: a translation of the titles failed
        return tr("The titles could not be translated.");
    }
    //: Alert title: importing a script failed
    return tr("The script could not be imported.");
}

} // namespace

std::optional<Alert> currentAlert(const WindowState& state)
{
    using Role = AlertButton::Role;
    //: Alert button
    const QString ok = tr("OK");
    //: Cancel button of a confirmation
    const QString cancel = tr("Cancel");
    if (state.confirmResplit)
        return Alert{AlertKind::confirmResplit,
                     //: Confirmation title
                     tr("Re-split all titles?"),
                     //: Confirmation message
                     tr("All titles are split again with the current device and text settings. Rows written by hand "
                        "and edited text are kept; titles split or broken into lines by hand are split again."),
                     {{
                          //: Confirmation button: split every title again
                          tr("Re-split"), Role::destructive},
                      {cancel, Role::cancel}}};
    if (state.importReport)
        return Alert{AlertKind::titlesImported,
                     //: Alert title after titles came back from translators
                     tr("Titles imported"), *state.importReport, {{ok, Role::normal}}};
    if (state.importError)
        return Alert{AlertKind::importError, failureTitle(state.failedJob.value_or(FailedJob::importScript)),
                     *state.importError, {{ok, Role::normal}}};
    if (state.toCheckAfterImport)
        return Alert{AlertKind::toCheck,
                     //: Alert title after an import
                     tr("Some of the script was not recognised"),
                     //: Alert message; %1 is the number of paragraphs
                     tr("%1 paragraphs may be speeches whose character was not recognised: they have no titles. You "
                        "can check them now, or later with Structure… in the inspector.")
                         .arg(*state.toCheckAfterImport),
                     {{
                          //: Alert button: open the Structure pane
                          tr("Show Structure"), Role::normal},
                      {
                          //: Alert button: check the paragraphs another time
                          tr("Later"), Role::cancel}}};
    if (state.pendingLanguages) {
        QStringList names;
        for (const std::u16string& code : state.pendingLanguages->codes) {
            const auto name = languageName(code);
            names << qstring(name ? *name : code);
        }
        return Alert{AlertKind::remakeLanguages,
                     //: Confirmation title
                     tr("Make these languages again from their corrected scripts?"),
                     //: Confirmation message; %1 lists the languages ("French and German")
                     tr("Titles in %1 were changed by hand. Those changes will be lost.").arg(formatList(names)),
                     {{
                          //: Confirmation button
                          tr("Make Them Again"), Role::destructive},
                      {
                          //: Confirmation button
                          tr("Keep As They Are"), Role::cancel}}};
    }
    if (state.afterRemake)
        return Alert{AlertKind::remakeTitles,
                     //: Confirmation title
                     tr("Make the titles again from the changed structure?"),
                     //: Confirmation message
                     tr("The titles were changed by hand. Those changes, announcements and blackouts included, will "
                        "be lost."),
                     {{
                          //: Confirmation button
                          tr("Make Titles Again"), Role::destructive},
                      {cancel, Role::cancel}}};
    return std::nullopt;
}

} // namespace lumetra
