// Changing the layout: splitting, removing, resizing and the split sizes.
#pragma once

#include <optional>
#include <string>

struct frame;
struct screen_info;
struct managed_window;
struct cmd_result;

enum class frame_side { left, right, top, bottom };

// The hidden window of the current group that suits a new frame best, or null.
managed_window* pick_window_for_frame(frame& f);
// Splits the current frame `f`: it keeps `keep` pixels (vertical: its height,
// else its width) and a new frame after it in the list takes the rest.
void divide_frame(frame& f, bool vertical, int keep);
// The geometry of a split alone: `f` keeps `keep`, `fresh` gets the rest.
void split_frame_geometry(frame& f, frame& fresh, bool vertical, int keep);

// Sum of width × height over the screen's frames.
long summed_frame_area(screen_info& screen);
// Gives the area of `f` to its neighbours, hides its windows and frees it.
void take_out_frame(frame& f);
// Leaves only the current frame on the current screen, filling the frame area.
void remove_other_frames();

// Moves one side of `f` by `amount` pixels outwards, and with it every frame
// touching that side; `pivot` is left alone. False when a touched frame
// would shrink to twice the border or less (earlier changes stay; the
// caller restores).
bool move_frame_edge(frame& f, frame_side side, int amount, frame* pivot);
// Resizes `f` by moving its right (else left) side; refused as a whole.
void resize_frame_width(frame& f, int amount);
// Resizes `f` by moving its bottom (else top) side; refused as a whole.
void resize_frame_height(frame& f, int amount);
// Resizes the frame to the size of the window it shows.
void fit_frame_to_window(frame& f);

// The kept size for a split word of a frame of size `size`: "a/b" is that
// fraction, an integer is a size (negative: from the far edge). nullopt when
// the word is no split at all; a zero denominator gives 0 (no usable size).
std::optional<int> parse_split(const std::string& word, int size);
