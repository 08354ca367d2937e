// What the end-to-end tests do and see on the X display as a user would:
//   x11_probe close PID   asks the top-level windows of process PID to close,
//                         as their title bar's close button does
//                         (WM_DELETE_WINDOW); exit 1 when it has none
//   x11_probe popups      prints how many pop-up windows (menus and the
//                         like: override-redirect) are mapped
//   x11_probe click X Y BUTTON
//                         presses and releases a mouse button at a point of
//                         the screen, as the X server's own input (XTest)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<Window> children(Display* display, Window parent) {
    Window root = 0;
    Window up = 0;
    Window* list = nullptr;
    unsigned count = 0;
    std::vector<Window> out;
    if (XQueryTree(display, parent, &root, &up, &list, &count) == 0) return out;
    out.assign(list, list + count);
    if (list != nullptr) XFree(list);
    return out;
}

long window_pid(Display* display, Window window) {
    const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data != nullptr && items == 1 && format == 32) {
        pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    }
    if (data != nullptr) XFree(data);
    return pid;
}

int close_windows_of(Display* display, long pid) {
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
    int sent = 0;
    for (const Window window : children(display, DefaultRootWindow(display))) {
        if (window_pid(display, window) != pid) continue;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(delete_window);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &event);
        ++sent;
    }
    XSync(display, False);
    return sent > 0 ? 0 : 1;
}

int count_popups(Display* display) {
    int popups = 0;
    for (const Window window : children(display, DefaultRootWindow(display))) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, window, &attributes) == 0) continue;
        if (attributes.override_redirect && attributes.map_state == IsViewable) ++popups;
    }
    std::printf("%d\n", popups);
    return 0;
}

int click(Display* display, int x, int y, unsigned button) {
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XSync(display, False);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "x11_probe: cannot open the display\n");
        return 2;
    }
    int code = 2;
    if (what == "close" && argc == 3) {
        code = close_windows_of(display, std::strtol(argv[2], nullptr, 10));
    } else if (what == "popups" && argc == 2) {
        code = count_popups(display);
    } else if (what == "click" && argc == 5) {
        code = click(display, std::atoi(argv[2]), std::atoi(argv[3]), static_cast<unsigned>(std::atoi(argv[4])));
    } else {
        std::fprintf(stderr, "usage: x11_probe close PID | popups | click X Y BUTTON\n");
    }
    XCloseDisplay(display);
    return code;
}
