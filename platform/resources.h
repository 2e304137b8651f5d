// Dialog templates and menus as data. The viewer's resources (res/) are tables
// of these; every backend builds its windows from them, so texts, ids, order
// and layout live in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "canvas/bitmap.h"

namespace lumvex::platform {

// Style bits, with the numeric values the Windows resource format uses, so a
// Win32 backend can pass them straight through.
namespace style {
inline constexpr uint32_t kPopup = 0x80000000u;
inline constexpr uint32_t kChild = 0x40000000u;
inline constexpr uint32_t kVisible = 0x10000000u;
inline constexpr uint32_t kCaption = 0x00C00000u;
inline constexpr uint32_t kSysMenu = 0x00080000u;
inline constexpr uint32_t kMinimizeBox = 0x00020000u;
inline constexpr uint32_t kGroup = 0x00020000u;  // same bit as kMinimizeBox, on controls
inline constexpr uint32_t kTabStop = 0x00010000u;
inline constexpr uint32_t kModalFrame = 0x00000080u;  // DS_MODALFRAME
inline constexpr uint32_t kSetFont = 0x00000040u;     // DS_SETFONT
inline constexpr uint32_t kFixedSys = 0x00000008u;    // DS_FIXEDSYS
inline constexpr uint32_t kExAppWindow = 0x00040000u; // WS_EX_APPWINDOW
inline constexpr uint32_t kStaticCenter = 0x00000001u;  // SS_CENTER
inline constexpr uint32_t kStaticIcon = 0x00000003u;    // SS_ICON
inline constexpr uint32_t kStaticNoPrefix = 0x00000080u;  // SS_NOPREFIX
inline constexpr uint32_t kDefPushButton = 0x00000001u;   // BS_DEFPUSHBUTTON
}  // namespace style

// One menu entry. With a submenu it is a pop-up and carries no command id;
// without one it is a command, also when it sits on the menu bar itself.
struct MenuItem {
    std::u16string_view text;
    uint32_t commandId = 0;
    const MenuItem* submenu = nullptr;
    size_t submenuCount = 0;

    bool IsPopup() const { return submenu != nullptr; }
    std::span<const MenuItem> Submenu() const { return {submenu, submenuCount}; }
};

struct Menu {
    int id = 0;
    const MenuItem* items = nullptr;  // the menu bar, left to right
    size_t count = 0;

    std::span<const MenuItem> Items() const { return {items, count}; }
};

enum class ControlKind { IconPicture, StaticText, PushButton };

// A control in dialog units (x and width in quarters, y and height in eighths of
// the dialog font's base units).
struct ControlTemplate {
    ControlKind kind;
    int id;  // -1 for none
    std::u16string_view text;  // empty for a picture
    int x, y, cx, cy;
    uint32_t style;
    int iconId = 0;  // for a picture
};

struct DialogTemplate {
    int id;
    std::u16string_view caption;
    uint32_t style;
    uint32_t exStyle;
    int x, y, cx, cy;  // dialog units
    std::u16string_view fontFace;
    int fontPoints;
    const Menu* menu = nullptr;
    const ControlTemplate* controls = nullptr;
    size_t controlCount = 0;
    int fontWeight = 0;  // as stored in the Windows template; 0 leaves it to the font

    std::span<const ControlTemplate> Controls() const { return {controls, controlCount}; }
};

// A rectangle in pixels: the canvas's own, so the plot's and the window's
// rectangles are one type.
using PixelRect = canvas::Rect;

// The smallest rectangle holding both; an empty one adds nothing.
constexpr PixelRect Union(PixelRect a, PixelRect b)
{
    if (a.Empty())
        return b;
    if (b.Empty())
        return a;
    const int left = a.x < b.x ? a.x : b.x, top = a.y < b.y ? a.y : b.y;
    const int right = a.x + a.cx > b.x + b.cx ? a.x + a.cx : b.x + b.cx;
    const int bottom = a.y + a.cy > b.y + b.cy ? a.y + a.cy : b.y + b.cy;
    return {left, top, right - left, bottom - top};
}

// What both cover; {0, 0, 0, 0} when nothing.
constexpr PixelRect Intersect(PixelRect a, PixelRect b)
{
    const int left = a.x > b.x ? a.x : b.x, top = a.y > b.y ? a.y : b.y;
    const int right = a.x + a.cx < b.x + b.cx ? a.x + a.cx : b.x + b.cx;
    const int bottom = a.y + a.cy < b.y + b.cy ? a.y + a.cy : b.y + b.cy;
    if (right <= left || bottom <= top)
        return {0, 0, 0, 0};
    return {left, top, right - left, bottom - top};
}

// Dialog base units of a font, as Windows derives them: baseX from the average
// width of the 52 Latin letters, baseY the font's cell height.
struct BaseUnits {
    int x;
    int y;
};

// baseX = (width of "A..Za..z" / 26 + 1) / 2, the rounding Windows uses.
constexpr BaseUnits BaseUnitsFromAlphabet(int alphabetWidth, int cellHeight)
{
    return {(alphabetWidth / 26 + 1) / 2, cellHeight};
}

// value * num / den rounded half away from zero, as MulDiv rounds.
constexpr int MulDiv(int value, int num, int den)
{
    const long long p = static_cast<long long>(value) * num;
    const long long half = den / 2;
    return static_cast<int>(p >= 0 ? (p + half) / den : (p - half) / den);
}

constexpr PixelRect DialogUnitsToPixels(int x, int y, int cx, int cy, BaseUnits units)
{
    return {MulDiv(x, units.x, 4), MulDiv(y, units.y, 8), MulDiv(cx, units.x, 4), MulDiv(cy, units.y, 8)};
}

inline constexpr std::u16string_view kBaseUnitAlphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

}  // namespace lumvex::platform
