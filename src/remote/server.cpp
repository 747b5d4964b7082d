// The manager's end of the remote command channel: the request queue on each root.
#include "remote/server.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>

#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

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

// The most bytes of property data one request carries.
static std::size_t largest_property_write() {
    long units = XExtendedMaxRequestSize(wm.display);
    if (units == 0)
        units = XMaxRequestSize(wm.display);
    return static_cast<std::size_t>(units) * 4 - 64;
}

static void send_reply(Window request, const std::optional<cmd_result>& result) {
    std::string reply;
    if (result && result->text)
        reply = (result->success ? "1" : "0") + *result->text;
    // A reply longer than the server takes in one request would be refused
    // and the client left waiting for ever: it is cut to what fits.
    const std::size_t most = largest_property_write();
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

// The most of the queue that one notification serves: 1024 entries. What
// lies beyond waits for the main loop's next turn, so that a queue full of
// junk holds up the other clients' events by no more than this.
constexpr std::size_t turn_bytes = 4096;
// Windows asked about in one batch of reads.
constexpr std::size_t batch_windows = 1024;

static std::uint32_t entry_at(const std::string& queue, std::size_t at) {
    std::uint32_t id = 0;
    std::memcpy(&id, queue.data() + at, 4);
    return id;
}

// The whole queue, taken off the root: the server deletes it with the read
// that reaches its end. A queue that outgrows the first read comes in one
// more (or, while clients append, a few), and none of it is left behind:
// a client appending after the last read starts a new queue and notifies
// us again. When a read fails, what came before it is still served; the
// rest stays in the property.
static std::string take_queue(Window root) {
    std::string queue;
    long offset = 0;
    long units = 1024;
    for (;;) {
        auto chunk = collect_property(
            request_property(root, wm.pw_command_request, offset, units, true, XA_WINDOW));
        if (!chunk) {
            report_error("XGetWindowProperty Failed\n");
            return queue;
        }
        if (chunk->type == None)
            return queue;
        if (chunk->type != XA_WINDOW || (chunk->format != 8 && chunk->format != 32)) {
            // A queue of the wrong type or format would refuse every later
            // append; drop it. Of the right type it went with the read that
            // reached its end, and deleting it again could take with it the
            // fresh queue of a client that appended since.
            if (chunk->type != XA_WINDOW || chunk->bytes_after > 0)
                XDeleteProperty(wm.display, root, wm.pw_command_request);
            return queue;
        }
        queue += chunk->bytes;
        if (chunk->bytes_after == 0)
            return queue;
        offset += static_cast<long>(chunk->bytes.size() / 4);
        units = static_cast<long>((chunk->bytes_after + 3) / 4);
    }
}

// What the batches of reads found out: whether a window named in the queue
// holds a command. One whose command was taken holds none any more.
using command_holders = std::unordered_map<std::uint32_t, bool>;

// Asks in one batch, without taking anything, whether the windows named at
// `at`, `at + step`, ... (before `end`) hold a command, for as many not
// asked about yet as one batch takes: the entries a walk reaches next cost
// one round trip together, however many name no request.
static void ask_ahead(const std::string& queue, std::size_t at, std::size_t step, std::size_t end,
                      command_holders& holders) {
    std::vector<std::pair<std::uint32_t, pending_property>> asked;
    for (std::size_t p = at; p < end && p + 4 <= queue.size() && asked.size() < batch_windows;
         p += step) {
        const std::uint32_t id = entry_at(queue, p);
        if (holders.try_emplace(id, false).second)
            asked.emplace_back(id, request_property(static_cast<Window>(id), wm.pw_command, 0, 0,
                                                    false, AnyPropertyType));
    }
    // A window that went away answers with an error, which ends here.
    for (auto& [id, pending] : asked) {
        auto reply = collect_property(pending);
        holders[id] = reply && reply->type != None;
    }
}

// What one turn left of the queue goes back in front of it, before what
// clients have appended since: nothing is lost or reordered, and the
// notification of the change brings the main loop back here once it has
// handled what came before. Pieces that one request carries, put in front
// from the last one on.
static void put_back(Window root, const std::string& rest) {
    const std::size_t most = largest_property_write();
    for (std::size_t end = rest.size(); end > 0;) {
        const std::size_t begin = end > most ? end - most : 0;
        XChangeProperty(wm.display, root, wm.pw_command_request, XA_WINDOW, 8, PropModePrepend,
                        reinterpret_cast<const unsigned char*>(rest.data() + begin),
                        static_cast<int>(end - begin));
        end = begin;
    }
}

// Entries are four bytes, but the queue is appended in format 8, so a client
// that appends some other length shifts every entry after its own. The
// reading therefore keeps step with the entries that turn out to be requests
// and, past one that is none, moves on a byte at a time until it meets a
// request again: the entries of well-behaved clients after a bad append are
// all served, whatever stands before them, and a trailing partial entry is
// dropped with the queue. Whether an entry names a request is asked ahead
// for many entries at once, so junk costs no round trip of its own; only a
// request, taken and answered, does (and the first entry, taken at once).
void run_remote_requests(Window root) {
    const std::string queue = take_queue(root);
    command_holders holders;
    std::size_t step = 4; // where the next batch asks: entry by entry, or byte by byte after junk
    for (std::size_t at = 0; at + 4 <= queue.size();) {
        if (at >= turn_bytes) {
            put_back(root, queue.substr(at));
            return;
        }
        const std::uint32_t id = entry_at(queue, at);
        // The first entry is mostly the only one, a request: taken at once,
        // it costs no batch of questions before it.
        if (at == 0) {
            const bool served = serve_request(static_cast<Window>(id));
            holders[id] = false;
            step = served ? 4 : 1;
            at += step;
            continue;
        }
        auto holder = holders.find(id);
        if (holder == holders.end()) {
            ask_ahead(queue, at, step, turn_bytes, holders);
            holder = holders.find(id);
        }
        const bool served = holder->second && serve_request(static_cast<Window>(id));
        holder->second = false;
        step = served ? 4 : 1;
        at += step;
    }
}
