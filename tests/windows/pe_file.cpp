/*
 * Turns the bytes of a Windows executable, and of the dialog, menu and icon group resources inside
 * it, into plain structures. ReadImage loads the whole file, walks the headers to the section
 * table, and uses that table through Offset to follow the addresses in the import and resource
 * directories. The three parsers work separately on a resource's raw bytes, such as the data
 * ReadImage stores. All of them read through Reader, whose failure flag stays set, so a whole run
 * of reads can be checked once at its end.
 */
#include "pe_file.h"

#include <fstream>
#include <functional>
#include <iterator>

namespace lumvex::pe {

namespace {

// Little-endian reads that fail softly past the end.
class Reader {
public:
    Reader(const std::vector<uint8_t>& data, size_t pos = 0) : data_(data), pos_(pos) {}
    bool ok() const { return ok_; }
    size_t pos() const { return pos_; }
    void seek(size_t pos) { pos_ = pos; }
    void align4() { pos_ = (pos_ + 3) & ~size_t(3); }

    // Takes 1 to 4 bytes. A read that would cross the end returns 0, clears ok_ for good and moves
    // to the end; a later seek moves the position but does not restore ok_.
    uint32_t get(int bytes)
    {
        if (pos_ + size_t(bytes) > data_.size()) {
            ok_ = false;
            pos_ = data_.size();
            return 0;
        }
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= uint32_t(data_[pos_ + size_t(i)]) << (8 * i);
        pos_ += size_t(bytes);
        return v;
    }
    uint8_t u8() { return uint8_t(get(1)); }
    uint16_t u16() { return uint16_t(get(2)); }
    uint32_t u32() { return get(4); }
    uint64_t u64()
    {
        // The low half is read in a statement of its own, because the operands of | have no fixed
        // order of evaluation.
        const uint64_t low = get(4);
        return low | uint64_t(get(4)) << 32;
    }

    // Reads up to and including the terminating zero. Since a failed read also yields 0, truncated
    // data ends the loop too.
    std::u16string string()
    {
        std::u16string s;
        for (char16_t c; ok_ && (c = char16_t(u16())) != 0;)
            s += c;
        return s;
    }
    // A first unit of 0 leaves both name and id empty. Any other value but 0xFFFF is already the
    // name's first character, so it is put back in front of the rest.
    NameOrId nameOrId()
    {
        NameOrId r;
        const uint16_t first = u16();
        if (first == 0xFFFF)
            r.id = u16();
        else if (first != 0)
            r.name = char16_t(first) + string();
        return r;
    }

private:
    // Held by reference: the vector must outlive the reader.
    const std::vector<uint8_t>& data_;
    size_t pos_;
    bool ok_ = true;
};

struct Section {
    uint32_t virtualAddress, virtualSize, rawSize, rawOffset;
};

// Maps an address in the loaded image to a place in the file: with virtualAddress 0x1000 and
// rawOffset 0x400, rva 0x1234 gives 0x234 + 0x400 = 0x634. The result is not compared with the
// file's size, so callers bound it themselves or read through Reader.
std::optional<size_t> Offset(const std::vector<Section>& sections, uint32_t rva)
{
    for (const Section& s : sections) {
        const uint32_t size = std::max(s.virtualSize, s.rawSize);
        if (rva >= s.virtualAddress && rva < s.virtualAddress + size)
            return size_t(rva - s.virtualAddress) + s.rawOffset;
    }
    return std::nullopt;
}

}  // namespace

// Ignores the language, so the first match in directory order wins. The pointer refers into
// resources and is good only while that vector is unchanged.
const Resource* Image::Find(uint32_t type, uint32_t id) const
{
    for (const Resource& r : resources) {
        if (r.type == type && r.id == id)
            return &r;
    }
    return nullptr;
}

std::optional<Image> ReadImage(const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return std::nullopt;
    }
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Reader r(file);
    if (r.u16() != 0x5A4D) {
        error = "no MZ header";
        return std::nullopt;
    }
    r.seek(0x3C);
    const uint32_t peOffset = r.u32();
    r.seek(peOffset);
    if (r.u32() != 0x00004550) {
        error = "no PE signature";
        return std::nullopt;
    }
    Image image;
    image.machine = r.u16();
    const uint16_t sectionCount = r.u16();
    r.u32(), r.u32(), r.u32();
    const uint16_t optionalSize = r.u16();
    r.u16();
    // The offsets below count from here, the start of the optional header.
    const size_t optional = r.pos();
    image.magic = r.u16();
    const bool plus = image.magic == 0x20b;
    // The same place in both formats: PE32+ widens the image base by 4 bytes but drops a 4-byte
    // field before it.
    r.seek(optional + 68);
    image.subsystem = r.u16();
    // PE32+ has four stack and heap sizes of 8 bytes instead of 4, hence 92 + 16 = 108.
    r.seek(optional + (plus ? 108 : 92));
    const uint32_t directoryCount = r.u32();
    // Uses its own reader, so r keeps its position and flag. A directory beyond the stored count
    // comes back as zeros, which the callers take as absent.
    auto directory = [&](uint32_t index) {
        if (index >= directoryCount)
            return std::pair<uint32_t, uint32_t>{0, 0};
        Reader d(file, optional + (plus ? 112 : 96) + 8 * index);
        const uint32_t rva = d.u32();
        return std::pair<uint32_t, uint32_t>{rva, d.u32()};
    };
    std::vector<Section> sections;
    // The section table follows the optional header at its stated size, which varies with the
    // number of directories.
    r.seek(optional + optionalSize);
    for (int i = 0; i < sectionCount; ++i) {
        const size_t at = r.pos();
        r.seek(at + 8);
        Section s{};
        s.virtualSize = r.u32();
        s.virtualAddress = r.u32();
        s.rawSize = r.u32();
        s.rawOffset = r.u32();
        sections.push_back(s);
        r.seek(at + 40);
    }
    if (!r.ok()) {
        error = "truncated headers";
        return std::nullopt;
    }

