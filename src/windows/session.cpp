// Taking back at start-up the session an earlier manager kept in
// PW_SESSION: its groups, its windows with their numbers and titles, the
// frames of every screen, and where the focus was. It runs before the
// windows it does not name are adopted, so those join the restored session
// as they would join a fresh one.
#include "windows/session.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "core/globals.h"
#include "core/number.h"
#include "core/state.h"
#include "core/utf8.h"
#include "core/xhelpers.h"
#include "core/xprop.h"
#include "hints/ewmh.h"
#include "hints/window_types.h"
#include "model/frame.h"
#include "model/group.h"
#include "model/layout.h"
#include "model/manage.h"
#include "model/marks.h"
#include "model/reserved.h"
#include "model/scale.h"
#include "model/session_text.h"
#include "model/window.h"
#include "monitors/follow.h"
#include "monitors/match.h"
#include "windows/manage.h"
#include "windows/title.h"

namespace {

// ---------------------------------------------------------------------------
// Reading the property

struct session_read {
    std::optional<std::string> text; // none: no session, or one that cannot be read
    std::optional<std::string> problem;
};

// An atom's name for a message: it is whatever a client interned.
std::string atom_name_for_message(Atom atom) {
    char* name = XGetAtomName(wm.display, atom);
    if (!name)
        return format_alloc("%lu", static_cast<unsigned long>(atom));
    std::string text = clean_utf8(utf8_cut(name, 64));
    XFree(name);
    return text;
}

session_read read_session_property(Window root) {
    const Atom utf8 = hint_atom(hint::utf8_string);
    // One byte more than a session may hold tells a text that is too long.
    const long units = static_cast<long>(most_session_bytes / 4) + 1;
    std::optional<property_data> p = read_property(root, wm.pw_session, 0, units, false, utf8);
    if (!p || p->type == None)
        return {};
    if (p->type != utf8)
        return {std::nullopt, format_alloc("PW_SESSION has type %s, not UTF8_STRING",
                                           atom_name_for_message(p->type).c_str())};
    if (p->format != 8)
        return {std::nullopt, format_alloc("PW_SESSION has format %d, not 8", p->format)};
    if (p->bytes_after > 0 || p->bytes.size() > most_session_bytes)
        return {std::nullopt,
                format_alloc("PW_SESSION is longer than %zu bytes", most_session_bytes)};
    return {std::move(p->bytes), std::nullopt};
}

// ---------------------------------------------------------------------------
// Screens and groups

area box_of(const screen_info& s) {
    return area{s.x, s.y, s.width, s.height};
}

// For each screen of the record, the screen that continues it now, or null:
// among the heads of one X screen, by the monitor's name, else by place, as
// heads that come and go are followed (monitors/match.h).
std::vector<screen_info*> match_screens(const session_record& r) {
    std::vector<screen_info*> out(r.screens.size(), nullptr);
    std::vector<int> x_screens;
    for (const session_screen& s : r.screens)
        if (std::find(x_screens.begin(), x_screens.end(), s.x_screen) == x_screens.end())
            x_screens.push_back(s.x_screen);
    for (int x_screen : x_screens) {
        std::vector<head_info> before;
        std::vector<std::size_t> before_index;
        for (std::size_t i = 0; i < r.screens.size(); ++i)
            if (r.screens[i].x_screen == x_screen) {
                before.push_back(head_info{r.screens[i].name, r.screens[i].box});
                before_index.push_back(i);
            }
        std::vector<head_info> after;
        std::vector<screen_info*> after_screen;
        for (screen_info& s : wm.screens)
            if (s.x_screen == x_screen) {
                after.push_back(head_info{s.head_name, box_of(s)});
                after_screen.push_back(&s);
            }
        const std::vector<int> match = match_heads(before, after);
        for (std::size_t j = 0; j < match.size(); ++j)
            if (match[j] >= 0)
                out[before_index[static_cast<std::size_t>(match[j])]] = after_screen[j];
    }
    return out;
}

// The screen that continues the record's screen with this head number, or null.
screen_info* screen_for_head(const session_record& r, const std::vector<screen_info*>& matched,
                             int head) {
    for (std::size_t i = 0; i < r.screens.size(); ++i)
        if (r.screens[i].head == head)
            return matched[i];
    return nullptr;
}

// The record's groups in place of the one a start makes (which has no
// member yet), each by its number, or the lowest free one when two share
// it; the result has the record's order.
std::vector<window_group*> restore_groups(const session_record& r) {
    std::vector<window_group*> groups;
    if (r.groups.empty())
        return groups;
    for (window_group& g : each<window_group>(wm.all_groups)) {
        list_unlink(g.link);
        destroy_group(&g);
    }
    wm.active_group = nullptr;
    for (const session_group& kept : r.groups) {
        int number = kept.number;
        if (!number_pool_add(*wm.group_numbers, number))
            number = number_pool_request(*wm.group_numbers);
        window_group* g = make_group(number, kept.name);
        list_insert_back(g->link, wm.all_groups);
        groups.push_back(g);
        if (!wm.active_group && kept.number == r.current_group)
            wm.active_group = g;
    }
    if (!wm.active_group)
        wm.active_group = groups.front();
    ++wm.group_generation;
    return groups;
}

// ---------------------------------------------------------------------------
// Windows

// Far above any count a run reaches, and far enough below the top that the
// focus counter can still pass it (as frames' access stamps are kept).
constexpr int most_stamp = 1 << 30;

struct wanted_window {
    const session_window* kept = nullptr;
    window_group* group = nullptr;
    bool ordered = false;
};

struct found_window {
    screen_info* screen = nullptr;
    bool viewable = false;
    bool iconic = false; // unmapped with WM_STATE iconic: hidden by the manager before
};

// Which of the record's windows are still there (children of a root,
// neither override-redirect nor the manager's own), on which screen: the
// one that continues the window's screen in the record when it has the
// window's root, else the first screen of that root, which also takes the
// windows of a head that went. The attributes of all of them, then the
// WM_STATE of the unmapped ones, are asked for in one round trip each.
std::unordered_map<Window, found_window>
find_windows(const session_record& r, const std::vector<screen_info*>& matched,
             const std::unordered_map<Window, wanted_window>& wanted) {
    xcb_connection_t* c = XGetXCBConnection(wm.display);
    struct candidate {
        Window xid;
        screen_info* screen;
        xcb_get_window_attributes_cookie_t attributes;
    };
    std::vector<candidate> candidates;
    std::vector<Window> roots;
    for (screen_info& s : wm.screens) {
        if (std::find(roots.begin(), roots.end(), s.root_window) != roots.end())
            continue;
        roots.push_back(s.root_window);
        const std::optional<std::vector<Window>> children = root_children(s);
        if (!children)
            continue;
        for (const Window child : *children) {
            auto it = wanted.find(child);
            if (it == wanted.end() || is_manager_window(child, s) || name_is_unmanaged(child))
                continue;
            screen_info* kept = screen_for_head(r, matched, it->second.kept->screen);
            candidates.push_back(
                candidate{child, kept && kept->root_window == s.root_window ? kept : &s,
                          xcb_get_window_attributes(c, static_cast<xcb_window_t>(child))});
        }
    }

    std::unordered_map<Window, found_window> found;
    std::vector<std::pair<Window, pending_property>> unmapped;
    for (const candidate& k : candidates) {
        xcb_generic_error_t* error = nullptr;
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> a(
            xcb_get_window_attributes_reply(c, k.attributes, &error), std::free);
        std::free(error);
        if (!a || a->override_redirect || found.contains(k.xid))
            continue;
        const bool viewable = a->map_state == XCB_MAP_STATE_VIEWABLE;
        found.emplace(k.xid, found_window{k.screen, viewable, false});
        if (a->map_state == XCB_MAP_STATE_UNMAPPED)
            unmapped.emplace_back(
                k.xid, request_property(k.xid, wm.wm_state_atom, 0, 2, false, wm.wm_state_atom));
    }
    for (auto& [xid, pending] : unmapped)
        found[xid].iconic = wm_state_of(collect_property(pending)) == IconicState;
    return found;
}

// The member gets the number it had in its group, or the lowest free one.
void renumber_kept_member(window_group& group, const managed_window& win, int number) {
    struct group_member* m = lookup_member(group.numbered_members, win);
    if (!m || m->number == number)
        return;
    number_pool_release(*group.member_pool, m->number);
    m->number = number_pool_add(*group.member_pool, number)
                    ? number
                    : number_pool_request(*group.member_pool);
    reorder_member(group, *m);
}

// The record's windows that are still there, mapped in the record's map
// order (then the rest in the order of their groups), each in its group,
// iconic until a frame shows it. A window the client withdrew while no
// manager ran is left withdrawn, as adoption leaves it.
void restore_windows(const session_record& r, const std::vector<window_group*>& groups,
                     const std::vector<screen_info*>& matched) {
    std::unordered_map<Window, wanted_window> wanted;
    for (std::size_t i = 0; i < r.groups.size(); ++i)
        for (const session_window& w : r.groups[i].members)
            if (w.xid != None)
                wanted.emplace(w.xid, wanted_window{&w, groups[i]});
    std::vector<Window> order;
    order.reserve(wanted.size());
    auto take_in_order = [&](Window xid) {
        auto it = wanted.find(xid);
        if (it != wanted.end() && !it->second.ordered) {
            it->second.ordered = true;
            order.push_back(xid);
        }
    };
    for (Window xid : r.clients)
        take_in_order(xid);
    for (const session_group& g : r.groups)
        for (const session_window& w : g.members)
            take_in_order(w.xid);

    const std::unordered_map<Window, found_window> found = find_windows(r, matched, wanted);
    window_group* const current = wm.active_group;
    int latest_stamp = wm.focus_counter;
    for (Window xid : order) {
        auto there = found.find(xid);
        if (there == found.end())
            continue;
        const wanted_window& want = wanted.at(xid);
        window_group& group = want.group ? *want.group : *current;
        // The new record joins the group that is current as it is made.
        wm.active_group = &group;
        managed_window* win = take_window(*there->second.screen, xid);
        wm.active_group = current;
        if (!there->second.viewable && !there->second.iconic)
            continue;
        refresh_client_info(*win);
        if (keep_out_of_frames(*win))
            continue;
        map_kept_window(*win, want.kept->number);
        renumber_kept_member(group, *win, want.kept->member);
        if (want.kept->title)
            set_user_title(*win, *want.kept->title);
        win->focus_stamp = std::min(want.kept->stamp, most_stamp);
        latest_stamp = std::max(latest_stamp, win->focus_stamp);
        // X has it mapped: hidden, it is unmapped at the push.
        win->x_mapped = there->second.viewable;
    }
    wm.focus_counter = latest_stamp;
}

// ---------------------------------------------------------------------------
// Frames

// The screen's frames become the record's, scaled when the head changed
// size or place since; each frame shows its window when that window is
// still managed, lives on this screen's root and is shown in no frame
// before it, and is empty otherwise.
void install_layout(screen_info& s, const session_screen& kept) {
    list_link frames;
    list_init(frames);
    if (layout_from_text(kept.layout, frames))
        return;
    if (box_of(s) != kept.box && kept.frames_area.width > 0 && kept.frames_area.height > 0) {
        area to = usable_area(s);
        to.width = std::max(to.width, 1);
        to.height = std::max(to.height, 1);
        scale_frames(frames, kept.frames_area, to);
    }
    release_frame_numbers(s);
    free_frame_list(s.frame_list);
    list_join_reset(frames, s.frame_list);

    int current = -1;
    int latest = -1;
    int latest_number = -1;
    for (frame& f : each<frame>(s.frame_list)) {
        const int kept_number = f.number;
        if (!number_pool_add(*s.frame_numbers, f.number))
            f.number = number_pool_request(*s.frame_numbers);
        if (kept_number == kept.current_frame && current < 0)
            current = f.number;
        if (f.last_access > latest) {
            latest = f.last_access;
            latest_number = f.number;
        }
        if (f.window_number < 0)
            continue;
        managed_window* w = lookup_window_by_number(f.window_number);
        const frame* shown = w ? frame_showing_window(*w) : nullptr;
        if (!w || w->screen->root_window != s.root_window || (shown && shown != &f)) {
            f.window_number = -1;
            continue;
        }
        assign_window_to_frame(f, w);
        fit_window_to_frame(w);
        reveal_window(*w);
    }
    s.current_frame_number = current >= 0 ? current : latest_number;
    if (latest >= wm.frame_access_counter)
        wm.frame_access_counter = latest + 1;
}

void restore_frames(const session_record& r, const std::vector<screen_info*>& matched) {
    for (const session_kept& k : r.kept)
        keep_head_layout(kept_layout{k.name, k.layout, k.frames_area});
    for (std::size_t i = 0; i < r.screens.size(); ++i) {
        const session_screen& kept = r.screens[i];
        if (matched[i])
            install_layout(*matched[i], kept);
        else
            // A head that is gone keeps its layout for when it comes back.
            keep_head_layout(kept_layout{layout_key(head_info{kept.name, kept.box}), kept.layout,
                                         kept.frames_area});
    }
}

// The current screen, and the focus on the window that had it when a frame
// shows it (its frame current), else on the current frame's window.
void restore_focus(const session_record& r, const std::vector<screen_info*>& matched) {
    if (screen_info* s = screen_for_head(r, matched, r.current_screen))
        wm.current_screen_number = s->head_number;
    managed_window* focus = r.focus != None ? lookup_window_by_xid(r.focus) : nullptr;
    if (focus && focus->state == NormalState && focus->screen)
        if (frame* f = frame_showing_window(*focus)) {
            focus->screen->current_frame_number = f->number;
            wm.current_screen_number = focus->screen->head_number;
        }
    if (managed_window* w = focused_window())
        want_focus(w->xid);
    else
        want_focus(current_screen().key_win);
}

// The restoring itself, from a record read already.
void apply_session(const session_record& r) {
    const std::vector<screen_info*> matched = match_screens(r);
    const std::vector<window_group*> groups = restore_groups(r);
    restore_windows(r, groups, matched);
    restore_frames(r, matched);
    restore_focus(r, matched);
}

} // namespace

std::optional<std::string> restore_session() {
    if (wm.screens.empty())
        return std::nullopt;
    session_read got = read_session_property(wm.screens[0].root_window);
    std::optional<std::string> problem = std::move(got.problem);
    if (got.text) {
        std::variant<session_record, std::string> parsed = parse_session(*got.text);
        if (const session_record* record = std::get_if<session_record>(&parsed)) {
            apply_session(*record);
            return std::nullopt;
        }
        problem = std::get<std::string>(std::move(parsed));
    }
    if (problem)
        std::fprintf(stderr, "paneward: session not restored: %s\n", problem->c_str());
    return problem;
}
