// Window types: which windows are tiled, shown as transients, kept as docks or desktops, or left
// alone.
#include "hints/window_types.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/stacking.h"
#include "core/state.h"
#include "hints/ewmh.h"
#include "hints/struts.h"

namespace {

// A client lists its types in order of preference; a few dozen is more than
// any client writes, and the first known one decides.
constexpr long most_types = 32;

std::vector<Atom> atom_list(const std::optional<property_data>& p) {
    std::vector<Atom> atoms;
    if (!p || p->type != XA_ATOM || p->format != 32 || p->bytes.size() < p->items * 4)
        return atoms;
    for (unsigned long i = 0; i < p->items; ++i) {
        std::uint32_t u = 0;
        std::memcpy(&u, p->bytes.data() + i * 4, 4);
        atoms.push_back(static_cast<Atom>(u));
    }
    return atoms;
}

struct type_row {
    hint type;
    window_kind kind;
};

constexpr type_row type_table[] = {
    {hint::net_wm_window_type_normal, window_kind::normal},
    {hint::net_wm_window_type_dialog, window_kind::transient_like},
    {hint::net_wm_window_type_utility, window_kind::transient_like},
    {hint::net_wm_window_type_toolbar, window_kind::transient_like},
    {hint::net_wm_window_type_splash, window_kind::splash},
    {hint::net_wm_window_type_dock, window_kind::dock},
    {hint::net_wm_window_type_desktop, window_kind::desktop},
    {hint::net_wm_window_type_notification, window_kind::unmanaged},
    {hint::net_wm_window_type_tooltip, window_kind::unmanaged},
    {hint::net_wm_window_type_popup_menu, window_kind::unmanaged},
    {hint::net_wm_window_type_dropdown_menu, window_kind::unmanaged},
    {hint::net_wm_window_type_menu, window_kind::unmanaged},
    {hint::net_wm_window_type_combo, window_kind::unmanaged},
    {hint::net_wm_window_type_dnd, window_kind::unmanaged},
};

// The head a splash screen is centred on: the current one, when it is on the
// window's root (else the window's own screen).
const screen_info& splash_head(const managed_window& win) {
    const screen_info& current = current_screen();
    return current.root_window == win.screen->root_window ? current : *win.screen;
}

} // namespace

window_kind kind_of_types(std::span<const Atom> types) {
    for (const Atom t : types) {
        if (t == None)
            continue;
        for (const type_row& row : type_table)
            if (t == hint_atom(row.type))
                return row.kind;
    }
    return window_kind::normal;
}

property_request window_type_request() {
    return {hint_atom(hint::net_wm_window_type), most_types, XA_ATOM};
}

void take_window_type(managed_window& win, const std::optional<property_data>& p) {
    win.kind = kind_of_types(atom_list(p));
    const bool was = win.typed_transient;
    win.typed_transient = win.kind == window_kind::transient_like;
    if (win.typed_transient)
        win.transient = 1;
    else if (was && win.transient_owner == None)
        win.transient = 0; // a dialog the last time it was mapped, no longer
}

bool keep_out_of_frames(managed_window& win) {
    switch (win.kind) {
    case window_kind::normal:
    case window_kind::transient_like:
        return false;
    case window_kind::dock:
    case window_kind::desktop:
        // Stacked before it shows. Mapping a window that is already up (at
        // start-up) changes nothing.
        add_kept_window(win.xid, win.screen->root_window, win.kind == window_kind::dock);
        XMapWindow(wm.display, win.xid);
        return true;
    case window_kind::unmanaged:
        show_unmanaged(win.xid, win.screen->root_window);
        return true;
    case window_kind::splash: {
        const screen_info& head = splash_head(win);
        const window_origin at = centred_origin(area{head.x, head.y, head.width, head.height},
                                                win.width, win.height, win.border);
        XMoveWindow(wm.display, win.xid, at.x, at.y);
        show_unmanaged(win.xid, win.screen->root_window);
        return true;
    }
    }
    return false;
}

void show_unmanaged(Window xid, Window root) {
    // Above the manager's windows, and never among those others are raised
    // above: an unmanaged window is an overlay of its own.
    raise_among_own(root, xid, false);
    XMapWindow(wm.display, xid);
}

window_origin centred_origin(const area& head, int width, int height, int border) {
    const long long outer_w = width + 2LL * border;
    const long long outer_h = height + 2LL * border;
    // A window larger than the head shows its top left corner.
    const long long x = head.x + std::max(0LL, (head.width - outer_w) / 2);
    const long long y = head.y + std::max(0LL, (head.height - outer_h) / 2);
    return window_origin{static_cast<int>(std::clamp<long long>(x, -32768, 32767)),
                         static_cast<int>(std::clamp<long long>(y, -32768, 32767))};
}
