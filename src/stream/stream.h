// The event stream, manager side: subscribers, their snapshot, and the
// lines of what happened. The model records the happenings (model/news.h)
// while anyone subscribes; the push step writes them as lines, in the order
// they happened, once the event or the command that caused them is handled.
#pragma once

#include <X11/Xlib.h>

#include "core/state.h"

// The manager's side of the transport.
namespace stream_detail {
void quit();
void restart();
void flush();
bool property_changed(const XPropertyEvent& e);
bool window_gone(Window window);
} // namespace stream_detail

inline bool stream_has_subscribers() {
    return !wm.stream.subscribers.empty();
}

// The happenings the model recorded (core/state.h's news), as lines queued
// for every subscriber, in the order they happened (the push step).
void stream_write_news();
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
// Writes the queued lines to every subscriber (the push step).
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
