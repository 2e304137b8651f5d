// The Win32 headers, tamed: their A/W name macros would rename our own
// functions of the same names (canvas::CreateFont, Painter::TextOut,
// Dialog::MessageBox) in every file that sees them. Windows builds only: the
// canvas's GDI text and the Win32 backend include it.
#pragma once

#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#undef CreateFont
#undef TextOut
#undef MessageBox
#undef DrawText
#undef WriteConsole

namespace lumvex::canvas {

// A 32-bit top-down bitmap of w x h pixels, the layout of our canvas bitmap.
inline BITMAPINFO TopDownBitmap(int w, int h)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

}  // namespace lumvex::canvas
