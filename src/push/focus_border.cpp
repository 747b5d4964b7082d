// Border colours that show which window has the focus (the focuscolor and unfocuscolor settings).
#include "push/focus_border.h"

#include "core/state.h"
#include "model/window.h"

namespace {

// Leaves the border as it is when the colour setting is empty or the window's X screen has no
// entry in the pixel list, which is indexed by X screen number.
void paint(const managed_window& w, bool focused) {
    const std::string& name = focused ? wm.set.focuscolor : wm.set.unfocuscolor;
    const std::vector<unsigned long>& pixels =
        focused ? wm.focus_border_pixels : wm.unfocus_border_pixels;
    if (name.empty() || !w.screen || w.screen->x_screen < 0 ||
        static_cast<std::size_t>(w.screen->x_screen) >= pixels.size())
        return;
    XSetWindowBorder(wm.display, w.xid, pixels[static_cast<std::size_t>(w.screen->x_screen)]);
}

const managed_window* managed(Window xid) {
    if (xid == None)
        return nullptr;
    const managed_window* w = lookup_window_by_xid(xid);
    return w && w->state != WithdrawnState ? w : nullptr;
}

} // namespace

void show_focus_border(const managed_window* focused) {
    const Window now = focused ? focused->xid : None;
    if (now == wm.focus_border_window)
        return;
    // Looked up again by id, since the window that had the focus may have been withdrawn or lost
    // its record since; then only the new one is painted.
    if (const managed_window* before = managed(wm.focus_border_window))
        paint(*before, false);
    wm.focus_border_window = now;
    if (focused)
        paint(*focused, true);
}

void paint_new_window_border(const managed_window& win) {
    // Forgetting the id keeps show_focus_border from returning early, which would leave this
    // window in the unfocused colour once it gets the focus.
    if (win.xid == wm.focus_border_window)
        wm.focus_border_window = None;
    paint(win, false);
}

void paint_every_border() {
    for (const managed_window& w : each<managed_window>(wm.mapped_windows))
        paint(w, w.xid == wm.focus_border_window);
}
