// The frame record: one tile of a screen, in screen-relative coordinates, and its text forms.
#pragma once

#include <optional>
#include <string>

#include "core/list.h"

struct screen_info;
struct cmd_result;

struct frame {
    int number = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int window_number = -1; // the managed window shown, or -1
    int last_access = 0;
    int dedicated = 0; // non-zero: the frame keeps its window
    list_link link;    // place in the screen's frame_list
};

inline int left_edge(const frame& f) {
    return f.x;
}
inline int top_edge(const frame& f) {
    return f.y;
}
inline int right_edge(const frame& f) {
    return f.x + f.width;
}
inline int bottom_edge(const frame& f) {
    return f.y + f.height;
}

// Edge movers: a positive n moves the edge outwards, a negative one inwards.
inline void grow_frame_left(frame& f, int n) {
    f.x -= n;
    f.width += n;
}
inline void grow_frame_right(frame& f, int n) {
    f.width += n;
}
inline void grow_frame_top(frame& f, int n) {
    f.y -= n;
    f.height += n;
}
inline void grow_frame_bottom(frame& f, int n) {
    f.height += n;
}

// A new, unlinked frame with every data field 0 and the lowest free frame number.
frame* create_frame(screen_info& screen);
// Returns the number to the pool and frees the (already unlinked) record.
void destroy_frame(screen_info& screen, frame* f);
// An unlinked copy of all data fields; takes no number from the pool.
frame* clone_frame(const frame& f);
// Stamps the frame with the access counter, then advances the counter.
void frame_touch(frame& f);
// The screen whose frame_list holds this very record, or null.
screen_info* find_frame_screen(const frame& f);
int screen_frame_count(const screen_info& screen);
// The current frame of the current screen, or null.
frame* focused_frame();
// The first frame with this number, screens in order, or null.
frame* find_frame_by_number(int number);
// The frame of this number on the screen, or null.
frame* screen_frame_by_number(screen_info& screen, int number);

// Frame sets, used when a layout change must be undone as a whole: a copy of
// the screen's frames, put back in place of the screen's frames, or dropped.
list_link* copy_frame_set(screen_info& screen);
void restore_frame_set(screen_info& screen, list_link* set);
void free_frame_set(list_link* set);
// Returns the numbers of all the screen's frames to the pool.
void release_frame_numbers(screen_info& screen);

// A new, unlinked frame read from frame text, or null when the text is not a
// frame. Frame text is "(frame :number %d :x %d ... :dedicated %d)", the
// window given by its X id; the number read is not taken from the pool.
frame* frame_from_text(const std::string& text);
// Every frame text of the screen, each followed by ",".
std::string layout_to_text(screen_info& screen);
// The same for a list of frames of no screen.
std::string frame_list_text(list_link& frames);
// Reads layout text into `frames` (an empty list head), in text order. On a
// text that is not layout text the result is the failure and `frames` stays empty.
std::optional<cmd_result> layout_from_text(const std::string& text, list_link& frames);
// What sfdump returns: every frame of every screen with its screen number.
std::string screens_layout_text();
// Frees every frame of a list of unlinked-from-any-screen frames.
void free_frame_list(list_link& frames);
