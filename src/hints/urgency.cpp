// Urgency: windows that want attention, their message, the `urgent` hook,
// the list of urgent windows and the command that goes to the latest one.
#include "hints/urgency.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstring>

#include "bar/bar.h"
#include "core/run.h"
#include "core/state.h"
#include "core/xprop.h"
#include "frames/layout.h"
#include "hints/ewmh.h"
#include "hints/wm_state_hint.h"
#include "stream/stream.h"
#include "windows/window.h"
#include "windows/winlist.h"

namespace {

// Clears the urgency bit of the client's WM_HINTS, leaving the rest as it is.
void clear_urgency_bit(const managed_window& win) {
    auto p = read_property(win.xid, XA_WM_HINTS, 0, 9, false, XA_WM_HINTS);
    // One item is enough here, unlike in parse_wm_hints, since only the flags word is changed.
    if (!p || p->type != XA_WM_HINTS || p->format != 32 || p->items < 1 ||
        p->bytes.size() < p->items * 4)
        return;
    // Xlib takes format-32 data as an array of long, which may be 8 bytes wide, so the 4-byte
    // items are widened before they are written back.
    std::vector<long> items(p->items);
    for (unsigned long i = 0; i < p->items; ++i) {
        std::uint32_t u = 0;
        std::memcpy(&u, p->bytes.data() + i * 4, 4);
        items[i] = static_cast<long>(u);
    }
    if (!(items[0] & XUrgencyHint))
        return;
    // XUrgencyHint is 256, so flags of 259 become 3 and the other bits stay.
    items[0] &= ~static_cast<long>(XUrgencyHint);
    XChangeProperty(wm.display, win.xid, XA_WM_HINTS, XA_WM_HINTS, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(items.data()),
                    static_cast<int>(items.size()));
}

} // namespace

void mark_urgent(managed_window& win, bool quiet) {
    // A withdrawn window is not queued; its flags stay set, and apply_initial_urgency looks at
    // them later.
    if (win.state == WithdrawnState)
        return;
    // The focused window already has the user's attention, so the request is answered at once and
    // never listed.
    if (&win == focused_window()) {
        acknowledge_urgency(win);
        return;
    }
    // Comes before the early return, so a window that asks again becomes the latest one without a
    // second message or hook run.
    list_move_front(win.urgent_link, wm.urgent_windows);
    if (win.urgent)
        return;
    win.urgent = true;
    stream_window_urgent(win, true);
    write_net_wm_state(win);
    redraw_window_list(*win.screen);
    // quiet holds back only the message; the hook below still runs.
    if (!quiet && !frame_showing_window(win))
        show_marked_format(0, 0, "Window %d (%s) wants attention", win.number,
                           window_display_name(&win));
    run_hook(hook::urgent);
}

void acknowledge_urgency(managed_window& win) {
    if (!win.urgent && !win.urgency_hint && !win.demands_attention)
        return;
    // The client's property is cleared as well as the flag. When the changed property is read
    // again, urgency_hint_read finds the bit equal to the flag and does nothing.
    if (win.urgency_hint)
        clear_urgency_bit(win);
    win.urgency_hint = false;
    win.demands_attention = false;
    drop_urgency(win);
}

void drop_urgency(managed_window& win) {
    list_unlink_reset(win.urgent_link);
    if (!win.urgent)
        return;
    // Lowered before the state is written, because net_states_of derives DEMANDS_ATTENTION from
    // this flag.
    win.urgent = false;
    write_net_wm_state(win);
    if (win.screen && win.state != WithdrawnState) {
        stream_window_urgent(win, false);
        redraw_window_list(*win.screen);
    }
}

void urgency_hint_read(managed_window& win, bool bit) {
    const bool was = win.urgency_hint;
    // Recorded even for a withdrawn window, since apply_initial_urgency depends on it. Past the
    // check below only a change counts, so a rewrite of WM_HINTS with the same bit does not mark
    // the window again.
    win.urgency_hint = bit;
    // A window being mapped is judged once it is shown (apply_initial_urgency).
    if (win.state == WithdrawnState || bit == was)
        return;
    if (bit)
        mark_urgent(win);
    else if (!win.demands_attention)
        drop_urgency(win);
}

void attention_requested(managed_window& win, bool wanted) {
    const bool was = win.demands_attention;
    win.demands_attention = wanted;
    if (win.state == WithdrawnState || wanted == was)
        return;
    // Urgency has two sources, this request and the WM_HINTS bit, and is dropped only when both
    // are gone. If the bit is still set, withdrawing the request leaves the window urgent.
    if (wanted)
        mark_urgent(win);
    else if (!win.urgency_hint)
        drop_urgency(win);
}

// Must run after the window has left WithdrawnState, or mark_urgent returns without doing
// anything.
void apply_initial_urgency(managed_window& win) {
    if (win.urgency_hint || win.demands_attention)
        mark_urgent(win);
}

managed_window* latest_urgent_window() {
    // The front is the latest because mark_urgent moves each asking window there. The result is
    // null when none is urgent, which cmd_urgent checks.
    return list_view<managed_window, &managed_window::urgent_link>(wm.urgent_windows).first();
}

cmd_result cmd_urgent(bool, const command_args&) {
    managed_window* win = latest_urgent_window();
    if (!win)
        return make_result(false, "No urgent window");
    activate_on_request(*win);
    return make_result(true);
}
