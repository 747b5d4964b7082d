// Window titles: what a client names itself, decoded to UTF-8, and the
// title the user gives.
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/xprop.h"

struct managed_window;

// The client's own title: _NET_WM_NAME when it is UTF8_STRING of format 8,
// else WM_NAME decoded by its type (STRING as Latin-1, UTF8_STRING as it
// is, COMPOUND_TEXT and the locale's own encodings through Xlib's
// conversion). Always well-formed UTF-8, ill-formed bytes and control
// characters shown as U+FFFD. At most 400 bytes of a property are read; a
// longer WM_NAME in another encoding is read whole (within 16 KiB more),
// converted, and its UTF-8 cut to 400 bytes between two characters. None
// when neither property gives a title. Taken from the two properties of
// window xid as read already (see client_title_reads); a long WM_NAME in a
// multi-byte encoding is read again whole.
std::optional<std::string> client_title_from(Window xid,
                                             const std::optional<property_data>& net_wm_name,
                                             std::optional<property_data> wm_name);
// The reads of _NET_WM_NAME and WM_NAME, for a batch of reads (core/xprop.h).
std::pair<property_request, property_request> client_title_reads();

// The text of a format-8 text property of the given type as clean UTF-8, or
// none when Xlib knows no conversion for the type. `complete` is false when
// the bytes are only the start of the property.
std::optional<std::string> decode_text_property(Atom type, std::string_view bytes, bool complete);

// `title`: a text names the window for good and becomes its visible name;
// the empty text takes the user's title back and shows the client's own
// title again.
void set_user_title(managed_window& win, const std::string& text);
