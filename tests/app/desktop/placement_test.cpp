// The viewer's place on real desktops: the real program, started again and
// again as a user starts it, on an X server under a real window manager,
// with or without a panel, as tests/app/desktop/desktops.sh sets them up.
// Each start shows two recordings, then the user moves the window away and
// minimises and restores it, moves it again and covers and uncovers it. At
// every step the whole window, frame included, must lie in the work area (the
// screen less the panels), and once shown again stand at the top centre of it
// showing its whole plot; while it is being shown nothing of it may ever stand
// outside the work area.
//
// Environment, set by the script: LUMVEX_VIEWER and LUMVEX_PLOT (the
// programs), LUMVEX_DESKTOP (a name for the desktop, for the screenshots),
// LUMVEX_STARTS (how many starts), LUMVEX_XCLIENT (xclient.py),
// LUMVEX_REAL_OUT (screenshots and scratch files).
#include <gtest/gtest.h>

#include <QImage>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

std::string Run(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

bool Succeeds(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Polls `done` every 20 ms for at most `ms`; the machine may be loaded.
bool WaitFor(const std::function<bool()>& done, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        Sleep(20);
    }
    return true;
}

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    int Right() const { return x + w; }
    int Bottom() const { return y + h; }
    bool Inside(const Rect& o) const { return x >= o.x && y >= o.y && Right() <= o.Right() && Bottom() <= o.Bottom(); }
    friend bool operator==(const Rect&, const Rect&) = default;
};

std::ostream& operator<<(std::ostream& os, const Rect& r) { return os << r.w << "x" << r.h << "+" << r.x << "+" << r.y; }

