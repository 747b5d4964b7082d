// Choosing a frame: by its number, or by the labels shown on every frame and one key.
#pragma once

#include <optional>
#include <string>

#include "core/command.h"

// The frame_ref reader: with a word its number, without one a label on every
// frame and one key. A result ends the command (success without text when
// no frame was chosen); otherwise `out` holds the frame.
std::optional<cmd_result> read_frame_arg(const std::string* word, command_arg& out);
