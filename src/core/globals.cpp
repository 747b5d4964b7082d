// Shared services used by every module: allocation, formatting, diagnostics, text helpers.
#include "core/globals.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/state.h"

// Provides the process-wide helpers for fatal errors, formatted strings, diagnostics and text
// parsing. The formatting functions share one growing-buffer routine, and running out of memory
// ends in the same abort as any other fatal error.
void fatal_error(const char* message) {
    std::fputs("paneward: ", stderr);
    std::fputs(message, stderr);
    std::fflush(stderr);
    std::abort();
}

static void allocation_failed() {
    fatal_error("Virtual memory exhausted");
}

// A new-handler that returned without freeing memory would make operator new retry forever; this
// one aborts instead.
void install_allocation_failure_handler() {
    std::set_new_handler(allocation_failed);
}

std::string format_alloc_v(const char* format, va_list args) {
    std::string out(std::strlen(format) + 1, '\0');
    for (;;) {
        // vsnprintf consumes its argument list, so each pass needs a fresh copy.
        va_list copy;
        va_copy(copy, args);
        int need = std::vsnprintf(out.data(), out.size(), format, copy);
        va_end(copy);
        if (need >= 0 && static_cast<std::size_t>(need) < out.size()) {
            out.resize(static_cast<std::size_t>(need));
            return out;
        }
        // For "%s" with "hello" the buffer starts at 3 bytes, 5 characters are needed, so it grows
        // to 6; the second pass fits and is trimmed to 5.
        out.resize(need < 0 ? out.size() * 2 : static_cast<std::size_t>(need) + 1);
    }
}

std::string format_alloc(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string out = format_alloc_v(format, args);
    va_end(args);
    return out;
}

void report_error_at(const char* source_file, int line, const char* format, ...) {
    const char* stem = source_file;
    for (const char* p = source_file; *p; ++p)
        if (*p == '/')
            stem = p + 1;
    // Searching from the stem keeps a dot in a directory name from cutting it; a name without a
    // dot is used whole.
    const char* dot = std::strrchr(stem, '.');
    int stem_length = dot ? static_cast<int>(dot - stem) : static_cast<int>(std::strlen(stem));
    std::printf("paneward:%.*s:%d: %s: ", stem_length, stem, line, "error");
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

bool strncase_equal(const char* a, const char* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        // tolower is undefined for negative values other than EOF, hence the casts.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
        // Both texts end here, so nothing past the terminator is read.
        if (a[i] == '\0')
            return true;
    }
    return true;
}

int leading_int(const std::string& text) {
    // strtol itself saturates at the limits of long, so even longer digit strings end up in the
    // clamps below.
    long v = std::strtol(text.c_str(), nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

bool is_decimal_digits(const std::string& text) {
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}
