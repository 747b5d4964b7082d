// The commands on single windows: choosing, closing, describing and renaming
// one, and the names of windows that are never managed.
#include "windows/commands.h"

#include <X11/Xlib.h>

#include <climits>
#include <string>

#include "bar/bar.h"
#include "core/globals.h"
#include "core/number.h"
#include "core/state.h"
#include "core/xhelpers.h"
#include "model/frame.h"
#include "model/fullscreen.h"
#include "model/group.h"
#include "model/layout.h"
#include "model/manage.h"
#include "model/marks.h"
#include "model/news.h"
#include "model/urgency.h"
#include "model/window.h"
#include "model/winlist.h"
#include "prompt/input.h"
#include "push/views.h"
#include "windows/title.h"

namespace {

auto members_of(list_link& head) {
    return each<struct group_member>(head);
}

bool shown_in_a_frame(const managed_window& win) {
    return frame_showing_window(win) != nullptr;
}

// The text of the first argument, if one was given.
const std::string* first_text(const command_args& args) {
    if (args.empty() || !args[0].text)
        return nullptr;
    return &*args[0].text;
}

// The failure of a cycling command that found nothing to go to.
cmd_result nothing_to_cycle_to(const managed_window* current) {
    return make_result(false, "%s", current ? "No other window" : "No managed windows");
}

cmd_result cycle(bool forward) {
    managed_window* current = focused_window();
    if (!wm.active_group)
        return nothing_to_cycle_to(current);
    managed_window* to = forward ? next_hidden_window(*wm.active_group, current)
                                 : prev_hidden_window(*wm.active_group, current);
    if (!to)
        return nothing_to_cycle_to(current);
    activate_window(to);
    return make_result(true);
}

cmd_result class_cycle(class_match match, bool forward) {
    managed_window* current = focused_window();
    // Without a class to compare with, these are the plain commands.
    if (!current || !current->res_class || !wm.active_group)
        return cycle(forward);
    managed_window* to = class_cycle_window(*wm.active_group, *current, match, forward);
    if (!to)
        return make_result(false, "No other window");
    activate_window_forced(to);
    return make_result(true);
}

cmd_result go_to_other(managed_window* to) {
    if (!to)
        return make_result(false, "No other window");
    activate_window_forced(to);
    return make_result(true);
}

cmd_result class_other(class_match match) {
    managed_window* current = focused_window();
    if (!wm.active_group)
        return go_to_other(nullptr);
    // Without a class to compare with, the plain `other`, as cnext and inext
    // fall back to `next`.
    if (!current || !current->res_class)
        return go_to_other(recent_hidden_window(*wm.active_group, current_screen()));
    return go_to_other(class_recent_window(*wm.active_group, current_screen(), *current, match));
}

// The window list in the current screen's bar. A message up at the moment
// would otherwise stay in its place (the bar only redraws a list it shows),
// so that the user asking for a window sees the old text instead.
void show_window_list() {
    screen_info& s = current_screen();
    if (s.bar_shown == 2)
        close_bar(s);
    show_list_bar(s);
}

// The member whose window is shown in the current frame, in the current group.
struct group_member* current_member() {
    managed_window* current = focused_window();
    if (!current || !wm.active_group)
        return nullptr;
    return lookup_member(wm.active_group->numbered_members, *current);
}

} // namespace

// ---------------------------------------------------------------------------
// The choices, without a server.

bool class_matches(const std::string& current_class, const managed_window& candidate,
                   class_match match) {
    if (!candidate.res_class)
        return false;
    const bool same = *candidate.res_class == current_class;
    return match == class_match::same_class ? same : !same;
}

managed_window* class_cycle_window(window_group& group, managed_window& current, class_match match,
                                   bool forward) {
    if (!current.res_class)
        return nullptr;
    const std::string current_class = *current.res_class;
    auto step = [&](managed_window* from, bool ahead) {
        return ahead ? next_hidden_window(group, from) : prev_hidden_window(group, from);
    };
    // The last hidden window the walk can reach before it would come round
    // to where it began.
    managed_window* stop = step(&current, !forward);
    if (!stop)
        return nullptr;
    // Each step goes to another hidden window and the walk ends at `stop` at
    // the latest; the bound only guards against a walk that never gets there.
    int steps_left = static_cast<int>(list_count(group.numbered_members)) + 1;
    for (managed_window* w = step(&current, forward); w && steps_left > 0; --steps_left) {
        if (class_matches(current_class, *w, match))
            return w;
        if (w == stop)
            return nullptr;
        w = step(w, forward);
    }
    return nullptr;
}

