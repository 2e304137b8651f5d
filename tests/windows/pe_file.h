// Reads what the static checks need from a Windows executable: its headers,
// the DLLs it imports and its resources, and decodes the resource formats the
// program uses (extended dialog templates, plain menus, icon groups).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumvex::pe {

struct Resource {
    uint32_t type = 0;
    uint32_t id = 0;  // numbered resources only
    uint32_t language = 0;
    std::vector<uint8_t> data;
};

struct Image {
    uint16_t machine = 0;  // 0x14c i386, 0x8664 x86-64
    uint16_t magic = 0;    // 0x10b PE32, 0x20b PE32+
    uint16_t subsystem = 0;
    std::vector<std::string> imports;  // DLL names as stored
    std::vector<std::string> importedFunctions;  // "dll!name", by ordinal "dll!#n"
    std::vector<Resource> resources;

    const Resource* Find(uint32_t type, uint32_t id) const;
};

// nullopt (and a reason) when the file is no PE image this reader understands.
std::optional<Image> ReadImage(const std::string& path, std::string& error);

// A name or number as resource formats store them (0xFFFF then an ordinal).
struct NameOrId {
    std::u16string name;
    std::optional<uint16_t> id;
    friend bool operator==(const NameOrId&, const NameOrId&) = default;
};

struct DialogControl {
    uint32_t helpId = 0, exStyle = 0, style = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    uint32_t id = 0;
    NameOrId windowClass;
    NameOrId title;
};

struct Dialog {
    uint32_t helpId = 0, exStyle = 0, style = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    NameOrId menu;
    NameOrId windowClass;
    std::u16string caption;
    uint16_t pointSize = 0, weight = 0;
    uint8_t italic = 0, charset = 0;
    std::u16string face;
    std::vector<DialogControl> controls;
};

struct MenuEntry {
    uint16_t flags = 0;
    uint16_t id = 0;  // none for a popup
    std::u16string text;
    std::vector<MenuEntry> items;  // a popup's items
};

struct IconGroupEntry {
    uint8_t width = 0, height = 0, colorCount = 0;
    uint16_t planes = 0, bitCount = 0;
    uint32_t bytes = 0;
    uint16_t iconId = 0;
};

// nullopt when the data is not in the expected format.
std::optional<Dialog> ParseDialogEx(const std::vector<uint8_t>& data);
std::optional<std::vector<MenuEntry>> ParseMenu(const std::vector<uint8_t>& data);
std::optional<std::vector<IconGroupEntry>> ParseIconGroup(const std::vector<uint8_t>& data);

}  // namespace lumvex::pe
