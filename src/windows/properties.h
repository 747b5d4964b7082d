// A client changes a property of its window: the names, hints, protocols,
// transient-for and struts the manager follows are read again.
#pragma once

#include <X11/Xlib.h>

// The property that changed, of a dock (its strut) or of a managed window.
void client_property_changed(const XPropertyEvent& e);

// Whether client_property_changed reads anything again for this property.
bool client_property_followed(Atom atom);
// Whether one read brings both properties of a client up to date (the two
// names, the two struts, or one followed property), so that a change of
// the one makes a queued change of the other moot.
bool same_client_property_read(Atom a, Atom b);
