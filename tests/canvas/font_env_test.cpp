// FREETYPE_PROPERTIES could switch the hinting interpreter and change every
// text width; the font engine pins it. Own process: the variable must be set
// before FreeType starts.
#include <gtest/gtest.h>

#include <cstdlib>

#include "canvas/painter.h"

namespace lumvex::canvas {
namespace {

TEST(FontEnvironment, InterpreterVersionCannotBeOverridden)
{
    auto font = CreateFont(u"Arial", 16, 0);
    ASSERT_TRUE(font);
    // The older interpreter would make this 180.
    EXPECT_EQ(font->Extent(u"Нет загруженных графиков.").cx, 182);
}

}  // namespace
}  // namespace lumvex::canvas

int main(int argc, char** argv)
{
    setenv("FREETYPE_PROPERTIES", "truetype:interpreter-version=35", 1);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
