// Moving the current frame between frames and screens.
#include "frames/focus.h"

#include "core/state.h"
#include "frames/frame.h"

void make_frame_current(screen_info& s, frame& f) {
    s.current_frame_number = f.number;
    wm.current_screen_number = s.head_number;
    frame_touch(f);
}
