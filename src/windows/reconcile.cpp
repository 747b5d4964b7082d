// Window bookkeeping after another manager had the display: the records against what it left.
#include "windows/reconcile.h"

#include <X11/Xlib.h>

#include <unordered_set>

#include "core/state.h"
#include "model/focus.h"
#include "model/frame.h"
#include "model/layout.h"
#include "model/manage.h"
#include "model/news.h"
#include "model/window.h"
#include "windows/manage.h"

namespace {

// A record whose window is gone from the screen, or was withdrawn by its
// client while the other manager ran: its frame gets another window.
void drop_from_frame(managed_window& w) {
    if (frame* f = frame_showing_window(w)) {
        screen_info& s = *w.screen;
        const bool was_current = f->number == s.current_frame_number;
        refill_frame(*f);
        if (was_current)
            make_frame_current(*f);
    }
}

} // namespace

void reconcile_screen(screen_info& s) {
    // What the other manager left, with the manager's own windows put back
    // below the overlays of other programs.
    const std::vector<child_window> stock = take_stock_of_root(s);
    if (stock.empty())
        return;
    std::unordered_set<Window> present;
    for (const child_window& c : stock)
        present.insert(c.xid);

    // Windows that went away. Only this screen's records: on another X screen
    // a window is never among this root's children.
    for (managed_window& w : each<managed_window>(wm.mapped_windows)) {
        if (w.screen != &s || present.count(w.xid))
            continue;
        drop_from_frame(w);
        return_to_withdrawn(w);
        if (w.ever_managed)
            note_window_destroyed(w.xid);
        forget_window(w);
    }
    for (managed_window& w : each<managed_window>(wm.unmapped_windows))
        if (w.screen == &s && !present.count(w.xid))
            forget_window(w);

    for (const child_window& c : stock) {
        const Window child = c.xid;
        const XWindowAttributes& attr = c.attr;
        if (is_manager_window(child, s) || attr.override_redirect)
            continue;
        const bool viewable = attr.map_state == IsViewable;
        if (managed_window* w = lookup_window_in_list(child, wm.mapped_windows)) {
            if (w->screen != &s)
                continue;
            // The other manager may have written WM_STATE, and mapped or
            // unmapped the window, meanwhile.
            w->written_wm_state = -1;
            w->x_mapped = viewable;
            // Its events were off meanwhile: a new title or new hints went
            // unseen (and a window that went away may have left its id to a
            // new one).
            refresh_client_names(*w);
            refresh_size_hints(*w);
            const bool in_frame = frame_showing_window(*w) != nullptr;
            if (viewable) {
                if (in_frame)
                    fit_window_to_frame(w);
                else
                    conceal_window(*w);
            } else if (read_wm_state(*w) == IconicState) {
                // The other manager hid it: it is iconic to us too.
                w->state = IconicState;
                if (in_frame) {
                    reveal_window(*w);
                    fit_window_to_frame(w);
                } else {
                    conceal_window(*w);
                }
            } else {
                // Unmapped and not iconic: its client withdrew it.
                drop_from_frame(*w);
                return_to_withdrawn(*w);
            }
        } else if (managed_window* u = lookup_window_in_list(child, wm.unmapped_windows)) {
            if (u->screen != &s)
                continue;
            u->written_wm_state = -1;
            u->x_mapped = viewable;
            if (viewable) {
                manage_window(*u);
            } else if (read_wm_state(*u) == IconicState) {
                if (manage_window(*u))
                    conceal_window(*u);
            }
        } else {
            if (name_is_unmanaged(child))
                continue;
            if (wm.xinerama_active &&
                (attr.x < s.x || attr.x > s.x + s.width || attr.y < s.y || attr.y > s.y + s.height))
                continue;
            managed_window* w = take_window(s, child);
            w->x_mapped = viewable;
            if (viewable || (attr.map_state == IsUnmapped && read_wm_state(*w) == IconicState))
                manage_window(*w);
        }
    }
}
