// The one reader of window properties: type, format and bytes, checked by every caller.
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

struct property_data {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;       // in units of `format`
    unsigned long bytes_after = 0; // what the server still holds past this read
    std::string bytes; // items * (format / 8) bytes; 32-bit items as longs unpacked to 4 bytes each
};

// Reads `length` 32-bit units at `offset` (in 32-bit units). None when the
// request fails (no such window, for example); a property that does not exist
// comes back with type None. When the property has another type than the one
// asked for, the type and format tell, and no bytes come.
std::optional<property_data> read_property(Window window, Atom property, long offset, long length,
                                           bool delete_it, Atom requested_type);

// Several reads of one window in one round trip: all requests go out
// before the first answer is awaited. Each result is as read_property's.
struct property_request {
    Atom property = None;
    long length = 0; // in 32-bit units, from offset 0
    Atom requested_type = None;
};
std::vector<std::optional<property_data>> read_properties(Window window,
                                                          std::span<const property_request> reads);

// The whole property of format 8 (longer ones in two reads; other formats
// come back as far as the first read goes).
std::optional<property_data> read_whole_property(Window window, Atom property, bool delete_it,
                                                 Atom requested_type);

// Reads sent together: every request of a batch goes out first and the
// replies are collected after, so that the batch costs one round trip
// however many properties it reads. The requests travel through XCB on the
// manager's own connection, in order with its Xlib requests.
struct pending_property {
    unsigned int sequence = 0;
};

// Sends the read of `length` 32-bit units at `offset` (in 32-bit units), as
// read_property would make it; collect_property waits for it. Each one sent
// is collected exactly once.
pending_property request_property(Window window, Atom property, long offset, long length,
                                  bool delete_it, Atom requested_type);

// The reply of one read sent by request_property, as read_property gives it.
std::optional<property_data> collect_property(pending_property pending);
