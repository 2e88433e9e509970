#pragma once

// Reading a value of a fontconfig pattern, shared by the measurer and the font catalog.

#include <fontconfig/fontconfig.h>

#include <string>

namespace lumetra::fontconfig {

// The first string of the object; empty when the pattern has none.
inline std::string stringOf(FcPattern* pattern, const char* object)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value) return {};
    return reinterpret_cast<const char*>(value);
}

inline int integerOf(FcPattern* pattern, const char* object, int fallback)
{
    int value = 0;
    return FcPatternGetInteger(pattern, object, 0, &value) == FcResultMatch ? value : fallback;
}

} // namespace lumetra::fontconfig
