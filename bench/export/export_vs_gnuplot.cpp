// The export beside gnuplot and beside the floor of its own work, in one run.
//
// Five 30000-line recordings go to one PNG three ways, round after round
// (interleaved, so that whatever else the machine does falls on all alike):
//   lumvex-plot -o OUT FILE...              the export as shipped
//   gnuplot's png terminal                  the same five curves over a grid, same size
//   export-floor                            reading the same files' bytes and encoding the
//                                           same picture with the same encoder; its process
//                                           start is timed by a run that does nothing
// and in the same rounds the vector pictures:
//   lumvex-plot -o OUT.svg / OUT.pdf        the same five curves as SVG and PDF
//   gnuplot's svg and pdfcairo terminals    the same curves over a grid, same size
// Medians of the wall times give the ratios with their targets; peak
// memory comes from the system's count of each process. The export's peak is
// also taken for recordings of ten times the bytes that give the same picture:
// it should not depend on the input's size.
//   export-vs-gnuplot [ROUNDS]              default 20
#include <fcntl.h>
#include <png.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr double kGnuplotTarget = 20.0;  // at least this many times faster than gnuplot
constexpr double kFloorTarget = 3.0;     // at most this many times the floor
constexpr double kCatTarget = 1.3;       // at most this many times `cat` of the same files into a pipe
constexpr double kVectorTarget = 5.0;    // SVG and PDF: at least this many times faster than gnuplot

struct Run {
    double wallMs = 0;
    double cpuMs = 0;
    long peakKiB = 0;
    bool ok = false;
    std::string out;  // what it printed
};

// Runs a program with standard output into a file (read back) and standard
// error discarded. Without a file its output goes into a pipe this process
// drains (and drops), as a program at the other end of a pipe would.
Run Spawn(const std::vector<std::string>& args, const fs::path& outFile)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int pipeEnds[2] = {-1, -1};
    if (outFile.empty() && ::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFile.empty())
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (outFile.empty()) {
        ::close(pipeEnds[1]);
        static char sink[64 * 1024];
        while (spawned == 0 && ::read(pipeEnds[0], sink, sizeof sink) > 0) {
        }
        ::close(pipeEnds[0]);
    }
    if (spawned != 0)
        return run;
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    run.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    run.peakKiB = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!outFile.empty()) {
        std::ifstream in(outFile);
        std::getline(in, run.out);
    }
    return run;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one;
    in >> one;
    return one.empty() ? "?" : one;
}

// The picture's pixels as export-floor reads them; false when it is no PNG.
bool WritePixels(const fs::path& png, const fs::path& pixels, int& width, int& height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, png.c_str()))
        return false;
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint32_t> words(2 + size_t(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, words.data() + 2, 0, nullptr))
        return false;
    width = int(image.width);
    height = int(image.height);
    words[0] = image.width;
    words[1] = image.height;
    for (size_t i = 2; i < words.size(); ++i)
        words[i] |= 0xFF000000u;
    std::ofstream out(pixels, std::ios::binary);
    out.write(reinterpret_cast<const char*>(words.data()), std::streamsize(words.size() * 4));
    return bool(out);
}

