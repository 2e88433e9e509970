/*
 * Runs the paragraph review over the input text and shows it either as JSON, with the speech block
 * ranges, or turned back into Fountain text.
 */
#include "tools/probe/Probe.h"

#include "engine/ScriptReview.h"
#include "engine/Text.h"

#include <ostream>

namespace lumetra::probe {
namespace {

const Registrar review("review", [](const Args&, std::istream& in, std::ostream& out) {
    const auto paragraphs = reviewParagraphs(readText(in));
    auto ranges = nlohmann::json::object();
    // JSON keys are strings and are kept in text order, so "10" comes before "2".
    for (const auto& [id, range] : speechBlockRangesByParagraph(paragraphs)) ranges[std::to_string(id)] = range;
    print(out, {{"paragraphs", paragraphs}, {"ranges", ranges}});
});

const Registrar reviewText("review-text", [](const Args&, std::istream& in, std::ostream& out) {
    out << utf8(reviewFountainText(reviewParagraphs(readText(in))));
});

} // namespace
} // namespace lumetra::probe
