// Writing the properties the manager owns, on roots and clients, only when their value changes.
#pragma once

#include <X11/Xlib.h>

#include <span>
#include <string_view>

// Writes the property unless the manager last wrote exactly this type,
// format and value there; true when it sent a request. Format 32 data are
// longs, as XChangeProperty takes them. A refresh that finds nothing changed
// thus costs no request at all.
bool publish_property(Window window, Atom property, Atom type, int format, const void* data,
                      int items);
bool publish_longs(Window window, Atom property, Atom type, std::span<const long> items);
bool publish_text(Window window, Atom property, Atom type, std::string_view bytes);

// Deletes the property if the manager had written it.
void unpublish_property(Window window, Atom property);
// Forgets what was written there without deleting it: the property stays
// for whoever comes next, and the next publish writes it again.
void forget_published_property(Window window, Atom property);
// Deletes every property the manager wrote on the window and forgets them.
void unpublish_window(Window window);
// Forgets what was written on a window that is gone (nothing is sent).
void forget_published(Window window);
