// Window records: one per known top-level client window, in two program-wide lists.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <optional>
#include <string>

#include "core/list.h"

struct screen_info;

// Xlib's size hints, freed with XFree.
struct xfree_deleter {
    void operator()(void* p) const {
        if (p)
            XFree(p);
    }
};

struct managed_window {
    screen_info* screen = nullptr;
    Window xid = None;
    int state = WithdrawnState;
    int focus_stamp = 0;
    bool has_user_title = false;
    int number = -1;
    std::string user_title = "Unnamed";
    std::optional<std::string> client_title;
    std::optional<std::string> res_name;
    std::optional<std::string> res_class;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int border = 0;
    std::unique_ptr<XSizeHints, xfree_deleter> hints;
    Colormap colormap = None;
    int transient = 0;
    Window transient_owner = None;
    int pointer_x = 0;
    int pointer_y = 0;
    int gravity = 1;
    int host_frame = -1;
    list_link link;  // place in mapped_windows or unmapped_windows
};
