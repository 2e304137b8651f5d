// The floor of the export's work: reading the recordings' bytes and encoding
// the picture with the same PNG encoder, nothing else. export-vs-gnuplot runs
// it beside lumvex-plot.
//   export-floor                           starts and ends: the cost of a process
//   export-floor PIXELS OUT.png FILE...    PIXELS: width and height (32-bit words)
//                                          then the picture's 0xFFRRGGBB pixels;
//                                          prints the milliseconds of reading and
//                                          of encoding
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "canvas/bitmap.h"

namespace {

bool ReadPixels(const char* path, std::vector<uint32_t>& words)
{
    std::FILE* in = std::fopen(path, "rb");
    if (!in)
        return false;
    uint32_t size[2];
    bool ok = std::fread(size, sizeof size, 1, in) == 1;
    if (ok) {
        words.resize(size_t(size[0]) * size[1] + 2);
        words[0] = size[0];
        words[1] = size[1];
        ok = std::fread(words.data() + 2, 4, words.size() - 2, in) == words.size() - 2;
    }
    std::fclose(in);
    return ok;
}

// Every byte of the file through one buffer, as a reader that keeps nothing would read it.
bool ReadBytes(const char* path, std::vector<char>& buffer)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ssize_t got;
    while ((got = ::read(fd, buffer.data(), buffer.size())) > 0) {
    }
    ::close(fd);
    return got == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    lumvex::PlaceBigBlocksOnHugePages(true);  // as lumvex-plot allocates
    if (argc == 1)
        return 0;
    if (argc < 4) {
        std::fputs("usage: export-floor [PIXELS OUT.png FILE...]\n", stderr);
        return 2;
    }
    std::vector<uint32_t> words;
    if (!ReadPixels(argv[1], words)) {
        std::fprintf(stderr, "export-floor: cannot read %s\n", argv[1]);
        return 1;
    }
    lumvex::canvas::Bitmap picture{static_cast<int>(words[0]), static_cast<int>(words[1])};
    std::copy(words.begin() + 2, words.end(), picture.Bits());

    // The work twice, the second timed: what a process fresh from its start
    // pays once (the first touch of code and memory, a thread's stack) is
    // left out, so the floor is as low as the work can go.
    using Ms = std::chrono::duration<double, std::milli>;
    double readMs = 0, encodeMs = 0;
    std::vector<char> buffer(64 * 1024);  // the reader's own read size
    for (int pass = 0; pass < 2; ++pass) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 3; i < argc; ++i)
            if (!ReadBytes(argv[i], buffer))
                return 1;
        const auto read = std::chrono::steady_clock::now();
        if (!lumvex::canvas::WritePng(picture, argv[2]))
            return 1;
        const auto end = std::chrono::steady_clock::now();
        readMs = Ms(read - start).count();
        encodeMs = Ms(end - read).count();
    }
    std::printf("%.3f %.3f\n", readMs, encodeMs);
    return 0;
}
