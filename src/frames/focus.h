// Which frame is current, on which screen.
#pragma once

struct screen_info;
struct frame;

// Makes `f` the current frame, and its screen the current screen.
void make_frame_current(frame& f);
