#include <dlfcn.h>

#include "canvas/cairo_symbol.h"

namespace lumvex::canvas {

// The package depends on the library of this name (res/linux/CMakeLists.txt).
const char* const kCairoLibraryName = "libcairo.so.2";

void* CairoSymbol(const char* name)
{
    // It stays loaded to the end: the functions taken from it are kept. The
    // fontconfig functions are found among its own dependencies.
    static void* const library = dlopen(kCairoLibraryName, RTLD_NOW | RTLD_LOCAL);
    return library ? dlsym(library, name) : nullptr;
}

}  // namespace lumvex::canvas
