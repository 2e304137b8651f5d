#include "platform/qt/x11_window.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <thread>
#include <utility>

namespace lumvex::platform::qt::x11 {

namespace {

xcb_connection_t* Connection()
{
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* c, std::string_view name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.data());
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    if (reply == nullptr)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

struct Atoms {
    xcb_atom_t frameExtents = XCB_ATOM_NONE;
    xcb_atom_t requestFrameExtents = XCB_ATOM_NONE;
    xcb_atom_t supported = XCB_ATOM_NONE;
};

const Atoms& AtomsOf(xcb_connection_t* c)
{
    static const Atoms atoms{Atom(c, "_NET_FRAME_EXTENTS"), Atom(c, "_NET_REQUEST_FRAME_EXTENTS"),
                             Atom(c, "_NET_SUPPORTED")};
    return atoms;
}

xcb_window_t Root(xcb_connection_t* c, xcb_window_t window)
{
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (g == nullptr)
        return XCB_WINDOW_NONE;
    const xcb_window_t root = g->root;
    std::free(g);
    return root;
}

// The CARDINAL[4] of _NET_FRAME_EXTENTS, when set.
std::optional<FrameExtents> ReadExtents(xcb_connection_t* c, xcb_window_t window)
{
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(c, 0, window, AtomsOf(c).frameExtents, XCB_ATOM_CARDINAL, 0, 4);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
    if (reply == nullptr)
        return std::nullopt;
    std::optional<FrameExtents> extents;
    if (reply->type == XCB_ATOM_CARDINAL && reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
        uint32_t v[4];
        std::memcpy(v, xcb_get_property_value(reply), sizeof v);
        // left, right, top, bottom
        extents = FrameExtents{static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]),
                               static_cast<int>(v[3])};
    }
    std::free(reply);
    return extents;
}

bool Supports(xcb_connection_t* c, xcb_window_t root, xcb_atom_t what)
{
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(c, 0, root, AtomsOf(c).supported, XCB_ATOM_ATOM, 0, 4096);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
    if (reply == nullptr)
        return false;
    bool found = false;
    if (reply->type == XCB_ATOM_ATOM && reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        const int n = xcb_get_property_value_length(reply) / 4;
        for (int i = 0; i < n && !found; ++i)
            found = atoms[i] == what;
    }
    std::free(reply);
    return found;
}

xcb_window_t Id(const QWindow& window) { return static_cast<xcb_window_t>(window.winId()); }

class Watcher final : public QObject, public QAbstractNativeEventFilter {
public:
    Watcher(xcb_window_t window, xcb_atom_t extents, std::function<void()> changed)
        : window_(window), extents_(extents), changed_(std::move(changed))
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~Watcher() override
    {
        if (QCoreApplication::instance() != nullptr)
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        bool ours = false;
        switch (e->response_type & 0x7F) {  // the top bit marks one sent by a client
        case XCB_CONFIGURE_NOTIFY:
            ours = reinterpret_cast<const xcb_configure_notify_event_t*>(e)->window == window_;
            break;
        case XCB_PROPERTY_NOTIFY: {
            const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
            ours = p->window == window_ && p->atom == extents_;
            break;
        }
        case XCB_REPARENT_NOTIFY:
            ours = reinterpret_cast<const xcb_reparent_notify_event_t*>(e)->window == window_;
            break;
        default:
            break;
        }
        // Told once the toolkit has handled the event too (its own idea of
        // the window's geometry is then up to date); several in a row, once.
        if (ours && !pending_) {
            pending_ = true;
            QTimer::singleShot(0, this, [this] {
                pending_ = false;
                changed_();
            });
        }
        return false;
    }

private:
    xcb_window_t window_;
    xcb_atom_t extents_;
    std::function<void()> changed_;
    bool pending_ = false;
};

}  // namespace

bool Available() { return Connection() != nullptr; }

std::optional<FrameExtents> FrameOf(const QWindow& window)
{
    xcb_connection_t* c = Connection();
    if (c == nullptr)
        return std::nullopt;
    return ReadExtents(c, Id(window));
}

std::optional<FrameExtents> AskFrameBeforeMapping(const QWindow& window, int timeoutMs)
{
    xcb_connection_t* c = Connection();
    if (c == nullptr)
        return std::nullopt;
    const Atoms& atoms = AtomsOf(c);
    const xcb_window_t id = Id(window);
    const xcb_window_t root = Root(c, id);
    if (root == XCB_WINDOW_NONE || !Supports(c, root, atoms.requestFrameExtents))
        return std::nullopt;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = atoms.requestFrameExtents;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
    // The window manager sets the property on the window; each read is one
    // round trip, and the answer usually comes within the first few.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        if (std::optional<FrameExtents> extents = ReadExtents(c, id))
            return extents;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    } while (std::chrono::steady_clock::now() < end);
    return std::nullopt;
}

std::optional<QRect> ClientOnScreen(const QWindow& window)
{
    xcb_connection_t* c = Connection();
    if (c == nullptr)
        return std::nullopt;
    const xcb_window_t id = Id(window);
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
    if (g == nullptr)
        return std::nullopt;
    const QSize size(g->width, g->height);
    const xcb_window_t root = g->root;
    std::free(g);
    xcb_translate_coordinates_reply_t* t =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, root, 0, 0), nullptr);
    if (t == nullptr)
        return std::nullopt;
    const QRect client(QPoint(t->dst_x, t->dst_y), size);
    std::free(t);
    return client;
}

void RequestClient(const QWindow& window, QRect client)
{
    xcb_connection_t* c = Connection();
    if (c == nullptr)
        return;
    const uint32_t values[] = {static_cast<uint32_t>(client.x()), static_cast<uint32_t>(client.y()),
                               static_cast<uint32_t>(std::max(1, client.width())),
                               static_cast<uint32_t>(std::max(1, client.height()))};
    xcb_configure_window(c, Id(window),
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(c);
}

std::unique_ptr<QObject> Watch(const QWindow& window, std::function<void()> changed)
{
    xcb_connection_t* c = Connection();
    if (c == nullptr)
        return nullptr;
    return std::make_unique<Watcher>(Id(window), AtomsOf(c).frameExtents, std::move(changed));
}

}  // namespace lumvex::platform::qt::x11
