// The frame record: one tile of a screen, in screen-relative coordinates.
#pragma once

#include "core/list.h"

struct screen_info;

struct frame {
    int number = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int window_number = -1;  // the managed window shown, or -1
    int last_access = 0;
    int dedicated = 0;
    list_link link;  // place in the screen's frame_list
};

inline int left_edge(const frame& f) { return f.x; }
inline int top_edge(const frame& f) { return f.y; }
inline int right_edge(const frame& f) { return f.x + f.width; }
inline int bottom_edge(const frame& f) { return f.y + f.height; }

inline void grow_frame_left(frame& f, int n) {
    f.x -= n;
    f.width += n;
}
inline void grow_frame_right(frame& f, int n) { f.width += n; }
inline void grow_frame_top(frame& f, int n) {
    f.y -= n;
    f.height += n;
}
inline void grow_frame_bottom(frame& f, int n) { f.height += n; }

// A new, unlinked frame with the lowest free frame number.
frame* create_frame(screen_info& screen);
// Returns the number to the pool and frees the (already unlinked) record.
void destroy_frame(screen_info& screen, frame* f);
// An unlinked copy of all data fields; takes no number from the pool.
frame* clone_frame(const frame& f);
void frame_touch(frame& f);
screen_info* find_frame_screen(const frame& f);
int screen_frame_count(screen_info& screen);

// Every screen gets one frame filling its frame area.
void init_all_frames();
