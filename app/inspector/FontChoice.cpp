/*
 * Decides what the font and style choices show and write for a PostScript name. The rules ask a
 * FontCatalog for families and members, and installedFonts supplies the one backed by the system.
 * A stored name leads to its family, then to a member of it, and choosing another family looks for
 * the same style name there.
 */
#include "app/inspector/FontChoice.h"

#include "engine/Text.h"
#include "engine/fonts/Fonts.h"

namespace lumetra::inspector {
namespace {

class InstalledFonts : public FontCatalog {
public:
    std::vector<std::u16string> families() const override { return installedFontFamilies(); }
    std::vector<FontMember> members(std::u16string_view family) const override
    {
        return installedFontFamilyMembers(family);
    }
    std::u16string familyOf(std::u16string_view postScriptName) const override
    {
        return installedFontFamilyOf(postScriptName);
    }
    std::u16string drawnName(std::u16string_view postScriptName) const override
    {
        // A name that resolves to no face comes back unchanged, so callers get a name in either
        // case.
        const auto face = resolveFontFace(postScriptName);
        return face ? utf16(face->postScriptName()) : std::u16string(postScriptName);
    }
};

} // namespace

const FontCatalog& installedFonts()
{
    // One instance for the whole run, so its address can be compared to tell the installed catalog
    // from another one.
    static const InstalledFonts catalog;
    return catalog;
}

const std::vector<std::u16string>& fontFamilies()
{
    static const std::vector<std::u16string> families = installedFonts().families();
    return families;
}

std::u16string fontFamilyOf(const FontCatalog& catalog, std::u16string_view postScriptName)
{
    std::u16string family = catalog.familyOf(postScriptName);
    return family.empty() ? std::u16string(u"Helvetica") : family;
}

std::optional<FontMember> currentFontMember(const FontCatalog& catalog, std::u16string_view postScriptName)
{
    const std::vector<FontMember> members = catalog.members(fontFamilyOf(catalog, postScriptName));
    // The exact name is tried over all members first, so a substitute is considered just when the
    // family lacks the name itself.
    for (const FontMember& member : members)
        if (member.postScriptName == postScriptName) return member;
    const std::u16string drawn = catalog.drawnName(postScriptName);
    for (const FontMember& member : members)
        if (member.postScriptName == drawn) return member;
    return std::nullopt;
}

std::u16string chooseFontFamily(const FontCatalog& catalog, std::u16string_view postScriptName,
                                std::u16string_view family)
{
    const std::optional<FontMember> current = currentFontMember(catalog, postScriptName);
    const std::vector<FontMember> chosen = catalog.members(family);
    if (chosen.empty()) return std::u16string(postScriptName);
    // From a member styled "Bold", a family with a "Bold" member gives that one. Without a current
    // member, or without that style, the first member is taken.
    if (current)
        for (const FontMember& member : chosen)
            if (member.styleName == current->styleName) return member.postScriptName;
    return chosen.front().postScriptName;
}

} // namespace lumetra::inspector
