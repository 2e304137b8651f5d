#include "app/lumvex_app.h"

// The one global object of the program.
static lumvex::CLumvexApp theApp;

#ifdef _WIN32
// The Windows build has the wide entry point (-municode): the runtime splits
// the wide command line as the system's own CommandLineToArgvW does. File
// names are taken as given, never as wildcards to expand.
extern "C" {
int _dowildcard = 0;
}
int wmain(int argc, wchar_t** argv) { return lumvex::platform::RunApp(theApp, argc, argv); }
#else
int main(int argc, char** argv) { return lumvex::platform::RunApp(theApp, argc, argv); }
#endif
