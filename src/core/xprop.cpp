// Reading window properties into owned bytes, with their type and format.
#include "core/xprop.h"

#include <X11/Xatom.h>

#include <cstdint>
#include <cstring>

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
    std::unique_ptr<unsigned char, int (*)(void*)> owned(data, XFree);
    property_data out;
    out.type = type;
    out.format = format;
    out.items = items;
    out.bytes_after = after;
    if (!data || items == 0)
        return out;
    switch (format) {
    case 8:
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
        const long* v = reinterpret_cast<const long*>(data);
        for (unsigned long i = 0; i < items; ++i) {
            std::uint32_t u = static_cast<std::uint32_t>(v[i]);
            out.bytes.append(reinterpret_cast<const char*>(&u), 4);
        }
        break;
    }
    default:
        out.items = 0;
        break;
    }
    return out;
}

std::optional<property_data> read_whole_property(Window window, Atom property, bool delete_it,
                                                 Atom requested_type) {
    // Most properties fit in the first read; only a longer one costs a second
    // round trip for the rest. The server deletes the property (when asked)
    // on the read that reaches its end.
    constexpr long first_units = 4096;
    auto first = read_property(window, property, 0, first_units, delete_it, requested_type);
    if (!first || first->type == None || first->bytes_after == 0 || first->format != 8 ||
        (first->type != requested_type && requested_type != AnyPropertyType))
        return first;
    long rest = static_cast<long>((first->bytes_after + 3) / 4);
    auto more = read_property(window, property, first_units, rest, delete_it, requested_type);
    if (!more || more->type != first->type || more->format != first->format)
        return std::nullopt;
    first->bytes += more->bytes;
    first->items += more->items;
    first->bytes_after = more->bytes_after;
    return first;
}
