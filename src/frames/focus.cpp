// Moving the current frame between frames and screens.
#include "frames/focus.h"

#include "core/state.h"
#include "frames/frame.h"

void make_frame_current(frame& f) {
    screen_info* found = find_frame_screen(f);
    if (!found)
        return;
    screen_info& s = *found;
    s.current_frame_number = f.number;
    wm.current_screen_number = s.head_number;
    frame_touch(f);
}
