// Writing the properties the manager owns, on roots and clients, only when their value changes.
#include "core/publish.h"

#include <cstdint>
#include <cstring>

#include "core/state.h"

namespace {

std::size_t unit_size(int format) {
    return format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
}

// Each property in a window's packed bytes: this header, then its value
// (format 32 items as longs, as XChangeProperty takes them), padded so that
// the next header and every value stay aligned for longs.
struct entry_header {
    std::uint32_t property;
    std::uint32_t type;
    std::uint32_t format;
    std::uint32_t size; // of the value, in bytes
};
static_assert(sizeof(entry_header) % alignof(long) == 0);

constexpr std::size_t padded(std::size_t size) {
    return (size + alignof(long) - 1) / alignof(long) * alignof(long);
}

entry_header header_at(const std::vector<unsigned char>& packed, std::size_t at) {
    entry_header h;
    std::memcpy(&h, packed.data() + at, sizeof h);
    return h;
}

// The bytes the entry at `at` takes, its header and padded value.
std::size_t entry_span(const std::vector<unsigned char>& packed, std::size_t at) {
    return sizeof(entry_header) + padded(header_at(packed, at).size);
}

// The offset of the property's header, or the end of the packed bytes.
std::size_t find_entry(const std::vector<unsigned char>& packed, Atom property) {
    std::size_t at = 0;
    while (at < packed.size() && header_at(packed, at).property != property)
        at += entry_span(packed, at);
    return at;
}

// Makes room for `size` value bytes in the entry at `at` (the end: a new
// entry) and writes its header. Small sets (a client's) are kept to their
// exact size; the roots' long lists grow with room to spare, as they change
// at every map.
void resize_entry(std::vector<unsigned char>& packed, std::size_t at, const entry_header& h) {
    const std::size_t old_span = at < packed.size() ? entry_span(packed, at) : 0;
    const std::size_t new_span = sizeof(entry_header) + padded(h.size);
    if (new_span > old_span) {
        const std::size_t needed = packed.size() + (new_span - old_span);
        if (needed > packed.capacity())
            packed.reserve(needed <= 256 ? needed : needed + needed / 2);
        packed.insert(packed.begin() + static_cast<std::ptrdiff_t>(at + old_span),
                      new_span - old_span, 0);
    } else if (new_span < old_span) {
        auto from = packed.begin() + static_cast<std::ptrdiff_t>(at + new_span);
        packed.erase(from, from + static_cast<std::ptrdiff_t>(old_span - new_span));
    }
    std::memcpy(packed.data() + at, &h, sizeof h);
}

} // namespace

bool publish_property(Window window, Atom property, Atom type, int format, const void* data,
                      int items) {
    if (window == None || items < 0 || (format != 8 && format != 16 && format != 32))
        return false;
    const std::size_t size = unit_size(format) * static_cast<std::size_t>(items);
    const unsigned char* value = data ? static_cast<const unsigned char*>(data) : nullptr;
    const std::size_t value_size = value ? size : 0;
    std::vector<unsigned char>& packed = wm.published[window].packed;
    const std::size_t at = find_entry(packed, property);
    const bool known = at < packed.size();
    entry_header old{};
    const unsigned char* old_value = nullptr;
    if (known) {
        old = header_at(packed, at);
        old_value = packed.data() + at + sizeof(entry_header);
    }
    const bool same_kind = known && old.type == type && old.format == static_cast<unsigned>(format);
    if (same_kind && old.size == value_size &&
        (value_size == 0 || std::memcmp(old_value, value, value_size) == 0))
        return false;
    // A list that only grew at its end (a window mapped on top of the rest)
    // costs the server only the new items, however long the list.
    const bool grew = same_kind && old.size > 0 && value_size > old.size &&
                      std::memcmp(old_value, value, old.size) == 0;
    const entry_header h{static_cast<std::uint32_t>(property), static_cast<std::uint32_t>(type),
                         static_cast<std::uint32_t>(format),
                         static_cast<std::uint32_t>(value_size)};
    resize_entry(packed, at, h);
    unsigned char* stored = packed.data() + at + sizeof(entry_header);
    if (value_size > 0)
        std::memcpy(stored, value, value_size);
    if (grew) {
        XChangeProperty(wm.display, window, property, type, format, PropModeAppend,
                        stored + old.size,
                        static_cast<int>((value_size - old.size) / unit_size(format)));
        return true;
    }
    XChangeProperty(wm.display, window, property, type, format, PropModeReplace, stored, items);
    return true;
}

bool publish_longs(Window window, Atom property, Atom type, std::span<const long> items) {
    return publish_property(window, property, type, 32, items.data(),
                            static_cast<int>(items.size()));
}

bool publish_text(Window window, Atom property, Atom type, std::string_view bytes) {
    return publish_property(window, property, type, 8, bytes.data(),
                            static_cast<int>(bytes.size()));
}

namespace {

// Takes the property out of what the window's record says was written;
// false when it was not there.
bool forget_entry(Window window, Atom property) {
    auto found = wm.published.find(window);
    if (found == wm.published.end())
        return false;
    std::vector<unsigned char>& packed = found->second.packed;
    const std::size_t at = find_entry(packed, property);
    if (at >= packed.size())
        return false;
    auto from = packed.begin() + static_cast<std::ptrdiff_t>(at);
    packed.erase(from, from + static_cast<std::ptrdiff_t>(entry_span(packed, at)));
    return true;
}

} // namespace

void unpublish_property(Window window, Atom property) {
    if (forget_entry(window, property))
        XDeleteProperty(wm.display, window, property);
}

void forget_published_property(Window window, Atom property) {
    forget_entry(window, property);
}

void unpublish_window(Window window) {
    auto found = wm.published.find(window);
    if (found == wm.published.end())
        return;
    const std::vector<unsigned char>& packed = found->second.packed;
    for (std::size_t at = 0; at < packed.size(); at += entry_span(packed, at))
        XDeleteProperty(wm.display, window, header_at(packed, at).property);
    wm.published.erase(found);
}

void forget_published(Window window) {
    wm.published.erase(window);
}
