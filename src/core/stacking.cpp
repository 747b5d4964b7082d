// The stacking order of the windows the manager manages or owns, kept from
// its own requests, and the restacking relative to them.
#include "core/stacking.h"

#include <algorithm>
#include <vector>

#include "core/state.h"

namespace {

using entries = std::vector<stacked_window>;

// From the top: the windows raised are mostly those raised lately.
entries::iterator find_entry(Window xid) {
    entries& order = wm.own_stacking;
    auto it = std::find_if(order.rbegin(), order.rend(),
                           [&](const stacked_window& e) { return e.xid == xid; });
    return it == order.rend() ? order.end() : std::prev(it.base());
}

// The highest entry of `root` other than `except`, or end(). Searched from
// the top: it is nearly always the last entry or the one before.
entries::iterator highest_on(Window root, Window except) {
    entries& order = wm.own_stacking;
    auto it = std::find_if(order.rbegin(), order.rend(), [&](const stacked_window& e) {
        return e.root == root && e.xid != except;
    });
    return it == order.rend() ? order.end() : std::prev(it.base());
}

void restack(Window xid, Window sibling, int mode) {
    XWindowChanges c{};
    c.sibling = sibling;
    c.stack_mode = mode;
    XConfigureWindow(wm.display, xid, CWSibling | CWStackMode, &c);
}

} // namespace

void raise_among_own(Window root, Window xid, bool counts) {
    if (!wm.display || xid == None)
        return;
    entries& order = wm.own_stacking;
    const auto top = highest_on(root, xid);
    auto self = find_entry(xid);
    if (top == order.end()) {
        // Nothing of the manager's to go above: the window stays where it is.
        if (counts && self == order.end())
            order.push_back({root, xid});
        return;
    }
    // Above the highest other one already: it is the highest itself.
    if (self != order.end() && self > top) {
        if (!counts)
            order.erase(self);
        return;
    }
    restack(xid, top->xid, Above);
    if (self != order.end())
        order.erase(self);
    if (counts)
        order.push_back({root, xid});
}

void stack_below_own(Window root, Window xid, Window sibling) {
    if (!wm.display || xid == None)
        return;
    entries& order = wm.own_stacking;
    auto below = find_entry(sibling);
    if (below == order.end() || below->root != root || sibling == xid) {
        raise_among_own(root, xid);
        return;
    }
    // Just below it already: the next entry of the root under `sibling` is the window.
    auto under = std::find_if(std::make_reverse_iterator(below), order.rend(),
                              [&](const stacked_window& e) { return e.root == root; });
    if (under != order.rend() && under->xid == xid)
        return;
    restack(xid, sibling, Below);
    if (auto self = find_entry(xid); self != order.end())
        order.erase(self);
    order.insert(find_entry(sibling), {root, xid});
}

void lower_below_all(Window root, Window xid) {
    if (!wm.display || xid == None)
        return;
    XLowerWindow(wm.display, xid);
    stack_forget(xid);
    wm.own_stacking.insert(wm.own_stacking.begin(), {root, xid});
}

void stack_forget(Window xid) {
    if (auto self = find_entry(xid); self != wm.own_stacking.end())
        wm.own_stacking.erase(self);
}

void settle_own_windows(Window root, Window level) {
    if (!wm.display)
        return;
    std::erase_if(wm.own_stacking, [&](const stacked_window& e) { return e.root == root; });
    Window below = level;
    for (screen_info& s : wm.screens) {
        if (s.root_window != root)
            continue;
        for (Window w : {s.key_win, s.bar_win, s.input_win, s.frame_indicator_win, s.help_win}) {
            if (w == None)
                continue;
            if (below != None)
                restack(w, below, Above);
            wm.own_stacking.push_back({root, w});
            below = w;
        }
    }
}
