/*
 * Answers questions about the installed fonts by listing faces through fontconfig. Families and
 * family members both start from listFaces, which copies each face into a Listed, and then filter,
 * sort and drop duplicates before converting the names to UTF-16. The lookup from a PostScript
 * name goes the other way: it first resolves the face that the engine measures with, then asks
 * fontconfig for that face's family. Nothing is cached, so each call makes a new listing.
 */
#include "engine/fonts/FontCatalog.h"

#include "engine/Text.h"
#include "engine/fonts/FontconfigValues.h"
#include "engine/fonts/Fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <tuple>

namespace lumetra {
namespace {

using fontconfig::integerOf;
using fontconfig::stringOf;

struct Listed {
    std::string family;
    std::string style;
    std::string postScriptName;
    int width = FC_WIDTH_NORMAL;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
};

// One listing of the installed faces that match `family` (every face when empty).
std::vector<Listed> listFaces(const std::string& family)
{
    // Does not lock by itself: the callers hold the catalog mutex, which is not recursive. If
    // fontconfig cannot start, the list is empty.
    std::vector<Listed> out;
    if (!FcInit()) return out;
    FcPattern* pattern = FcPatternCreate();
    if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // The argument list is variadic and ends at a null pointer; the cast makes sure that a pointer
    // is passed, not an integer.
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_POSTSCRIPT_NAME, FC_WIDTH, FC_WEIGHT, FC_SLANT,
                                            static_cast<char*>(nullptr));
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcPattern* font = fonts->fonts[i];
        // stringOf copies each string, so the entries outlive the font set destroyed below. A
        // width, weight or slant that cannot be read as an integer becomes normal, regular or
        // roman.
        out.push_back({stringOf(font, FC_FAMILY), stringOf(font, FC_STYLE), stringOf(font, FC_POSTSCRIPT_NAME),
                       integerOf(font, FC_WIDTH, FC_WIDTH_NORMAL), integerOf(font, FC_WEIGHT, FC_WEIGHT_REGULAR),
                       integerOf(font, FC_SLANT, FC_SLANT_ROMAN)});
    }
    if (fonts) FcFontSetDestroy(fonts);
    return out;
}

std::mutex& catalogMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

std::vector<std::u16string> installedFontFamilies()
{
    std::lock_guard lock(catalogMutex());
    std::set<std::string> seen;
    std::vector<std::string> names;
    for (const Listed& face : listFaces({}))
        if (!face.family.empty() && seen.insert(face.family).second) names.push_back(face.family);
    // Only ASCII letters are folded; the other bytes of the UTF-8 names are compared as they are.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
            return lower(x) < lower(y);
        });
    });
    std::vector<std::u16string> out;
    out.reserve(names.size());
    for (const std::string& name : names) out.push_back(utf16(name));
    return out;
}

std::vector<FontMember> installedFontFamilyMembers(std::u16string_view family)
{
    if (family.empty()) return {};
    std::vector<Listed> faces;
    {
        std::lock_guard lock(catalogMutex());
        faces = listFaces(utf8(family));
    }
    // Fontconfig also answers for faces whose other family names match; keep the family's own.
    const std::string wanted = utf8(family);
    // The comparison is exact, although fontconfig ignores case in family names: a family asked
    // for in another case gives an empty list.
    std::erase_if(faces, [&](const Listed& face) { return face.family != wanted || face.postScriptName.empty(); });
    // Width counts before weight, and weight before slant: regular (80, roman 0), regular italic
    // (80, 100), then bold (200, 0) within one width. Ties keep fontconfig's order, which decides
    // the face kept below when a PostScript name repeats.
    std::stable_sort(faces.begin(), faces.end(), [](const Listed& a, const Listed& b) {
        return std::tie(a.width, a.weight, a.slant, a.style) < std::tie(b.width, b.weight, b.slant, b.style);
    });
    std::set<std::string> seen;
    std::vector<FontMember> out;
    for (const Listed& face : faces)
        if (seen.insert(face.postScriptName).second)
            out.push_back({utf16(face.postScriptName), utf16(face.style.empty() ? face.postScriptName : face.style)});
    return out;
}

std::u16string installedFontFamilyOf(std::u16string_view postScriptName)
{
    // Resolved before the catalog lock is taken, since resolving takes the registry lock itself;
    // the two are never held together here.
    const auto face = resolveFontFace(postScriptName);
    const std::string resolved = face ? face->postScriptName() : std::string();
    if (resolved.empty()) return {};
    std::lock_guard lock(catalogMutex());
    if (!FcInit()) return {};
    FcPattern* pattern = FcPatternCreate();
    // Asks by the resolved name, not the given one, so a substituted font reports the family of
    // its substitute.
    FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(resolved.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, static_cast<char*>(nullptr));
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    std::string family;
    // Several files may carry the same PostScript name; the first one listed gives the family.
    if (fonts && fonts->nfont > 0) family = stringOf(fonts->fonts[0], FC_FAMILY);
    if (fonts) FcFontSetDestroy(fonts);
    return utf16(family);
}

} // namespace lumetra
