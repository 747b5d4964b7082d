// Reading and decoding client titles into UTF-8, and publishing the user's titles.
#include "windows/title.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <clocale>

#include "core/publish.h"
#include "core/state.h"
#include "core/utf8.h"
#include "core/xprop.h"
#include "hints/ewmh.h"
#include "model/window.h"

namespace {

// 100 units of 32 bits: at most 400 bytes of a title.
constexpr long title_units = 100;
// What more of a WM_NAME in another encoding is read to convert it whole.
constexpr unsigned long longest_encoded_title = 16384;

std::string_view up_to_zero(std::string_view bytes) {
    return bytes.substr(0, bytes.find('\0'));
}

// Xlib's conversion of a text property to UTF-8 under the current character
// type; the first text of the list (a title holds one).
std::optional<std::string> convert_with_xlib(Atom type, std::string_view bytes) {
    XTextProperty property{};
    property.value = reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data()));
    property.encoding = type;
    property.format = 8;
    property.nitems = bytes.size();
    char** list = nullptr;
    int count = 0;
    // A positive result counts characters that had no equivalent and came
    // out as the locale's default text; the rest is still good.
    const int status = Xutf8TextPropertyToTextList(wm.display, &property, &list, &count);
    std::optional<std::string> text;
    if (status >= Success && list && count > 0 && list[0])
        text = clean_utf8(list[0]);
    if (list)
        XFreeStringList(list);
    return text;
}

} // namespace

std::optional<std::string> decode_text_property(Atom type, std::string_view bytes, bool complete) {
    if (type == XA_STRING)
        return latin1_to_utf8(up_to_zero(bytes));
    if (type == hint_atom(hint::utf8_string)) {
        std::string_view text = up_to_zero(bytes);
        if (!complete && text.size() == bytes.size())
            text = text.substr(0, utf8_complete_length(text));
        return clean_utf8(text);
    }
    if (!wm.display)
        return std::nullopt;
    // COMPOUND_TEXT converts the same under any UTF-8 character type, which
    // the manager runs with; an encoding of the user's own locale needs that
    // locale's converter.
    if (type == wm.compound_text || wm.user_ctype.empty())
        return convert_with_xlib(type, bytes);
    const std::string current = std::setlocale(LC_CTYPE, nullptr);
    if (current == wm.user_ctype || !std::setlocale(LC_CTYPE, wm.user_ctype.c_str()))
        return convert_with_xlib(type, bytes);
    std::optional<std::string> text = convert_with_xlib(type, bytes);
    std::setlocale(LC_CTYPE, current.c_str());
    return text;
}

std::optional<std::string> client_title_from(Window xid, const std::optional<property_data>& net,
                                             std::optional<property_data> name) {
    if (net && net->type == hint_atom(hint::utf8_string) && net->format == 8 && net->items > 0)
        return decode_text_property(net->type, net->bytes, net->bytes_after == 0);
    if (!name || name->type == None || name->format != 8 || name->items == 0)
        return std::nullopt;
    if (name->type == XA_STRING || name->type == hint_atom(hint::utf8_string) ||
        name->bytes_after == 0)
        return decode_text_property(name->type, name->bytes, name->bytes_after == 0);
    // A shift sequence of a multi-byte encoding may straddle byte 400, and
    // Xlib converts no broken text: a longer one (within reason) is read
    // whole and its UTF-8 cut instead, between two characters.
    if (name->bytes_after <= longest_encoded_title) {
        auto whole = read_whole_property(xid, XA_WM_NAME, false, name->type);
        if (whole && whole->type == name->type && whole->format == 8 && whole->bytes_after == 0)
            name = std::move(whole);
    }
    std::optional<std::string> title =
        decode_text_property(name->type, name->bytes, name->bytes_after == 0);
    if (title)
        title->resize(utf8_cut(*title, title_units * 4).size());
    return title;
}

std::pair<property_request, property_request> client_title_reads() {
    return {{hint_atom(hint::net_wm_name), title_units, hint_atom(hint::utf8_string)},
            {XA_WM_NAME, title_units, AnyPropertyType}};
}

void set_user_title(managed_window& win, const std::string& text) {
    if (text.empty()) {
        if (!win.has_user_title)
            return;
        win.has_user_title = false;
        win.user_title = "Unnamed";
    } else {
        const std::string title = clean_utf8(text);
        if (win.has_user_title && win.user_title == title)
            return;
        win.user_title = title;
        win.has_user_title = true;
    }
    // Its visible name follows (the push publishes it).
    note_window_hint_change(win);
}
