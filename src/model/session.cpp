// The session the records hold now, as the record the session text is made of.
#include "model/session.h"

#include "core/state.h"
#include "model/frame.h"
#include "model/group.h"
#include "model/reserved.h"
#include "model/window.h"

// Copies the live state held in the global wm into a session_record of plain values, ready for
// format_session to write out. Screens are taken with their frames as layout text, then kept
// layouts, groups with their members, the map order and the focus. Absent things become 0 or an
// empty optional.
session_record capture_session() {
    session_record r;
    r.screens.reserve(static_cast<std::size_t>(wm.screens.size()));
    for (screen_info& s : wm.screens)
        r.screens.push_back(session_screen{.head = s.head_number,
                                           .x_screen = s.x_screen,
                                           .box = area{s.x, s.y, s.width, s.height},
                                           .frames_area = usable_area(s),
                                           .current_frame = s.current_frame_number,
                                           .name = s.head_name,
                                           .layout = layout_to_text(s)});
    for (const kept_layout& k : wm.kept_layouts)
        r.kept.push_back(session_kept{k.name, k.frames_area, k.text});
    r.current_screen = wm.current_screen_number;
    for (window_group& g : each<window_group>(wm.all_groups)) {
        // The reference stays valid while members are added, because r.groups grows only when the
        // next group starts.
        session_group& out = r.groups.emplace_back(session_group{g.number, g.name, {}});
        for (const struct group_member& m : each<struct group_member>(g.numbered_members)) {
            const managed_window& w = *m.window;
            // A window without a screen is recorded under head 0. Only a title the user set is
            // kept, and nullopt stays distinct from a user title that is empty.
            out.members.push_back(session_window{
                .xid = w.xid,
                .number = w.number,
                .member = m.number,
                .screen = w.screen ? w.screen->head_number : 0,
                .stamp = w.focus_stamp,
                .title = w.has_user_title ? std::optional(w.user_title) : std::nullopt});
        }
    }
    // With no active group this is 0, which the reader accepts as a count.
    r.current_group = wm.active_group ? wm.active_group->number : 0;
    r.clients.reserve(wm.client_order.size());
    for (const client_entry& e : wm.client_order)
        r.clients.push_back(e.xid);
    r.focus = wm.pushed_focus_window;
    return r;
}
