#include "app/lumvex_app.h"

// The one global object of the program.
static lumvex::CLumvexApp theApp;

#ifdef _WIN32
// The Windows build has the wide entry point (-municode); its backend reads
// the wide command line itself.
int wmain(int, wchar_t**) { return lumvex::platform::RunApp(theApp, 0, nullptr); }
#else
int main(int argc, char** argv) { return lumvex::platform::RunApp(theApp, argc, argv); }
#endif
