// The layout commands: split, remove, resize, frame focus, dumps, restore and undo.
#pragma once

#include "core/command.h"

// Command handlers.
cmd_result cmd_curframe(bool interactive, const command_args& args);
// Dumps the current screen unless an index is given; an index out of range fails.
cmd_result cmd_fdump(bool interactive, const command_args& args);
cmd_result cmd_focus(bool interactive, const command_args& args);
cmd_result cmd_focusprev(bool interactive, const command_args& args);
// The four directional commands succeed even when no frame lies that way.
cmd_result cmd_focusdown(bool interactive, const command_args& args);
// Considers the frames of all screens, so the current screen may change.
cmd_result cmd_focuslast(bool interactive, const command_args& args);
cmd_result cmd_focusleft(bool interactive, const command_args& args);
cmd_result cmd_focusright(bool interactive, const command_args& args);
cmd_result cmd_focusup(bool interactive, const command_args& args);
cmd_result cmd_frestore(bool interactive, const command_args& args);
// Returns the frame's number as text only when not interactive.
cmd_result cmd_fselect(bool interactive, const command_args& args);
cmd_result cmd_hsplit(bool interactive, const command_args& args);
cmd_result cmd_only(bool interactive, const command_args& args);
// Fails when the screen has fewer than two frames.
cmd_result cmd_remove(bool interactive, const command_args& args);
// Driven by keys when interactive without arguments; otherwise two numbers are required.
cmd_result cmd_resize(bool interactive, const command_args& args);
cmd_result cmd_shrink(bool interactive, const command_args& args);
cmd_result cmd_vsplit(bool interactive, const command_args& args);
cmd_result cmd_dedicate(bool interactive, const command_args& args);
cmd_result cmd_sfdump(bool interactive, const command_args& args);
// Fails when no undo record is left.
cmd_result cmd_undo(bool interactive, const command_args& args);
