// The event stream, manager side: subscribers, their snapshot, and the
// functions every subsystem calls when something a bar or script follows
// happens.
//
// Each emit function is inline and costs one check when nobody subscribes;
// the lines are queued and written to every subscriber when the event that
// caused them has been handled (stream_flush), in the order they happened.
#pragma once

#include <X11/Xlib.h>

#include "core/state.h"

struct managed_window;
struct window_group;
struct frame;

// The manager's side of the transport.
namespace stream_detail {
void window_managed(const managed_window& win);
void window_withdrawn(const managed_window& win);
void window_destroyed(Window xid);
void window_focused(const managed_window& win);
void window_retitled(const managed_window& win);
void window_group_changed(const managed_window& win);
void window_urgent(const managed_window& win, bool urgent);
void window_fullscreen(const managed_window& win, bool fullscreen);
void frame_current(const screen_info& screen);
void layout_changed(const screen_info& screen);
void group_created(const window_group& group);
void group_deleted(int number);
void group_merged(int from, int into);
void group_selected(const window_group& group);
void screen_current(const screen_info& screen);
void heads_changed();
void message_shown(const char* text);
void quit();
void restart();
void flush();
bool property_changed(const XPropertyEvent& e);
bool window_gone(Window window);
} // namespace stream_detail

inline bool stream_has_subscribers() {
    return !wm.stream.subscribers.empty();
}

// A window became managed (mapped and numbered).
inline void stream_window_managed(const managed_window& win) {
    if (stream_has_subscribers())
        stream_detail::window_managed(win);
}
// A managed window went back to the withdrawn state.
inline void stream_window_withdrawn(const managed_window& win) {
    if (stream_has_subscribers())
        stream_detail::window_withdrawn(win);
}
// A known client window was destroyed.
inline void stream_window_destroyed(Window xid) {
    if (stream_has_subscribers())
        stream_detail::window_destroyed(xid);
}
// A window received the input focus (repeats for the same window are dropped).
inline void stream_window_focused(const managed_window& win) {
    if (stream_has_subscribers())
        stream_detail::window_focused(win);
}
// The name the window is shown by may have changed (repeats are dropped).
inline void stream_window_retitled(const managed_window& win) {
    if (stream_has_subscribers())
        stream_detail::window_retitled(win);
}
// The window is numbered in another group now.
inline void stream_window_group_changed(const managed_window& win) {
    if (stream_has_subscribers())
        stream_detail::window_group_changed(win);
}
// The window's urgency changed (hints/urgency).
inline void stream_window_urgent(const managed_window& win, bool urgent) {
    if (stream_has_subscribers())
        stream_detail::window_urgent(win, urgent);
}
// The window went fullscreen or came back (hints/fullscreen).
inline void stream_window_fullscreen(const managed_window& win, bool fullscreen) {
    if (stream_has_subscribers())
        stream_detail::window_fullscreen(win, fullscreen);
}
// The screen's current frame may have changed (repeats are dropped).
inline void stream_frame_current(const screen_info& screen) {
    if (stream_has_subscribers())
        stream_detail::frame_current(screen);
}
// A layout command (split, remove, resize, restore, undo) changed the frames of `screen`.
inline void stream_layout_changed(const screen_info& screen) {
    if (stream_has_subscribers())
        stream_detail::layout_changed(screen);
}
inline void stream_group_created(const window_group& group) {
    if (stream_has_subscribers())
        stream_detail::group_created(group);
}
inline void stream_group_deleted(int number) {
    if (stream_has_subscribers())
        stream_detail::group_deleted(number);
}
// The members of group `from` joined group `into`.
inline void stream_group_merged(int from, int into) {
    if (stream_has_subscribers())
        stream_detail::group_merged(from, into);
}
inline void stream_group_selected(const window_group& group) {
    if (stream_has_subscribers())
        stream_detail::group_selected(group);
}
// The current screen may have changed (repeats are dropped).
inline void stream_screen_current(const screen_info& screen) {
    if (stream_has_subscribers())
        stream_detail::screen_current(screen);
}
// The heads or their sizes changed (monitors/): a `heads` line and one
// `screen` line for each.
inline void stream_heads_changed() {
    if (stream_has_subscribers())
        stream_detail::heads_changed();
}
// A message was shown in the bar.
inline void stream_message_shown(const char* text) {
    if (stream_has_subscribers())
        stream_detail::message_shown(text);
}
// The manager is about to exit: subscribers get `quit`, written at once.
inline void stream_quit() {
    if (stream_has_subscribers())
        stream_detail::quit();
}
// The manager is about to start itself again: subscribers get `restart`,
// written at once; the new manager finds them again (stream_adopt_subscribers).
inline void stream_restart() {
    if (stream_has_subscribers())
        stream_detail::restart();
}
// Writes the queued lines to every subscriber; the main loop calls it after each event.
inline void stream_flush() {
    if (stream_has_subscribers())
        stream_detail::flush();
}

// Events of the transport itself. True when the event was the stream's.
inline bool stream_property_changed(const XPropertyEvent& e) {
    return stream_has_subscribers() && stream_detail::property_changed(e);
}
inline bool stream_window_gone(Window window) {
    return stream_has_subscribers() && stream_detail::window_gone(window);
}

// Registers the windows queued on `root`, each with a version line and a snapshot.
void stream_read_requests(Window root);
// At start-up, once the state is complete: the subscribers a previous
// manager listed (after a restart) get a fresh snapshot; requests queued
// meanwhile are served.
void stream_adopt_subscribers();

// The snapshot as lines: one per screen, frame, group and managed window,
// then `ready`.
std::string stream_snapshot();
