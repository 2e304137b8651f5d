// Menu 129, the main window's menu bar. Three entries on the bar are commands
// themselves; two open submenus. No mnemonics, separators or accelerators.
#pragma once

#include <iterator>

#include "platform/resources.h"
#include "res/resource.h"

namespace lumvex::res {

using platform::MenuItem;

inline constexpr MenuItem kDeleteGraphItems[] = {
    {u"№1", ID_DELETE_GRAPH_1},
    {u"№2", ID_DELETE_GRAPH_2},
    {u"№3", ID_DELETE_GRAPH_3},
    {u"№4", ID_DELETE_GRAPH_4},
    {u"№5", ID_DELETE_GRAPH_5},
};

inline constexpr MenuItem kLineWidthItems[] = {
    {u"1 пиксель", ID_LINE_WIDTH_1},
    {u"2 пикселя", ID_LINE_WIDTH_2},
    {u"3 пикселя", ID_LINE_WIDTH_3},
};

inline constexpr MenuItem kMenuBarItems[] = {
    {u"Добавить график", ID_ADD_GRAPH},
    {u"Удалить все", ID_DELETE_ALL},
    {u"Удалить график", 0, kDeleteGraphItems, std::size(kDeleteGraphItems)},
    {u"Толщина линии", 0, kLineWidthItems, std::size(kLineWidthItems)},
    {u"О программе...", ID_APP_ABOUT},
};

inline constexpr platform::Menu kMainMenu{IDR_MENU, kMenuBarItems, std::size(kMenuBarItems)};

}  // namespace lumvex::res
