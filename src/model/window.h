// Window records: one per known top-level client window, in two program-wide lists.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/list.h"

struct screen_info;

// Xlib's size hints, freed with XFree.
struct xfree_deleter {
    void operator()(void* p) const {
        if (p)
            XFree(p);
    }
};

// A window's place and size (relative to its screen) and its border.
struct window_geometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int border = 0;
    friend bool operator==(const window_geometry&, const window_geometry&) = default;
};

// How a window's type has it shown (hints/window_types.h).
enum class window_kind {
    normal,         // NORMAL, an unknown type, or none: tiled as always
    transient_like, // DIALOG, UTILITY, TOOLBAR: shown as a transient window
    dock,           // never managed, above the tiled windows, may reserve space
    desktop,        // never managed, below everything
    unmanaged,      // menus, tooltips, notifications, drag icons: mapped, never focused
    splash,         // unmanaged too, centred on the current head
};

struct managed_window {
    screen_info* screen = nullptr;
    Window xid = None;
    int state = WithdrawnState;
    // The value last written to the client's WM_STATE; -1 when not known
    // (never written, or another manager had the window meanwhile).
    int written_wm_state = -1;
    int focus_stamp = 0;
    bool has_user_title = false;
    int number = -1;
    std::string user_title = "Unnamed";
    std::optional<std::string> client_title;
    // The client's title came from a UTF-8 _NET_WM_NAME, not from WM_NAME
    // (whatever its encoding): only then do pagers already read it in UTF-8.
    bool title_from_net_wm_name = false;
    std::optional<std::string> res_name;
    std::optional<std::string> res_class;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int border = 0;
    std::unique_ptr<XSizeHints, xfree_deleter> hints;
    Colormap colormap = None;
    int transient = 0;
    Window transient_owner = None;
    int pointer_x = 0;
    int pointer_y = 0;
    // A pointer query whose answer is still to be taken into pointer_x and
    // pointer_y (settle_pointer_position): its sequence number, and whether
    // the place counts when the pointer is on another screen.
    struct pending_pointer_query {
        unsigned int sequence = 0;
        bool any_screen = false;
    };
    std::optional<pending_pointer_query> pointer_query;
    int gravity = 1;
    int host_frame = -1;
    // The focus model of WM_HINTS and WM_PROTOCOLS (hints/focus_model.h).
    bool accepts_input = true;
    bool takes_focus = false;
    // Urgent until focused (model/urgency.h): set by the urgency bit of
    // WM_HINTS, by _NET_WM_STATE_DEMANDS_ATTENTION, or by a refused activation.
    bool urgent = false;
    bool urgency_hint = false;      // the bit as last read from WM_HINTS
    bool demands_attention = false; // the state as last asked for
    // A dialog-like window type: shown as a transient window is, even
    // without WM_TRANSIENT_FOR.
    bool typed_transient = false;
    // What _NET_WM_WINDOW_TYPE makes of it (hints/window_types.h).
    window_kind kind = window_kind::normal;
    // Covering its whole head, borderless, above the docks (model/fullscreen.h),
    // and whether the client asked for that in the state it mapped with.
    bool fullscreen = false;
    bool fullscreen_wanted = false;
    bool ever_managed = false; // subscribers of the event stream have heard of it
    // What X was last told of the window (push/): whether the manager mapped
    // it. The geometry is sent at the next push when due (once however often
    // it was fitted meanwhile), after a size of its own first when nudged.
    bool x_mapped = false;
    bool unmap_due = false;       // hidden by the manager: unmapped even if never mapped by it
    bool buttons_grabbed = false; // a press on it comes to the manager first (mousefocus)
    bool geometry_due = false;
    bool nudge = false;
    // It asked for a geometry and keeps its frame's: the push tells it the
    // one it has in a synthetic ConfigureNotify, as the server reports
    // nothing when nothing changes.
    bool configure_answer_due = false;
    // In wm.marked_windows, waiting for the push.
    bool marked = false;
    // Newly managed: the push grabs the keys of `top` on it, paints its
    // border and removes a visible name that no title of the user's backs.
    bool newly_managed = false;
    // Focused while urgent by its WM_HINTS: the push clears the bit.
    bool clear_urgency_bit = false;
    list_link link;        // place in mapped_windows or unmapped_windows
    list_link urgent_link; // in wm.urgent_windows while urgent
};

struct frame;
struct window_group;

// A new withdrawn record at the end of unmapped_windows, enrolled in the
// current group. Its client data are read when it is managed
// (windows/manage.h).
managed_window* create_window_record(screen_info& screen, Window xid);
// Lets go of the pointer query the record waits for, if any.
void drop_pointer_query(managed_window& win);
// Frees the record with its strings and hints; it must already be unlinked.
void free_window_record(managed_window* win);

// mapped_windows first, then unmapped_windows.
managed_window* lookup_window_by_xid(Window xid);
managed_window* lookup_window_in_list(Window xid, list_link& list);
// Searches mapped_windows only.
managed_window* lookup_window_by_number(int number);
// The first numbered member of the current group whose display name begins
// with `text`, ignoring case.
managed_window* lookup_window_by_name_prefix(const char* text);
// The display names of the current group's numbered members, for the prompt.
std::vector<std::string> window_candidates(const std::string& prefix);
// Before the first record with a greater number, else at the end.
void insert_window_sorted(managed_window& win, list_link& list);

// The name users see (by `winname`); null only for no window.
const char* window_display_name(const managed_window* win);
// The frame of the window's screen numbered host_frame, or null.
frame* window_frame(const managed_window& win);

// Gives `win` the focus: stamped, revealed, and given the input focus at
// the push, where the window that loses it keeps the pointer's place.
void focus_window_client(managed_window* win);
// Shows the window in the current frame (or the next non-dedicated one) with
// the focus; the forced form ignores dedicated frames.
void activate_window(managed_window* win);
void activate_window_forced(managed_window* win);
// Makes the frame that shows `win` current, or activates it.
void bring_window_forward(managed_window& win);
// Shows the window as `select` does, in its own group, which becomes current.
void activate_on_request(managed_window& win);
// Whether the rudeness flags let the window raise itself, and the message
// shown when they do not.
bool may_raise(const managed_window& win);
void report_raise_request(const managed_window& win);
// "This is window %d (%s)" in the bar, or that it is not in `group`.
void show_window_information(window_group& group, managed_window& win);

// The most recently focused member of `group` shown in no frame, on `screen`.
managed_window* recent_hidden_window(window_group& group, screen_info& screen);
// The next / previous member after `win` shown in no frame, on its screen.
managed_window* next_hidden_window(window_group& group, managed_window* win);
managed_window* prev_hidden_window(window_group& group, managed_window* win);

// Frees every record of both lists (at exit, after the groups are gone).
void release_window_records();
