// _NET_WM_STATE on managed windows: what applies to them, written when it changes.
#include "hints/wm_state_hint.h"

#include <X11/Xatom.h>

#include <cstdint>
#include <cstring>

#include "core/publish.h"
#include "core/state.h"
#include "hints/ewmh.h"
#include "model/window.h"

// Built afresh from the record on each call, never from the client's property. The states are
// independent: an iconic, urgent window gives HIDDEN and DEMANDS_ATTENTION, and a window with none
// gives an empty list.
std::vector<Atom> net_states_of(const managed_window& win) {
    std::vector<Atom> atoms;
    if (win.fullscreen)
        atoms.push_back(hint_atom(hint::net_wm_state_fullscreen));
    if (win.state == IconicState)
        atoms.push_back(hint_atom(hint::net_wm_state_hidden));
    if (win.urgent)
        atoms.push_back(hint_atom(hint::net_wm_state_demands_attention));
    return atoms;
}

void publish_net_wm_state(managed_window& win) {
    const Atom property = hint_atom(hint::net_wm_state);
    // The atom is None until intern_hint_atoms has run, and there is no property to write before
    // that.
    if (win.state == WithdrawnState || property == None)
        return;
    const std::vector<Atom> atoms = net_states_of(win);
    const std::vector<long> items(atoms.begin(), atoms.end());
    // An empty list is passed on as well, so that states which ended do not linger on the window.
    publish_longs(win.xid, property, XA_ATOM, items);
}

bool lists_state(const std::optional<property_data>& p, Atom state) {
    if (!p || p->type != XA_ATOM || p->format != 32 || p->bytes.size() < p->items * 4)
        return false;
    for (unsigned long i = 0; i < p->items; ++i) {
        std::uint32_t u = 0;
        std::memcpy(&u, p->bytes.data() + i * 4, 4);
        // The None test keeps a zero item in the client's list from matching an atom that is not
        // interned yet.
        if (state != None && static_cast<Atom>(u) == state)
            return true;
    }
    return false;
}
