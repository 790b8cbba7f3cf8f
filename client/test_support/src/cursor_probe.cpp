// cursor_probe: prints "CURSOR x=X y=Y visible=true|false", the pointer's position on the root
// window and whether the cursor shown there draws any pixel. A game that hides its cursor sets a
// blank one, which XFixes reports with every pixel transparent. With "--drop-focus" it first
// takes the keyboard focus away from every window, as switching to another program does.
// Exit code 2 without a display.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "cursor_probe: no display\n");
        return 2;
    }
    if (argc > 1 && std::string_view(argv[1]) == "--drop-focus") {
        XSetInputFocus(display, None, RevertToNone, CurrentTime);
        XSync(display, False);
    }
    Window root = DefaultRootWindow(display);
    Window root_back = 0;
    Window child = 0;
    int x = 0;
    int y = 0;
    int wx = 0;
    int wy = 0;
    unsigned int mask = 0;
    XQueryPointer(display, root, &root_back, &child, &x, &y, &wx, &wy, &mask);
    bool visible = false;
    if (XFixesCursorImage* image = XFixesGetCursorImage(display)) {
        const unsigned long count = static_cast<unsigned long>(image->width) * image->height;
        for (unsigned long i = 0; i < count && !visible; ++i)
            visible = (image->pixels[i] >> 24) != 0;
        XFree(image);
    }
    std::printf("CURSOR x=%d y=%d visible=%s\n", x, y, visible ? "true" : "false");
    XCloseDisplay(display);
    return 0;
}
