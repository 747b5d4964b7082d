// The desktop hints: their atoms, the manager's identity, the root's lists of
// windows and desktops, the hints on managed windows, and the requests that
// pagers, launchers and applications send.
#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <iterator>
#include <optional>

#include "core/xprop.h"

struct managed_window;

// Every atom of the desktop hints, in the order of hint_atom_table.
enum class hint : std::size_t {
    utf8_string,
    net_supported,
    net_supporting_wm_check,
    net_wm_name,
    net_wm_visible_name,
    net_client_list,
    net_client_list_stacking,
    net_active_window,
    net_number_of_desktops,
    net_desktop_names,
    net_current_desktop,
    net_desktop_viewport,
    net_desktop_geometry,
    net_workarea,
    net_wm_desktop,
    net_close_window,
    net_wm_allowed_actions,
    net_wm_action_close,
    net_frame_extents,
    net_request_frame_extents,
    net_wm_state,
    net_wm_state_demands_attention,
    net_wm_state_fullscreen,
    net_wm_state_hidden,
    net_wm_action_fullscreen,
    net_wm_strut,
    net_wm_strut_partial,
    net_wm_window_type,
    net_wm_window_type_desktop,
    net_wm_window_type_dock,
    net_wm_window_type_toolbar,
    net_wm_window_type_menu,
    net_wm_window_type_utility,
    net_wm_window_type_splash,
    net_wm_window_type_dialog,
    net_wm_window_type_dropdown_menu,
    net_wm_window_type_popup_menu,
    net_wm_window_type_tooltip,
    net_wm_window_type_notification,
    net_wm_window_type_combo,
    net_wm_window_type_dnd,
    net_wm_window_type_normal,
    pw_timestamp,
    count
};

struct hint_atom_entry {
    hint id;
    const char* name;
    // Listed in _NET_SUPPORTED: a property, request, state or window type
    // that the manager honours.
    bool supported;
};

// The one list of the atoms, and so of what _NET_SUPPORTED announces.
inline constexpr hint_atom_entry hint_atom_table[] = {
    {hint::utf8_string, "UTF8_STRING", false},
    {hint::net_supported, "_NET_SUPPORTED", true},
    {hint::net_supporting_wm_check, "_NET_SUPPORTING_WM_CHECK", true},
    {hint::net_wm_name, "_NET_WM_NAME", true},
    {hint::net_wm_visible_name, "_NET_WM_VISIBLE_NAME", true},
    {hint::net_client_list, "_NET_CLIENT_LIST", true},
    {hint::net_client_list_stacking, "_NET_CLIENT_LIST_STACKING", true},
    {hint::net_active_window, "_NET_ACTIVE_WINDOW", true},
    {hint::net_number_of_desktops, "_NET_NUMBER_OF_DESKTOPS", true},
    {hint::net_desktop_names, "_NET_DESKTOP_NAMES", true},
    {hint::net_current_desktop, "_NET_CURRENT_DESKTOP", true},
    {hint::net_desktop_viewport, "_NET_DESKTOP_VIEWPORT", true},
    {hint::net_desktop_geometry, "_NET_DESKTOP_GEOMETRY", true},
    {hint::net_workarea, "_NET_WORKAREA", true},
    {hint::net_wm_desktop, "_NET_WM_DESKTOP", true},
    {hint::net_close_window, "_NET_CLOSE_WINDOW", true},
    {hint::net_wm_allowed_actions, "_NET_WM_ALLOWED_ACTIONS", true},
    {hint::net_wm_action_close, "_NET_WM_ACTION_CLOSE", false},
    {hint::net_frame_extents, "_NET_FRAME_EXTENTS", true},
    {hint::net_request_frame_extents, "_NET_REQUEST_FRAME_EXTENTS", true},
    {hint::net_wm_state, "_NET_WM_STATE", true},
    {hint::net_wm_state_demands_attention, "_NET_WM_STATE_DEMANDS_ATTENTION", true},
    {hint::net_wm_state_fullscreen, "_NET_WM_STATE_FULLSCREEN", true},
    {hint::net_wm_state_hidden, "_NET_WM_STATE_HIDDEN", true},
    {hint::net_wm_action_fullscreen, "_NET_WM_ACTION_FULLSCREEN", false},
    {hint::net_wm_strut, "_NET_WM_STRUT", true},
    {hint::net_wm_strut_partial, "_NET_WM_STRUT_PARTIAL", true},
    {hint::net_wm_window_type, "_NET_WM_WINDOW_TYPE", true},
    {hint::net_wm_window_type_desktop, "_NET_WM_WINDOW_TYPE_DESKTOP", true},
    {hint::net_wm_window_type_dock, "_NET_WM_WINDOW_TYPE_DOCK", true},
    {hint::net_wm_window_type_toolbar, "_NET_WM_WINDOW_TYPE_TOOLBAR", true},
    {hint::net_wm_window_type_menu, "_NET_WM_WINDOW_TYPE_MENU", true},
    {hint::net_wm_window_type_utility, "_NET_WM_WINDOW_TYPE_UTILITY", true},
    {hint::net_wm_window_type_splash, "_NET_WM_WINDOW_TYPE_SPLASH", true},
    {hint::net_wm_window_type_dialog, "_NET_WM_WINDOW_TYPE_DIALOG", true},
    {hint::net_wm_window_type_dropdown_menu, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", true},
    {hint::net_wm_window_type_popup_menu, "_NET_WM_WINDOW_TYPE_POPUP_MENU", true},
    {hint::net_wm_window_type_tooltip, "_NET_WM_WINDOW_TYPE_TOOLTIP", true},
    {hint::net_wm_window_type_notification, "_NET_WM_WINDOW_TYPE_NOTIFICATION", true},
    {hint::net_wm_window_type_combo, "_NET_WM_WINDOW_TYPE_COMBO", true},
    {hint::net_wm_window_type_dnd, "_NET_WM_WINDOW_TYPE_DND", true},
    {hint::net_wm_window_type_normal, "_NET_WM_WINDOW_TYPE_NORMAL", true},
    // The manager's own: empty appends to it tell the server's time.
    {hint::pw_timestamp, "PW_TIMESTAMP", false},
};
static_assert(std::size(hint_atom_table) == static_cast<std::size_t>(hint::count));

// The atom, once intern_hint_atoms has run (None before).
Atom hint_atom(hint id);
// Interns every atom of the table in one round trip.
void intern_hint_atoms();

// The identity (_NET_SUPPORTING_WM_CHECK, its _NET_WM_NAME, _NET_SUPPORTED)
// and every root and window hint, brought up to date. Run after each event
// and before a remote request is answered; a run that finds nothing changed
// sends nothing.
void refresh_desktop_hints();
// Removes the identity and the root's hints (at quit and restart, and before
// another manager gets the display); the next refresh sets them again.
void withdraw_desktop_hints();
// The heads changed: the identity may now live on another screen's window,
// and the geometry, work areas and every window's hints are set again at the
// next refresh.
void desktop_hints_screens_changed();

// A ClientMessage of the desktop hints; false when it is none of theirs.
bool desktop_hint_message(const XClientMessageEvent& e);

// DEMANDS_ATTENTION in the _NET_WM_STATE a window is mapped with (read in
// refresh_client_info's batch).
property_request initial_state_request();
void take_initial_window_state(managed_window& win, const std::optional<property_data>& p);

// "_NET_WM_STATE" requests: the DEMANDS_ATTENTION part (0 remove, 1 add,
// 2 toggle). The full state handler calls this for that atom.
void request_demands_attention(managed_window& win, long action);
