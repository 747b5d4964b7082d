// The least a tiling manager asks of the server for each new window, as a
// floor for bench_map: it shows each window over the whole screen inside a
// 1-pixel border, gives it the focus and hides the one it covers. Nothing
// else: no properties read or written, no grabs, no state.
//
// Usage: bench_least_manager -d DISPLAY [ignored options...]
// (the options bench_map gives paneward; only -d is read)
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    const char* name = nullptr;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-d") == 0)
            name = argv[i + 1];
    Display* d = XOpenDisplay(name);
    if (!d) {
        std::fprintf(stderr, "bench_least_manager: cannot open display\n");
        return 1;
    }
    const int screen = DefaultScreen(d);
    const Window root = RootWindow(d, screen);
    const int width = DisplayWidth(d, screen) - 2;
    const int height = DisplayHeight(d, screen) - 2;
    XSelectInput(d, root, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(d, False);
    // bench_map waits for the focus to leave the pointer root.
    XSetInputFocus(d, root, RevertToPointerRoot, CurrentTime);
    Window shown = None;
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type != MapRequest)
            continue;
        const Window w = e.xmaprequest.window;
        XWindowChanges c{};
        c.x = 0;
        c.y = 0;
        c.width = width;
        c.height = height;
        c.border_width = 1;
        XConfigureWindow(d, w, CWX | CWY | CWWidth | CWHeight | CWBorderWidth, &c);
        XMapRaised(d, w);
        XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
        if (shown != None)
            XUnmapWindow(d, shown);
        shown = w;
    }
}
