// Reading window properties into owned bytes, with their type and format.
#include "core/xprop.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/state.h"

std::optional<property_data> read_property(Window window, Atom property, long offset, long length,
                                           bool delete_it, Atom requested_type) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(wm.display, window, property, offset, length, delete_it ? True : False,
                           requested_type, &type, &format, &items, &after, &data) != Success)
        return std::nullopt;
    // Frees Xlib's buffer on every way out, also when copying into the string throws; a null
    // pointer is never passed to XFree.
    std::unique_ptr<unsigned char, int (*)(void*)> owned(data, XFree);
    property_data out;
    out.type = type;
    out.format = format;
    out.items = items;
    out.bytes_after = after;
    // An absent property or one of another type ends here, with its type, format and bytes_after
    // already filled in for the caller to test.
    if (!data || items == 0)
        return out;
    switch (format) {
    case 8:
        // The count is passed because the value may hold zero bytes, which must not end the
        // string.
        out.bytes.assign(reinterpret_cast<const char*>(data), items);
        break;
    case 16: {
        const short* v = reinterpret_cast<const short*>(data);
        for (unsigned long i = 0; i < items; ++i) {
            std::uint16_t u = static_cast<std::uint16_t>(v[i]);
            out.bytes.append(reinterpret_cast<const char*>(&u), 2);
        }
        break;
    }
    case 32: {
        // Xlib stores each 32-bit item in a long, which takes 8 bytes on 64-bit Unix systems.
        // Narrowing one by one keeps the layout of property_data: 3 items make 12 bytes there, not
        // a copy of the 24 in Xlib's array.
        const long* v = reinterpret_cast<const long*>(data);
        for (unsigned long i = 0; i < items; ++i) {
            std::uint32_t u = static_cast<std::uint32_t>(v[i]);
            out.bytes.append(reinterpret_cast<const char*>(&u), 4);
        }
        break;
    }
    default:
        // No bytes were copied for an unknown format, so the count is reset to agree with them.
        out.items = 0;
        break;
    }
    return out;
}

std::vector<std::optional<property_data>> read_properties(Window window,
                                                          std::span<const property_request> reads) {
    std::vector<pending_property> pending;
    pending.reserve(reads.size());
    // This loop must finish before the first collect_property below; collecting inside it would
    // cost a round trip for each property.
    for (const property_request& r : reads)
        pending.push_back(
            request_property(window, r.property, 0, r.length, false, r.requested_type));
    std::vector<std::optional<property_data>> out;
    out.reserve(reads.size());
    // Replies are taken in the order of sending, so result i answers reads[i]. A failed read
    // leaves an empty optional in its place and the others keep their positions.
    for (pending_property p : pending)
        out.push_back(collect_property(p));
    return out;
}

std::optional<property_data> read_whole_property(Window window, Atom property, bool delete_it,
                                                 Atom requested_type) {
    // Most properties fit in the first read; only a longer one costs a second
    // round trip for the rest. The server deletes the property (when asked)
    // on the read that reaches its end.
    constexpr long first_units = 4096;
    auto first = read_property(window, property, 0, first_units, delete_it, requested_type);
    // A property of another type also reports bytes_after above zero, though it gave no bytes, so
    // the type is compared too: a second read would bring nothing.
    if (!first || first->type == None || first->bytes_after == 0 || first->format != 8 ||
        (first->type != requested_type && requested_type != AnyPropertyType))
        return first;
    // Lengths are in 32-bit units, so the rest is rounded up. The first read covers 4096 * 4 =
    // 16384 bytes; a property of 20001 bytes leaves 3617, and (3617 + 3) / 4 = 905 units cover it.
    long rest = static_cast<long>((first->bytes_after + 3) / 4);
    auto more = read_property(window, property, first_units, rest, delete_it, requested_type);
    // The client may replace or delete the property between the two reads. If the second fails or
    // shows another type or format, the halves don't belong together and no result is given.
    if (!more || more->type != first->type || more->format != first->format)
        return std::nullopt;
    first->bytes += more->bytes;
    first->items += more->items;
    // Taken from the second read, so it is above zero if the property grew in between.
    first->bytes_after = more->bytes_after;
    return first;
}

pending_property request_property(Window window, Atom property, long offset, long length,
                                  bool delete_it, Atom requested_type) {
    xcb_connection_t* c = XGetXCBConnection(wm.display);
    // Negative offsets and lengths become 0, as the cast to unsigned would turn -1 into
    // 4294967295. Only the sequence number is kept, which is what collect_property needs to find
    // the reply.
    xcb_get_property_cookie_t cookie =
        xcb_get_property(c, delete_it ? 1 : 0, static_cast<xcb_window_t>(window),
                         static_cast<xcb_atom_t>(property), static_cast<xcb_atom_t>(requested_type),
                         static_cast<std::uint32_t>(offset < 0 ? 0 : offset),
                         static_cast<std::uint32_t>(length < 0 ? 0 : length));
    return pending_property{cookie.sequence};
}

std::optional<property_data> collect_property(pending_property pending) {
    xcb_connection_t* c = XGetXCBConnection(wm.display);
    xcb_generic_error_t* error = nullptr;
    // Replies and errors from XCB are malloc'ed. An error (no such window)
    // comes back here, never to the Xlib error handler. The wait blocks: the
    // manager never spins against the server it shares the machine with.
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        static_cast<xcb_get_property_reply_t*>(xcb_wait_for_reply(c, pending.sequence, &error)),
        std::free);
    std::free(error);
    if (!reply)
        return std::nullopt;
    property_data out;
    out.type = reply->type;
    out.format = reply->format;
    out.bytes_after = reply->bytes_after;
    if (reply->format != 8 && reply->format != 16 && reply->format != 32)
        return out;
    // The value comes in the units of its format, which is how property_data
    // holds it: no unpacking from longs as after XGetWindowProperty.
    const int length = xcb_get_property_value_length(reply.get());
    const std::size_t unit = reply->format / 8;
    if (length <= 0 || static_cast<std::size_t>(length) / unit < reply->value_len)
        return out;
    out.items = reply->value_len;
    out.bytes.assign(static_cast<const char*>(xcb_get_property_value(reply.get())),
                     out.items * unit);
    return out;
}
