// The manager's end of the remote command channel: the request queue on each root.
#include "remote/server.h"

#include <X11/Xatom.h>

#include <cstdint>
#include <cstring>

#include "core/state.h"
#include "core/xhelpers.h"
#include "core/xprop.h"
#include "hints/ewmh.h"
#include "language/interpreter.h"

std::optional<remote_request> decode_remote_request(const std::string& bytes) {
    if (bytes.size() < 2)
        return std::nullopt;
    std::string::size_type end = bytes.find('\0', 1);
    if (end == std::string::npos)
        return std::nullopt;
    return remote_request{bytes[0] != 0, bytes.substr(1, end - 1)};
}

static void send_reply(Window request, const std::optional<cmd_result>& result) {
    std::string reply;
    if (result && result->text)
        reply = (result->success ? "1" : "0") + *result->text;
    // The client learns of the reply from its own PropertyNotify; the
    // manager has nothing to wait for after it.
    send_unawaited([&] {
        XChangeProperty(wm.display, request, wm.pw_command_result, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(reply.data()),
                        static_cast<int>(reply.size()));
    });
}

// Runs the command of one request window and answers it. A window that went
// away, or that holds no command, cannot be answered and is passed over.
static void serve_request(Window request) {
    auto command = read_whole_property(request, wm.pw_command, true, XA_STRING);
    if (!command || command->type == None)
        return;
    std::optional<remote_request> decoded;
    if (command->type == XA_STRING && command->format == 8)
        decoded = decode_remote_request(command->bytes);
    else
        XDeleteProperty(wm.display, request, wm.pw_command);
    if (!decoded) {
        send_reply(request, make_result(false, "paneward: malformed remote request"));
        return;
    }
    auto result = run_command_line(decoded->interactive, decoded->command.c_str());
    // The caller may look at the desktop hints as soon as it has the answer.
    refresh_desktop_hints();
    send_reply(request, result);
}

// The queue is read in chunks of many entries rather than one entry per
// request: when several clients have queued at once, each entry after the
// first costs no round trip of its own. The read that reaches the end deletes
// the property, so a client appending meanwhile starts a new queue and
// notifies us again; nothing is served twice and nothing is lost.
void run_remote_requests(Window root) {
    constexpr long chunk_units = 1024; // 32-bit units: 1024 entries
    for (long offset = 0;;) {
        auto chunk =
            read_property(root, wm.pw_command_request, offset, chunk_units, true, XA_WINDOW);
        if (!chunk) {
            report_error("XGetWindowProperty Failed\n");
            return;
        }
        if (chunk->type == None)
            return;
        if (chunk->type != XA_WINDOW || (chunk->format != 8 && chunk->format != 32)) {
            // A queue of the wrong type would refuse every later append; drop it.
            XDeleteProperty(wm.display, root, wm.pw_command_request);
            return;
        }
        const std::string& bytes = chunk->bytes;
        for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
            std::uint32_t id = 0;
            std::memcpy(&id, bytes.data() + at, 4);
            serve_request(static_cast<Window>(id));
        }
        if (chunk->bytes_after == 0)
            return;
        offset += static_cast<long>(bytes.size() / 4);
    }
}
