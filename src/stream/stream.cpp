// The event stream, manager side: registering subscribers, the snapshot,
// queuing event lines and writing them to each subscriber's window.
#include "stream/stream.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/state.h"
#include "core/xprop.h"
#include "model/frame.h"
#include "model/group.h"
#include "model/layout.h"
#include "model/window.h"
#include "stream/format.h"

namespace {

// Larger writes are split, so that no request needs the big-requests extension.
constexpr std::size_t write_chunk = 64 * 1024;
// Every subscriber costs a copy of each line and a write per event: any
// client may queue windows, so their number is bounded.
constexpr std::size_t max_subscribers = 64;

void queue_line(const std::string& line) {
    for (event_subscriber& s : wm.stream.subscribers)
        s.queued += line;
}

int group_number_of(const managed_window& win) {
    window_group* group = nullptr;
    if (!find_numbered_member(win, &group) || !group)
        return -1;
    return group->number;
}

const char* title_of(const managed_window& win) {
    const char* name = window_display_name(&win);
    return name ? name : "";
}

Window window_in_frame(const frame& f) {
    if (f.window_number < 0)
        return None;
    managed_window* w = lookup_window_by_number(f.window_number);
    return w ? w->xid : None;
}

std::string screen_line(const screen_info& s) {
    return event_line("screen")
        .number(s.head_number)
        .number(s.x)
        .number(s.y)
        .number(s.width)
        .number(s.height)
        .number(&s == &current_screen() ? 1 : 0)
        .take();
}

// The manager's list of subscribers on each root, rewritten whenever it
// changes, so that a restarted manager finds them again.
void write_subscriber_lists() {
    for (int i = 0; i < wm.screens.size(); ++i) {
        Window root = wm.screens[i].root_window;
        bool seen = false;
        for (int j = 0; j < i; ++j)
            seen = seen || wm.screens[j].root_window == root;
        if (seen)
            continue; // Xinerama heads share one root
        std::vector<long> ids;
        for (const event_subscriber& s : wm.stream.subscribers)
            if (s.root == root)
                ids.push_back(static_cast<long>(s.window));
        if (ids.empty())
            XDeleteProperty(wm.display, root, wm.stream.subscribers_atom);
        else
            XChangeProperty(wm.display, root, wm.stream.subscribers_atom, XA_WINDOW, 32,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(ids.data()),
                            static_cast<int>(ids.size()));
    }
}

event_subscriber* find_subscriber(Window window) {
    for (event_subscriber& s : wm.stream.subscribers)
        if (s.window == window)
            return &s;
    return nullptr;
}

// What the snapshot tells becomes what repeats are compared with.
void note_reported_state() {
    managed_window* focus = focused_window();
    wm.stream.reported_focus = focus ? focus->xid : None;
    screen_info& s = current_screen();
    wm.stream.reported_screen = s.head_number;
    wm.stream.reported_frame = s.current_frame_number;
}

// Starts sending to `window`, registered on `root`. A window that does not
// exist (any client may queue any number) is passed over.
// The events the manager selects on a window are one mask per window on
// its connection: a root or one of the manager's own windows is refused, and
// a client window it keeps a record of already reports all the stream needs.
bool selects_its_own_events(Window window) {
    if (is_root_window(window))
        return true;
    for (int i = 0; i < wm.screens.size(); ++i)
        if (is_manager_window(window, wm.screens[i]))
            return true;
    return false;
}

void write_queued(event_subscriber& s) {
    for (std::size_t at = 0; at < s.queued.size(); at += write_chunk) {
        std::size_t n = std::min(write_chunk, s.queued.size() - at);
        s.in_flight.emplace_back(NextRequest(wm.display), n);
        XChangeProperty(wm.display, s.window, wm.stream.events, XA_STRING, 8, PropModeAppend,
                        reinterpret_cast<const unsigned char*>(s.queued.data() + at),
                        static_cast<int>(n));
        s.unread += n;
    }
    s.queued.clear();
}

// It stopped reading, or its place is wanted: it hears no more from us
// after this line. The caller rewrites the lists.
std::vector<event_subscriber>::iterator
drop_with_overflow(std::vector<event_subscriber>::iterator it) {
    event_subscriber& s = *it;
    s.queued += event_line("overflow").take();
    write_queued(s);
    if (!lookup_window_by_xid(s.window))
        XSelectInput(wm.display, s.window, NoEventMask);
    return wm.stream.subscribers.erase(it);
}

// A full table takes a newcomer all the same: any client can register
// windows that never read, and were the first ones to stay, they would
// keep every later subscriber out. The one that has left the most text
// unread (the earliest of equals) makes room, as if it had overflowed.
void make_room_for_a_subscriber() {
    auto& all = wm.stream.subscribers;
    if (all.size() < max_subscribers)
        return;
    auto pending = [](const event_subscriber& s) { return s.unread + s.queued.size(); };
    drop_with_overflow(std::max_element(all.begin(), all.end(),
                                        [&](const event_subscriber& a, const event_subscriber& b) {
                                            return pending(a) < pending(b);
                                        }));
}

bool add_subscriber(Window window, Window root, std::string first_lines) {
    if (window == None || find_subscriber(window) || selects_its_own_events(window))
        return false;
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(wm.display, window, &attrs))
        return false;
    make_room_for_a_subscriber();
    if (!lookup_window_by_xid(window))
        XSelectInput(wm.display, window, PropertyChangeMask | StructureNotifyMask);
    event_subscriber s;
    s.window = window;
    s.root = root;
    s.queued = std::move(first_lines);
    wm.stream.subscribers.push_back(std::move(s));
    return true;
}

