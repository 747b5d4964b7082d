// The focus model of a client (the input hint of WM_HINTS and WM_TAKE_FOCUS
// in WM_PROTOCOLS), giving it the focus by that model, and event times.
#pragma once

#include <X11/Xlib.h>

#include <X11/Xatom.h>

#include <optional>

#include "core/xprop.h"

struct managed_window;

// The fields of WM_HINTS this manager uses; nothing for a property of the
// wrong type or format, or of fewer than eight items.
struct input_hints {
    long flags = 0;
    bool input = true;
    bool urgency = false;
};
std::optional<input_hints> parse_wm_hints(const std::optional<property_data>& p);

// Reads WM_HINTS (the input hint and the urgency bit, handed to the
// urgency rules) and WM_PROTOCOLS into the record; the take_ forms use
// what a batch of reads (core/xprop.h) brought.
void read_wm_hints(managed_window& win);
void read_wm_protocols(managed_window& win);
void take_wm_hints(managed_window& win, const std::optional<property_data>& p);
void take_wm_protocols(managed_window& win, const std::optional<property_data>& p);
inline constexpr property_request wm_hints_request{XA_WM_HINTS, 9, XA_WM_HINTS};
property_request wm_protocols_request();

// Input true or no hints: the focus, plus WM_TAKE_FOCUS when listed. Input
// false with WM_TAKE_FOCUS: only the message. Input false without it: the
// window never gets the focus; the key window of its screen takes it.
void give_input_focus(managed_window& win);

// The time an event carries, CurrentTime for none (or for a client message,
// whose data any client may fill in).
Time time_of_event(const XEvent& event);
// The time of the event being handled, or, when it carries none, the
// server's time now (one round trip).
Time focus_event_time();
