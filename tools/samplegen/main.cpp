// lumvex-samplegen OUTDIR        writes the sample recordings into OUTDIR
// lumvex-samplegen --bench FILE  writes a 30000-line keyed recording (about 1 MB)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "recordings.h"

namespace {

bool Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    // Binary mode keeps the bytes exactly as built, with no line-end translation, and an older
    // file is replaced.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream in a failed state and makes the write do nothing, so
    // this one test covers both.
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string_view(argv[1]) == "--bench") {
        if (!Write(argv[2], lumvex::samples::KeyedBenchRecording(30000))) {
            std::fprintf(stderr, "lumvex-samplegen: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: lumvex-samplegen OUTDIR | --bench FILE\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    // With ec this call does not throw; a directory that could not be made shows up as the first
    // failed Write.
    std::filesystem::create_directories(dir, ec);
    for (const auto& rec : lumvex::samples::AllSamples()) {
        // Stops at the first failure; samples already written stay in place.
        if (!Write(dir / rec.fileName, rec.bytes)) {
            std::fprintf(stderr, "lumvex-samplegen: cannot write %s\n", (dir / rec.fileName).string().c_str());
            return 1;
        }
        std::printf("%s\t%zu bytes\n", rec.fileName.c_str(), rec.bytes.size());
    }
    return 0;
}
