// Static checks of both Windows executables: the 32-bit one cannot run on these
// machines at all, so this is everything that can be known of it. The
// resources are compared with the program's own tables (res/), which the other
// backends build their windows from: one set of texts, ids and layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "pe_file.h"
#include "res/dialogs.h"
#include "res/menu.h"

namespace lumvex::pe {
namespace {

// Resource type numbers as the Windows resource directory stores them. Get() looks entries up by
// these, and ResourcesAreRussian counts entries of exactly these five types.
constexpr uint32_t kIcon = 3, kMenu = 4, kDialog = 5, kGroupIcon = 14, kManifest = 24;
// A language identifier, compared as a whole number, so a Russian resource filed under another
// sublanguage or as neutral would fail.
constexpr uint32_t kRussian = 1049;

// One row of the parameter table at the end of the file. The rows are initialised by position, so
// the order of these fields must match the rows there.
struct Build {
    const char* file;
    const char* selfCheck;  // the same program with its self-check, built beside it
    // Also picks the test name suffix at the bottom, so it has to differ between the rows.
    uint16_t machine;
    uint16_t magic;
    const char* manifestArchitecture;  // of the second common-controls dependency
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Build.
// Without it a failing test would print the struct as raw bytes.
void PrintTo(const Build& build, std::ostream* os) { *os << build.file; }

std::string OutDir()
{
    // The environment variable wins over the macro of the same name, which is the directory fixed
    // at build time. This lets already built tests check executables lying elsewhere.
    const char* env = std::getenv("LUMVEX_WIN_OUT");
    return env != nullptr ? env : LUMVEX_WIN_OUT;
}

// GoogleTest makes a new fixture object for every test and parameter, so the executable is read
// and parsed anew each time and no test sees state left by another.
class WindowsExe : public testing::TestWithParam<Build> {
protected:
    void SetUp() override
    {
        path_ = OutDir() + "/" + GetParam().file;
        std::string error;
        auto image = ReadImage(path_, error);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests may rely on
        // image_ being filled.
        ASSERT_TRUE(image) << path_ << ": " << error;
        image_ = std::move(*image);
    }
    // Looks up one resource of the parsed image. The reference points into image_, so it is good
    // for the length of the test as long as image_ is not changed.
    const Resource& Get(uint32_t type, uint32_t id)
    {
        const Resource* r = image_.Find(type, id);
        if (r == nullptr) {
            // The failure is recorded but does not stop the test, because ASSERT macros cannot be
            // used in a function that returns a value. The caller goes on with a
            // default-constructed resource, which is static so that the returned reference stays
            // valid.
            ADD_FAILURE() << "resource type " << type << " id " << id << " missing";
            static const Resource none;
            return none;
        }
        return *r;
    }
    std::string path_;
    Image image_;
};

std::string Lower(std::string s)
{
    // The lambda takes unsigned char because tolower is undefined for negative values, which plain
    // char can give for bytes above 0x7F.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

TEST_P(WindowsExe, IsAGuiExecutableForItsArchitecture)
{
    EXPECT_EQ(image_.machine, GetParam().machine);
    EXPECT_EQ(image_.magic, GetParam().magic);
    EXPECT_EQ(image_.subsystem, 2) << "not the Windows GUI subsystem";
}

TEST_P(WindowsExe, ImportsOnlySystemDlls)
{
    // Names are in lower case because the imported ones go through Lower() before the lookup. A
    // new system dependency has to be added here in that form.
    const std::set<std::string> system = {"kernel32.dll", "user32.dll",  "gdi32.dll",    "comctl32.dll",
                                          "comdlg32.dll", "shell32.dll", "advapi32.dll", "msvcrt.dll"};
    // With an empty list the loop below would pass without having checked anything.
    ASSERT_FALSE(image_.imports.empty());
    for (const std::string& dll : image_.imports)
        EXPECT_TRUE(system.count(Lower(dll))) << dll << " is not a system DLL";
}

TEST_P(WindowsExe, RegistersNothing)
{
    // The program keeps no setting and associates no file type itself: the
    // user does that through Windows' "Open with". It imports no function that
    // writes the registry, an .ini file or the shell's associations.
    struct Writer {
        const char* dll;
        const char* prefix;
    };
    // Matching by prefix covers whole families, with their A and W variants. "Reg" takes in
    // registry reads too, so a mere query through advapi32.dll also fails the test.
    constexpr std::array<Writer, 6> writers = {{{"advapi32.dll", "Reg"},
                                                {"shlwapi.dll", "SHReg"},
                                                {"shlwapi.dll", "SHSetValue"},
                                                {"shell32.dll", "SHChangeNotify"},
                                                {"kernel32.dll", "WritePrivateProfile"},
                                                {"kernel32.dll", "WriteProfile"}}};
    ASSERT_FALSE(image_.importedFunctions.empty());
    for (const std::string& imported : image_.importedFunctions) {
        // Entries have the form dll!function. For example "KERNEL32.dll!WriteProfileStringW"
        // splits into "kernel32.dll" and "WriteProfileStringW", which the last row of the table
        // catches.
        const size_t bang = imported.find('!');
        const std::string dll = Lower(imported.substr(0, bang)), function = imported.substr(bang + 1);
        for (const Writer& w : writers)
            EXPECT_FALSE(dll == w.dll && function.starts_with(w.prefix)) << imported;
    }
}

// Reads a whole file unchanged: binary mode prevents newline translation, and the string keeps
// embedded zero bytes, so find() searches past them. A file that cannot be opened gives an empty
// string, in which no marker is ever found.
std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_P(WindowsExe, CarriesNoFontOrImageLibrary)
{
    // The Windows build draws text with the system; nothing of FreeType,
    // fontconfig or libpng may be linked in statically either.
    const std::string bytes = Bytes(path_);
    for (const char* marker : {"FreeType", "fontconfig", "libpng"})
        EXPECT_EQ(bytes.find(marker), std::string::npos) << marker;
}

TEST_P(WindowsExe, HoldsNoSelfCheck)
{
    // Texts of the self-check's report and usage. Each must be found in the
    // self-check program, so that not finding it in the shipped one proves
    // something.
    const std::string shipped = Bytes(path_);
    const std::string selfCheck = Bytes(OutDir() + "/" + GetParam().selfCheck);
    // Stops with the file name if the self-check program is absent or empty, instead of reporting
    // every marker as missing.
    ASSERT_FALSE(selfCheck.empty()) << GetParam().selfCheck;
    for (const char* marker : {" passed, ", "common controls 6 loaded through the manifest",
                               "release removes the readout", "usage: lumvex-selfcheck"}) {
        EXPECT_NE(selfCheck.find(marker), std::string::npos) << marker << " (self-check)";
        EXPECT_EQ(shipped.find(marker), std::string::npos) << marker;
    }
}

TEST_P(WindowsExe, ReadsNoEnvironment)
{
    // The imported functions are read right: calls the program makes are there.
    auto imported = [&](std::string_view name) {
        // Compares the full function name after the '!', whatever DLL it comes from. Without a
        // '!', npos + 1 wraps to 0 and the whole entry is compared. As the match is exact, the A
        // and W variants have to be listed separately below.
        return std::any_of(image_.importedFunctions.begin(), image_.importedFunctions.end(),
                           [&](std::string_view f) { return f.substr(f.find('!') + 1) == name; });
    };
    for (const char* used : {"SetDIBitsToDevice", "GetOpenFileNameW", "DialogBoxParamW", "MessageBoxW"})
        EXPECT_TRUE(imported(used)) << used;
    // None that reads a variable or the raw command line (the runtime's own
    // start-up data, __winitenv and __wgetmainargs, is no call of ours).
    for (const char* reader : {"GetEnvironmentVariableA", "GetEnvironmentVariableW", "GetEnvironmentStrings",
                               "GetEnvironmentStringsW", "getenv", "_wgetenv", "getenv_s", "_wgetenv_s", "_dupenv_s",
                               "_wdupenv_s", "GetCommandLineA", "GetCommandLineW", "CommandLineToArgvW"})
        EXPECT_FALSE(imported(reader)) << reader;
    // Nor a name of a variable of ours, in either encoding.
    const std::string bytes = Bytes(path_);
    EXPECT_EQ(bytes.find("LUMVEX_"), std::string::npos);
    // The length is given because the literal holds zero bytes: seven characters of two bytes make
    // 14. Without it the string would end after the first letter.
    EXPECT_EQ(bytes.find(std::string("L\0U\0M\0V\0E\0X\0_\0", 14)), std::string::npos);
}

TEST_P(WindowsExe, ResourcesAreRussian)
{
    int ours = 0;
    for (const Resource& r : image_.resources) {
        // Resources of other types are left out of both the language check and the count.
        if (r.type == kIcon || r.type == kMenu || r.type == kDialog || r.type == kGroupIcon || r.type == kManifest) {
            ++ours;
            EXPECT_EQ(r.language, kRussian) << "type " << r.type << " id " << r.id;
        }
    }
    // The sum is 14. It catches a dropped or added resource, which the language check alone would
    // let through.
    EXPECT_EQ(ours, 2 + 1 + 1 + 1 + 9);  // dialogs, menu, icon group, manifest, icon images
}

// Compares the header of a parsed dialog with the program's own table. The expectations are
// non-fatal, so one run shows every field that differs; controls are left to the callers.
void ExpectTemplate(const Dialog& d, const platform::DialogTemplate& t)
{
    EXPECT_EQ(d.style, t.style);
    EXPECT_EQ(d.exStyle, t.exStyle);
    EXPECT_EQ(d.helpId, 0u);
    // Comparing position and size as one array gives a single failure that shows all four numbers.
    EXPECT_EQ((std::array<int, 4>{d.x, d.y, d.cx, d.cy}), (std::array<int, 4>{t.x, t.y, t.cx, t.cy}));
    EXPECT_EQ(d.caption, t.caption);
    EXPECT_EQ(d.windowClass, NameOrId{}) << "no window class of its own";
    EXPECT_EQ(d.face, t.fontFace);
    EXPECT_EQ(d.pointSize, t.fontPoints);
    EXPECT_EQ(d.weight, t.fontWeight);
    EXPECT_EQ(d.italic, 0);
    EXPECT_EQ(d.charset, 1) << "DEFAULT_CHARSET";
    // A template names its menu by number, so the text half of NameOrId stays empty. Without a
    // menu both halves are empty.
    if (t.menu != nullptr)
        EXPECT_EQ(d.menu, (NameOrId{u"", uint16_t(t.menu->id)}));
    else
        EXPECT_EQ(d.menu, NameOrId{});
}

TEST_P(WindowsExe, MainWindowTemplate)
{
    const auto d = ParseDialogEx(Get(kDialog, IDD_LUMVEX_DIALOG).data);
    ASSERT_TRUE(d);
    // Literal values next to the table comparison below: if table and resource were changed
    // together, they would still agree with each other, but not with these.
    EXPECT_EQ(d->style, 0x90CA00C8u);
    EXPECT_EQ(d->exStyle, 0x00040000u) << "WS_EX_APPWINDOW";
    EXPECT_EQ(d->weight, 0);
    EXPECT_TRUE(d->controls.empty());
    ExpectTemplate(*d, res::kMainDialog);
}

TEST_P(WindowsExe, AboutBoxTemplate)
{
    const auto d = ParseDialogEx(Get(kDialog, IDD_ABOUTBOX).data);
    ASSERT_TRUE(d);
    ExpectTemplate(*d, res::kAboutBox);
    EXPECT_EQ(d->caption, u"О програме");
    const auto controls = res::kAboutBox.Controls();
    // Fatal, because the loop indexes both lists with the same i.
    ASSERT_EQ(d->controls.size(), controls.size());
    for (size_t i = 0; i < controls.size(); ++i) {
        SCOPED_TRACE("control " + std::to_string(i + 1));
        const DialogControl& c = d->controls[i];
        const platform::ControlTemplate& t = controls[i];
        EXPECT_EQ(c.style, t.style);
        EXPECT_EQ(c.exStyle, 0u);
        // The cast lets an id stored as 0xFFFFFFFF equal -1 in the table.
        EXPECT_EQ(int32_t(c.id), t.id);
        EXPECT_EQ((std::array<int, 4>{c.x, c.y, c.cx, c.cy}), (std::array<int, 4>{t.x, t.y, t.cx, t.cy}));
        const bool button = t.kind == platform::ControlKind::PushButton;
        // A dialog template may give a control's class as a predefined number, 0x80 for buttons
        // and 0x82 for statics, or by name. Both forms mean the same to Windows, so either is
        // accepted, the name in any letter case.
        const bool known = c.windowClass == NameOrId{u"", uint16_t(button ? 0x80 : 0x82)} ||
                           Lower(std::string(c.windowClass.name.begin(), c.windowClass.name.end())) ==
                               (button ? "button" : "static");
        EXPECT_TRUE(known) << "window class";
        // An icon control keeps the number of its icon in the title field, while the other kinds
        // keep their text there and have no number.
        if (t.kind == platform::ControlKind::IconPicture)
            EXPECT_EQ(c.title, (NameOrId{u"", uint16_t(t.iconId)}));
        else
            EXPECT_EQ(c.title, (NameOrId{std::u16string(t.text), std::nullopt}));
    }
}

// Walks the parsed menu and the program's table side by side, calling itself for each popup. The
// where argument grows with the depth: the submenu of the third bar item is reported as "bar.3".
void ExpectMenu(const std::vector<MenuEntry>& got, std::span<const platform::MenuItem> want, const std::string& where)
{
    // Leaves just this call, not the test: the caller goes on with its next item.
    ASSERT_EQ(got.size(), want.size()) << where;
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(where + " item " + std::to_string(i + 1));
        const bool last = i + 1 == want.size();
        // The last entry of every level carries the end mark, so a popup that closes its level has
        // 0x10 | 0x80 = 0x90 and a plain item in the middle has 0.
        const uint16_t flags = uint16_t((want[i].IsPopup() ? 0x10 : 0) | (last ? 0x80 : 0));
        EXPECT_EQ(got[i].flags, flags) << "only MF_POPUP and MF_END";
        EXPECT_EQ(got[i].text, want[i].text);
        // A popup entry has no command id in this format, so ids are compared for plain items
        // alone.
        if (want[i].IsPopup())
            ExpectMenu(got[i].items, want[i].Submenu(), where + "." + std::to_string(i + 1));
        else
            EXPECT_EQ(got[i].id, want[i].commandId);
    }
}

TEST_P(WindowsExe, MenuMatchesTheProgramsTable)
{
    const auto menu = ParseMenu(Get(kMenu, IDR_MENU).data);
    ASSERT_TRUE(menu) << "not a plain menu";
    // A size mismatch inside this helper does not end the test, which is why the size is asserted
    // again before the indexing below.
    ExpectMenu(*menu, res::kMainMenu.Items(), "bar");
    // The texts that a garbled code page would break first.
    ASSERT_EQ(menu->size(), 5u);
    EXPECT_EQ((*menu)[2].items[0].text, u"\u21161");
    EXPECT_EQ((*menu)[4].text, u"О программе...");
}

TEST_P(WindowsExe, IconHasNineImages)
{
    const auto group = ParseIconGroup(Get(kGroupIcon, IDR_MAINFRAME).data);
    ASSERT_TRUE(group);
    // Pairs of width and bit depth. The set ignores order and folds duplicates, so the final
    // comparison tells which variants exist, not how often.
    std::set<std::pair<int, int>> seen;
    for (const IconGroupEntry& e : *group) {
        SCOPED_TRACE(std::to_string(e.width) + " px, " + std::to_string(e.bitCount) + " bpp");
        EXPECT_EQ(e.width, e.height);
        EXPECT_EQ(e.planes, 1);
        // The field is a single byte and cannot hold 256, so icons of 8 bits and more have 0 here.
        EXPECT_EQ(e.colorCount, e.bitCount == 4 ? 16 : 0);
        seen.insert({e.width, e.bitCount});
        const Resource& image = Get(kIcon, e.iconId);
        ASSERT_EQ(image.data.size(), e.bytes);
        // The header reads below go up to byte 14, so a shorter image must end the test first.
        ASSERT_GE(image.data.size(), 40u);
        // Puts a little-endian 32-bit value together byte by byte, independent of the byte order
        // and alignment rules of the machine running the test.
        auto u32 = [&](size_t at) {
            return uint32_t(image.data[at]) | uint32_t(image.data[at + 1]) << 8 | uint32_t(image.data[at + 2]) << 16 |
                   uint32_t(image.data[at + 3]) << 24;
        };
        EXPECT_EQ(u32(0), 40u) << "BITMAPINFOHEADER";
        EXPECT_EQ(u32(4), e.width);
        EXPECT_EQ(u32(8), 2u * e.height) << "colour rows and mask rows";
        EXPECT_EQ(image.data[14], e.bitCount);
        // Palette, colour rows, 1-bit mask rows: nothing more, nothing less.
        const size_t palette = e.bitCount <= 8 ? (size_t(1) << e.bitCount) * 4 : 0;
        // Rows are padded to whole 32-bit units. For 16 px at 4 bpp a colour row is (64 + 31) / 32
        // * 4 = 8 bytes, 128 in all; the mask has 4 bytes a row, 64 in all. With a palette of 64
        // and the header of 40 the image is 296 bytes.
        const size_t colour = size_t((e.width * e.bitCount + 31) / 32 * 4) * e.height;
        const size_t mask = size_t((e.width + 31) / 32 * 4) * e.height;
        EXPECT_EQ(image.data.size(), 40 + palette + colour + mask);
    }
    std::set<std::pair<int, int>> wanted;
    for (int size : {48, 32, 16})
        for (int bits : {4, 8, 24})
            wanted.insert({size, bits});
    EXPECT_EQ(seen, wanted);
}

TEST_P(WindowsExe, ManifestAsksForCommonControls6)
{
    const Resource& r = Get(kManifest, 1);
    const std::string xml(r.data.begin(), r.data.end());
    EXPECT_NE(xml.find(R"(<assemblyIdentity version="1.0.0.0" name="MyCompany.MyProduct.Lumvex" type="win32"/>)"),
              std::string::npos);
    size_t dependencies = 0;
    // Counts the matches: ++at moves one character past the start of a match, or the same one
    // would be found forever. The text is compared literally, so attribute order and spacing in
    // the manifest matter.
    for (size_t at = 0; (at = xml.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"", at)) !=
                        std::string::npos;
         ++at)
        ++dependencies;
    EXPECT_EQ(dependencies, 2u);
    // Of the two dependencies counted above, one must be for any architecture and one for that of
    // this build.
    EXPECT_NE(xml.find(R"(processorArchitecture="*")"), std::string::npos);
    EXPECT_NE(xml.find(std::string("processorArchitecture=\"") + GetParam().manifestArchitecture + "\""),
              std::string::npos);
    EXPECT_EQ(xml.find("requestedExecutionLevel"), std::string::npos) << "no execution level";
    EXPECT_EQ(xml.find("</assembly>") != std::string::npos, true);
}

TEST_P(WindowsExe, ManifestDeclaresPerMonitorDpiAwarenessOlderSystemsIgnore)
{
    const Resource& r = Get(kManifest, 1);
    const std::string xml(r.data.begin(), r.data.end());
    // The element Windows reads from Windows 10 1703 on, where the assembly's
    // application settings are (the asm.v3 namespace).
    const size_t settings = xml.find(R"(<application xmlns="urn:schemas-microsoft-com:asm.v3">)");
    const size_t open = xml.find("<windowsSettings>", settings);
    const size_t awareness = xml.find(
        R"(<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2</dpiAwareness>)",
        open);
    const size_t close = xml.find("</windowsSettings>", open);
    ASSERT_NE(settings, std::string::npos);
    ASSERT_NE(open, std::string::npos);
    ASSERT_NE(awareness, std::string::npos);
    EXPECT_LT(awareness, close);
    EXPECT_LT(close, xml.find("</application>", open));
    // Not the older dpiAware element: Windows 8.1 would take "true/pm" for
    // the first per-monitor awareness and Windows 7 "true" for system
    // awareness, neither of which the window scales for. Without it they
    // enlarge the window themselves, as before.
    EXPECT_EQ(xml.find("dpiAware>"), std::string::npos);
    EXPECT_EQ(xml.find("<dpiAware "), std::string::npos);
}

TEST_P(WindowsExe, StartsWithoutTheDpiFunctionsOfWindows10)
{
    // An import the system lacks stops a program before it starts: the
    // functions Windows 7 and 8 lack are looked up by name at run time.
    const std::string bytes = Bytes(path_);
    for (const char* name :
         {"GetDpiForWindow", "GetDpiForSystem", "GetSystemMetricsForDpi", "AdjustWindowRectExForDpi"}) {
        EXPECT_FALSE(std::any_of(image_.importedFunctions.begin(), image_.importedFunctions.end(),
                                 [&](std::string_view f) { return f.substr(f.find('!') + 1) == name; }))
            << name;
        EXPECT_NE(bytes.find(std::string(name) + '\0'), std::string::npos) << name << " looked up";
    }
}

// Runs every test above once per executable. The function at the end supplies the suffix, giving
// names such as Builds/WindowsExe.MainWindowTemplate/x64; GoogleTest requires suffixes to be
// unique.
INSTANTIATE_TEST_SUITE_P(Builds, WindowsExe,
                         testing::Values(Build{"lumvex-x86.exe", "lumvex-selfcheck-x86.exe", 0x14c, 0x10b, "x86"},
                                         Build{"lumvex-x64.exe", "lumvex-selfcheck-x64.exe", 0x8664, 0x20b,
                                               "amd64"}),
                         [](const testing::TestParamInfo<Build>& info) {
                             return info.param.machine == 0x14c ? std::string("x86") : std::string("x64");
                         });

}  // namespace
}  // namespace lumvex::pe
