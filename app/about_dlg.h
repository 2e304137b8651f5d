// The About box, built from template 100; its commands are the base's.
#pragma once

#include "platform/dialog.h"
#include "res/dialogs.h"

namespace lumvex {

class CAboutDlg : public platform::Dialog {
public:
    explicit CAboutDlg(platform::Dialog* parent = nullptr) : platform::Dialog(res::kAboutBox, parent) {}
};

}  // namespace lumvex