managed_window* class_recent_window(window_group& group, screen_info& screen,
                                    const managed_window& current, class_match match) {
    if (!current.res_class)
        return nullptr;
    managed_window* best = nullptr;
    int best_stamp = 0;
    for (struct group_member& m : members_of(group.numbered_members)) {
        managed_window* w = m.window;
        // As recent_hidden_window chooses: the greatest stamp, ties to the later member.
        if (w != &current && w->focus_stamp >= best_stamp &&
            (wm.xinerama_active || w->screen == &screen) && !shown_in_a_frame(*w) &&
            class_matches(*current.res_class, *w, match)) {
            best = w;
            best_stamp = w->focus_stamp;
        }
    }
    return best;
}

void renumber_member(window_group& group, struct group_member& member, int n) {
    if (n < 0)
        return;
    const int old_number = member.number;
    struct group_member* holder = lookup_member_by_number(group, n);
    if (holder && holder != &member) {
        holder->number = old_number;
        reorder_member(group, *holder);
    } else {
        number_pool_release(*group.member_pool, old_number);
    }
    member.number = n;
    number_pool_add(*group.member_pool, n);
    reorder_member(group, member);
}

std::optional<int> member_number_from_digits(const std::string& digits) {
    long long value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
        // Leading zeros keep the value small; anything past INT_MAX names no member.
        if (value > INT_MAX)
            return std::nullopt;
    }
    return static_cast<int>(value);
}

std::string window_info_text(window_group& group, const managed_window& win) {
    const char* name = window_display_name(&win);
    const char* transient = win.transient ? " Transient" : "";
    if (struct group_member* m = lookup_member(group.numbered_members, win))
        return format_alloc("(%d,%d) %d(%s)%s", win.width, win.height, m->number, name, transient);
    return format_alloc("(%d,%d) (%s)%s", win.width, win.height, name, transient);
}

const char* window_gravity_name(int gravity) {
    if (gravity < 1 || gravity > 9)
        return "Unknown";
    return gravity_short_name(gravity);
}

// ---------------------------------------------------------------------------
// The commands.

cmd_result cmd_select(bool, const command_args& args) {
    std::string text;
    if (const std::string* given = first_text(args)) {
        text = *given;
    } else {
        // Only an interactive run gets here: the interpreter needs the text
        // otherwise.
        const arg_spec spec{arg_kind::rest_of_line, "Switch to window: "};
        if (auto early = prompt_for_argument(spec, window_candidates, text)) {
            // Giving up at the prompt is a failure without a message.
            if (early->success)
                return make_result(false);
            return *early;
        }
    }

    if (text.empty())
        return make_result(true);
    if (text == "-") {
        if (frame* f = focused_frame())
            empty_frame(*f);
        return make_result(true);
    }
    if (is_decimal_digits(text)) {
        struct group_member* m = nullptr;
        if (std::optional<int> n = member_number_from_digits(text); n && wm.active_group)
            m = lookup_member_by_number(*wm.active_group, *n);
        if (m)
            bring_window_forward(*m->window);
        else
            show_window_list();
        return make_result(true);
    }
    if (managed_window* w = lookup_window_by_name_prefix(text.c_str())) {
        bring_window_forward(*w);
        return make_result(true);
    }
    return make_result(false, "select: unknown window '%s'", text.c_str());
}

cmd_result cmd_next(bool, const command_args&) {
    return cycle(true);
}

cmd_result cmd_prev(bool, const command_args&) {
    return cycle(false);
}

cmd_result cmd_other(bool, const command_args&) {
    if (!wm.active_group)
        return go_to_other(nullptr);
    return go_to_other(recent_hidden_window(*wm.active_group, current_screen()));
}

cmd_result cmd_cnext(bool, const command_args&) {
    return class_cycle(class_match::other_class, true);
}

cmd_result cmd_cprev(bool, const command_args&) {
    return class_cycle(class_match::other_class, false);
}

cmd_result cmd_cother(bool, const command_args&) {
    return class_other(class_match::other_class);
}

