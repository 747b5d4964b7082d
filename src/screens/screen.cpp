// Screens and Xinerama heads: the records, their windows, lookups and the screen commands.
#include "screens/screen.h"
#include "remote/names.h"

#include <X11/Xatom.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xinerama.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/command.h"
#include "core/number.h"
#include "core/state.h"
#include "frames/focus.h"
#include "frames/frame.h"
#include "text/text.h"

void query_xinerama() {
    wm.xinerama_active = false;
    wm.xinerama_heads.clear();
    int event_base = 0;
    int error_base = 0;
    if (!XineramaQueryExtension(wm.display, &event_base, &error_base))
        return;
    int major = 0;
    int minor = 0;
    if (!XineramaQueryVersion(wm.display, &major, &minor))
        return;
    if (major != 1) {
        std::fprintf(stderr, "Warning: Xinerama version %d.%d not supported\n", major, minor);
        return;
    }
    if (!XineramaIsActive(wm.display))
        return;
    int count = 0;
    XineramaScreenInfo* heads = XineramaQueryScreens(wm.display, &count);
    if (!heads)
        return;
    if (count > 1) {
        wm.xinerama_heads.assign(heads, heads + count);
        wm.xinerama_active = true;
    }
    XFree(heads);
}

void remake_text_gc(screen_info& s) {
    Display* d = wm.display;
    if (s.text_gc)
        XFreeGC(d, s.text_gc);
    XGCValues gcv;
    gcv.function = GXcopy;
    gcv.foreground = s.foreground_pixel;
    gcv.background = s.background_pixel;
    gcv.line_width = 1;
    gcv.subwindow_mode = IncludeInferiors;
    unsigned long mask = GCFunction | GCForeground | GCBackground | GCLineWidth | GCSubwindowMode;
    if (Font font = font_core_id()) {
        gcv.font = font;
        mask |= GCFont;
    }
    s.text_gc = XCreateGC(d, s.root_window, mask, &gcv);
}

std::string display_env_for(const char* display_name, int x_screen) {
    std::string env = std::string("DISPLAY=") + display_name;
    // Only the screen part after the last ':' changes. A name such as ":0"
    // has none, and a host name before the ':' may itself contain dots.
    std::string::size_type colon = env.rfind(':');
    if (colon == std::string::npos || colon < std::strlen("DISPLAY="))
        return env;
    std::string::size_type dot = env.find('.', colon);
    if (dot != std::string::npos)
        env.erase(dot);
    env += format_alloc(".%i", x_screen);
    return env;
}

static void set_up_screen(screen_info& s, int n, int x_screen) {
    Display* dpy = wm.display;
    if (wm.xinerama_active) {
        if (n >= 0 && n < static_cast<int>(wm.xinerama_heads.size())) {
            const XineramaScreenInfo& h = wm.xinerama_heads[static_cast<std::size_t>(n)];
            s.x = h.x_org;
            s.y = h.y_org;
            s.width = h.width;
            s.height = h.height;
        }
    } else {
        s.x = 0;
        s.y = 0;
        s.width = DisplayWidth(dpy, x_screen);
        s.height = DisplayHeight(dpy, x_screen);
    }

    Window root = RootWindow(dpy, x_screen);
    XSelectInput(dpy, root,
                 SubstructureRedirectMask | SubstructureNotifyMask | PropertyChangeMask |
                     ColormapChangeMask);
    XSync(dpy, False);

    s.frame_numbers = wm.frame_numbers;
    s.display_env = display_env_for(DisplayString(dpy), x_screen);
    s.x_screen = x_screen;
    s.head_number = n;
    s.root_window = root;
    s.colormap = DefaultColormap(dpy, x_screen);
    s.pointer_cursor = XCreateFontCursor(dpy, XC_icon);
    s.foreground_pixel = BlackPixel(dpy, x_screen);
    s.background_pixel = WhitePixel(dpy, x_screen);

    remake_text_gc(s);
    s.bar_shown = 0;

    auto make = [&](int x, int y, unsigned w, unsigned h, unsigned border,
                    unsigned long border_pixel, unsigned long background) {
        return XCreateSimpleWindow(dpy, root, x, y, w, h, border, border_pixel, background);
    };
    int bb = wm.set.barborder;
    s.bar_win = make(0, 0, 1, 1, bb, s.foreground_pixel, s.background_pixel);
    s.key_win = make(0, 0, 1, 1, 0, WhitePixel(dpy, x_screen), BlackPixel(dpy, x_screen));
    XSelectInput(dpy, s.key_win, KeyPressMask | KeyReleaseMask | PropertyChangeMask);
    XMapWindow(dpy, s.key_win);
    s.input_win = make(0, 0, 1, 1, bb, s.foreground_pixel, s.background_pixel);
    XSelectInput(dpy, s.input_win, KeyPressMask | KeyReleaseMask);
    s.frame_indicator_win = make(1, 1, 1, 1, bb, s.foreground_pixel, s.background_pixel);
    s.help_win = make(s.x, s.y, static_cast<unsigned>(s.width), static_cast<unsigned>(s.height), 0,
                      s.foreground_pixel, s.background_pixel);
    XSelectInput(dpy, s.help_win, KeyPressMask);

    // Lets `paneward -c` tell at once whether a manager serves this X screen.
    // Under Xinerama the heads share one X screen; the first head claims it.
    Atom selection = XInternAtom(dpy, manager_selection_name(x_screen).c_str(), False);
    if (!wm.xinerama_active || n == 0)
        XSetSelectionOwner(dpy, selection, s.key_win, CurrentTime);
    XSync(dpy, False);
}

