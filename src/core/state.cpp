// The one program-wide state record and the settings a run starts with.
#include "core/state.h"

#include <memory>

// Holds the shared state record and finds screens in it by linear search on head number or root
// window. Under Xinerama a root does not tell heads apart, so events go to the current screen
// instead.
wm_state wm;

screen_info& current_screen() {
    for (int i = 0; i < wm.screens.size(); ++i)
        if (wm.screens[i].head_number == wm.current_screen_number)
            return wm.screens[i];
    // With no matching head the first screen stands in, so the list must not be empty here.
    return wm.screens[0];
}

screen_info* screen_of_root(Window root) {
    for (int i = 0; i < wm.screens.size(); ++i)
        if (wm.screens[i].root_window == root)
            return &wm.screens[i];
    return nullptr;
}

bool is_root_window(Window window) {
    return screen_of_root(window) != nullptr;
}

static bool is_own_window(Window w, const screen_info& s) {
    return w == s.key_win || w == s.bar_win || w == s.input_win || w == s.frame_indicator_win ||
           w == s.help_win;
}

bool is_manager_window(Window window, const screen_info& screen) {
    if (!wm.xinerama_active)
        return is_own_window(window, screen);
    for (int i = 0; i < wm.screens.size(); ++i)
        if (is_own_window(window, wm.screens[i]))
            return true;
    return false;
}

screen_info* screen_of_event_root(Window root) {
    return wm.xinerama_active ? &current_screen() : screen_of_root(root);
}

void set_initial_settings() {
    wm.set = settings{};
}

void reset_state() {
    // Rebuilt in place because assigning a list_link copies nothing: after a plain assignment the
    // list heads would still point at the old entries.
    std::destroy_at(&wm);
    std::construct_at(&wm);
    set_initial_settings();
}