cmd_result cmd_inext(bool, const command_args&) {
    return class_cycle(class_match::same_class, true);
}

cmd_result cmd_iprev(bool, const command_args&) {
    return class_cycle(class_match::same_class, false);
}

cmd_result cmd_iother(bool, const command_args&) {
    return class_other(class_match::same_class);
}

cmd_result cmd_delete(bool, const command_args&) {
    managed_window* win = focused_window();
    if (!win)
        return make_result(false);
    // Sent whether or not the client lists WM_DELETE_WINDOW among its protocols.
    send_protocol_message(win->xid, wm.wm_delete_window, CurrentTime);
    return make_result(true);
}

cmd_result cmd_kill(bool, const command_args&) {
    managed_window* win = focused_window();
    if (!win)
        return make_result(false);
    XKillClient(wm.display, win->xid);
    return make_result(true);
}

cmd_result cmd_title(bool, const command_args& args) {
    managed_window* win = focused_window();
    const std::string* text = first_text(args);
    if (!win || !text)
        return make_result(false);
    set_user_title(*win, *text);
    note_window_retitled(*win);
    mark_window_list(current_screen());
    return make_result(true);
}

cmd_result cmd_number(bool, const command_args& args) {
    if (args.empty()) {
        managed_window* current = focused_window();
        if (current && wm.active_group)
            show_window_information(*wm.active_group, *current);
        return make_result(true);
    }
    if (!wm.active_group)
        return make_result(true);
    const int n = args[0].number;
    struct group_member* member = args.size() > 1
                                      ? lookup_member_by_number(*wm.active_group, args[1].number)
                                      : current_member();
    if (n < 0 || !member)
        return make_result(true);
    renumber_member(*wm.active_group, *member, n);
    if (member->window->screen)
        mark_window_list(*member->window->screen);
    return make_result(true);
}

cmd_result cmd_info(bool, const command_args&) {
    managed_window* win = focused_window();
    if (!win || !wm.active_group) {
        screen_info& s = current_screen();
        return make_result(true, "(%d, %d) No window", s.width, s.height);
    }
    return make_result(true, "%s", window_info_text(*wm.active_group, *win).c_str());
}

cmd_result cmd_unmanage(bool interactive, const command_args& args) {
    // An empty name could never equal a window's name; it counts as none.
    const std::string* name = first_text(args);
    if (name && !name->empty()) {
        add_unmanaged_name(*name);
        return make_result(true);
    }
    if (interactive)
        return make_result(false, "unmanage: at least one argument required");
    std::optional<std::string> names = list_unmanaged_names();
    if (!names)
        return make_result(true);
    return make_result(true, "%s", names->c_str());
}

cmd_result cmd_clrunmanaged(bool, const command_args&) {
    clear_unmanaged_names();
    return make_result(true);
}

cmd_result cmd_gravity(bool, const command_args& args) {
    managed_window* win = focused_window();
    if (!win)
        return make_result(false);
    if (args.empty())
        return make_result(true, "%s", window_gravity_name(win->gravity));
    win->gravity = args[0].gravity;
    fit_window_to_frame(win);
    return make_result(true);
}

cmd_result cmd_fullscreen(bool, const command_args&) {
    managed_window* w = focused_window();
    if (!w)
        return make_result(false);
    if (w->fullscreen)
        leave_fullscreen(*w);
    else
        enter_fullscreen(*w);
    return make_result(true);
}

cmd_result cmd_urgent(bool, const command_args&) {
    managed_window* win = latest_urgent_window();
    if (!win)
        return make_result(false, "No urgent window");
    activate_on_request(*win);
    return make_result(true);
}

cmd_result cmd_windows(bool interactive, const command_args& args) {
    if (interactive) {
        screen_info& s = current_screen();
        // With msgwait 0 the list stays until dismissed, so the command toggles it.
        if (close_bar(s) && wm.set.msgwait <= 0)
            return make_result(true);
        show_list_bar(s);
        return make_result(true);
    }
    const char* format = wm.set.winfmt.c_str();
    if (!args.empty() && args[0].text)
        format = args[0].text->c_str();
    std::string list;
    int mark_start = 0;
    int mark_end = 0;
    build_window_list(format, "\n", list, mark_start, mark_end);
    return make_result(true, "%s", list.c_str());
}
