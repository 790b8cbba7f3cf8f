// close_window TITLE: waits (up to a minute) for a window titled TITLE on the X display and asks
// it to close the way a window manager does, with a WM_DELETE_WINDOW client message. Under Xvfb
// no window manager runs, and xdotool can only destroy or kill a window, not ask it to close.
// Exit code 0 once the message is sent, 1 when no such window appeared, 2 without a display.
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <thread>

namespace {

// A window may vanish between listing and asking for its name; Xlib's default handler would
// end the program on the BadWindow that follows.
int ignore_errors(Display*, XErrorEvent*) {
    return 0;
}

bool titled(Display* display, Window window, std::string_view title) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) == 0 || name == nullptr)
        return false;
    const bool match = title == name;
    XFree(name);
    return match;
}

// Depth first from `window`; the first window with the title.
std::optional<Window> find(Display* display, Window window, std::string_view title) {
    if (titled(display, window, title))
        return window;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
        return std::nullopt;
    std::optional<Window> found;
    for (unsigned int i = 0; i < count && !found; ++i)
        found = find(display, children[i], title);
    if (children != nullptr)
        XFree(children);
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: close_window TITLE\n", stderr);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("close_window: cannot open the X display\n", stderr);
        return 2;
    }
    XSetErrorHandler(ignore_errors);
    std::optional<Window> window;
    for (int attempt = 0; attempt < 600 && !window; ++attempt) {
        window = find(display, DefaultRootWindow(display), argv[1]);
        if (!window)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!window) {
        std::fprintf(stderr, "close_window: no window titled \"%s\"\n", argv[1]);
        XCloseDisplay(display);
        return 1;
    }
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = *window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, *window, False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
    return 0;
}
