// The primary selection and cut buffer 0: holding, claiming, fetching and serving text.
#include "selection/selection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <chrono>
#include <memory>
#include <string_view>

#include "core/command.h"
#include "core/globals.h"
#include "core/state.h"
#include "core/utf8.h"
#include "core/xprop.h"

namespace {

// A fetched selection is read in pieces of this many 32-bit units.
constexpr long piece_units = 4096;
// The pause between looks for the owner's answer.
constexpr int poll_interval_ms = 10;

bool have_screens() {
    return wm.display && !wm.screens.empty();
}

// The selection and the cut buffer always live on the first screen, whichever is current.
screen_info& first_screen() {
    return wm.screens[0];
}

// The most bytes one ChangeProperty request can carry on this connection;
// a longer property would be refused by the server with BadLength.
std::size_t max_property_bytes() {
    long units = XExtendedMaxRequestSize(wm.display);
    if (units == 0)
        units = XMaxRequestSize(wm.display);
    // The request header: 24 bytes, 4 more in the big-request form.
    const long header = 28;
    return units * 4 > header ? static_cast<std::size_t>(units * 4 - header) : 0;
}

// A text ends at its first zero byte.
std::string as_text(const std::string& bytes) {
    std::size_t end = bytes.find('\0');
    return end == std::string::npos ? bytes : bytes.substr(0, end);
}

// The atoms of the selection's forms, in one round trip the first time the
// selection is asked for or fetched.
void intern_request_atoms() {
    if (wm.targets_atom != None)
        return;
    char* names[] = {const_cast<char*>("TEXT"), const_cast<char*>("COMPOUND_TEXT"),
                     const_cast<char*>("TARGETS"), const_cast<char*>("UTF8_STRING")};
    Atom atoms[4] = {None, None, None, None};
    XInternAtoms(wm.display, names, 4, False, atoms);
    wm.text_atom = atoms[0];
    wm.compound_text_atom = atoms[1];
    wm.targets_atom = atoms[2];
    wm.utf8_string_atom = atoms[3];
}

// Cut buffer 0 of the first screen's root, as a text; none when it is empty,
// absent or not a string.
std::optional<std::string> read_cut_buffer() {
    auto p = read_whole_property(first_screen().root_window, XA_CUT_BUFFER0, false, XA_STRING);
    if (!p || p->type != XA_STRING || p->format != 8 || p->bytes_after != 0 || p->bytes.empty())
        return std::nullopt;
    return as_text(p->bytes);
}

// Waits until `deadline` for the SelectionNotify of a conversion on
// `requestor`, leaving every other event queued for the main loop.
std::optional<XSelectionEvent> wait_for_notify(Window requestor,
                                               std::chrono::steady_clock::time_point deadline) {
    Display* d = wm.display;
    for (;;) {
        XEvent e;
        while (XCheckTypedWindowEvent(d, requestor, SelectionNotify, &e))
            if (e.xselection.selection == XA_PRIMARY)
                return e.xselection;
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        // Sleeps up to 10 ms, waking early when the server sends something.
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        poll(&p, 1, poll_interval_ms);
    }
}

// The delivered selection in `property` of `window`, read in pieces and
// deleted by the read that reaches its end; none when a read fails or the
// data are no 8-bit text.
std::optional<std::string> read_delivered_selection(Window window, Atom property) {
    std::string text;
    long offset = 0;
    // The size the owner delivered bounds the reads, even if it kept
    // appending to the property meanwhile.
    std::optional<unsigned long> total;
    for (;;) {
        auto p = read_property(window, property, offset, piece_units, true, AnyPropertyType);
        if (!p || p->type == None || p->format != 8)
            return std::nullopt;
        if (!total)
            total = p->bytes.size() + p->bytes_after;
        text += p->bytes;
        // The offset counts 32-bit units; every piece but the last is a whole number of them.
        offset += static_cast<long>(p->bytes.size() / 4);
        if (p->bytes_after == 0 || p->bytes.empty() || text.size() >= *total)
            break;
    }
    if (text.size() > *total)
        text.resize(*total);
    return as_text(text);
}

// Writes the stored text, converted to `style`, as `type` into the
// requestor's property; false when it cannot be converted or sent.
bool write_converted_text(Window requestor, Atom property, XICCEncodingStyle style, Atom type) {
    if (!wm.selection.text)
        return false;
    std::string text = as_text(*wm.selection.text);
    char* list[] = {text.data()};
    XTextProperty converted{};
    if (XmbTextListToTextProperty(wm.display, list, 1, style, &converted) < 0)
        return false;
    std::unique_ptr<unsigned char, int (*)(void*)> owned(converted.value, XFree);
    if (converted.nitems > max_property_bytes())
        return false;
    XChangeProperty(wm.display, requestor, property, type, 8, PropModeReplace, converted.value,
                    static_cast<int>(converted.nitems));
    return true;
}

// The text as well-formed UTF-8: a text that is so already comes out byte
// for byte, each ill-formed sequence of another becomes U+FFFD, as a
// requestor of UTF8_STRING may rely on nothing else.
std::string well_formed_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
        utf8_append(out, utf8_decode(text, i));
    return out;
}