// The same recording with every line followed by nine repeats of its value:
// ten times the bytes, the same points (a repeated value adds none), so the
// same picture.
bool WriteRepeated(const fs::path& from, const fs::path& to)
{
    std::ifstream in(from, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream out(to, std::ios::binary);
    out.write(bytes.data(), 2);  // the byte-order mark
    for (size_t begin = 2; begin < bytes.size();) {
        size_t end = begin;
        while (end + 1 < bytes.size() && bytes[end] != '\n')
            end += 2;
        end = std::min(end + 2, bytes.size());
        for (int k = 0; k < 10; ++k)
            out.write(bytes.data() + begin, std::streamsize(end - begin));
        begin = end;
    }
    return bool(out);
}

struct Series {
    std::vector<double> wall, cpu;
    long peakKiB = 0;
    void Add(const Run& r)
    {
        wall.push_back(r.wallMs);
        cpu.push_back(r.cpuMs);
        peakKiB = std::max(peakKiB, r.peakKiB);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    char pattern[] = "/tmp/lumvex-export-bench-XXXXXX";
    if (!::mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path dir = pattern;
    struct Cleanup {
        fs::path dir;
        ~Cleanup() { fs::remove_all(dir); }
    } cleanup{dir};
    const fs::path out = dir / "stdout";

    if (!Spawn({MAKE_LONG_RECORDINGS, dir.string()}, out).ok) {
        std::fputs("export-vs-gnuplot: cannot write the recordings\n", stderr);
        return 1;
    }
    std::vector<std::string> files, repeated;
    for (int g = 1; g <= 5; ++g) {
        files.push_back((dir / ("long-" + std::to_string(g) + ".raz")).string());
        repeated.push_back((dir / ("repeated-" + std::to_string(g) + ".raz")).string());
        if (!WriteRepeated(files.back(), repeated.back())) {
            std::fputs("export-vs-gnuplot: cannot write the recordings\n", stderr);
            return 1;
        }
    }
    auto with = [](std::vector<std::string> head, const std::vector<std::string>& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    const std::vector<std::string> exportRun = with({LUMVEX_PLOT, "-o", (dir / "lumvex.png").string()}, files);
    const std::vector<std::string> repeatedRun = with({LUMVEX_PLOT, "-o", (dir / "repeated.png").string()}, repeated);
    const std::vector<std::string> floorRun =
        with({EXPORT_FLOOR, (dir / "pixels").string(), (dir / "floor.png").string()}, files);
    const std::vector<std::string> floorStart = {EXPORT_FLOOR};
    const std::vector<std::string> gnuplotRun = {"gnuplot", (dir / "plot.gp").string()};
    const std::vector<std::string> catRun = with({"cat"}, files);
    const std::vector<std::string> helpRun = {LUMVEX_PLOT, "--help"};
    const std::vector<std::string> trueRun = {"true"};

    // The export decides the picture's size; gnuplot draws the same curves at that size.
    int width = 0, height = 0;
    if (!Spawn(exportRun, out).ok || !WritePixels(dir / "lumvex.png", dir / "pixels", width, height)) {
        std::fputs("export-vs-gnuplot: lumvex-plot failed\n", stderr);
        return 1;
    }
    // gnuplot's script for a terminal: the five curves over a grid.
    auto script = [&](const std::string& name, const std::string& terminal, const std::string& output) {
        std::ofstream gp(dir / name);
        gp << "set terminal " << terminal << "\n"
           << "set output '" << (dir / output).string() << "'\nset grid\nplot ";
        for (int g = 1; g <= 5; ++g)
            gp << (g > 1 ? ", " : "") << "'" << (dir / ("long-" + std::to_string(g) + ".dat")).string()
               << "' with lines";
        gp << "\n";
    };
    const std::string size = std::to_string(width) + "," + std::to_string(height);
    script("plot.gp", "png size " + size, "gnuplot.png");
    // The pictures' pages alike: pixels, and for the PDF those pixels at 96 an inch.
    script("svg.gp", "svg size " + size, "gnuplot.svg");
    char inches[64];
    std::snprintf(inches, sizeof inches, "%.4fin,%.4fin", width / 96.0, height / 96.0);
    script("pdf.gp", std::string("pdfcairo size ") + inches, "gnuplot.pdf");
    // The vector pictures' runs, each beside gnuplot's.
    struct Vector {
        const char* kind;
        const char* gnuplotTerminal;
        std::vector<std::string> ours, theirs;
        fs::path ourFile, theirFile;
        Series lumvex, gnuplot;
    };
    Vector vectors[] = {
        {"SVG", "svg", with({LUMVEX_PLOT, "-o", (dir / "lumvex.svg").string()}, files),
         {"gnuplot", (dir / "svg.gp").string()}, dir / "lumvex.svg", dir / "gnuplot.svg", {}, {}},
        {"PDF", "pdfcairo", with({LUMVEX_PLOT, "-o", (dir / "lumvex.pdf").string()}, files),
         {"gnuplot", (dir / "pdf.gp").string()}, dir / "lumvex.pdf", dir / "gnuplot.pdf", {}, {}},
    };
    if (!Spawn(gnuplotRun, out).ok) {
        std::fputs("export-vs-gnuplot: gnuplot is not installed or failed (scripts/install-deps brings it)\n", stderr);
        return 1;
    }

    const std::string loadBefore = LoadAverage();
    Series lumvex, gnuplot, start, tenfold, cat, help, nothing;
    std::vector<double> readMs, encodeMs, vsCatPairs;
    Spawn(floorRun, out);  // a first run of each fills the page cache
    Spawn(catRun, {});
    for (int r = 0; r < rounds; ++r) {
        // The export and `cat` as a pair, in turns first, so that neither
        // always runs right after the other's page-cache or scheduler state.
        Run e, c;
        if (r % 2) {
            c = Spawn(catRun, {});
            e = Spawn(exportRun, out);
        } else {
            e = Spawn(exportRun, out);
            c = Spawn(catRun, {});
        }
        const Run h = Spawn(helpRun, out);
        const Run n = Spawn(trueRun, out);
        const Run g = Spawn(gnuplotRun, out);
        const Run s = Spawn(floorStart, out);
        const Run f = Spawn(floorRun, out);
        const Run t = Spawn(repeatedRun, out);
        double read = 0, encode = 0;
        if (!e.ok || !c.ok || !h.ok || !n.ok || !g.ok || !s.ok || !f.ok || !t.ok || std::sscanf(f.out.c_str(), "%lf %lf", &read, &encode) != 2) {
            std::fputs("export-vs-gnuplot: a run failed\n", stderr);
            return 1;
        }
        for (Vector& v : vectors) {
            const Run ours = Spawn(v.ours, out), theirs = Spawn(v.theirs, out);
            if (!ours.ok || !theirs.ok) {
                std::fprintf(stderr, "export-vs-gnuplot: a %s run failed\n", v.kind);
                return 1;
            }
            v.lumvex.Add(ours);
            v.gnuplot.Add(theirs);
        }
        lumvex.Add(e);
        cat.Add(c);
        help.Add(h);
        nothing.Add(n);
        vsCatPairs.push_back(e.wallMs / std::max(c.wallMs, 1e-3));
        gnuplot.Add(g);
        start.Add(s);
        tenfold.Add(t);
        readMs.push_back(read);
        encodeMs.push_back(encode);
    }
    const std::string loadAfter = LoadAverage();

    const double lumvexMs = Median(lumvex.wall), gnuplotMs = Median(gnuplot.wall);
    const double floorMs = Median(start.wall) + Median(readMs) + Median(encodeMs);
    const double vsGnuplot = gnuplotMs / std::max(lumvexMs, 1e-3);
    const double vsFloor = lumvexMs / std::max(floorMs, 1e-3);
    auto mib = [](long kib) { return double(kib) / 1024; };
    auto verdict = [](bool met) { return met ? "met" : "NOT MET"; };

    std::printf("export of five 30000-line recordings to a %dx%d PNG: medians of %d interleaved rounds\n", width,
                height, rounds);
    std::printf("(load average %s before, %s after; %ld cores)\n", loadBefore.c_str(), loadAfter.c_str(),
                ::sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("  lumvex-plot           %7.1f ms wall  %7.1f ms CPU  peak %6.1f MiB\n", lumvexMs,
                Median(lumvex.cpu), mib(lumvex.peakKiB));
    std::printf("  gnuplot (png, grid)   %7.1f ms wall  %7.1f ms CPU  peak %6.1f MiB\n", gnuplotMs,
                Median(gnuplot.cpu), mib(gnuplot.peakKiB));
    std::printf("  floor                 %7.1f ms: process start %.1f + reading the bytes %.1f + encoding %.1f\n",
                floorMs, Median(start.wall), Median(readMs), Median(encodeMs));
    std::printf("  gnuplot / lumvex-plot %7.1fx   target at least %.0fx: %s\n", vsGnuplot, kGnuplotTarget,
                verdict(vsGnuplot >= kGnuplotTarget));
    std::printf("  lumvex-plot / floor   %7.1fx   target at most %.0fx: %s\n", vsFloor, kFloorTarget,
                verdict(vsFloor <= kFloorTarget));
    std::sort(vsCatPairs.begin(), vsCatPairs.end());
    const double vsCat = Median(vsCatPairs);
    std::printf("  cat FILE... | pipe    %7.1f ms wall  %7.1f ms CPU\n", Median(cat.wall), Median(cat.cpu));
    std::printf("  lumvex-plot / cat     %7.2fx   (pairs %.2f-%.2f, middle half %.2f-%.2f)   target at most %.1fx: %s\n",
                vsCat, vsCatPairs.front(), vsCatPairs.back(), vsCatPairs[vsCatPairs.size() / 4],
                vsCatPairs[vsCatPairs.size() * 3 / 4], kCatTarget, verdict(vsCat <= kCatTarget));
    std::printf("  (process start: lumvex-plot --help %.1f ms, true %.1f ms)\n", Median(help.wall),
                Median(nothing.wall));
    std::printf("  peak memory           %.1f MiB against gnuplot's %.1f MiB: %s\n", mib(lumvex.peakKiB),
                mib(gnuplot.peakKiB), verdict(lumvex.peakKiB < gnuplot.peakKiB));
    // Flat: ten times the bytes for the same picture cost the same memory, give or take a MiB.
    const long growth = tenfold.peakKiB - lumvex.peakKiB;
    std::printf("  peak for ten times the bytes (same points) %.1f MiB, %+.1f MiB: flat: %s\n", mib(tenfold.peakKiB),
                mib(growth), verdict(growth < 1024));
    std::printf("  (lumvex-plot on ten times the bytes: %.1f ms wall)\n", Median(tenfold.wall));

    // The three kinds side by side: time and size of each beside gnuplot's.
    auto bytes = [](const fs::path& f) {
        std::error_code ec;
        const auto n = fs::file_size(f, ec);
        return ec ? 0.0 : double(n) / 1024.0;
    };
    std::printf("the same five curves as PNG, SVG and PDF, lumvex-plot beside gnuplot (medians, same rounds):\n");
    std::printf("  PNG  lumvex-plot %6.1f ms %7.1f KiB   gnuplot png      %6.1f ms %7.1f KiB\n", lumvexMs,
                bytes(dir / "lumvex.png"), gnuplotMs, bytes(dir / "gnuplot.png"));
    for (const Vector& v : vectors)
        std::printf("  %s  lumvex-plot %6.1f ms %7.1f KiB   gnuplot %-8s %6.1f ms %7.1f KiB\n", v.kind,
                    Median(v.lumvex.wall), bytes(v.ourFile), v.gnuplotTerminal, Median(v.gnuplot.wall),
                    bytes(v.theirFile));
    for (const Vector& v : vectors) {
        const double ratio = Median(v.gnuplot.wall) / std::max(Median(v.lumvex.wall), 1e-3);
        std::printf("  %s: gnuplot %s / lumvex-plot %5.1fx   target at least %.0fx: %s\n", v.kind, v.gnuplotTerminal,
                    ratio, kVectorTarget, verdict(ratio >= kVectorTarget));
    }
    return 0;
}
