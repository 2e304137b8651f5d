// Which font file CreateFont draws with on Linux. fontconfig answers a face
// name, but reading its whole configuration costs milliseconds on every start;
// a program that knows its face beforehand names the file instead, and
// fontconfig is asked only when that file is gone or changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumvex::canvas {

// A face in a font file: the file's path and the face's index in it.
struct FaceFile {
    std::string path;
    int index = 0;
    friend bool operator==(const FaceFile&, const FaceFile&) = default;
};

// A weight of 600 or more asks for the bold face; anything less for the
// regular one, as Windows picks between the two faces a family installs.
constexpr bool IsBoldWeight(int weight) { return weight >= 600; }

// fontconfig's answer for a face name at regular or bold weight, upright and
// scalable: the full lookup, with every configured alias and substitute.
std::optional<FaceFile> LookUpFace(std::u16string_view family, bool bold);

// A face known without asking fontconfig: the file fontconfig gave for this
// name and weight, and that file's size in bytes then.
struct KnownFace {
    std::u16string_view family;
    bool bold = false;
    std::string_view path;
    int index = 0;
    uint64_t size = 0;
};

// From now on requests for the face's name and weight use its file while a
// regular file of that size is there (one stat per new request), and fall
// back to LookUpFace otherwise. A second call for the same name and weight
// replaces the first.
void SetKnownFace(const KnownFace& face);

// Opens fontconfig and reads its whole configuration now, as the first
// lookup would; false when it cannot be had. Safe on any thread: a program
// that will look faces up, or whose toolkit will, can have it read on another
// core meanwhile.
bool ReadFontConfiguration();

// The file a request for `family` at that weight is drawn with: the known
// face while its file is unchanged, fontconfig's answer otherwise.
std::optional<FaceFile> ResolveFace(std::u16string_view family, bool bold);

}  // namespace lumvex::canvas