void forget_subscriber(std::vector<event_subscriber>::iterator it) {
    wm.stream.subscribers.erase(it);
    write_subscriber_lists();
}

} // namespace

std::string stream_snapshot() {
    std::string out;
    for (int i = 0; i < wm.screens.size(); ++i)
        out += screen_line(wm.screens[i]);
    for (int i = 0; i < wm.screens.size(); ++i) {
        screen_info& s = wm.screens[i];
        for (frame& f : each<frame>(s.frame_list))
            out += event_line("frame")
                       .number(s.head_number)
                       .number(f.number)
                       .number(f.x)
                       .number(f.y)
                       .number(f.width)
                       .number(f.height)
                       .number(static_cast<long long>(window_in_frame(f)))
                       .number(f.number == s.current_frame_number ? 1 : 0)
                       .take();
    }
    for (window_group& g : each<window_group>(wm.all_groups))
        out += event_line("group")
                   .number(g.number)
                   .text(g.name ? *g.name : std::string())
                   .number(&g == wm.active_group ? 1 : 0)
                   .take();
    managed_window* focus = focused_window();
    for (managed_window& w : each<managed_window>(wm.mapped_windows))
        out += event_line("window")
                   .number(static_cast<long long>(w.xid))
                   .number(w.number)
                   .number(group_number_of(w))
                   .number(&w == focus ? 1 : 0)
                   .text(title_of(w))
                   .take();
    // What waits for attention, in the words of the event that tells it.
    for (managed_window& w : each<managed_window>(wm.mapped_windows))
        if (w.urgent)
            out +=
                event_line("window_urgent").number(static_cast<long long>(w.xid)).number(1).take();
    out += event_line("ready").take();
    return out;
}

// The queue is taken whole and deleted in the same read (a client appending
// meanwhile starts a new one and notifies us again).
void stream_read_requests(Window root) {
    // What happened before a subscriber came is news to the others only.
    stream_write_news();
    auto queue = read_property(root, wm.stream.request, 0, 1024, true, XA_WINDOW);
    if (!queue || queue->type == None)
        return;
    if (queue->type != XA_WINDOW || queue->format != 32 || queue->bytes_after != 0) {
        XDeleteProperty(wm.display, root, wm.stream.request);
        return;
    }
    bool added = false;
    std::string snapshot;
    for (std::size_t at = 0; at + 4 <= queue->bytes.size(); at += 4) {
        std::uint32_t id = 0;
        std::memcpy(&id, queue->bytes.data() + at, 4);
        if (snapshot.empty()) {
            note_reported_state();
            snapshot = std::string(stream_version_line) + '\n' + stream_snapshot();
        }
        added = add_subscriber(static_cast<Window>(id), root, snapshot) || added;
    }
    if (added)
        write_subscriber_lists();
}

void stream_adopt_subscribers() {
    stream_write_news();
    std::string snapshot;
    for (int i = 0; i < wm.screens.size(); ++i) {
        Window root = wm.screens[i].root_window;
        auto list = read_property(root, wm.stream.subscribers_atom, 0, 1024, false, XA_WINDOW);
        if (!list || list->type != XA_WINDOW || list->format != 32)
            continue;
        for (std::size_t at = 0; at + 4 <= list->bytes.size(); at += 4) {
            std::uint32_t id = 0;
            std::memcpy(&id, list->bytes.data() + at, 4);
            if (snapshot.empty()) {
                note_reported_state();
                snapshot = stream_snapshot();
            }
            if (!add_subscriber(static_cast<Window>(id), root, snapshot))
                continue;
            // What the previous manager wrote and the subscriber has not
            // taken yet counts against the bound as well.
            event_subscriber& s = wm.stream.subscribers.back();
            auto left = read_property(s.window, wm.stream.events, 0, 0, false, XA_STRING);
            if (left && left->type != None) {
                s.in_flight.emplace_back(NextRequest(wm.display) - 1, left->bytes_after);
                s.unread = left->bytes_after;
            }
        }
    }
    write_subscriber_lists();
    for (int i = 0; i < wm.screens.size(); ++i)
        stream_read_requests(wm.screens[i].root_window);
    stream_flush();
}

