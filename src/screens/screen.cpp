// Screens and Xinerama heads: the records, their windows, lookups and the screen commands.
#include "screens/screen.h"
#include "remote/names.h"

#include <X11/Xatom.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xinerama.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/command.h"
#include "core/number.h"
#include "core/state.h"
#include "core/xhelpers.h"
#include "model/focus.h"
#include "model/frame.h"
#include "text/text.h"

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

// Fills a fresh record for head (or X screen) number `n` of X screen
// `x_screen` with the area `box`, and creates its windows.
static void set_up_screen(screen_info& s, int n, int x_screen, const head_info& head) {
    Display* dpy = wm.display;
    s.x = head.box.x;
    s.y = head.box.y;
    s.width = head.box.width;
    s.height = head.box.height;
    s.head_name = head.name;

    Window root = RootWindow(dpy, x_screen);
    XSelectInput(dpy, root, root_event_mask);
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
    if (!wm.xinerama_active || n == 0)
        claim_manager_selection(s);
    XSync(dpy, False);
}

// The whole of X screen `x_screen`, as a head without a name.
static head_info whole_x_screen(int x_screen) {
    return head_info{
        "", area{0, 0, DisplayWidth(wm.display, x_screen), DisplayHeight(wm.display, x_screen)}};
}

void create_screens(bool only_one, int screen_number) {
    Display* dpy = wm.display;
    remember_root_areas();
    int count = wm.xinerama_active ? static_cast<int>(wm.xinerama_heads.size()) : ScreenCount(dpy);
    if (only_one) {
        if (wm.xinerama_active) {
            std::fputs("Warning: selecting a specific Xinerama screen is not implemented.\n",
                       stderr);
            wm.xinerama_active = false;
            screen_number = 0;
            count = ScreenCount(dpy);
        }
        if (screen_number < 0 || screen_number >= count) {
            std::fprintf(stderr, "%d is an invalid screen for the display\n", screen_number);
            std::exit(1);
        }
    }
    // -s keeps meaning the X screen; otherwise a display of one X screen
    // follows its heads as they change.
    wm.follow_heads = !only_one && (wm.xinerama_active || count == 1);
    wm.frame_numbers = number_pool_new();
    wm.screens.clear();
    if (only_one) {
        set_up_screen(wm.screens.add(), screen_number, screen_number,
                      whole_x_screen(screen_number));
        return;
    }
    for (int i = 0; i < count; ++i) {
        if (wm.xinerama_active) {
            set_up_screen(wm.screens.add(), i, DefaultScreen(dpy),
                          wm.xinerama_heads[static_cast<std::size_t>(i)]);
        } else {
            head_info whole = whole_x_screen(i);
            // A single head keeps its name, so that it can be told apart
            // from the heads that join it later.
            if (count == 1 && wm.xinerama_heads.size() == 1)
                whole.name = wm.xinerama_heads[0].name;
            set_up_screen(wm.screens.add(), i, i, whole);
        }
    }
}

screen_info& add_screen(int n, const head_info& head) {
    screen_info& s = wm.screens.add();
    const int x_screen = DefaultScreen(wm.display);
    set_up_screen(s, n, x_screen, head);
    // The colours the user chose, as the other heads of the X screen show them.
    for (screen_info& other : wm.screens)
        if (&other != &s && other.x_screen == x_screen) {
            s.foreground_pixel = other.foreground_pixel;
            s.background_pixel = other.background_pixel;
            XSetWindowBorder(wm.display, s.bar_win, s.foreground_pixel);
            XSetWindowBorder(wm.display, s.input_win, s.foreground_pixel);
            XSetWindowBorder(wm.display, s.frame_indicator_win, s.foreground_pixel);
            for (Window w : {s.bar_win, s.input_win, s.frame_indicator_win, s.help_win})
                XSetWindowBackground(wm.display, w, s.background_pixel);
            remake_text_gc(s);
            break;
        }
    return s;
}

// The record's own resources: its frames, windows, cursor and GC.
static void free_screen_resources(screen_info& s) {
    Display* dpy = wm.display;
    free_frame_list(s.frame_list);
    for (Window w : {s.bar_win, s.key_win, s.input_win, s.frame_indicator_win, s.help_win})
        if (w != None)
            XDestroyWindow(dpy, w);
    if (s.pointer_cursor != None)
        XFreeCursor(dpy, s.pointer_cursor);
    if (s.text_gc)
        XFreeGC(dpy, s.text_gc);
    s.text_gc = nullptr;
    s.display_env.clear();
}

void release_screen(screen_info& s) {
    Display* dpy = wm.display;
    XSelectInput(dpy, s.root_window, NoEventMask);
    if (s.colormap != None)
        XFreeColormap(dpy, s.colormap);
    free_screen_resources(s);
}

void remove_screen(int index) {
    std::unique_ptr<screen_info> gone = wm.screens.take(index);
    // The root stays selected for the heads that remain, and the frame
    // numbers go back to the pool for the frames made from now on.
    release_frame_numbers(*gone);
    free_screen_resources(*gone);
}

void claim_manager_selection(const screen_info& s) {
    Atom selection = XInternAtom(wm.display, manager_selection_name(s.x_screen).c_str(), False);
    XSetSelectionOwner(wm.display, selection, s.key_win, CurrentTime);
}

void move_screen(screen_info& s, const area& box) {
    s.x = box.x;
    s.y = box.y;
    s.width = box.width;
    s.height = box.height;
    XMoveResizeWindow(wm.display, s.help_win, s.x, s.y, static_cast<unsigned>(std::max(1, s.width)),
                      static_cast<unsigned>(std::max(1, s.height)));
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
    if (wm.screens.size() < 2)
        return make_result(false, "nextscreen: no other screen");
    int index = wm.current_screen_number + 1;
    if (index >= wm.screens.size())
        index = 0;
    select_screen(index);
    return make_result(true);
}

cmd_result cmd_prevscreen(bool, const command_args&) {
    if (wm.screens.size() < 2)
        return make_result(false, "prevscreen: no other screen");
    int index = wm.current_screen_number - 1;
    if (index < 0)
        index = wm.screens.size() - 1;
    select_screen(index);
    return make_result(true);
}

cmd_result cmd_sselect(bool, const command_args& args) {
    int index = args[0].number;
    if (index < 0 || index >= wm.screens.size())
        return make_result(false, "sselect: out of range");
    select_screen(index);
    return make_result(true);
}

cmd_result cmd_sdump(bool, const command_args&) {
    std::string text;
    for (int i = 0; i < wm.screens.size(); ++i) {
        if (i)
            text += ',';
        text += screen_dump(wm.screens[i]);
    }
    return make_result(true, "%s", text.c_str());
}
