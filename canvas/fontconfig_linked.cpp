// fontconfig linked into the program (see fontconfig_symbol.h): the functions
// font_freetype.cpp asks for, by name.
#include <fontconfig/fontconfig.h>

#include <cstring>
#include <utility>

#include "canvas/fontconfig_symbol.h"

namespace lumvex::canvas {

void* FontconfigSymbol(const char* name)
{
    static const std::pair<const char*, void*> kLinked[] = {
        {"FcInit", reinterpret_cast<void*>(&FcInit)},
        {"FcPatternCreate", reinterpret_cast<void*>(&FcPatternCreate)},
        {"FcPatternAddString", reinterpret_cast<void*>(&FcPatternAddString)},
        {"FcPatternAddInteger", reinterpret_cast<void*>(&FcPatternAddInteger)},
        {"FcPatternAddBool", reinterpret_cast<void*>(&FcPatternAddBool)},
        {"FcConfigSubstitute", reinterpret_cast<void*>(&FcConfigSubstitute)},
        {"FcDefaultSubstitute", reinterpret_cast<void*>(&FcDefaultSubstitute)},
        {"FcFontMatch", reinterpret_cast<void*>(&FcFontMatch)},
        {"FcPatternDestroy", reinterpret_cast<void*>(&FcPatternDestroy)},
        {"FcPatternGetString", reinterpret_cast<void*>(&FcPatternGetString)},
        {"FcPatternGetInteger", reinterpret_cast<void*>(&FcPatternGetInteger)},
    };
    for (const auto& [known, function] : kLinked)
        if (std::strcmp(known, name) == 0)
            return function;
    return nullptr;
}

}  // namespace lumvex::canvas
