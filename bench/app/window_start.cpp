// How long programs take to show their window as a user sees it on an X
// server, told by the server's own events rather than polled: from the exec to
// the window's MapNotify, and to the last change of its pixels (the Damage
// extension) before it stays still for a while. Runs of the programs given
// alternate, round after round, first one first and then the other, so that
// whatever else the machine does falls on all alike. Each program is
// ended (SIGTERM) once its window has settled.
//
//   window-start [--rounds N] [--settle MS] -- NAME COLOURS PROGRAM ARGS... [-- NAME COLOURS PROGRAM ARGS...]
//
// COLOURS: "-", or RRGGBB values joined by commas that the settled window
// must show (a check that its content was really painted, say a plot's
// curves). Prints each run, then per program the medians of the time to map
// and to the settled paint with their spread, and for every program after
// the first the median of its ratio to the first over the rounds.
//
// A window is the program's when its _NET_WM_PID names the child: the window
// manager's frames and other clients' windows are left alone. Needs DISPLAY.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double MsBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

struct Program {
    std::string name;
    std::vector<uint32_t> colours;  // 0xRRGGBB each
    std::vector<std::string> argv;
    std::vector<double> mapped, painted;
};

struct Result {
    bool ok = false;
    double mappedMs = 0, paintedMs = 0;
    int damages = 0;
    std::string why;
};

