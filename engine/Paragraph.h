#pragma once

// A paragraph of an imported document: what the document and PDF readers hand to the import.

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace lumetra {

struct Paragraph {
    std::u16string text;      // one line; white space already collapsed by the reader
    bool isDirection = false; // the source sets the whole paragraph in italics
    std::u16string style;     // paragraph style name ("Heading 1"), empty when none

    bool operator==(const Paragraph&) const = default;
};

// JSON by field name; `isDirection` and `style` may be left out when reading.
void to_json(nlohmann::json& j, const Paragraph& p);
void from_json(const nlohmann::json& j, Paragraph& p);

} // namespace lumetra
