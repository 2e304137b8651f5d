#include <dlfcn.h>

#include "canvas/fontconfig_symbol.h"

namespace lumvex::canvas {

void* FontconfigSymbol(const char* name)
{
    // The package depends on the library of this name (res/linux/CMakeLists.txt).
    // It stays loaded to the end: the functions taken from it are kept.
    static void* const library = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
    return library ? dlsym(library, name) : nullptr;
}

}  // namespace lumvex::canvas
