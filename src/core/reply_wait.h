// Waiting for an XCB reply by looking for it for a short while before
// blocking: the manager's reads and the remote client's share it.
#pragma once

#include <sched.h>
#include <time.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdlib>

namespace reply_wait {

// How long a wait looks for its answer without blocking, before it blocks.
// A local server answers in tens of microseconds, and blocking costs about
// as much again: the scheduler's round and the idle processor's wake-up (in
// a virtual machine, that of a halted virtual processor) come on top of
// every answer. Looking costs a system call a time and at most this long of
// the processor per wait; a slower answer is then waited for blocking.
constexpr long long look_first_ns = 200'000;

inline long long monotonic_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Whether a wait may look before it blocks: only with a processor to spare,
// as on a single one the looking would keep the server from answering.
inline bool may_look_first() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    return sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 1;
}

// Flushes, then calls `look` (which must not block) until it says it found
// its answer or the looking time is over; whether it found it.
template <typename Look> bool look_for(xcb_connection_t* c, Look look) {
    xcb_flush(c);
    const long long end = monotonic_ns() + look_first_ns;
    do {
        if (look())
            return true;
    } while (!xcb_connection_has_error(c) && monotonic_ns() < end);
    return false;
}

// The reply to request `sequence` (sent already, and flushed or not), or
// null when it failed (the error, malloc'ed, in *error when error is given)
// or the connection broke.
inline void* wait_for_reply(xcb_connection_t* c, unsigned int sequence, bool look_first,
                            xcb_generic_error_t** error) {
    if (error)
        *error = nullptr;
    void* reply = nullptr;
    if (look_first && look_for(c, [&] {
            xcb_generic_error_t* e = nullptr;
            if (!xcb_poll_for_reply(c, sequence, &reply, &e))
                return false;
            if (error)
                *error = e;
            else
                std::free(e);
            return true;
        }))
        return reply;
    return xcb_wait_for_reply(c, sequence, error);
}

// The next event or error, or null when the connection broke.
inline xcb_generic_event_t* wait_for_event(xcb_connection_t* c, bool look_first) {
    xcb_generic_event_t* event = nullptr;
    if (look_first && look_for(c, [&] { return (event = xcb_poll_for_event(c)) != nullptr; }))
        return event;
    return xcb_wait_for_event(c);
}

} // namespace reply_wait