    // Imports: one descriptor per DLL, ended by an empty one.
    if (const auto [rva, size] = directory(1); rva != 0) {
        const auto at = Offset(sections, rva);
        if (!at) {
            error = "import table outside the sections";
            return std::nullopt;
        }
        for (Reader d(file, *at);; ) {
            const uint32_t lookup = d.u32();
            d.u32(), d.u32();
            const uint32_t name = d.u32();
            const uint32_t thunks = d.u32();
            if (!d.ok() || (lookup == 0 && name == 0 && thunks == 0))
                break;
            // An address in no section becomes the file's size, so the loop adds nothing and the
            // name stays empty.
            const auto nameAt = Offset(sections, name);
            std::string dll;
            for (size_t i = nameAt.value_or(file.size()); i < file.size() && file[i] != 0; ++i)
                dll += char(file[i]);
            image.imports.push_back(dll);

            // The lookup table (the address table where a linker left none):
            // an ordinal when the top bit is set, else the RVA of a hint and a name.
            const auto table = Offset(sections, lookup != 0 ? lookup : thunks);
            const size_t width = plus ? 8 : 4;
            for (Reader t(file, table.value_or(file.size()));;) {
                const uint64_t entry = plus ? t.u64() : t.u32();
                if (!t.ok() || entry == 0)
                    break;
                // The top bit is bit 31 or 63 by width: in PE32, 0x80000010 is ordinal 16 and is
                // listed as "dll!#16".
                if (entry >> (width * 8 - 1)) {
                    image.importedFunctions.push_back(dll + "!#" + std::to_string(entry & 0xFFFF));
                    continue;
                }
                std::string function;
                const auto nameAt = Offset(sections, uint32_t(entry));
                // The 2 skips the hint before the name.
                for (size_t i = nameAt.value_or(file.size()) + 2; i < file.size() && file[i] != 0; ++i)
                    function += char(file[i]);
                image.importedFunctions.push_back(dll + "!" + function);
            }
        }
    }

    // Resources: type, name and language directories, then the data entries.
    if (const auto [rva, size] = directory(2); rva != 0) {
        const auto base = Offset(sections, rva);
        if (!base) {
            error = "resource table outside the sections";
            return std::nullopt;
        }
        // Offsets within the tree count from the table's start, not from the image. res is passed
        // by value, so each branch carries the type and id gathered above it without touching its
        // siblings.
        std::function<void(size_t, int, Resource)> walk = [&](size_t dir, int level, Resource res) {
            Reader d(file, *base + dir + 12);
            // Named and numbered entries are counted separately but stored in one run; only the
            // sum matters, so the order of the two reads does not.
            const int entries = d.u16() + d.u16();
            for (int i = 0; i < entries && d.ok(); ++i) {
                const uint32_t name = d.u32();
                const uint32_t target = d.u32();
                Resource here = res;
                const uint32_t id = (name & 0x80000000u) != 0 ? 0xFFFFFFFFu : name;  // named: not ours
                (level == 0 ? here.type : level == 1 ? here.id : here.language) = id;
                if ((target & 0x80000000u) != 0) {
                    // Stops at the third level, which also keeps a directory that points back to
                    // itself from recursing without end.
                    if (level < 2)
                        walk(target & 0x7FFFFFFFu, level + 1, here);
                    continue;
                }
                Reader e(file, *base + target);
                // Unlike the offsets above, this is an image address and must go through Offset.
                // If the bytes do not fit in the file, the resource is still listed, with empty
                // data.
                const uint32_t dataRva = e.u32();
                const uint32_t dataSize = e.u32();
                const auto dataAt = Offset(sections, dataRva);
                if (dataAt && *dataAt + dataSize <= file.size())
                    here.data.assign(file.begin() + long(*dataAt), file.begin() + long(*dataAt + dataSize));
                image.resources.push_back(std::move(here));
            }
        };
        walk(0, 0, Resource{});
    }
    return image;
}

