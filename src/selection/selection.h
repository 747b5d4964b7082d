// The primary selection and cut buffer 0: what the manager holds, claiming it,
// fetching it from its owner, and answering other clients' requests for it.
#pragma once

#include "core/command.h"

#include "core/state.h"

#include <X11/Xlib.h>

#include <cstddef>
#include <optional>
#include <string>

// The selection the manager holds. It owns PRIMARY exactly while `text` is
// present; `length` is the number of bytes written to cut buffer 0.

// Empties the store (at start-up, and when another client takes PRIMARY).
void clear_selection_store();

// Holds a copy of the text (cut buffer 0 gets its bytes without a terminating
// zero), then claims PRIMARY.
void set_selection_text(const std::string& text);
// Holds a copy of the n characters plus a zero byte that cut buffer 0 gets
// too, then claims PRIMARY. Used by the line editor's kill actions.
void set_selection_chars(const char* chars, std::size_t n);
// Makes the first screen's key window the owner of PRIMARY and writes the
// stored bytes into CUT_BUFFER0 of the first screen's root.
void claim_selection();

// The primary selection's text: the stored one when the manager holds it,
// else asked of its owner as UTF8_STRING and, when it refuses that, as
// STRING (both within wm.selection_timeout_ms, ten seconds unless a test
// shortens it; other events stay queued), else cut buffer 0. None when
// nothing can be had.
std::optional<std::string> get_selection_text();

// Event handlers, called by the event table (events/).
void selection_requested(XSelectionRequestEvent& event);
void selection_cleared(XSelectionClearEvent& event);

// Command handlers.
cmd_result cmd_putsel(bool interactive, const command_args& args);
cmd_result cmd_getsel(bool interactive, const command_args& args);
