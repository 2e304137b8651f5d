// Dialog templates 101 (the main window) and 100 (the About box), in dialog
// units of their 8-point shell font.
#pragma once

#include <iterator>

#include "base/version.h"
#include "platform/resources.h"
#include "res/menu.h"
#include "res/resource.h"

namespace lumvex::res {

namespace st = platform::style;
using platform::ControlKind;
using platform::ControlTemplate;
using platform::DialogTemplate;

inline constexpr std::u16string_view kDialogFont = u"MS Shell Dlg";
inline constexpr int kDialogFontPoints = 8;

// Only movable and minimisable: no thick frame, no maximise box. The size
// matters until the first paint sizes the window in pixels.
inline constexpr DialogTemplate kMainDialog{
    IDD_LUMVEX_DIALOG,
    u"Lumvex - Версия " LUMVEX_VERSION,
    st::kPopup | st::kVisible | st::kCaption | st::kSysMenu | st::kMinimizeBox | st::kModalFrame |
        st::kSetFont | st::kFixedSys,
    st::kExAppWindow,
    0, 0, 481, 72,
    kDialogFont, kDialogFontPoints,
    &kMainMenu,
};

inline constexpr uint32_t kCentredText = st::kChild | st::kVisible | st::kStaticCenter | st::kStaticNoPrefix | st::kGroup;

inline constexpr ControlTemplate kAboutControls[] = {
    {ControlKind::IconPicture, -1, u"", 11, 17, 20, 20, st::kChild | st::kVisible | st::kStaticIcon, IDR_MAINFRAME},
    {ControlKind::StaticText, -1, u"Lumvex - просмотр сохраненных графиков", 50, 10, 160, 8, kCentredText},
    {ControlKind::PushButton, IDOK, u"OK", 105, 73, 50, 16,
     st::kChild | st::kVisible | st::kDefPushButton | st::kTabStop | st::kGroup},
    {ControlKind::StaticText, -1, u"Версия " LUMVEX_VERSION, 105, 24, 50, 8, kCentredText},
    {ControlKind::StaticText, -1, u"11.07.2019", 105, 40, 50, 8, kCentredText},
    {ControlKind::StaticText, -1, u"Разработка: команда Lumvex", 70, 56, 120, 8, kCentredText},
};

// Not visible at creation and no placement flag: the box is centred over its owner.
inline constexpr DialogTemplate kAboutBox{
    IDD_ABOUTBOX,
    u"О програме",
    st::kPopup | st::kCaption | st::kSysMenu | st::kModalFrame | st::kSetFont | st::kFixedSys,
    0,
    0, 0, 260, 96,
    kDialogFont, kDialogFontPoints,
    nullptr,
    kAboutControls, std::size(kAboutControls),
    400,  // font weight, normal
};

}  // namespace lumvex::res
