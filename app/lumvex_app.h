// The application object: starts the main window modally and ends the program
// when it closes.
#pragma once

#include "platform/dialog.h"

namespace lumvex {

class CLumvexApp : public platform::App {
public:
    bool InitInstance() override;
};

}  // namespace lumvex
