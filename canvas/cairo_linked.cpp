// cairo linked into the program (see cairo_symbol.h): a program linked
// statically adds this file to its own sources, whose definitions then stand
// in for cairo_shared.cpp's and keep dlopen out of it. The functions
// pdf_cairo.cpp asks for, by name.
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cstring>
#include <utility>

#include "canvas/cairo_symbol.h"

namespace lumvex::canvas {

const char* const kCairoLibraryName = "cairo, linked in";

void* CairoSymbol(const char* name)
{
#define LUMVEX_LINKED(function) {#function, reinterpret_cast<void*>(&function)},
    static const std::pair<const char*, void*> kLinked[] = {LUMVEX_CAIRO_FUNCTIONS(LUMVEX_LINKED)};
#undef LUMVEX_LINKED
    for (const auto& [known, function] : kLinked)
        if (std::strcmp(known, name) == 0)
            return function;
    return nullptr;
}

}  // namespace lumvex::canvas
