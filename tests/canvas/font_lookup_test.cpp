// Which file a font request draws with: a face named beforehand while its file
// is there unchanged, fontconfig's answer otherwise. Own process: the named
// faces and the fonts made from them are process-wide.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "canvas/font_lookup.h"
#include "canvas/painter.h"

namespace lumvex::canvas {
namespace {

namespace fs = std::filesystem;

constexpr std::u16string_view kText = u"Нет загруженных графиков.";

uint64_t SizeOf(const std::string& path) { return fs::file_size(path); }

TEST(FontLookup, NamedFaceServesWhileItsFileIsUnchanged)
{
    const std::optional<FaceFile> arial = LookUpFace(u"Arial", false);
    const std::optional<FaceFile> serif = LookUpFace(u"Liberation Serif", false);
    ASSERT_TRUE(arial && serif);
    ASSERT_NE(arial->path, serif->path) << "the cases need two different faces";
    const fs::path folder = fs::path(serif->path).parent_path();

    const struct {
        const char* name;
        std::string path;  // named for "Arial", regular
        uint64_t size;
        bool bold;         // the weight it is named for
        FaceFile expected;
    } cases[] = {
        {"fontconfig's own file", arial->path, SizeOf(arial->path), false, *arial},
        {"another file, as named", serif->path, SizeOf(serif->path), false, *serif},
        {"another file of another size: changed", serif->path, SizeOf(serif->path) + 1, false, *arial},
        {"a file that is gone", (folder / "no-such-face.ttf").string(), SizeOf(serif->path), false, *arial},
        {"a folder, not a file", folder.string(), SizeOf(serif->path), false, *arial},
        {"named for the bold weight only", serif->path, SizeOf(serif->path), true, *arial},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new name each time replaces the last, for both weights.
        SetKnownFace({u"Arial", false, "", 0, 0});
        SetKnownFace({u"Arial", true, "", 0, 0});
        SetKnownFace({u"Arial", c.bold, c.path, 0, c.size});
        EXPECT_EQ(ResolveFace(u"Arial", false), c.expected);
        EXPECT_EQ(LookUpFace(u"Arial", false), arial) << "fontconfig's answer stays its own";
    }
}

// A named face is what the text is drawn with: "Arial" named as Liberation
// Serif measures as Liberation Serif does, not as Liberation Sans.
TEST(FontLookup, FontsAreMadeFromTheNamedFace)
{
    const std::optional<FaceFile> serif = LookUpFace(u"Liberation Serif", false);
    ASSERT_TRUE(serif);
    SetKnownFace({u"Arial", false, serif->path, serif->index, SizeOf(serif->path)});
    const auto named = CreateFont(u"Arial", 16, 400);
    const auto asSerif = CreateFont(u"Liberation Serif", 16, 400);
    ASSERT_TRUE(named && asSerif);
    EXPECT_EQ(named->Extent(kText), asSerif->Extent(kText));
    EXPECT_NE(named->Extent(kText).cx, 182) << "182 pixels is Liberation Sans' width";
}

}  // namespace
}  // namespace lumvex::canvas
