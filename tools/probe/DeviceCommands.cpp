/*
 * Registers context and legibility, which load their records from JSON files named by options and
 * leave the input stream unread. readRecord does the loading, and deviceContext and
 * settingsContext, shared with other commands, turn a device and a style into the measuring
 * context that contextJson prints.
 */
#include "tools/probe/DeviceContext.h"

#include "engine/Display.h"
#include "engine/Legibility.h"
#include "engine/StrictJson.h"
#include "engine/fonts/Fonts.h"

namespace lumetra::probe {

namespace {

// A decoding error and a JSON library exception both become a Failure that starts with the path,
// so a command that reads three files tells which one was bad.
template <typename Record>
Record readRecord(const Args& a, const std::string& option)
{
    const std::string path = a.required(option);
    try {
        return readJsonFile(path).get<Record>();
    } catch (const DecodingError& e) {
        throw Failure(path + ": " + e.what());
    } catch (const nlohmann::json::exception& e) {
        throw Failure(path + ": " + e.what());
    }
}

// The shape shared by the context command and black-box tests of the fitting.
nlohmann::json contextJson(const MeasureContext& context)
{
    nlohmann::json out = {
        {"nominalChars", context.nominalChars}, {"maxLines", context.maxLines}, {"maxWidth", context.maxWidth}};
    // noTitleCap is a marker for having no cap, so the key is left out rather than printed as if
    // it were a real limit.
    if (context.maxTitleChars != MeasureContext::noTitleCap) out["maxTitleChars"] = context.maxTitleChars;
    return out;
}

const Registrar context("context", [](const Args& a, std::istream&, std::ostream& out) {
    print(out, contextJson(deviceContext(a)));
});

const Registrar legibilityCommand("legibility", [](const Args& a, std::istream&, std::ostream& out) {
    const auto device = readRecord<DisplayDevice>(a, "device");
    const auto style = readRecord<TextStyle>(a, "style");
    const auto venue = readRecord<Venue>(a, "venue");
    const double ratio = capHeightRatio(makeFont(style.fontName, style.fontSizePx));
    nlohmann::json result = {{"capHeightRatio", ratio}};
    // Both results are optional, and an empty one leaves its keys out, so the output may hold
    // capHeightRatio alone.
    if (const auto value = legibility(device, style, venue, ratio)) {
        result["capHeightM"] = value->capHeightM;
        result["requiredCapHeightM"] = value->requiredCapHeightM;
        result["isLegible"] = value->isLegible();
    }
    if (const auto size = minimumLegibleFontSizePx(device, venue, ratio)) result["minimumLegibleFontSizePx"] = *size;
    print(out, result);
});

} // namespace

MeasureContext deviceContext(const Args& a)
{
    const auto device = readRecord<DisplayDevice>(a, "device");
    const auto style = readRecord<TextStyle>(a, "style");
    return settingsContext(a, device, style);
}

MeasureContext settingsContext(const Args& a, const DisplayDevice& device, const TextStyle& style)
{
    const auto minLetter = a.optionalNumber("min-letter");
    return deviceMeasureContext(device, style, minLetter ? *minLetter : 6.0);
}

} // namespace lumetra::probe