std::vector<int> Numbers(const std::string& text)
{
    std::vector<int> v;
    const std::regex number(R"(-?\d+)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it)
        v.push_back(std::stoi(it->str()));
    return v;
}

int Field(const std::string& text, const std::string& name)
{
    std::smatch m;
    if (std::regex_search(text, m, std::regex(name + R"(:\s*(-?\d+))")))
        return std::stoi(m[1]);
    return -1;
}

// The work area the window manager publishes for the current desktop.
Rect WorkArea()
{
    const std::vector<int> v = Numbers(Run("xprop -root _NET_WORKAREA 2>/dev/null | sed 's/.*=//'"));
    return v.size() >= 4 ? Rect{v[0], v[1], v[2], v[3]} : Rect{};
}

// The viewer's window as the X server has it: its client area, the frame the
// window manager publishes around it, and whether it is minimised.
struct Seen {
    Rect client, frame;
    bool framed = false, iconic = false, viewable = false;
};

std::ostream& operator<<(std::ostream& os, const Seen& s)
{
    return os << "client " << s.client << ", frame " << s.frame << (s.framed ? "" : " (no frame yet)")
              << (s.iconic ? ", minimised" : "") << (s.viewable ? "" : ", not viewable");
}

Seen Look(const std::string& id)
{
    const std::string info = Run("xwininfo -id " + id + " 2>/dev/null; echo @@; xprop -id " + id +
                                 " _NET_FRAME_EXTENTS WM_STATE 2>/dev/null");
    Seen s;
    s.client = {Field(info, "Absolute upper-left X"), Field(info, "Absolute upper-left Y"), Field(info, "Width"),
                Field(info, "Height")};
    s.viewable = info.find("IsViewable") != std::string::npos;
    s.iconic = info.find("window state: Iconic") != std::string::npos;
    std::smatch m;
    s.frame = s.client;
    if (std::regex_search(info, m, std::regex(R"(_NET_FRAME_EXTENTS\(CARDINAL\) = (\d+), (\d+), (\d+), (\d+))"))) {
        const int left = std::stoi(m[1]), right = std::stoi(m[2]), top = std::stoi(m[3]), bottom = std::stoi(m[4]);
        s.frame = {s.client.x - left, s.client.y - top, s.client.w + left + right, s.client.h + top + bottom};
        s.framed = true;
    }
    return s;
}

// At the top centre of the work area, frame included (the viewer centres a
// width that counts an odd pair of side borders one pixel wider).
bool AtTopCentre(const Seen& s, const Rect& area)
{
    return s.framed && !s.iconic && s.viewable && s.frame.y == area.y &&
           std::abs(s.frame.x - (area.x + (area.w - s.frame.w) / 2)) <= 1;
}

QImage Screenshot(const Rect& r, const fs::path& file)
{
    Run("import -window root -crop " + std::to_string(r.w) + "x" + std::to_string(r.h) + "+" + std::to_string(r.x) +
        "+" + std::to_string(r.y) + " +repage '" + file.string() + "' 2>/dev/null");
    return QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
}

class Viewer {
public:
    Viewer(const std::vector<std::string>& args, const fs::path& home)
    {
        fs::create_directories(home);
        std::vector<std::string> env = {"HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / ".config").string(),
                                        "XDG_CACHE_HOME=" + (home / ".cache").string(),
                                        "XDG_DATA_HOME=" + (home / ".local/share").string()};
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string_view v(*e);
            if (!v.starts_with("HOME=") && !v.starts_with("XDG_CONFIG_HOME=") && !v.starts_with("XDG_CACHE_HOME=") &&
                !v.starts_with("XDG_DATA_HOME="))
                env.emplace_back(v);
        }
        std::vector<char*> argv, envp;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
    }
    ~Viewer()
    {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    pid_t Pid() const { return pid_; }
    // Its exit status once it has ended within `ms`.
    std::optional<int> Exit(int ms)
    {
        int status = 0;
        if (!WaitFor([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, ms))
            return std::nullopt;
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
};

fs::path Out() { return Env("LUMVEX_REAL_OUT"); }
fs::path Samples() { return fs::path(LUMVEX_SOURCE_DIR) / "samples"; }

// What the window must show below its menu bar: the picture the export tool
// draws of the same recordings for a screen that leaves the same plot (the
// side borders taken off its width, as the viewer counts them).
QImage Expected(const Seen& s, const Rect& area, const std::vector<std::string>& files)
{
    const int sides = s.frame.w - s.client.w;
    const int width = area.w - 2 * ((sides + 1) / 2);
    const fs::path png = Out() / ("expected-" + std::to_string(width) + ".png");
    if (!fs::exists(png)) {
        std::string command = Env("LUMVEX_PLOT") + " --screen " + std::to_string(width) + "x" + std::to_string(area.h) +
                              " -o '" + png.string() + "'";
        for (const std::string& f : files)
            command += " '" + f + "'";
        EXPECT_TRUE(Succeeds(command)) << command;
    }
    return QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_RGB32);
}

// The whole plot on the screen, under the window's menu bar, pixel for pixel.
bool ShowsPlot(const Seen& s, const QImage& expected, const std::string& shot, std::string& why)
{
    if (expected.isNull()) {
        why = "no picture to compare with";
        return false;
    }
    const int menu = s.client.h - expected.height();
    if (s.client.w != expected.width() || menu < 10 || menu > 60) {
        why = "the client area is " + std::to_string(s.client.w) + "x" + std::to_string(s.client.h) + " for a plot of " +
              std::to_string(expected.width()) + "x" + std::to_string(expected.height()) + " under the menu bar";
        return false;
    }
    const QImage screen = Screenshot({s.client.x, s.client.y + menu, expected.width(), expected.height()}, Out() / (shot + ".png"));
    if (screen.size() != expected.size()) {
        why = "the plot is not all on the screen";
        return false;
    }
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if ((screen.pixel(x, y) & 0xFFFFFF) != (expected.pixel(x, y) & 0xFFFFFF)) {
                why = "plot pixel " + std::to_string(x) + "," + std::to_string(y) + " differs on the screen";
                return false;
            }
    return true;
}

// Watches the window until `done` holds, failing on any look at it that has
// the frame outside the work area: a window that appears is inside it from
// its first look on. (One shown again appears where it was, and only then
// does its paint bring it back: `strict` is for the start.)
bool Watch(const std::string& id, const Rect& area, const std::function<bool(const Seen&)>& done, int ms, Seen& last,
           const char* step, bool strict = false)
{
    bool breached = false;
    const bool ok = WaitFor([&] {
        last = Look(id);
        if (strict && last.viewable && !last.iconic && !last.frame.Inside(area) && !breached) {
            breached = true;
            ADD_FAILURE() << step << ": the frame left the work area " << area << ": " << last;
        }
        return done(last);
    }, ms);
    return ok && !breached;
}

std::string WindowOf(pid_t pid)
{
    std::string id;
    WaitFor([&] {
        const std::vector<int> ids = Numbers(Run("xdotool search --onlyvisible --pid " + std::to_string(pid) +
                                                 " --name '^Lumvex - ' 2>/dev/null"));
        if (ids.size() > 1)
            std::printf("windows of %d: %s\n", pid, Run("xdotool search --onlyvisible --pid " + std::to_string(pid) + " --name '^Lumvex - '").c_str());
        if (!ids.empty())
            id = std::to_string(ids.back());
        return !ids.empty();
    }, 20000);
    return id;
}

// The primary monitor where the desktop has two (LUMVEX_PRIMARY, as
// WxH+X+Y): the window's place is on it, not on the whole desktop the work
// area spans.
std::optional<Rect> Primary()
{
    const std::vector<int> v = Numbers(Env("LUMVEX_PRIMARY"));
    if (v.size() != 4)
        return std::nullopt;
    return Rect{v[2], v[3], v[0], v[1]};
}

// Moves the window down the way a pager or a script does; it must stay where
// it went: nothing but a paint brings it back.
void MoveAway(const std::string& id, const Rect& area, Seen& seen, const char* step)
{
    seen = Look(id);
    if (const std::optional<Rect> primary = Primary()) {
        // Onto the second monitor, where the part of it that comes into view
        // is exposed: it may be painted, and so put back, at once.
        ASSERT_TRUE(Succeeds("xdotool windowmove " + id + " " + std::to_string(primary->Right() + 100) + " " +
                             std::to_string(area.y + 100)));
        Sleep(300);
        return;
    }
    ASSERT_TRUE(Succeeds("xdotool windowmove " + id + " " + std::to_string(seen.client.x) + " " +
                         std::to_string(area.y + 300)));
    ASSERT_TRUE(WaitFor([&] { return (seen = Look(id)).frame.y >= area.y + 200; }, 5000)) << step << ": not moved: " << seen;
    Sleep(300);
    seen = Look(id);
    EXPECT_GE(seen.frame.y, area.y + 200) << step << ": moved back with nothing shown again: " << seen;
}

TEST(Placement, StartMoveRestoreUncover)
{
    const std::string desktop = Env("LUMVEX_DESKTOP");
    const int starts = std::max(1, std::atoi(Env("LUMVEX_STARTS").c_str()));
    const std::string xclient = Env("LUMVEX_XCLIENT");
    const bool composited = Succeeds(xclient + " composited");
    const std::vector<std::string> files = {(Samples() / "li-ion-discharge.raz").string(),
                                            (Samples() / "nimh-cell.raz").string()};
    Rect area = WorkArea();
    ASSERT_GT(area.w, 0) << "no _NET_WORKAREA";
    if (const std::optional<Rect> primary = Primary()) {
        const int x = std::max(area.x, primary->x), y = std::max(area.y, primary->y);
        area = {x, y, std::min(area.Right(), primary->Right()) - x, std::min(area.Bottom(), primary->Bottom()) - y};
    }
    std::printf("%s: work area %dx%d+%d+%d, %d starts%s\n", desktop.c_str(), area.w, area.h, area.x, area.y, starts,
                composited ? ", composited" : "");
    for (int start = 1; start <= starts; ++start) {
        SCOPED_TRACE(desktop + ", start " + std::to_string(start));
        const fs::path home = Out() / ("home-" + desktop + "-" + std::to_string(start));
        std::vector<std::string> args = {Env("LUMVEX_VIEWER")};
        args.insert(args.end(), files.begin(), files.end());
        Viewer viewer(args, home);
        ASSERT_GT(viewer.Pid(), 0);
        const std::string id = WindowOf(viewer.Pid());
        ASSERT_FALSE(id.empty()) << "no window";

        // Shown: from its first look on inside the work area, then at its top
        // centre at the size of the whole plot.
        Seen seen;
        QImage expected;
        auto home_ = [&](const Seen& s) {
            if (!AtTopCentre(s, area))
                return false;
            if (expected.isNull())
                expected = Expected(s, area, files);
            return s.client.w == expected.width() && s.client.h > expected.height();
        };
        EXPECT_TRUE(Watch(id, area, home_, 20000, seen, "start", true)) << "start: " << seen;
        std::string why;
        const bool first = start == 1;
        EXPECT_TRUE(WaitFor([&] { return ShowsPlot(seen = Look(id), expected, desktop + (first ? "-started" : "-last"), why); }, 5000))
            << "start: " << why << "; " << seen;
        if (first)  // the whole desktop, to look at
            ::Run("import -window root '" + (Out() / (desktop + "-desktop.png")).string() + "' 2>/dev/null");

        // Moved away, minimised and restored.
        MoveAway(id, area, seen, "moved");
        ASSERT_TRUE(Succeeds("xdotool windowminimize " + id));
        EXPECT_TRUE(WaitFor([&] { return Look(id).iconic; }, 5000)) << "not minimised";
        ASSERT_TRUE(Succeeds("xdotool windowactivate " + id));
        EXPECT_TRUE(Watch(id, area, home_, 10000, seen, "restored")) << "restored: " << seen;
        EXPECT_TRUE(WaitFor([&] { return ShowsPlot(seen = Look(id), expected, desktop + "-restored", why); }, 5000))
            << "restored: " << why << "; " << seen;

        // Moved away, covered and uncovered.
        MoveAway(id, area, seen, "moved again");
        if (!Look(id).viewable) {
            const std::optional<int> rc = viewer.Exit(0);
            ADD_FAILURE() << "the window is gone; the viewer " << (rc ? "ended with " + std::to_string(*rc) : std::string("runs"));
            return;
        }
        const Rect f = seen.frame;
        ASSERT_TRUE(Succeeds(xclient + " cover " + std::to_string(f.x) + " " + std::to_string(f.y) + " " +
                             std::to_string(f.w) + " " + std::to_string(f.h) + " 0.3"));
        if (composited && !Primary()) {
            // The compositing manager keeps the window's picture: uncovering
            // it shows that again and asks the program for nothing, so the
            // window stays where the user put it (as on Windows with its
            // desktop composition), whole, until it is shown again.
            Sleep(500);
            seen = Look(id);
            EXPECT_GE(seen.frame.y, area.y + 200) << "uncovered: " << seen;
            ASSERT_TRUE(Succeeds("xdotool windowminimize " + id));
            EXPECT_TRUE(WaitFor([&] { return Look(id).iconic; }, 5000)) << "not minimised";
            ASSERT_TRUE(Succeeds("xdotool windowactivate " + id));
        }
        EXPECT_TRUE(Watch(id, area, home_, 10000, seen, "uncovered")) << "uncovered: " << seen;
        EXPECT_TRUE(WaitFor([&] { return ShowsPlot(seen = Look(id), expected, desktop + "-uncovered", why); }, 5000))
            << "uncovered: " << why << "; " << seen;

        // Pressed on the keyboard: a key sent to the window alone would have
        // its release find the window gone, and the server would go on
        // repeating the key into the next window that has the focus.
        EXPECT_TRUE(Succeeds("xdotool windowactivate --sync " + id + " key Escape"));
        EXPECT_EQ(viewer.Exit(10000), std::optional<int>(0)) << "Escape did not end the viewer";
        if (::testing::Test::HasFailure())
            return;  // one start's story is enough to read
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (Env("LUMVEX_REAL_OUT").empty() || Env("LUMVEX_VIEWER").empty()) {
        std::fprintf(stderr, "run through desktops.sh\n");
        return 2;
    }
    fs::create_directories(Out());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
