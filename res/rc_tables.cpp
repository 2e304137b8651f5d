// Writes the menu and dialog blocks of the Windows resource script from the
// program's own tables (menu.h, dialogs.h), which the other backends build
// their windows from: a menu text or a dialog's layout is changed there and
// nowhere else. Runs on the build machine during the Windows cross-build;
// lumvex.rc includes what it writes.
//   rc_tables OUT.rc
#include <cstdio>
#include <fstream>
#include <iostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/utf.h"
#include "res/dialogs.h"
#include "res/menu.h"

namespace {

using namespace lumvex;

// A quoted resource-script string, UTF-8 (the script says so with its code
// page pragma). Quotes double and backslashes escape, as the resource
// compiler reads them; a control character has no faithful spelling there.
std::string Quoted(std::u16string_view text)
{
    std::string out = "\"";
    ForEachCodePoint(text, [&out](char32_t c) {
        if (c < 0x20 || IsSurrogate(c))
            throw std::runtime_error("a text holds a character the resource script cannot spell");
        if (c == '"')
            out += "\"\"";
        else if (c == '\\')
            out += "\\\\";
        else
            AppendUtf8(out, c);
    });
    return out + "\"";
}

std::string Hex(uint32_t value)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", value);
    return buf;
}

void WriteItems(std::ostream& out, std::span<const platform::MenuItem> items, const std::string& indent)
{
    out << indent << "BEGIN\n";
    for (const platform::MenuItem& item : items) {
        if (item.IsPopup()) {
            out << indent << "    POPUP " << Quoted(item.text) << "\n";
            WriteItems(out, item.Submenu(), indent + "    ");
        } else {
            out << indent << "    MENUITEM " << Quoted(item.text) << ", " << item.commandId << "\n";
        }
    }
    out << indent << "END\n";
}

void WriteMenu(std::ostream& out, const platform::Menu& menu)
{
    out << menu.id << " MENU\n";
    WriteItems(out, menu.Items(), "");
}

// Styles are written whole: a CONTROL statement takes them as given.
void WriteDialog(std::ostream& out, const platform::DialogTemplate& t)
{
    out << t.id << " DIALOGEX " << t.x << ", " << t.y << ", " << t.cx << ", " << t.cy << "\n"
        << "STYLE " << Hex(t.style) << "\n"
        << "EXSTYLE " << Hex(t.exStyle) << "\n"
        << "CAPTION " << Quoted(t.caption) << "\n";
    if (t.menu != nullptr)
        out << "MENU " << t.menu->id << "\n";
    // Not italic, DEFAULT_CHARSET.
    out << "FONT " << t.fontPoints << ", " << Quoted(t.fontFace) << ", " << t.fontWeight << ", 0, 0x1\n"
        << "BEGIN\n";
    for (const platform::ControlTemplate& c : t.Controls()) {
        const bool button = c.kind == platform::ControlKind::PushButton;
        // A picture's title is the number of its icon resource.
        const std::string title =
            c.kind == platform::ControlKind::IconPicture ? std::to_string(c.iconId) : Quoted(c.text);
        out << "    CONTROL " << title << ", " << c.id << ", " << (button ? "\"Button\"" : "\"Static\"") << ", "
            << Hex(c.style) << ", " << c.x << ", " << c.y << ", " << c.cx << ", " << c.cy << "\n";
    }
    out << "END\n";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: rc_tables OUT.rc\n";
        return 2;
    }
    try {
        std::ofstream out(argv[1], std::ios::binary);
        out << "// Written by res/rc_tables.cpp from res/menu.h and res/dialogs.h; edit those.\n\n";
        WriteDialog(out, res::kMainDialog);
        out << "\n";
        WriteDialog(out, res::kAboutBox);
        out << "\n";
        WriteMenu(out, res::kMainMenu);
        if (!out.flush()) {
            std::cerr << "rc_tables: cannot write " << argv[1] << "\n";
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "rc_tables: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
