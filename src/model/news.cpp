// The happenings the event stream tells, with the facts of the moment.
#include "model/news.h"

#include <string>

#include "model/frame.h"
#include "model/group.h"
#include "model/window.h"

namespace {

bool followed() {
    // The notes that need a title, a group or a frame lookup ask this first, so none of that work
    // is done without a subscriber. Those that pass on only plain values call record_news
    // directly.
    return !wm.stream.subscribers.empty();
}

int group_number_of(const managed_window& win) {
    window_group* group = nullptr;
    // -1 stands for no group, both when the lookup fails and when it leaves the pointer null.
    if (!find_numbered_member(win, &group) || !group)
        return -1;
    return group->number;
}

std::string title_of(const managed_window& win) {
    const char* name = window_display_name(&win);
    // Building a std::string from a null pointer is undefined, so a missing name becomes an empty
    // one.
    return name ? name : "";
}

std::string name_of(const window_group& group) {
    return group.name ? *group.name : std::string();
}

} // namespace

void note_window_managed(const managed_window& win) {
    if (followed())
        record_news(happening::window_managed, win.xid, win.number, group_number_of(win),
                    title_of(win));
}

void note_window_withdrawn(const managed_window& win) {
    record_news(happening::window_withdrawn, win.xid);
}

// Takes the bare id, as the record is about to go: window_destroyed calls this just before
// forget_window.
void note_window_destroyed(Window xid) {
    record_news(happening::window_destroyed, xid);
}

void note_window_focused(const managed_window& win) {
    record_news(happening::window_focused, win.xid);
}

void note_window_retitled(const managed_window& win) {
    if (followed())
        record_news(happening::window_title, win.xid, 0, 0, title_of(win));
}

void note_window_group_changed(const managed_window& win) {
    if (followed())
        record_news(happening::window_group, win.xid, group_number_of(win));
}

void note_window_urgent(const managed_window& win, bool urgent) {
    record_news(happening::window_urgent, win.xid, urgent ? 1 : 0);
}

void note_window_fullscreen(const managed_window& win, bool fullscreen) {
    record_news(happening::window_fullscreen, win.xid, fullscreen ? 1 : 0);
}

void note_frame_current(const screen_info& screen) {
    if (!followed())
        return;
    // Stays None when the frame number finds no frame, the frame is empty (a negative
    // window_number) or no window has that number. The item is recorded even then, with the head
    // and frame numbers.
    Window shown = None;
    if (frame* f =
            screen_frame_by_number(const_cast<screen_info&>(screen), screen.current_frame_number))
        if (f->window_number >= 0)
            if (managed_window* w = lookup_window_by_number(f->window_number))
                shown = w->xid;
    record_news(happening::frame_current, shown, screen.head_number, screen.current_frame_number);
}

void note_layout_changed(const screen_info& screen) {
    if (!followed())
        return;
    // The line carries the layout as it is when it is written: one told
    // earlier in the same step would say the same, only sooner (before the
    // heads that a monitor change tells, say).
    std::erase_if(wm.stream.news, [&](const news_item& n) {
        // Only this head's layout items go. With layout 0, a title and layout 1 waiting, a new
        // call for head 0 leaves the title, layout 1, layout 0.
        return n.what == happening::layout && n.number == screen.head_number;
    });
    record_news(happening::layout, None, screen.head_number);
}

void note_group_created(const window_group& group) {
    if (followed())
        record_news(happening::group_created, None, group.number, 0, name_of(group));
}

// A number is enough here, so the group's record need not exist any more.
void note_group_deleted(int number) {
    record_news(happening::group_deleted, None, number);
}

void note_group_merged(int from, int into) {
    // The order matters: the group that gave up its members comes first, the one that took them
    // second.
    record_news(happening::group_merged, None, from, into);
}

void note_group_selected(const window_group& group) {
    if (followed())
        record_news(happening::group_selected, None, group.number, 0, name_of(group));
}

void note_screen_current(const screen_info& screen) {
    record_news(happening::screen_current, None, screen.head_number);
}

void note_heads_changed() {
    record_news(happening::heads);
}
