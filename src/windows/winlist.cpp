// The window list: entries by the window format, the row and column forms, the
// list on the bar, and `windows`.
#include "windows/winlist.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "bar/bar.h"
#include "core/state.h"
#include "frames/layout.h"
#include "groups/group.h"
#include "windows/window.h"

namespace {

// Appends a decimal number cut to its first `limit` characters, so one
// absurd value cannot stretch an entry without bound.
void append_number(std::string& out, long value, std::size_t limit) {
    // 32 bytes hold a 64-bit long with its sign and the final zero, so snprintf never cuts here
    // and `n` is the true length.
    char digits[32];
    int n = std::snprintf(digits, sizeof digits, "%ld", value);
    if (n < 0)
        return;
    // The leading characters stay, and a minus sign counts as one: 1234567890 with limit 8 becomes
    // 12345678.
    out.append(digits, std::min(static_cast<std::size_t>(n), limit));
}

void append_or_none(std::string& out, const std::optional<std::string>& text) {
    out += text ? text->c_str() : "None";
}

} // namespace

// Scans the format once with one flag: `pending` is set between a "%" and its code letter. It only
// appends, so the caller's earlier text stays. A member without a window adds nothing.
void format_window_entry(const char* format, const struct group_member& member,
                         const managed_window* current, const managed_window* other,
                         std::string& out) {
    const managed_window* win = member.window;
    if (!win)
        return;
    bool pending = false;
    for (const char* c = format; *c; ++c) {
        if (!pending) {
            if (*c == '%') {
                pending = true;
            } else {
                // The run of plain characters up to the next code, in one piece.
                const std::size_t run = std::strcspn(c, "%");
                // `*c` is no "%" here, so the run is at least 1 long. `c` stops on its last
                // character because the loop adds one more: in "ab%n" the run is 2, `c` moves to
                // "b" and then to "%".
                out.append(c, run);
                c += run - 1;
            }
            continue;
        }
        pending = false;
        switch (*c) {
        case 'n':
            append_number(out, member.number, 9);
            break;
        case 's':
            // `current` is tested first, so a window that is both current and other gets "*".
            out += win == current ? "*" : win == other ? "+" : "-";
            break;
        case 't':
            if (const char* name = window_display_name(win))
                out += name;
            break;
        case 'a':
            append_or_none(out, win->res_name);
            break;
        case 'c':
            append_or_none(out, win->res_class);
            break;
        case 'i':
            append_number(out, static_cast<long>(win->xid), 8);
            break;
        case 'l':
            append_number(out, win->focus_stamp, 8);
            break;
        case 'f':
            // Frame -1 still gives one character, so the entry keeps its place for a frame.
            if (win->host_frame == -1)
                out += " ";
            else
                append_number(out, win->host_frame, 8);
            break;
        case 'u':
            if (win->urgent)
                out += "!";
            break;
        case '%':
            out += "%";
            break;
        default: {
            // An unknown code is copied with its percent sign: "%z" stays "%z".
            const char unknown[2] = {'%', *c};
            out.append(unknown, 2);
            break;
        }
        }
    }
    // A lone "%" at the end of the format produces nothing.
}

void build_window_list_of(window_group& group, const managed_window* current,
                          const managed_window* other, const char* format, const char* delimiter,
                          std::string& out, int& highlight_start, int& highlight_end) {
    out.clear();
    list_link& members = group.numbered_members;
    for (struct group_member& m : each<struct group_member>(members)) {
        const bool is_current = current && m.window == current;
        // The marked range includes the two spaces of the row form. With "%n%s" and members 0 and
        // 1, the second current, the row is " 0-  1* " and the range is 4 to 8.
        if (is_current)
            highlight_start = static_cast<int>(out.size());
        if (!delimiter) {
            out += " ";
            format_window_entry(format, m, current, other, out);
            out += " ";
        } else {
            format_window_entry(format, m, current, other, out);
            // The list is circular: the last member's link points back to the head, so no
            // delimiter follows it.
            if (m.link.next != &members)
                out += delimiter;
        }
        if (is_current)
            highlight_end = static_cast<int>(out.size());
    }
    if (out.empty())
        out = "No managed windows";
}

void build_window_list(const char* format, const char* delimiter, std::string& out,
                       int& highlight_start, int& highlight_end) {
    // Both checks come before the group is dereferenced and current_screen() is asked.
    if (!wm.active_group || wm.screens.empty()) {
        out = "No managed windows";
        return;
    }
    const managed_window* other = recent_hidden_window(*wm.active_group, current_screen());
    build_window_list_of(*wm.active_group, focused_window(), other, format, delimiter, out,
                         highlight_start, highlight_end);
}

void redraw_window_list(screen_info& screen) {
    if (screen.bar_shown != 1)
        return;
    std::string list;
    // Equal offsets mean an empty mark, which is what remains when no entry is the current
    // window's.
    int mark_start = 0;
    int mark_end = 0;
    build_window_list(wm.set.winfmt.c_str(),
                      wm.set.winliststyle == winliststyle_row ? nullptr : "\n", list, mark_start,
                      mark_end);
    redraw_marked_text(list.c_str(), mark_start, mark_end);
}

bool show_list_bar(screen_info& screen) {
    if (screen.bar_shown != 0) {
        redraw_window_list(screen);
        return false;
    }
    // This must be set before the redraw, since redraw_window_list returns at once unless it is 1.
    screen.bar_shown = 1;
    XMapRaised(wm.display, screen.bar_win);
    redraw_window_list(screen);
    rearm_alarm();
    return true;
}

void refresh_bar(screen_info& screen) {
    if (screen.bar_shown == 2)
        repeat_last_message();
    else if (screen.bar_shown == 1)
        redraw_window_list(screen);
}

cmd_result cmd_windows(bool interactive, const command_args& args) {
    if (interactive) {
        // close_bar runs whatever msgwait is. Only when it returns true and msgwait is 0 or less
        // does the command stop; otherwise the list is put up.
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
    // The list passes through "%s" so that a "%" in a window name is not read as a format code.
    return make_result(true, "%s", list.c_str());
}
