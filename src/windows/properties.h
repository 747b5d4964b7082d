// A client changes a property of its window: the names, hints, protocols,
// transient-for and struts the manager follows are read again.
#pragma once

#include <X11/Xlib.h>

// The property that changed, of a dock (its strut) or of a managed window.
void client_property_changed(const XPropertyEvent& e);
