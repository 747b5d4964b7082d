// _NET_WM_STATE on managed windows: what applies to them, written when it changes.
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <vector>

#include "core/xprop.h"

struct managed_window;

// The state atoms that apply to the window: FULLSCREEN, HIDDEN when iconic,
// DEMANDS_ATTENTION when urgent.
std::vector<Atom> net_states_of(const managed_window& win);
// Writes _NET_WM_STATE if it changed (the refresh of the desktop hints,
// for the windows the model marked).
void publish_net_wm_state(managed_window& win);
// Whether a _NET_WM_STATE the client wrote lists `state` (checked like every property).
bool lists_state(const std::optional<property_data>& p, Atom state);