std::optional<Dialog> ParseDialogEx(const std::vector<uint8_t>& data)
{
    Reader r(data);
    if (r.u16() != 1 || r.u16() != 0xFFFF)
        return std::nullopt;
    Dialog d;
    d.helpId = r.u32();
    d.exStyle = r.u32();
    d.style = r.u32();
    const uint16_t count = r.u16();
    // The casts restore the sign: 0xFFFF becomes -1.
    d.x = int16_t(r.u16()), d.y = int16_t(r.u16()), d.cx = int16_t(r.u16()), d.cy = int16_t(r.u16());
    d.menu = r.nameOrId();
    d.windowClass = r.nameOrId();
    d.caption = r.string();
    // These fields are stored only when a font bit is set; reading them otherwise would shift
    // everything after them.
    if ((d.style & 0x48) != 0) {  // DS_SETFONT or DS_SHELLFONT
        d.pointSize = r.u16();
        d.weight = r.u16();
        d.italic = r.u8();
        d.charset = r.u8();
        d.face = r.string();
    }
    for (int i = 0; i < count; ++i) {
        // Each control starts on a 4-byte boundary counted from the start of the template, so data
        // must begin there.
        r.align4();
        DialogControl c;
        c.helpId = r.u32();
        c.exStyle = r.u32();
        c.style = r.u32();
        c.x = int16_t(r.u16()), c.y = int16_t(r.u16()), c.cx = int16_t(r.u16()), c.cy = int16_t(r.u16());
        c.id = r.u32();
        c.windowClass = r.nameOrId();
        c.title = r.nameOrId();
        // Length in bytes of the control's creation data, which is skipped to reach the next
        // control.
        const uint16_t extra = r.u16();
        r.seek(r.pos() + extra);
        d.controls.push_back(std::move(c));
    }
    if (!r.ok())
        return std::nullopt;
    return d;
}

std::optional<std::vector<MenuEntry>> ParseMenu(const std::vector<uint8_t>& data)
{
    Reader r(data);
    if (r.u16() != 0 || r.u16() != 0)  // plain menu: version 0, no extra header
        return std::nullopt;
    // Reads one menu level and calls itself for popups, whose items directly follow the popup's
    // text. All levels share r, so on return it stands at the popup's next sibling.
    std::function<std::vector<MenuEntry>()> level = [&] {
        std::vector<MenuEntry> items;
        while (r.ok()) {
            MenuEntry e;
            e.flags = r.u16();
            if ((e.flags & 0x10) == 0)  // MF_POPUP has no id
                e.id = r.u16();
            e.text = r.string();
            if ((e.flags & 0x10) != 0)
                e.items = level();
            // The end flag closes the level its item belongs to; on a popup that is the outer
            // level, not the popup's own. It is taken before e is moved away.
            const bool last = (e.flags & 0x80) != 0;  // MF_END
            items.push_back(std::move(e));
            if (last)
                break;
        }
        return items;
    };
    auto items = level();
    // Truncated data stops every level through r.ok(), and the half-read tree is dropped here.
    if (!r.ok())
        return std::nullopt;
    return items;
}

std::optional<std::vector<IconGroupEntry>> ParseIconGroup(const std::vector<uint8_t>& data)
{
    Reader r(data);
    if (r.u16() != 0 || r.u16() != 1)
        return std::nullopt;
    const uint16_t count = r.u16();
    std::vector<IconGroupEntry> out;
    // Entries take 14 bytes each. A width or height of 0 means 256 in this format and is passed on
    // as 0. A count of 0 gives an empty list, not nullopt.
    for (int i = 0; i < count; ++i) {
        IconGroupEntry e;
        e.width = r.u8();
        e.height = r.u8();
        e.colorCount = r.u8();
        r.u8();
        e.planes = r.u16();
        e.bitCount = r.u16();
        e.bytes = r.u32();
        e.iconId = r.u16();
        out.push_back(e);
    }
    if (!r.ok())
        return std::nullopt;
    return out;
}

}  // namespace lumvex::pe
