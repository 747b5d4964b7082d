// Reading the heads of the X screen: Xinerama's rectangles, named by RandR's monitors.
#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <cstdio>
#include <memory>

#include "core/state.h"
#include "screens/screen.h"

namespace {

struct xfree_deleter {
    void operator()(void* p) const {
        if (p)
            XFree(p);
    }
};

// Xinerama's heads, or nothing when the extension is absent, of another
// major version, or inactive. `warn`: say so for a version not supported.
std::optional<std::vector<head_info>> xinerama_rectangles(bool warn) {
    int event_base = 0;
    int error_base = 0;
    if (!XineramaQueryExtension(wm.display, &event_base, &error_base))
        return std::nullopt;
    int major = 0;
    int minor = 0;
    if (!XineramaQueryVersion(wm.display, &major, &minor))
        return std::nullopt;
    if (major != 1) {
        if (warn)
            std::fprintf(stderr, "Warning: Xinerama version %d.%d not supported\n", major, minor);
        return std::nullopt;
    }
    if (!XineramaIsActive(wm.display))
        return std::nullopt;
    int count = 0;
    std::unique_ptr<XineramaScreenInfo, xfree_deleter> heads(
        XineramaQueryScreens(wm.display, &count));
    if (!heads)
        return std::nullopt;
    std::vector<head_info> out;
    for (int i = 0; i < count; ++i) {
        const XineramaScreenInfo& h = heads.get()[i];
        out.push_back(head_info{"", area{h.x_org, h.y_org, h.width, h.height}});
    }
    return out;
}

// RandR's active monitors of the default screen, with their names.
std::vector<head_info> randr_monitors() {
    std::vector<head_info> out;
    if (!wm.randr_monitors)
        return out;
    int count = 0;
    std::unique_ptr<XRRMonitorInfo, decltype(&XRRFreeMonitors)> monitors(
        XRRGetMonitors(wm.display, DefaultRootWindow(wm.display), True, &count), XRRFreeMonitors);
    if (!monitors)
        return out;
    for (int i = 0; i < count; ++i) {
        const XRRMonitorInfo& m = monitors.get()[i];
        head_info h{"", area{m.x, m.y, m.width, m.height}};
        if (m.name != None) {
            std::unique_ptr<char, xfree_deleter> name(XGetAtomName(wm.display, m.name));
            if (name)
                h.name = name.get();
        }
        out.push_back(std::move(h));
    }
    return out;
}

// Gives each head the name of the monitor with the same rectangle (each
// monitor names one head at most).
void name_heads(std::vector<head_info>& heads) {
    std::vector<head_info> monitors = randr_monitors();
    std::vector<bool> used(monitors.size(), false);
    for (head_info& h : heads)
        for (std::size_t i = 0; i < monitors.size(); ++i)
            if (!used[i] && monitors[i].box == h.box) {
                h.name = monitors[i].name;
                used[i] = true;
                break;
            }
}

} // namespace

void query_randr() {
    wm.randr_event_base = -1;
    wm.randr_monitors = false;
    int event_base = 0;
    int error_base = 0;
    if (!XRRQueryExtension(wm.display, &event_base, &error_base))
        return;
    int major = 0;
    int minor = 0;
    if (!XRRQueryVersion(wm.display, &major, &minor))
        return;
    wm.randr_event_base = event_base;
    wm.randr_monitors = major > 1 || (major == 1 && minor >= 5);
}

void query_xinerama() {
    wm.xinerama_active = false;
    wm.xinerama_heads.clear();
    std::optional<std::vector<head_info>> heads = xinerama_rectangles(true);
    if (!heads || heads->empty())
        return;
    name_heads(*heads);
    // A single head is handled as the plain X screen; its name is kept.
    wm.xinerama_active = heads->size() > 1;
    wm.xinerama_heads = std::move(*heads);
}

std::vector<head_info> read_heads() {
    std::vector<head_info> heads = xinerama_rectangles(false).value_or(std::vector<head_info>{});
    if (heads.empty())
        heads = randr_monitors();
    else
        name_heads(heads);
    std::erase_if(heads, [](const head_info& h) { return h.box.width < 1 || h.box.height < 1; });
    if (heads.empty())
        heads.push_back(head_info{"", root_area(DefaultScreen(wm.display))});
    return heads;
}

area root_area(int x_screen) {
    // The root window itself: where real Xinerama joins several screens,
    // RandR's notifications speak of one of them, and Xlib's idea of the
    // screen's size follows them.
    Window root_return = None;
    int x = 0;
    int y = 0;
    unsigned int width = 0;
    unsigned int height = 0;
    unsigned int border = 0;
    unsigned int depth = 0;
    if (!XGetGeometry(wm.display, RootWindow(wm.display, x_screen), &root_return, &x, &y, &width,
                      &height, &border, &depth))
        return area{0, 0, DisplayWidth(wm.display, x_screen), DisplayHeight(wm.display, x_screen)};
    return area{0, 0, static_cast<int>(width), static_cast<int>(height)};
}

void remember_root_areas() {
    wm.root_areas.clear();
    for (int i = 0; i < ScreenCount(wm.display); ++i)
        wm.root_areas.push_back(root_area(i));
}
