// Urgency: windows that want attention, their message, the `urgent` hook
// and the list of urgent windows.
#include "model/urgency.h"

#include "bar/bar.h"
#include "core/run.h"
#include "core/state.h"
#include "model/layout.h"
#include "model/marks.h"
#include "model/news.h"
#include "model/window.h"

void mark_urgent(managed_window& win, bool quiet) {
    if (win.state == WithdrawnState)
        return;
    if (&win == focused_window()) {
        acknowledge_urgency(win);
        return;
    }
    list_move_front(win.urgent_link, wm.urgent_windows);
    if (win.urgent)
        return;
    win.urgent = true;
    note_window_urgent(win, true);
    note_window_hint_change(win);
    mark_window_list(*win.screen);
    if (!quiet && !frame_showing_window(win))
        show_marked_format(0, 0, "Window %d (%s) wants attention", win.number,
                           window_display_name(&win));
    run_hook(hook::urgent);
}

void acknowledge_urgency(managed_window& win) {
    if (!win.urgent && !win.urgency_hint && !win.demands_attention)
        return;
    if (win.urgency_hint) {
        win.clear_urgency_bit = true;
        mark_window(win);
    }
    win.urgency_hint = false;
    win.demands_attention = false;
    drop_urgency(win);
}

void drop_urgency(managed_window& win) {
    list_unlink_reset(win.urgent_link);
    if (!win.urgent)
        return;
    win.urgent = false;
    note_window_hint_change(win);
    if (win.screen && win.state != WithdrawnState) {
        note_window_urgent(win, false);
        mark_window_list(*win.screen);
    }
}

void urgency_hint_read(managed_window& win, bool bit) {
    const bool was = win.urgency_hint;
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
    if (wanted)
        mark_urgent(win);
    else if (!win.urgency_hint)
        drop_urgency(win);
}

void apply_initial_urgency(managed_window& win) {
    if (win.urgency_hint || win.demands_attention)
        mark_urgent(win);
}

managed_window* latest_urgent_window() {
    return list_view<managed_window, &managed_window::urgent_link>(wm.urgent_windows).first();
}
