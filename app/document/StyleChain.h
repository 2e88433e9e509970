#pragma once

// Styles of a Word or OpenDocument package as far as italics go: each style may name the style it
// inherits from (Word's basedOn, OpenDocument's parent-style-name) and may set italics. The
// readers differ only in how they find the styles and what they do without one.

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace lumetra {

class ItalicStyles {
public:
    // A later style of the same family and name replaces the earlier one.
    void add(const std::string& family, const std::string& name, std::string parent, std::optional<bool> italic);

    // The nearest style of the chain from `name` that sets italics; a missing style or a cycle
    // ends the walk with nothing. Every style walked through has the same answer; it is kept, so
    // that the runs naming styles of one long chain do not walk it again each.
    std::optional<bool> chainItalic(const std::string& family, std::string name) const;

private:
    struct Style {
        std::string parent;
        std::optional<bool> italic;
    };

    std::map<std::pair<std::string, std::string>, Style> styles_;
    mutable std::map<std::pair<std::string, std::string>, std::optional<bool>> chainResults_;
};

} // namespace lumetra
