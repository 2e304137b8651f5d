// lumvex-plot: the viewer's plot without a window, for batch work and for
// machines without a display. Files load exactly as the Add-graph command
// loads them and the picture is the canvas the window would show.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/big_block.h"
#include "base/utf.h"
#include "base/version.h"
#include "graphs/recording_reader.h"
#include "plot/format.h"
#include "plot/geometry.h"
#include "plot/render.h"
#include "tools/lumvex-plot/export.h"

#ifdef LUMVEX_PLOT_FACE_FILE
#include "canvas/font_lookup.h"
#include "plot_face_file.h"
#include "plot/style.h"
#endif

namespace {

constexpr const char* kHelp =
    "Usage: lumvex-plot [options] FILE...\n"
    "Draws up to five recordings (.raz, .zar) as the Lumvex viewer shows them and\n"
    "writes the picture as PNG, SVG or PDF.\n"
    "\n"
    "Options:\n"
    "  -o FILE          write the picture to FILE (default plot.png); a symbolic link\n"
    "                   is followed, anything but a regular file is refused. A name\n"
    "                   ending in .svg gives an SVG, .pdf a PDF, any other a PNG\n"
    "  --format FORMAT  png, svg or pdf, whatever the name says (default file name\n"
    "                   plot.png, plot.svg or plot.pdf). SVG and PDF are vector\n"
    "                   pictures of the same plot: its lines, and its text as text\n"
    "                   in the PNG's font, on a page of its pixels at 96 per inch\n"
    "  --screen WxH     screen the window geometry is derived from (default 1920x1080)\n"
    "  --line-width N   curve width in pixels: 1, 2 or 3 (default 2)\n"
    "  --time-range FROM:TO   show the seconds FROM to TO of the recordings, as the\n"
    "                   viewer zoomed in shows them (default: all of them)\n"
    "  --value-range LOW:HIGH show the volts LOW to HIGH (decimal point or comma)\n"
    "                   A range outside the recordings' full scale, or closer than the\n"
    "                   viewer zooms (a minute, five units of the last digit), is\n"
    "                   brought inside those limits and standard error says so.\n"
    "  --marker A=SECONDS, --marker B=SECONDS  place the viewer's marker A or B at\n"
    "                   that time; with both, the box comparing the curves between them\n"
    "  --csv FILE       write the loaded points as CSV to FILE ('-' for standard output);\n"
    "                   without -o only the CSV is written; FILE is taken as for -o\n"
    "  --summary        print one line per loaded recording on standard output, in\n"
    "                   slot order: slot, file, points kept, first and last time,\n"
    "                   duration (last time minus first), first, last, lowest and\n"
    "                   highest voltage in the recording's own unit; without -o no\n"
    "                   picture is written\n"
    "  --cutoff VOLTS   with --summary, add the time of the first point that reaches\n"
    "                   VOLTS (decimal point or comma): at or below it for a .raz\n"
    "                   file (discharge), at or above it for a .zar file (charge);\n"
    "                   a dash if never reached, '?' for any other file name\n"
    "  --summary-format FORMAT  text (default): aligned UTF-8 columns, times as\n"
    "                           the viewer's readout shows them; csv: a header\n"
    "                           line, then RFC 4180 rows, times in seconds,\n"
    "                           volts with a point\n"
    "  -h, --help       show this help\n"
    "  --version        show the version and the commit it was built from\n"
    "\n"
    "Files load in the order given, into slots 1 to 5. A file that cannot be used is\n"
    "reported on standard error with the viewer's own message and skipped; the\n"
    "others are still drawn. On a terminal, a long load shows its progress there.\n"
    "\n"
    "Exit status:\n"
    "  0  every file loaded completely\n"
    "  1  a file was refused (sixth file, cannot be opened, unknown layout, read\n"
    "     error) or read only in part (more than 30000 points, a line too long,\n"
    "     points after the end of its data), or held voltages beyond its unit's\n"
    "     range, drawn at the bound; the rest were drawn\n"
    "  2  bad command line (an empty output name, an output that names a\n"
    "     recording or both outputs one file), or a screen too small for a plot\n"
    "  3  no graph could be loaded, or an output file could not be written\n";

// WIDTHxHEIGHT, each 1 to 16384 in plain decimal digits: no sign, no space,
// and a number too long for any type is out of range, not wrapped.
bool ParseScreen(std::string_view text, lumvex::ScreenMetrics& m)
{
    const size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos)
        return false;
    auto side = [](std::string_view digits, int& out) {
        if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string_view::npos)
            return false;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
        return ec == std::errc() && end == digits.data() + digits.size() && out >= 1 && out <= 16384;
    };
    int w = 0, h = 0;
    if (!side(text.substr(0, x), w) || !side(text.substr(x + 1), h))
        return false;
    m.screenWidth = w;
    m.screenHeight = h;
    return true;
}

// "FROM:TO" as two numbers, the first below the second.
template <class Number, class Parse>
bool ParseRange(std::string_view text, Parse parse, std::optional<Number>& from, std::optional<Number>& to)
{
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return false;
    from = parse(text.substr(0, colon));
    to = parse(text.substr(colon + 1));
    return from && to && *from < *to;
}

std::optional<int64_t> ParseSeconds(std::string_view text)
{
    int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size())
        return std::nullopt;
    // A recording's times are 32-bit seconds; more is no time of it.
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return value;
}