// Writes the stored text, which the manager keeps in UTF-8, as it is into
// the requestor's property (type UTF8_STRING); false when there is none or
// it is too long for one request, as for the other forms.
bool write_utf8_text(Window requestor, Atom property) {
    if (!wm.selection.text)
        return false;
    const std::string text = well_formed_utf8(as_text(*wm.selection.text));
    if (text.size() > max_property_bytes())
        return false;
    XChangeProperty(wm.display, requestor, property, wm.utf8_string_atom, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()),
                    static_cast<int>(text.size()));
    return true;
}

} // namespace

void clear_selection_store() {
    wm.selection.text.reset();
    wm.selection.length = 0;
}

void set_selection_text(const std::string& text) {
    wm.selection.text = text;
    wm.selection.length = text.size();
    claim_selection();
}

void set_selection_chars(const char* chars, std::size_t n) {
    // The string's own terminating zero is the extra byte cut buffer 0 gets.
    wm.selection.text = std::string(chars ? chars : "", chars ? n : 0);
    wm.selection.length = wm.selection.text->size() + 1;
    claim_selection();
}

void claim_selection() {
    if (!have_screens() || !wm.selection.text)
        return;
    Display* d = wm.display;
    screen_info& s = first_screen();
    XSetSelectionOwner(d, XA_PRIMARY, s.key_win, CurrentTime);
    if (XGetSelectionOwner(d, XA_PRIMARY) != s.key_win)
        report_error("can't get primary selection");
    std::size_t length = wm.selection.length;
    if (length > wm.selection.text->size() + 1)
        length = wm.selection.text->size() + 1;
    if (length > max_property_bytes()) {
        report_error("selection too long for cut buffer 0 (%zu bytes)\n", length);
        return;
    }
    XChangeProperty(d, s.root_window, XA_CUT_BUFFER0, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(wm.selection.text->c_str()),
                    static_cast<int>(length));
}

std::optional<std::string> get_selection_text() {
    if (wm.selection.text)
        return as_text(*wm.selection.text);
    if (!have_screens())
        return std::nullopt;
    Display* d = wm.display;
    intern_request_atoms();
    Window requestor = current_screen().input_win;
    // The owner has this long for both conversions together.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(wm.selection_timeout_ms);
    // UTF-8 first, which carries every character; an owner that refuses it
    // (one that knows only the older forms) is asked for STRING.
    for (const Atom target : {wm.utf8_string_atom, XA_STRING}) {
        XDeleteProperty(d, requestor, wm.pw_selection);
        XConvertSelection(d, XA_PRIMARY, target, wm.pw_selection, requestor, CurrentTime);
        std::optional<XSelectionEvent> notify = wait_for_notify(requestor, deadline);
        if (!notify) {
            report_error("selection request timed out\n");
            return std::nullopt;
        }
        if (notify->property != None)
            return read_delivered_selection(requestor, wm.pw_selection);
        // A refusal the server itself sent means PRIMARY has no owner: no
        // other form is worth asking for.
        if (!notify->send_event)
            break;
    }
    return read_cut_buffer();
}

void selection_requested(XSelectionRequestEvent& request) {
    Display* d = wm.display;
    intern_request_atoms();
    XEvent reply{};
    XSelectionEvent& n = reply.xselection;
    n.type = SelectionNotify;
    n.display = d;
    n.requestor = request.requestor;
    n.selection = request.selection;
    n.target = request.target;
    n.time = request.time;
    n.property = None;
    // Clients of the oldest conventions name no property: the target serves as one.
    const Atom property = request.property != None ? request.property : request.target;

    // Only PRIMARY, and only while the manager holds text; the key window
    // also owns the selection that marks the running manager, which serves nothing.
    if (request.selection == XA_PRIMARY && wm.selection.text) {
        if (request.target == wm.targets_atom) {
            // The four forms of the oldest conventions in their order, then UTF-8.
            Atom targets[5] = {wm.targets_atom, XA_STRING, wm.text_atom, wm.compound_text_atom,
                               wm.utf8_string_atom};
            XChangeProperty(d, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(targets), 5);
            n.property = property;
        } else if (request.target == wm.utf8_string_atom) {
            if (write_utf8_text(request.requestor, property))
                n.property = property;
        } else if (request.target == XA_STRING) {
            if (write_converted_text(request.requestor, property, XStringStyle, XA_STRING))
                n.property = property;
        } else if (request.target == wm.text_atom) {
            if (write_converted_text(request.requestor, property, XStdICCTextStyle,
                                     wm.compound_text_atom))
                n.property = property;
        } else if (request.target == wm.compound_text_atom) {
            if (write_converted_text(request.requestor, property, XCompoundTextStyle,
                                     wm.compound_text_atom))
                n.property = property;
        }
    }
    XSendEvent(d, request.requestor, False, NoEventMask, &reply);
}

void selection_cleared(XSelectionClearEvent& event) {
    if (event.selection != XA_PRIMARY || !have_screens())
        return;
    // A putsel between the other client's claim and this event made the
    // manager the owner again: the store is still the selection then.
    if (XGetSelectionOwner(wm.display, XA_PRIMARY) == first_screen().key_win)
        return;
    clear_selection_store();
}

cmd_result cmd_putsel(bool, const command_args& args) {
    set_selection_text(args[0].text.value_or(""));
    return make_result(true);
}

cmd_result cmd_getsel(bool, const command_args&) {
    // Nothing to be had (no text anywhere, or an owner that did not answer
    // in time) is no failure: the command succeeds without text.
    if (std::optional<std::string> text = get_selection_text())
        return make_result(true, "%s", text->c_str());
    return make_result(true);
}
