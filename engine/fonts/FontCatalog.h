#pragma once

// The installed fonts as the inspector's font rows list them: the families, the faces of a family
// with their style names, and the family a PostScript name is drawn in. Read from fontconfig.

#include <string>
#include <string_view>
#include <vector>

namespace lumetra {

struct FontMember {
    std::u16string postScriptName;
    std::u16string styleName; // "Regular", "Bold", "Italic"…

    bool operator==(const FontMember&) const = default;
};

// Every installed family, each once, in alphabetical order (case ignored).
std::vector<std::u16string> installedFontFamilies();
// The faces of a family, lightest and upright first, each PostScript name once; empty for a family
// that is not installed.
std::vector<FontMember> installedFontFamilyMembers(std::u16string_view family);
// The family of the face the engine measures the name with (a name without a face of its own is
// drawn in its metric twin or fontconfig's substitute); empty when that face names no family.
std::u16string installedFontFamilyOf(std::u16string_view postScriptName);

} // namespace lumetra