// Returns the status for a bad command line, so a caller can report and leave main in one
// statement.
int Usage(const char* message)
{
    std::fprintf(stderr, "lumvex-plot: %s\nTry 'lumvex-plot --help'.\n", message);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    // A short-lived process pays for every fresh page it touches (base/big_block.h).
    lumvex::PlaceBigBlocksOnHugePages(true);
    lumvex::ExportOptions options;
    std::vector<std::filesystem::path> files;
    bool pictureGiven = false;
    bool summaryFormatGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                Usage((std::string(what) + " needs a value").c_str());
                return nullptr;
            }
            return argv[++i];
        };
        if (arg == "-h" || arg == "--help") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (arg == "--version") {
            std::fputs(lumvex::VersionText("lumvex-plot").c_str(), stdout);
            return 0;
        } else if (arg == "-o") {
            const char* v = value("-o");
            if (!v)
                return 2;
            if (!*v)
                return Usage("-o needs a file name, not an empty one");
            options.picturePath = v;
            pictureGiven = true;
        } else if (arg == "--format") {
            const char* v = value("--format");
            if (!v)
                return 2;
            options.format = lumvex::canvas::PictureFormatNamed(v);
            if (!options.format)
                return Usage("--format takes png, svg or pdf");
        } else if (arg == "--screen") {
            const char* v = value("--screen");
            if (!v)
                return 2;
            if (!ParseScreen(v, options.screen))
                return Usage("--screen takes WIDTHxHEIGHT, each from 1 to 16384, for example 1920x1080");
        } else if (arg == "--line-width") {
            const char* v = value("--line-width");
            if (!v)
                return 2;
            if (std::strlen(v) != 1 || v[0] < '1' || v[0] > '3')
                return Usage("--line-width takes 1, 2 or 3");
            options.lineWidth = v[0] - '0';
        } else if (arg == "--time-range") {
            const char* v = value("--time-range");
            if (!v)
                return 2;
            if (!ParseRange<int64_t>(v, ParseSeconds, options.view.timeFrom, options.view.timeTo))
                return Usage("--time-range takes FROM:TO in whole seconds, FROM below TO, for example 600:3600");
        } else if (arg == "--value-range") {
            const char* v = value("--value-range");
            if (!v)
                return 2;
            if (!ParseRange<double>(v, lumvex::ParseVolts, options.view.voltsLow, options.view.voltsHigh))
                return Usage("--value-range takes LOW:HIGH in volts, LOW below HIGH, for example 3.5:4.2");
        } else if (arg == "--marker") {
            const char* v = value("--marker");
            if (!v)
                return 2;
            const std::string_view m = v;
            const std::optional<int64_t> at = m.size() > 2 && m[1] == '=' ? ParseSeconds(m.substr(2)) : std::nullopt;
            if (!at || (m[0] != 'A' && m[0] != 'B'))
                return Usage("--marker takes A=SECONDS or B=SECONDS, for example A=3600");
            (m[0] == 'A' ? options.view.markerA : options.view.markerB) = at;
        } else if (arg == "--csv") {
            const char* v = value("--csv");
            if (!v)
                return 2;
            if (!*v)
                return Usage("--csv needs a file name, not an empty one ('-' for standard output)");
            options.csvPath = v;
        } else if (arg == "--summary") {
            options.summary.wanted = true;
        } else if (arg == "--summary-format") {
            const char* v = value("--summary-format");
            if (!v)
                return 2;
            if (std::strcmp(v, "csv") == 0)
                options.summary.format = lumvex::SummaryFormat::Csv;
            else if (std::strcmp(v, "text") == 0)
                options.summary.format = lumvex::SummaryFormat::Text;
            else
                return Usage("--summary-format takes text or csv");
            summaryFormatGiven = true;
        } else if (arg == "--cutoff") {
            const char* v = value("--cutoff");
            if (!v)
                return 2;
            options.summary.cutoffVolts = lumvex::ParseVolts(v);
            if (!options.summary.cutoffVolts)
                return Usage(("--cutoff takes a voltage in volts, for example 3.0, not '" +
                              lumvex::TerminalText(lumvex::Utf16(v)) + "'")
                                 .c_str());
        } else if (arg == "--") {
            for (++i; i < argc; ++i)
                files.emplace_back(argv[i]);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Usage(("unknown option " + lumvex::TerminalText(lumvex::Utf16(arg))).c_str());
        } else {
            files.emplace_back(argv[i]);
        }
    }
    if (files.empty())
        return Usage("no recording given");
    if (!options.summary.wanted && (options.summary.cutoffVolts || summaryFormatGiven))
        return Usage("--cutoff and --summary-format go with --summary");
    if (options.summary.wanted && options.csvPath == "-")
        return Usage("--summary and --csv - would both write to standard output");
    if (options.format && !pictureGiven) {
        static constexpr const char* kDefaultNames[] = {"plot.png", "plot.svg", "plot.pdf"};
        options.picturePath = kDefaultNames[static_cast<int>(*options.format)];
    }
    if ((!options.csvPath.empty() || options.summary.wanted) && !pictureGiven)
        options.picturePath.clear();
#ifdef LUMVEX_PLOT_FACE_FILE
    // Reading fontconfig's configuration would take longer than the rest of
    // the export: the face's file as found when the program was built is
    // opened directly while it is there unchanged.
    if (kPlotFacePath[0] != '\0')
        lumvex::canvas::SetKnownFace({lumvex::kLabelFont.face, lumvex::canvas::IsBoldWeight(lumvex::kLabelFont.weight),
                                      kPlotFacePath, kPlotFaceIndex, kPlotFaceSize});
#endif
    return lumvex::RunExport(options, files, stderr);
}
