// Where font_freetype.cpp finds fontconfig's functions. Most programs open the
// shared library by name the first time a face must be looked up
// (fontconfig_shared.cpp, part of lumvex_canvas), so one that names its face
// beforehand never loads it. A program linked statically links fontconfig in
// instead: it adds fontconfig_linked.cpp to its own sources, whose definition
// then stands in for the library's and keeps dlopen out of the program.
#pragma once

namespace lumvex::canvas {

// The fontconfig function of that name; nullptr when fontconfig cannot be had.
void* FontconfigSymbol(const char* name);

}  // namespace lumvex::canvas
