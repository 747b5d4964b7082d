// The undo stack: saved layout texts, newest first.
#pragma once

#include <string>

#include "core/list.h"

struct screen_info;

struct frame_snapshot {
    std::string text; // layout text of the screen when it was saved
    screen_info* screen = nullptr;
    list_link link; // place in wm.undo_stack
};

// Saves the screen's layout; first drops the oldest when over maxundos.
void push_undo(screen_info& screen);
// Unlinks and frees one snapshot.
void drop_undo(frame_snapshot& snapshot);
// Drops the oldest snapshots while more than `limit` remain (the maxundos setter).
void trim_undo(int limit);
// Drops every snapshot (shutdown).
void drop_all_undo();
// The newest snapshot, or null.
frame_snapshot* newest_undo();
