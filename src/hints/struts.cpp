// Docks and desktop windows: their struts and places as they say them, and
// their place in the stacking order.
#include "hints/struts.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/stacking.h"
#include "core/state.h"
#include "core/xprop.h"
#include "hints/ewmh.h"
#include "model/reserved.h"
#include "model/window.h"

namespace {

// Item i of a checked format-32 property as the signed value the client
// wrote: a hostile "-1" is below nothing, not four thousand million pixels.
long signed_item(const property_data& p, unsigned long i) {
    std::uint32_t u = 0;
    std::memcpy(&u, p.bytes.data() + i * 4, 4);
    return static_cast<std::int32_t>(u);
}

// Asks for at least n items, so a longer property still passes. The byte check keeps signed_item's
// memcpy inside the buffer: n = 12 needs 48 bytes.
bool has_cardinals(const std::optional<property_data>& p, unsigned long n) {
    return p && p->type == XA_CARDINAL && p->format == 32 && p->items >= n &&
           p->bytes.size() >= n * 4;
}

void read_strut(kept_window& k) {
    // Cleared before reading, so a dock that deleted or garbled its property ends with no strut
    // instead of keeping its last one.
    k.has_strut = false;
    std::fill(std::begin(k.strut), std::end(k.strut), 0L);
    const property_request reads[] = {
        {hint_atom(hint::net_wm_strut_partial), 12, XA_CARDINAL},
        {hint_atom(hint::net_wm_strut), 4, XA_CARDINAL},
    };
    // The results are indexed in the order of reads: got[0] is the partial form, which wins when
    // both are valid, and got[1] the older one.
    const auto got = read_properties(k.xid, reads);
    if (has_cardinals(got[0], 12)) {
        for (unsigned long i = 0; i < 12; ++i)
            k.strut[i] = signed_item(*got[0], i);
        k.has_strut = true;
    } else if (has_cardinals(got[1], 4)) {
        // The older form: four widths along the root's whole edges.
        for (unsigned long i = 0; i < 4; ++i)
            k.strut[i] = signed_item(*got[1], i);
        // Items 4 to 11 are start and end pairs, one pair per edge. The older form has none, so
        // each pair becomes 0 to 1073741824, longer than any X root edge and still within a 32-bit
        // long.
        constexpr long whole = 1L << 30;
        for (unsigned long i = 4; i < 12; i += 2) {
            k.strut[i] = 0;
            k.strut[i + 1] = whole;
        }
        k.has_strut = true;
    }
}

void read_box(kept_window& k) {
    XWindowAttributes attr;
    // Zero means the call failed, for instance because the window is already gone; the box is then
    // empty rather than stale.
    if (!XGetWindowAttributes(wm.display, k.xid, &attr)) {
        k.box = area{0, 0, 0, 0};
        return;
    }
    // X reports the size without the border, so a width of 100 with a border of 2 takes up 104.
    k.box = area{attr.x, attr.y, attr.width + 2 * attr.border_width,
                 attr.height + 2 * attr.border_width};
}

} // namespace

void add_kept_window(Window xid, Window root, bool dock) {
    // A window that is already recorded keeps its one entry, and only its dock flag, box and strut
    // are brought up to date.
    if (!find_kept_window(xid)) {
        kept_window k;
        k.xid = xid;
        k.root = root;
        wm.kept_windows.push_back(k);
    }
    // Looked up again because push_back stored a copy; the changes below must reach the entry in
    // the list.
    kept_window& k = *find_kept_window(xid);
    k.dock = dock;
    read_box(k);
    if (dock) {
        read_strut(k);
        restack_kept_windows();
    } else {
        // A desktop window reserves nothing, even if it was recorded as a dock before, and goes to
        // the bottom of the stack.
        k.has_strut = false;
        lower_below_all(root, xid);
    }
    update_reserved_space();
}

void refresh_kept_window(Window xid) {
    kept_window* k = find_kept_window(xid);
    // Desktop windows stop here too: they hold no strut, so a change to them moves no reservation.
    if (!k || !k->dock)
        return;
    read_box(*k);
    read_strut(*k);
    update_reserved_space();
}

void restack_kept_windows() {
    note_pointer_may_cross();
    for (const kept_window& k : wm.kept_windows)
        if (k.dock)
            raise_among_own(k.root, k.xid);
    // Runs after the docks so that these windows end above them. Entries whose window has no
    // record or no screen are skipped.
    for (Window f : wm.kept_above)
        if (const managed_window* w = lookup_window_by_xid(f); w && w->screen)
            raise_among_own(w->screen->root_window, f);
}
