#include "app/lumvex_app.h"

#include <memory>

#include "app/lumvex_dlg.h"

namespace lumvex {

bool CLumvexApp::InitInstance()
{
    // The toolkit (and on Windows the common controls) is set up by the
    // backend's RunApp before this runs.
    // The window object holds the five graph slots inline (about 900 KB), so
    // it lives on the heap, never on the stack.
    auto dlg = std::make_unique<CLumvexDlg>();
    m_pMainWnd = dlg.get();
    dlg->DoModal();
    m_pMainWnd = nullptr;
    // No message loop of our own: the program ends with the window.
    return false;
}

}  // namespace lumvex
