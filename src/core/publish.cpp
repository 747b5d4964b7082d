// Writing the properties the manager owns, on roots and clients, only when their value changes.
#include "core/publish.h"

#include <algorithm>
#include <cstring>

#include "core/state.h"

namespace {

std::size_t unit_size(int format) {
    return format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
}

} // namespace

bool publish_property(Window window, Atom property, Atom type, int format, const void* data,
                      int items) {
    if (window == None || items < 0 || (format != 8 && format != 16 && format != 32))
        return false;
    const std::size_t size = unit_size(format) * static_cast<std::size_t>(items);
    const std::string_view value(static_cast<const char*>(data), data ? size : 0);
    std::vector<published_property>& written = wm.published[window];
    auto it = std::find_if(written.begin(), written.end(),
                           [&](const published_property& p) { return p.property == property; });
    if (it != written.end() && it->type == type && it->format == format && it->bytes == value)
        return false;
    if (it == written.end())
        it = written.insert(written.end(), published_property{property, None, 0, {}});
    // A list that only grew at its end (a window mapped on top of the rest)
    // costs the server only the new items, however long the list.
    if (it->type == type && it->format == format && !it->bytes.empty() &&
        value.size() > it->bytes.size() && value.starts_with(it->bytes)) {
        const std::size_t old_size = it->bytes.size();
        it->bytes.assign(value);
        XChangeProperty(wm.display, window, property, type, format, PropModeAppend,
                        reinterpret_cast<const unsigned char*>(it->bytes.data() + old_size),
                        static_cast<int>((value.size() - old_size) / unit_size(format)));
        return true;
    }
    it->type = type;
    it->format = format;
    it->bytes.assign(value);
    XChangeProperty(wm.display, window, property, type, format, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(it->bytes.data()), items);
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

void unpublish_property(Window window, Atom property) {
    auto found = wm.published.find(window);
    if (found == wm.published.end())
        return;
    std::vector<published_property>& written = found->second;
    auto it = std::find_if(written.begin(), written.end(),
                           [&](const published_property& p) { return p.property == property; });
    if (it == written.end())
        return;
    XDeleteProperty(wm.display, window, property);
    written.erase(it);
}

void unpublish_window(Window window) {
    auto found = wm.published.find(window);
    if (found == wm.published.end())
        return;
    for (const published_property& p : found->second)
        XDeleteProperty(wm.display, window, p.property);
    wm.published.erase(found);
}

void forget_published(Window window) {
    wm.published.erase(window);
}