class Server {
public:
    bool Open()
    {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_)) {
            std::fputs("window-start: cannot connect to the X server (DISPLAY)\n", stderr);
            return false;
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection_, &xcb_damage_id);
        if (!damage || !damage->present) {
            std::fputs("window-start: the X server has no Damage extension\n", stderr);
            return false;
        }
        damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
        xcb_damage_query_version_reply_t* version =
            xcb_damage_query_version_reply(connection_, xcb_damage_query_version(connection_, 1, 1), nullptr);
        std::free(version);
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        pidAtom_ = Atom("_NET_WM_PID");
        xcb_flush(connection_);
        return true;
    }

    Result Run(const Program& program, int settleMs)
    {
        Result result;
        std::vector<char*> argv;
        for (const std::string& a : program.argv)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        xcb_flush(connection_);
        const Clock::time_point start = Clock::now();
        pid_t pid = 0;
        const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            result.why = "cannot start " + program.argv[0];
            return result;
        }

        // Windows the child may own, by their damage object; the one it maps.
        std::map<xcb_window_t, xcb_damage_damage_t> watched;
        std::optional<xcb_window_t> shown;
        std::optional<Clock::time_point> mapped, lastDamage;
        const Clock::time_point giveUp = start + std::chrono::seconds(20);
        bool exited = false;
        for (;;) {
            const Clock::time_point now = Clock::now();
            if (lastDamage && MsBetween(*lastDamage, now) >= settleMs)
                break;
            if (now >= giveUp) {
                result.why = "no settled window within 20 s";
                break;
            }
            int status = 0;
            if (!exited && ::waitpid(pid, &status, WNOHANG) == pid) {
                exited = true;
                result.why = "the program ended before its window settled";
                break;
            }
            xcb_generic_event_t* event = xcb_poll_for_event(connection_);
            if (!event) {
                if (xcb_connection_has_error(connection_)) {
                    result.why = "lost the X server";
                    break;
                }
                const int wait = lastDamage ? std::max(1, settleMs - int(MsBetween(*lastDamage, now))) : 50;
                pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
                ::poll(&fd, 1, std::min(wait, 50));
                continue;
            }
            const Clock::time_point at = Clock::now();
            const uint8_t type = event->response_type & 0x7F;
            if (type == XCB_CREATE_NOTIFY) {
                const auto* e = reinterpret_cast<xcb_create_notify_event_t*>(event);
                if (e->parent == root_ && !e->override_redirect && !watched.count(e->window)) {
                    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                    xcb_change_window_attributes(connection_, e->window, XCB_CW_EVENT_MASK, &mask);
                    const xcb_damage_damage_t damage = xcb_generate_id(connection_);
                    xcb_damage_create(connection_, damage, e->window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
                    watched[e->window] = damage;
                    xcb_flush(connection_);
                    // Mapped before the selection took: seen as mapped now.
                    if (!shown && Viewable(e->window) && Owner(e->window) == pid) {
                        shown = e->window;
                        mapped = Clock::now();
                    }
                }
            } else if (type == XCB_MAP_NOTIFY) {
                const auto* e = reinterpret_cast<xcb_map_notify_event_t*>(event);
                if (!shown && e->event == e->window && watched.count(e->window) && Owner(e->window) == pid) {
                    shown = e->window;
                    mapped = at;
                }
            } else if (type == damageEvent_) {
                const auto* e = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                if (shown && e->drawable == *shown) {
                    lastDamage = at;
                    ++result.damages;
                }
            }
            std::free(event);
        }

        if (lastDamage && result.why.empty()) {
            result.mappedMs = MsBetween(start, *mapped);
            result.paintedMs = MsBetween(start, *lastDamage);
            result.ok = true;
            const std::string missing = MissingColours(*shown, program.colours);
            if (!missing.empty()) {
                result.ok = false;
                result.why = "the settled window lacks the colours " + missing;
            }
        }
        for (const auto& [window, damage] : watched)
            xcb_damage_destroy(connection_, damage);
        xcb_flush(connection_);
        if (!exited) {
            ::kill(pid, SIGTERM);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
        Drain();
        return result;
    }

private:
    xcb_atom_t Atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }

    pid_t Owner(xcb_window_t window)
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        pid_t pid = -1;
        if (reply && xcb_get_property_value_length(reply) == 4)
            pid = pid_t(*static_cast<uint32_t*>(xcb_get_property_value(reply)));
        std::free(reply);
        return pid;
    }

    bool Viewable(xcb_window_t window)
    {
        xcb_get_window_attributes_reply_t* reply =
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
        const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return viewable;
    }

    // The wanted colours the window's pixels do not show, as text; empty when all are there.
    std::string MissingColours(xcb_window_t window, const std::vector<uint32_t>& wanted)
    {
        if (wanted.empty())
            return {};
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
        if (!geometry)
            return "(no geometry)";
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            connection_,
            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, geometry->width, geometry->height,
                          ~0u),
            nullptr);
        std::free(geometry);
        std::set<uint32_t> seen;
        if (image && image->depth >= 24) {
            // 32 bits a pixel at depth 24 (the server's only such format here), 0x00RRGGBB.
            const auto* pixels = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image));
            const int count = xcb_get_image_data_length(image) / 4;
            for (int i = 0; i < count; ++i)
                seen.insert(pixels[i] & 0xFFFFFF);
        }
        std::free(image);
        std::string missing;
        for (const uint32_t c : wanted) {
            if (seen.count(c))
                continue;
            char text[16];
            std::snprintf(text, sizeof text, "%s%06X", missing.empty() ? "" : ",", c);
            missing += text;
        }
        return missing;
    }

    // Events of the run just ended (its window's destruction among them).
    void Drain()
    {
        const Clock::time_point until = Clock::now() + std::chrono::milliseconds(150);
        while (Clock::now() < until) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_))
                std::free(event);
            pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
            ::poll(&fd, 1, 20);
        }
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    uint8_t damageEvent_ = 0;
    xcb_atom_t pidAtom_ = XCB_ATOM_NONE;
};

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int Usage()
{
    std::fputs("usage: window-start [--rounds N] [--settle MS] -- NAME COLOURS PROGRAM ARGS... [-- ...]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 11, settleMs = 500, pauseMs = 0;
    std::vector<Program> programs;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--settle") == 0 && i + 1 < argc)
            settleMs = std::max(50, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--pause") == 0 && i + 1 < argc)
            pauseMs = std::max(0, std::atoi(argv[++i]));
        else
            return Usage();
    }
    while (i < argc) {
        ++i;  // the "--"
        Program p;
        if (i + 2 >= argc)
            return Usage();
        p.name = argv[i++];
        const std::string colours = argv[i++];
        if (colours != "-") {
            for (size_t at = 0; at < colours.size();) {
                const size_t comma = std::min(colours.find(',', at), colours.size());
                p.colours.push_back(uint32_t(std::strtoul(colours.substr(at, comma - at).c_str(), nullptr, 16)));
                at = comma + 1;
            }
        }
        for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
            p.argv.push_back(argv[i]);
        if (p.argv.empty())
            return Usage();
        programs.push_back(std::move(p));
    }
    if (programs.empty())
        return Usage();

    Server server;
    if (!server.Open())
        return 1;
    // A first run of each, not counted: the page cache and the server's own first-time work.
    for (Program& p : programs) {
        const Result r = server.Run(p, settleMs);
        if (!r.ok) {
            std::fprintf(stderr, "window-start: %s: %s\n", p.name.c_str(), r.why.c_str());
            return 1;
        }
    }
    std::vector<std::vector<double>> ratios(programs.size());
    for (int round = 0; round < rounds; ++round) {
        std::vector<double> painted(programs.size());
        for (size_t k = 0; k < programs.size(); ++k) {
            const size_t which = round % 2 ? programs.size() - 1 - k : k;
            Program& p = programs[which];
            ::usleep(useconds_t(pauseMs) * 1000);
            const Result r = server.Run(p, settleMs);
            if (!r.ok) {
                std::fprintf(stderr, "window-start: %s: %s\n", p.name.c_str(), r.why.c_str());
                return 1;
            }
            std::printf("%s: mapped after %.1f ms, settled paint after %.1f ms (%d damage events)\n", p.name.c_str(),
                        r.mappedMs, r.paintedMs, r.damages);
            p.mapped.push_back(r.mappedMs);
            p.painted.push_back(r.paintedMs);
            painted[which] = r.paintedMs;
        }
        for (size_t k = 1; k < programs.size(); ++k)
            ratios[k].push_back(painted[k] / std::max(painted[0], 1e-3));
    }
    for (size_t k = 0; k < programs.size(); ++k) {
        const Program& p = programs[k];
        const auto [low, high] = std::minmax_element(p.painted.begin(), p.painted.end());
        std::printf("median %s: mapped %.1f ms, painted %.1f ms (%.1f-%.1f)", p.name.c_str(), Median(p.mapped),
                    Median(p.painted), *low, *high);
        if (k > 0) {
            const auto [rlow, rhigh] = std::minmax_element(ratios[k].begin(), ratios[k].end());
            std::printf(", ratio to %s %.2f (%.2f-%.2f)", programs[0].name.c_str(), Median(ratios[k]), *rlow, *rhigh);
        }
        std::printf("\n");
    }
    return 0;
}
