// The manager's end of the remote command channel: the request queue on each root.
#include "remote/server.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>

#include <cstdint>
#include <cstring>

#include "core/state.h"
#include "core/xprop.h"
#include "push/push.h"

// The property's length delimits the command; a terminating zero (which our
// own client sends) may end it earlier, and scripts that write the property
// with ordinary tools send none.
std::optional<remote_request> decode_remote_request(const std::string& bytes) {
    if (bytes.empty())
        return std::nullopt;
    std::string::size_type end = bytes.find('\0', 1);
    if (end == std::string::npos)
        end = bytes.size();
    return remote_request{bytes[0] != 0, bytes.substr(1, end - 1)};
}

static void send_reply(Window request, const std::optional<cmd_result>& result) {
    std::string reply;
    if (result && result->text)
        reply = (result->success ? "1" : "0") + *result->text;
    // A reply longer than the server takes in one request would be refused
    // and the client left waiting for ever: it is cut to what fits.
    long units = XExtendedMaxRequestSize(wm.display);
    if (units == 0)
        units = XMaxRequestSize(wm.display);
    const std::size_t most = static_cast<std::size_t>(units) * 4 - 64;
    if (reply.size() > most)
        reply.resize(most);
    // Through XCB, and out at once: the client learns of the reply from its
    // own PropertyNotify and nothing in the manager waits for it, and a hook
    // that blocks next finds it sent already.
    xcb_connection_t* c = XGetXCBConnection(wm.display);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(request),
                        static_cast<xcb_atom_t>(wm.pw_command_result), XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(reply.size()), reply.data());
    xcb_flush(c);
}

// PW_COMMAND, deleted as it is read: one read of a length that holds nearly
// every command line, a second for the rest of a longer one. Like the
// reply, the reads go through XCB and leave nothing for the main loop to
// wait for.
static std::optional<property_data> take_command(Window request) {
    constexpr long first_units = 4096; // 16 KiB
    auto first =
        collect_property(request_property(request, wm.pw_command, 0, first_units, true, XA_STRING));
    if (!first || first->bytes_after == 0 || first->type != XA_STRING || first->format != 8)
        return first;
    const long rest = static_cast<long>((first->bytes_after + 3) / 4);
    auto more = collect_property(
        request_property(request, wm.pw_command, first_units, rest, true, XA_STRING));
    if (!more || more->type != first->type || more->format != first->format)
        return std::nullopt;
    first->bytes += more->bytes;
    first->items += more->items;
    first->bytes_after = more->bytes_after;
    return first;
}

// Runs the command of one request window and answers it. A window that went
// away, or that holds no command, cannot be answered and is passed over:
// false then, as it was no request (or is one no more).
static bool serve_request(Window request) {
    auto command = take_command(request);
    if (!command || command->type == None)
        return false;
    std::optional<remote_request> decoded;
    if (command->type == XA_STRING && command->format == 8)
        decoded = decode_remote_request(command->bytes);
    else
        XDeleteProperty(wm.display, request, wm.pw_command);
    if (!decoded) {
        send_reply(request, make_result(false, "paneward: malformed remote request"));
        return true;
    }
    auto result = run_command_line(decoded->interactive, decoded->command.c_str());
    // The caller may look at the desktop hints as soon as it has the answer.
    push_changes(true);
    send_reply(request, result);
    return true;
}

// The queue is read in chunks of many entries rather than one entry per
// request: when several clients have queued at once, each entry after the
// first costs no round trip of its own. The read that reaches the end deletes
// the property, so a client appending meanwhile starts a new queue and
// notifies us again; nothing is served twice and nothing is lost.
//
// Entries are four bytes, but the queue is appended in format 8, so a client
// that appends some other length shifts every entry after its own. The
// reading therefore keeps step with the entries that turn out to be requests
// and, past one that is none, moves on a byte at a time until it meets a
// request again: the entries of well-behaved clients after a bad append are
// all served, and a trailing partial entry is dropped with the queue.
void run_remote_requests(Window root) {
    constexpr long chunk_units = 1024; // 32-bit units: 1024 entries
    // Stale entries (requests whose clients went away) cost four misses each.
    constexpr int most_misses = 256;
    std::string pending; // bytes read but not yet stepped over
    int misses = 0;
    for (long offset = 0;;) {
        auto chunk = collect_property(
            request_property(root, wm.pw_command_request, offset, chunk_units, true, XA_WINDOW));
        if (!chunk) {
            report_error("XGetWindowProperty Failed\n");
            return;
        }
        if (chunk->type == None)
            return;
        if (chunk->type != XA_WINDOW || (chunk->format != 8 && chunk->format != 32)) {
            // A queue of the wrong type or format would refuse every later
            // append; drop it. Of the right type it went with the read that
            // reached its end, and deleting it again could take with it the
            // fresh queue of a client that appended since.
            if (chunk->type != XA_WINDOW || chunk->bytes_after > 0)
                XDeleteProperty(wm.display, root, wm.pw_command_request);
            return;
        }
        pending += chunk->bytes;
        std::size_t at = 0;
        while (at + 4 <= pending.size()) {
            std::uint32_t id = 0;
            std::memcpy(&id, pending.data() + at, 4);
            if (serve_request(static_cast<Window>(id))) {
                at += 4;
                misses = 0;
            } else if (++misses > most_misses) {
                // Junk, not a shifted queue, and each miss costs a round trip:
                // the rest of what was read goes unlooked at.
                at = pending.size();
                misses = 0;
            } else {
                at += 1;
            }
        }
        pending.erase(0, at);
        if (chunk->bytes_after == 0)
            return;
        offset += static_cast<long>(chunk->bytes.size() / 4);
    }
}
