#include "app/lumvex_app.h"

// The one global object of the program.
static lumvex::CLumvexApp theApp;

int main(int argc, char** argv) { return lumvex::platform::RunApp(theApp, argc, argv); }
