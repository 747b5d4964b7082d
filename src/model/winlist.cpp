// The window list: entries by the window format, the row and column forms.
#include "model/winlist.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/state.h"
#include "model/group.h"
#include "model/layout.h"
#include "model/window.h"

namespace {

// Appends a decimal number cut to its first `limit` characters, so one
// absurd value cannot stretch an entry without bound.
void append_number(std::string& out, long value, std::size_t limit) {
    char digits[32];
    int n = std::snprintf(digits, sizeof digits, "%ld", value);
    if (n < 0)
        return;
    out.append(digits, std::min(static_cast<std::size_t>(n), limit));
}

void append_or_none(std::string& out, const std::optional<std::string>& text) {
    out += text ? text->c_str() : "None";
}

} // namespace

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
        if (is_current)
            highlight_start = static_cast<int>(out.size());
        if (!delimiter) {
            out += " ";
            format_window_entry(format, m, current, other, out);
            out += " ";
        } else {
            format_window_entry(format, m, current, other, out);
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
    if (!wm.active_group || wm.screens.empty()) {
        out = "No managed windows";
        return;
    }
    const managed_window* other = recent_hidden_window(*wm.active_group, current_screen());
    build_window_list_of(*wm.active_group, focused_window(), other, format, delimiter, out,
                         highlight_start, highlight_end);
}
