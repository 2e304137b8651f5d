// Writes five 30000-line keyed recordings (UTF-16LE with byte-order mark,
// decimal commas, CR LF) and the same series as plain gnuplot data files.
#include <cmath>
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-long-recordings OUTDIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    for (int g = 0; g < 5; ++g) {
        const std::string base = dir + "/long-" + std::to_string(g + 1);
        std::FILE* raz = std::fopen((base + ".raz").c_str(), "wb");
        std::FILE* dat = std::fopen((base + ".dat").c_str(), "w");
        if (!raz || !dat)
            return 1;
        std::fputc(0xFF, raz);
        std::fputc(0xFE, raz);
        for (int i = 0; i < 30000; ++i) {
            const double f = i / 29999.0;
            // A one-millivolt ripple keeps nearly every line a point of its own.
            const int mv = static_cast<int>(12900 - 1200 * f - 900 * std::pow(f, 8)) - 60 * g + (i % 2);
            const int t = i * (36000 - 2000 * g) / 30000;
            char line[64];
            const int n = std::snprintf(line, sizeof line, "U_%d=%d,%03d\r\n", t, mv / 1000, mv % 1000);
            for (int k = 0; k < n; ++k) {
                std::fputc(line[k], raz);
                std::fputc(0, raz);
            }
            std::fprintf(dat, "%d %d.%03d\n", t, mv / 1000, mv % 1000);
        }
        std::fclose(raz);
        std::fclose(dat);
    }
    return 0;
}