void create_screens(bool only_one, int screen_number) {
    Display* dpy = wm.display;
    wm.screen_count =
        wm.xinerama_active ? static_cast<int>(wm.xinerama_heads.size()) : ScreenCount(dpy);
    if (only_one) {
        if (wm.xinerama_active) {
            std::fputs("Warning: selecting a specific Xinerama screen is not implemented.\n",
                       stderr);
            wm.xinerama_active = false;
            screen_number = 0;
            wm.screen_count = ScreenCount(dpy);
        }
        if (screen_number < 0 || screen_number >= wm.screen_count) {
            std::fprintf(stderr, "%d is an invalid screen for the display\n", screen_number);
            std::exit(1);
        }
        wm.screen_count = 1;
    }
    wm.frame_numbers = number_pool_new();
    wm.screens = std::make_unique<screen_info[]>(static_cast<std::size_t>(wm.screen_count));
    if (only_one) {
        set_up_screen(wm.screens[0], screen_number, screen_number);
        return;
    }
    for (int i = 0; i < wm.screen_count; ++i)
        set_up_screen(wm.screens[i], i, wm.xinerama_active ? DefaultScreen(dpy) : i);
}

void release_screen(screen_info& s) {
    Display* dpy = wm.display;
    XSelectInput(dpy, s.root_window, NoEventMask);
    free_frame_list(s.frame_list);
    for (Window w : {s.bar_win, s.key_win, s.input_win, s.frame_indicator_win, s.help_win})
        if (w != None)
            XDestroyWindow(dpy, w);
    if (s.pointer_cursor != None)
        XFreeCursor(dpy, s.pointer_cursor);
    if (s.colormap != None)
        XFreeColormap(dpy, s.colormap);
    if (s.text_gc)
        XFreeGC(dpy, s.text_gc);
    s.display_env.clear();
}

std::string screen_dump(const screen_info& s) {
    return format_alloc("%d %d %d %d %d %d", wm.xinerama_active ? s.head_number : s.x_screen, s.x,
                        s.y, s.width, s.height, &s == &current_screen() ? 1 : 0);
}

// Switches to screen index `index` by making its current frame current.
static void select_screen(int index) {
    screen_info& s = wm.screens[index];
    if (frame* f = screen_frame_by_number(s, s.current_frame_number))
        make_frame_current(*f);
}

cmd_result cmd_nextscreen(bool, const command_args&) {
    if (wm.screen_count < 2)
        return make_result(false, "nextscreen: no other screen");
    int index = wm.current_screen_number + 1;
    if (index >= wm.screen_count)
        index = 0;
    select_screen(index);
    return make_result(true);
}

cmd_result cmd_prevscreen(bool, const command_args&) {
    if (wm.screen_count < 2)
        return make_result(false, "prevscreen: no other screen");
    int index = wm.current_screen_number - 1;
    if (index < 0)
        index = wm.screen_count - 1;
    select_screen(index);
    return make_result(true);
}

cmd_result cmd_sselect(bool, const command_args& args) {
    int index = args[0].number;
    if (index < 0 || index >= wm.screen_count)
        return make_result(false, "sselect: out of range");
    select_screen(index);
    return make_result(true);
}

cmd_result cmd_sdump(bool, const command_args&) {
    std::string text;
    for (int i = 0; i < wm.screen_count; ++i) {
        if (i)
            text += ',';
        text += screen_dump(wm.screens[i]);
    }
    return make_result(true, "%s", text.c_str());
}
