// Where pdf_cairo.cpp finds cairo's functions (and the few of fontconfig's it
// names faces with). The programs open the shared library by name the first
// time a PDF is written (cairo_shared.cpp, part of lumvex_canvas), so no
// start and no other picture loads it.
#pragma once

namespace lumvex::canvas {

// The library's name, for messages.
extern const char* const kCairoLibraryName;

// The function of that name; nullptr when cairo cannot be had.
void* CairoSymbol(const char* name);

}  // namespace lumvex::canvas
