#pragma once

// The two font rows' rules: the family a PostScript name belongs to, the style name the Style row
// shows, and what choosing another family writes. The installed fonts come through a catalog, so
// the rules are tested with a made-up one.

#include "engine/fonts/FontCatalog.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra::inspector {

class FontCatalog {
public:
    virtual ~FontCatalog() = default;
    // Every installed family, in the catalog's order; read once per process by the font rows.
    virtual std::vector<std::u16string> families() const = 0;
    // The faces of a family; empty when it has none.
    virtual std::vector<FontMember> members(std::u16string_view family) const = 0;
    // The family the face drawn for the name belongs to; empty when there is none.
    virtual std::u16string familyOf(std::u16string_view postScriptName) const = 0;
    // The PostScript name of the face drawn for the name (the name itself when it has a face).
    virtual std::u16string drawnName(std::u16string_view postScriptName) const = 0;
};

// The installed fonts, through fontconfig.
const FontCatalog& installedFonts();
// The installed families, read on first use and kept for the rest of the run.
const std::vector<std::u16string>& fontFamilies();

// The family of the name; "Helvetica" when no face gives one.
std::u16string fontFamilyOf(const FontCatalog& catalog, std::u16string_view postScriptName);
// The member of the family that the name stands for: the one of that PostScript name, else the
// one drawn in its place (Helvetica-Bold is drawn as its metric twin's bold).
std::optional<FontMember> currentFontMember(const FontCatalog& catalog, std::u16string_view postScriptName);
// What choosing `family` writes: the member with the current style name (exact), else the family's
// first member; the name unchanged when the family has no members.
std::u16string chooseFontFamily(const FontCatalog& catalog, std::u16string_view postScriptName,
                                std::u16string_view family);

} // namespace lumetra::inspector
