// Scaling a screen's layout to a new frame area, keeping its proportions.
#pragma once

#include "core/list.h"
#include "core/state.h"

// Moves every edge of the frames (a frame list) from `from` to the same
// proportion of `to`. Edges that met still meet, so frames that tiled `from`
// tile `to`; each frame keeps at least 1×1 (beyond `to`'s far edge only
// when `to` is too small to give every frame a pixel).
void scale_frames(list_link& frames, const area& from, const area& to);
