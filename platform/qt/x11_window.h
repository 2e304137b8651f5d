// What the Qt backend asks the X server itself about its main window, where
// the toolkit's own answers are not good enough to place it.
//
// The toolkit remembers a window's place and size as it asked for them, not
// as the window manager applied them: a request the window manager changed,
// applied late or never is not noticed, and a request for what the toolkit
// believes is already so is not sent at all. Nor does it learn the frame
// before the window is mapped, so the first placement cannot count it. These
// functions read the window as the X server has it, in the screen's own
// (device) pixels, and send requests that always go out.
//
// Every function answers "nothing" (or does nothing) when the application is
// not on X11 (Wayland, the offscreen platform of the tests).
#pragma once

#include <QObject>
#include <QRect>

#include <functional>
#include <optional>

#include "platform/dialog.h"

class QWindow;

namespace lumvex::platform::qt::x11 {

// True when the application talks to an X server.
bool Available();

// The frame the window manager draws around `window`, as it publishes it
// (_NET_FRAME_EXTENTS), in device pixels; nothing until it does.
std::optional<FrameExtents> FrameOf(const QWindow& window);

// Asks the window manager, before `window` is mapped, which frame it will
// get (_NET_REQUEST_FRAME_EXTENTS), and waits up to `timeoutMs` for the
// answer. Nothing when the window manager does not offer this or is silent.
std::optional<FrameExtents> AskFrameBeforeMapping(const QWindow& window, int timeoutMs);

// The client area of `window` on the screen, in device pixels, as the X
// server has it now.
std::optional<QRect> ClientOnScreen(const QWindow& window);

// Asks for the client area of `window` to be `client` (device pixels). The
// window's gravity, set by the toolkit for a position without its frame,
// makes this the client's place whatever frame the window manager draws.
void RequestClient(const QWindow& window, QRect client);

// Calls `changed` whenever the X server reports that `window` was moved or
// resized (by anyone: the window manager, the user, our requests) or that
// its frame extents changed. The watch ends with the returned object.
std::unique_ptr<QObject> Watch(const QWindow& window, std::function<void()> changed);

}  // namespace lumvex::platform::qt::x11
