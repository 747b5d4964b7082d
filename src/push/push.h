// The push step: once an event or a command is handled, X, the bar, the
// desktop hints and the event stream are made to agree with the records,
// from what the model marked (model/marks.h, model/news.h).
#pragma once

// Brings everything marked up to date: the windows' geometry, stacking,
// mapping and WM_STATE, the input focus with its colormap, pointer place and
// border colours, the desktop hints (compared in full when `compare_hints`,
// else only what was marked), the bar and the indicator, and the lines of
// the event stream. A push with nothing marked sends nothing.
void push_changes(bool compare_hints = false);
// The same once an event is handled; the kept session's text waits while
// more events are queued already, to be made once after the last of them.
void push_after_event(bool compare_hints);
// The same before a command runs or while one runs (a modal command's
// keys, a program it starts), but for the kept session's text, which the
// push that ends the event or the remote request writes once for all the
// commands it ran.
void push_before_command();
