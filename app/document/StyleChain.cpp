/*
 * Finds whether a style is italic by walking parent links and remembering the outcome per family
 * and name. Kept answers are not dropped by add, so the styles go in before the first chainItalic.
 */
#include "app/document/StyleChain.h"

#include <set>
#include <vector>

namespace lumetra {

void ItalicStyles::add(const std::string& family, const std::string& name, std::string parent,
                       std::optional<bool> italic)
{
    styles_[{family, name}] = Style{std::move(parent), italic};
}

std::optional<bool> ItalicStyles::chainItalic(const std::string& family, std::string name) const
{
    std::vector<std::string> walked;
    std::set<std::string> seen;
    std::optional<bool> result;
    while (!name.empty() && seen.insert(name).second) {
        if (const auto known = chainResults_.find({family, name}); known != chainResults_.end()) {
            result = known->second;
            break;
        }
        walked.push_back(name);
        const auto it = styles_.find({family, name});
        if (it == styles_.end()) break;
        if (it->second.italic) {
            result = it->second.italic;
            break;
        }
        name = it->second.parent;
    }
    // With C inheriting from B, B from A, and italics set on A alone, asking for C stores A's
    // value under all three names.
    for (std::string& w : walked) chainResults_[{family, std::move(w)}] = result;
    return result;
}

} // namespace lumetra
