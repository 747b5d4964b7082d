// The license text and where it is drawn.
#pragma once

#include "core/command.h"

#include <string>
#include <vector>

// The 24 lines shown by `license`, the last one the key prompt.
std::vector<std::string> license_lines();

struct text_origin {
    int x = 0;
    int y = 0;
};

// The top-left corner of a block `text_width` wide of `lines` lines of
// `line_height`, centred on an area of `width` × `height`, never above or
// left of the area's corner (0, 0).
text_origin license_origin(int width, int height, int text_width, int line_height, int lines);

// Command handlers.
cmd_result cmd_license(bool interactive, const command_args& args);
