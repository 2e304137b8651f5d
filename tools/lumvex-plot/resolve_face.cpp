// Run while building: asks fontconfig, through the canvas's own lookup, which
// file the plot's face is, and writes it as a header for lumvex-plot. The
// program then names that file at start instead of reading fontconfig's whole
// configuration, and asks fontconfig only when the file is gone or changed.
//   resolve-face OUTPUT.h
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "canvas/font_lookup.h"
#include "plot/style.h"

namespace {

// The path as the body of a C++ string literal.
std::string Escaped(const std::string& path)
{
    std::string out;
    for (const char c : path) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u >= 0x7F) {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", u);
            out += octal;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: resolve-face OUTPUT.h\n", stderr);
        return 2;
    }
    // Without a face (no fonts on the build machine) the program asks fontconfig every time.
    std::string path;
    int index = 0;
    unsigned long long size = 0;
    struct stat st;
    if (const auto face = lumvex::canvas::LookUpFace(lumvex::kLabelFont.face, lumvex::canvas::IsBoldWeight(lumvex::kLabelFont.weight));
        face && ::stat(face->path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        path = face->path;
        index = face->index;
        size = static_cast<unsigned long long>(st.st_size);
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out)
        return 1;
    std::fprintf(out,
                 "// Written by resolve-face while building: the file fontconfig gave for the plot's face.\n"
                 "#pragma once\n"
                 "inline constexpr char kPlotFacePath[] = \"%s\";\n"
                 "inline constexpr int kPlotFaceIndex = %d;\n"
                 "inline constexpr unsigned long long kPlotFaceSize = %lluULL;\n",
                 Escaped(path).c_str(), index, size);
    return std::fclose(out) == 0 ? 0 : 1;
}
