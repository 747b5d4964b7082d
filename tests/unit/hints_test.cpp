// The desktop hints without a server: reading WM_HINTS, the one table of
// atoms that _NET_SUPPORTED is made from, and where a splash screen goes.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/xprop.h"
#include "hints/ewmh.h"
#include "hints/focus_model.h"
#include "hints/window_types.h"

namespace {

// Builds a property as packed 32-bit items, four bytes each. The bytes are laid out this way
// whatever type and format are passed, so the wrong type and wrong format rows differ from a sound
// property in that one field.
property_data wm_hints(std::vector<std::uint32_t> items, Atom type = XA_WM_HINTS, int format = 32) {
    property_data p;
    p.type = type;
    p.format = format;
    p.items = items.size();
    p.bytes.resize(items.size() * 4);
    // The data pointer of an empty vector may be null, which memcpy must not be given.
    if (!items.empty())
        std::memcpy(p.bytes.data(), items.data(), p.bytes.size());
    return p;
}

TEST(wm_hints, the_input_hint_and_the_urgency_bit_are_read_only_from_a_sound_property) {
    // Nine fields as the ICCCM has them; eight are what clients older than
    // the window group field write, and are taken too. Anything shorter, or
    // of another type or format, is no hints at all: the window takes the
    // focus and is not urgent.
    struct {
        std::optional<property_data> property;
        bool hints; // false: read as no hints at all
        bool input;
        bool urgency;
        const char* what;
    } cases[] = {
        {std::nullopt, false, true, false, "no property"},
        {wm_hints({InputHint, 0, 0, 0, 0, 0, 0, 0, 0}), true, false, false, "input false"},
        {wm_hints({InputHint, 1, 0, 0, 0, 0, 0, 0, 0}), true, true, false, "input true"},
        {wm_hints({XUrgencyHint, 0, 0, 0, 0, 0, 0, 0, 0}), true, true, true, "urgent, no input"},
        {wm_hints({0, 0, 0, 0, 0, 0, 0, 0, 0}), true, true, false, "no flags"},
        {wm_hints({InputHint | XUrgencyHint, 0, 0, 0, 0, 0, 0, 0}), true, false, true,
         "eight items, no window group"},
        {wm_hints({InputHint | XUrgencyHint, 0, 0, 0, 0, 0, 0}), false, true, false, "seven items"},
        {wm_hints({InputHint | XUrgencyHint, 0}), false, true, false, "two items"},
        {wm_hints({InputHint}), false, true, false, "the flags alone"},
        {wm_hints({}), false, true, false, "empty"},
        {wm_hints({InputHint, 0, 0, 0, 0, 0, 0, 0, 0}, XA_STRING), false, true, false,
         "wrong type"},
        {wm_hints({InputHint, 0, 0, 0, 0, 0, 0, 0, 0}, XA_WM_HINTS, 8), false, true, false,
         "format 8"},
        {wm_hints({InputHint, 0, 0, 0, 0, 0, 0, 0, 0}, XA_WM_HINTS, 16), false, true, false,
         "format 16"},
    };
    for (const auto& c : cases) {
        std::optional<input_hints> h = parse_wm_hints(c.property);
        ASSERT_EQ(h.has_value(), c.hints) << c.what;
        if (!h)
            continue;
        EXPECT_EQ(h->input, c.input) << c.what;
        EXPECT_EQ(h->urgency, c.urgency) << c.what;
    }
}

TEST(hint_atoms, the_table_is_in_the_order_of_its_names_and_names_each_atom_once) {
    std::set<std::string> names;
    std::size_t i = 0;
    for (const hint_atom_entry& e : hint_atom_table) {
        // Each id must equal its position in the table, so an entry added or moved without its
        // enumerator fails here.
        EXPECT_EQ(static_cast<std::size_t>(e.id), i++) << e.name;
        // insert reports false in second when the name was already there.
        EXPECT_TRUE(names.insert(e.name).second) << e.name;
    }
}

TEST(centred_origin, puts_a_window_in_the_middle_of_its_head_or_at_its_corner) {
    struct centre_case {
        const char* what;
        area head;
        int width, height, border;
        window_origin want;
    };
    const centre_case cases[] = {
        {"the middle of the head", {0, 0, 800, 600}, 300, 200, 0, {250, 200}},
        {"the border counts on both sides", {0, 0, 800, 600}, 300, 200, 5, {245, 195}},
        {"a head beside another", {1024, 0, 800, 600}, 300, 200, 0, {1274, 200}},
        {"wider than the head: at its left edge", {100, 50, 800, 600}, 900, 200, 0, {100, 250}},
        {"larger than the head: at its corner", {100, 50, 800, 600}, 900, 700, 0, {100, 50}},
        {"the largest size X has", {0, 0, 800, 600}, 65535, 65535, 65535, {0, 0}},
    };
    for (const centre_case& c : cases)
        EXPECT_EQ(centred_origin(c.head, c.width, c.height, c.border), c.want) << c.what;
}

} // namespace
