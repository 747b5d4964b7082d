// The primary selection seen from a test client: owning it and answering the
// manager's requests in chosen ways, and asking the manager for its selection.
#pragma once

// gtest first: the X headers define None and Bool as macros.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "harness.h"
#include "keys_helpers.h"

namespace selection_helpers {

using namespace std::chrono_literals;

// How a test owner of PRIMARY answers a request.
enum class answer {
    text,           // the text, as `type`, format 8
    refuse,         // a notification with property None
    format_32,      // 32-bit data in the property
    empty_property, // names the property but writes nothing
    silent,         // no notification at all
};

// One form a test owner offers its selection in: the target asked for, the
// type written and the bytes.
struct offer {
    std::string target;
    std::string type;
    std::string bytes;
};

// A window of the test's own (override-redirect, never mapped, so the
// manager keeps no record of it) that can own PRIMARY or request conversions.
class selection_client {
  public:
    explicit selection_client(Display* display) : display_(display) {
        XSetWindowAttributes a{};
        a.override_redirect = True;
        window_ = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, CopyFromParent,
                                InputOnly, CopyFromParent, CWOverrideRedirect, &a);
        XFlush(display);
    }
    ~selection_client() {
        if (window_ != None)
            XDestroyWindow(display_, window_);
        XFlush(display_);
    }
    selection_client(const selection_client&) = delete;
    selection_client& operator=(const selection_client&) = delete;

    Window window() const { return window_; }
    void destroy() {
        XDestroyWindow(display_, window_);
        XSync(display_, False);
        window_ = None;
    }

    // Takes PRIMARY; true when the server confirms it.
    bool own_primary() {
        XSetSelectionOwner(display_, XA_PRIMARY, window_, CurrentTime);
        return XGetSelectionOwner(display_, XA_PRIMARY) == window_;
    }

    answer how = answer::text;
    std::string text;
    Atom type = XA_STRING;
    // When not empty, the only forms served (as answer::text), every other
    // target refused; `how`, `text` and `type` then go unused.
    std::vector<offer> offers;
    int requests_seen = 0;
    // The target of every request, in the order they came.
    std::vector<std::string> targets_asked;

    // Answers every SelectionRequest already queued for this window.
    void serve_queued() {
        XEvent e;
        while (XCheckTypedWindowEvent(display_, window_, SelectionRequest, &e))
            serve(e.xselectionrequest);
    }

    // Serves requests until the remote request is answered; its reply, or
    // nullopt after `timeout`.
    std::optional<harness::remote_reply> serve_until_answered(harness::remote_request& request,
                                                              harness::milliseconds timeout) {
        const auto deadline = harness::steady::now() + timeout;
        for (;;) {
            serve_queued();
            if (request.answered())
                return request.wait_reply(0ms);
            auto left = std::chrono::duration_cast<harness::milliseconds>(deadline -
                                                                          harness::steady::now());
            if (left.count() <= 0)
                return std::nullopt;
            XFlush(display_);
            pollfd p{ConnectionNumber(display_), POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 50))) > 0)
                XEventsQueued(display_, QueuedAfterReading);
        }
    }

  private:
    void serve(const XSelectionRequestEvent& r) {
        ++requests_seen;
        targets_asked.push_back(atom_name(r.target));
        if (!offers.empty()) {
            serve_offer(r);
            return;
        }
        if (how == answer::silent)
            return;
        XEvent reply{};
        XSelectionEvent& n = reply.xselection;
        n.type = SelectionNotify;
        n.requestor = r.requestor;
        n.selection = r.selection;
        n.target = r.target;
        n.time = r.time;
        n.property = r.property;
        switch (how) {
        case answer::text:
            XChangeProperty(display_, r.requestor, r.property, type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
            break;
        case answer::format_32: {
            long items[3] = {1, 2, 3};
            XChangeProperty(display_, r.requestor, r.property, XA_INTEGER, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(items), 3);
            break;
        }
        case answer::refuse:
            n.property = None;
            break;
        default:
            break;
        }
        XSendEvent(display_, r.requestor, False, NoEventMask, &reply);
        XFlush(display_);
    }

    void serve_offer(const XSelectionRequestEvent& r) {
        XEvent reply{};
        XSelectionEvent& n = reply.xselection;
        n.type = SelectionNotify;
        n.requestor = r.requestor;
        n.selection = r.selection;
        n.target = r.target;
        n.time = r.time;
        n.property = None;
        const std::string target = atom_name(r.target);
        for (const offer& o : offers) {
            if (o.target != target)
                continue;
            XChangeProperty(display_, r.requestor, r.property,
                            XInternAtom(display_, o.type.c_str(), False), 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(o.bytes.data()),
                            static_cast<int>(o.bytes.size()));
            n.property = r.property;
            break;
        }
        XSendEvent(display_, r.requestor, False, NoEventMask, &reply);
        XFlush(display_);
    }

    std::string atom_name(Atom atom) {
        char* name = atom != None ? XGetAtomName(display_, atom) : nullptr;
        std::string s = name ? name : "None";
        if (name)
            XFree(name);
        return s;
    }

    Display* display_;
    Window window_ = None;
};

// What the manager answered to one conversion request.
struct conversion {
    Atom property = None; // in the notification; None: refused
    Atom type = None;     // of the property written, None when absent
    int format = 0;
    std::vector<long> items32;
    std::string bytes;
};

// Asks for `selection` converted to `target` into a property of the
// client's window, and reads what arrives; nullopt when nothing answers.
inline std::optional<conversion> convert(Display* d, selection_client& client, Atom selection,
                                         Atom target, harness::milliseconds timeout = 5s) {
    const Atom property = XInternAtom(d, "PW_TEST_CONVERSION", False);
    XDeleteProperty(d, client.window(), property);
    XConvertSelection(d, selection, target, property, client.window(), CurrentTime);
    XEvent e;
    const Window w = client.window();
    if (!harness::wait_for_event(
            d,
            [&](const XEvent& ev) {
                return ev.type == SelectionNotify && ev.xselection.requestor == w &&
                       ev.xselection.selection == selection;
            },
            &e, timeout))
        return std::nullopt;
    conversion c;
    c.property = e.xselection.property;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, property, 0, LONG_MAX / 4, True, AnyPropertyType, &c.type,
                           &c.format, &count, &after, &data) != Success)
        return c;
    std::unique_ptr<unsigned char, int (*)(void*)> owned(data, XFree);
    if (c.format == 32)
        c.items32.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    else if (c.format == 8 && data)
        c.bytes.assign(reinterpret_cast<const char*>(data), count);
    return c;
}

// Writes cut buffer 0 of the default root (format 8 unless told otherwise).
inline void set_cut_buffer(Display* d, const std::string& bytes, Atom type = XA_STRING,
                           int format = 8) {
    Window root = DefaultRootWindow(d);
    if (format == 32) {
        long items[2] = {7, 8};
        XChangeProperty(d, root, XA_CUT_BUFFER0, type, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(items), 2);
    } else {
        XChangeProperty(d, root, XA_CUT_BUFFER0, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes.data()),
                        static_cast<int>(bytes.size()));
    }
    XSync(d, False);
}

} // namespace selection_helpers