namespace {

// One happening as its line, with repeats of the focus, the screen and the
// frame dropped against what subscribers were last told.
void screen_current(int head) {
    if (wm.stream.reported_screen == head)
        return;
    wm.stream.reported_screen = head;
    // A frame number names a frame of one screen only.
    wm.stream.reported_frame = -1;
    queue_line(event_line("screen_current").number(head).take());
}

void write_news_item(const news_item& n) {
    const long long xid = static_cast<long long>(n.xid);
    switch (n.what) {
    case happening::window_managed:
        queue_line(event_line("window_managed")
                       .number(xid)
                       .number(n.number)
                       .number(n.group)
                       .text(n.text)
                       .take());
        break;
    case happening::window_withdrawn:
        if (wm.stream.reported_focus == n.xid)
            wm.stream.reported_focus = None;
        queue_line(event_line("window_withdrawn").number(xid).take());
        break;
    case happening::window_destroyed:
        if (wm.stream.reported_focus == n.xid)
            wm.stream.reported_focus = None;
        queue_line(event_line("window_destroyed").number(xid).take());
        break;
    case happening::window_focused:
        if (wm.stream.reported_focus == n.xid)
            break;
        wm.stream.reported_focus = n.xid;
        queue_line(event_line("window_focused").number(xid).take());
        break;
    case happening::window_title:
        queue_line(event_line("window_title").number(xid).text(n.text).take());
        break;
    case happening::window_group:
        queue_line(event_line("window_group").number(xid).number(n.number).take());
        break;
    case happening::window_urgent:
        queue_line(event_line("window_urgent").number(xid).number(n.number).take());
        break;
    case happening::window_fullscreen:
        queue_line(event_line("window_fullscreen").number(xid).number(n.number).take());
        break;
    case happening::frame_current:
        screen_current(n.number);
        if (wm.stream.reported_frame == n.group)
            break;
        wm.stream.reported_frame = n.group;
        // An empty frame takes the focus from every window: the next window
        // focused is news again, even the one focused before.
        if (n.xid == None)
            wm.stream.reported_focus = None;
        queue_line(event_line("frame_current").number(n.number).number(n.group).number(xid).take());
        break;
    case happening::screen_current:
        screen_current(n.number);
        break;
    case happening::layout:
        // The layout as it is once the command is done, as sfdump tells it.
        queue_line(event_line("layout").number(n.number).text(screens_layout_text()).take());
        break;
    case happening::group_created:
        queue_line(event_line("group_created").number(n.number).text(n.text).take());
        break;
    case happening::group_deleted:
        queue_line(event_line("group_deleted").number(n.number).take());
        break;
    case happening::group_merged:
        queue_line(event_line("group_merged").number(n.number).number(n.group).take());
        break;
    case happening::group_selected:
        queue_line(event_line("group_selected").number(n.number).text(n.text).take());
        break;
    case happening::heads: {
        std::string lines = event_line("heads").number(wm.screens.size()).take();
        for (int i = 0; i < wm.screens.size(); ++i)
            lines += screen_line(wm.screens[i]);
        queue_line(lines);
        break;
    }
    case happening::message:
        queue_line(event_line("message").text(n.text).take());
        break;
    }
}

} // namespace

void stream_write_news() {
    if (wm.stream.news.empty())
        return;
    std::vector<news_item> news;
    news.swap(wm.stream.news);
    if (wm.stream.subscribers.empty())
        return;
    for (const news_item& n : news)
        write_news_item(n);
}

namespace stream_detail {

// The last lines go out at once: the process ends right after.
void quit() {
    stream_write_news();
    queue_line(event_line("quit").take());
    flush();
    wm.stream.subscribers.clear();
    write_subscriber_lists();
}

void restart() {
    stream_write_news();
    queue_line(event_line("restart").take());
    flush();
}

void flush() {
    bool dropped = false;
    for (auto it = wm.stream.subscribers.begin(); it != wm.stream.subscribers.end();) {
        event_subscriber& s = *it;
        if (!s.queued.empty())
            write_queued(s);
        if (s.unread <= stream_unread_limit) {
            ++it;
            continue;
        }
        it = drop_with_overflow(it);
        dropped = true;
    }
    if (dropped)
        write_subscriber_lists();
}

// The subscriber took (and deleted) what was written up to the serial of
// the notification; what was written after it is still unread.
bool property_changed(const XPropertyEvent& e) {
    if (e.atom != wm.stream.events)
        return false;
    event_subscriber* s = find_subscriber(e.window);
    if (!s)
        return false;
    // Only the server's word counts: a forged deletion would hide unread text.
    if (e.state != PropertyDelete || e.send_event)
        return true;
    auto& flights = s->in_flight;
    flights.erase(std::remove_if(flights.begin(), flights.end(),
                                 [&](const auto& w) { return w.first <= e.serial; }),
                  flights.end());
    s->unread = 0;
    for (const auto& w : flights)
        s->unread += w.second;
    return true;
}

bool window_gone(Window window) {
    auto it = std::find_if(wm.stream.subscribers.begin(), wm.stream.subscribers.end(),
                           [&](const event_subscriber& s) { return s.window == window; });
    if (it == wm.stream.subscribers.end())
        return false;
    forget_subscriber(it);
    return true;
}

} // namespace stream_detail
