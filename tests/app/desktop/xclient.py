#!/usr/bin/python3
"""Small X clients the desktop checks run beside the viewer.

  xclient.py dock top|bottom SIZE   a panel reserving SIZE pixels at that edge of
                                    the screen (as a desktop's task bar does);
                                    prints "ready" once mapped, runs until killed
  xclient.py cover X Y W H SECONDS  a window over that rectangle for a while: what
                                    it covered is uncovered when it goes
  xclient.py composited             exit status 0 when a compositing manager runs
"""
import sys
import time

from Xlib import X, Xatom, Xutil, display


def dock(edge, size):
    d = display.Display()
    s = d.screen()
    width, height = s.width_in_pixels, s.height_in_pixels
    y = 0 if edge == 'top' else height - size
    w = s.root.create_window(0, y, width, size, 0, s.root_depth, X.InputOutput, X.CopyFromParent,
                             background_pixel=s.black_pixel)
    atom = d.intern_atom
    w.set_wm_name('test panel')
    # Without a position of its own the window manager places it as it likes
    # (openbox: in the middle of the screen).
    w.set_wm_normal_hints(flags=Xutil.USPosition | Xutil.PPosition | Xutil.PMinSize | Xutil.PMaxSize,
                          min_width=width, max_width=width, min_height=size, max_height=size)
    w.change_property(atom('_NET_WM_WINDOW_TYPE'), Xatom.ATOM, 32, [atom('_NET_WM_WINDOW_TYPE_DOCK')])
    strut = [0, 0, size, 0] if edge == 'top' else [0, 0, 0, size]
    # left, right, top, bottom, then the start and end of each edge's strut
    ends = [0, 0, 0, 0, 0, width - 1, 0, 0] if edge == 'top' else [0, 0, 0, 0, 0, 0, 0, width - 1]
    w.change_property(atom('_NET_WM_STRUT'), Xatom.CARDINAL, 32, strut)
    w.change_property(atom('_NET_WM_STRUT_PARTIAL'), Xatom.CARDINAL, 32, strut + ends)
    w.map()
    d.sync()
    print('ready', flush=True)
    while True:
        d.next_event()


def cover(x, y, w, h, seconds):
    d = display.Display()
    s = d.screen()
    win = s.root.create_window(x, y, w, h, 0, s.root_depth, X.InputOutput, X.CopyFromParent,
                               background_pixel=s.black_pixel, override_redirect=True)
    win.map()
    d.sync()
    time.sleep(seconds)
    win.destroy()
    d.sync()


def composited():
    d = display.Display()
    owner = d.get_selection_owner(d.intern_atom('_NET_WM_CM_S%d' % d.get_default_screen()))
    return owner != X.NONE and owner != 0


if __name__ == '__main__':
    what = sys.argv[1]
    if what == 'dock':
        dock(sys.argv[2], int(sys.argv[3]))
    elif what == 'cover':
        cover(*map(int, sys.argv[2:6]), float(sys.argv[6]))
    elif what == 'composited':
        sys.exit(0 if composited() else 1)
    else:
        sys.exit(__doc__)
