// Results with formatted text.
#include "core/command.h"

#include <cstdarg>

// A result built here always carries a text, even when the formatted output is empty.
cmd_result make_result(bool success, const char* format, ...) {
    va_list args;
    va_start(args, format);
    cmd_result r{success, format_alloc_v(format, args)};
    va_end(args);
    return r;
}
