// Which frame is current, on which screen.
#pragma once

struct screen_info;
struct frame;

// Makes `f` of screen `s` the current frame, and `s` the current screen.
void make_frame_current(screen_info& s, frame& f);
