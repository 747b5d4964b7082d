// Shared services: the allocation failure handler, formatted text, the
// diagnostic line and text helpers.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

#define PW_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

// Writes "paneward: <message>" to standard error and aborts.
[[noreturn]] void fatal_error(const char* message);

// Makes every failed allocation, std containers included, end the process with
// "paneward: Virtual memory exhausted".
void install_allocation_failure_handler();

std::string format_alloc(const char* format, ...) PW_PRINTF(1, 2);
std::string format_alloc_v(const char* format, va_list args) PW_PRINTF(1, 0);

// "paneward:<module>:<line>: error: " then the message, on standard output.
void report_error_at(const char* source_file, int line, const char* format, ...) PW_PRINTF(3, 4);

// The module named in the line is the stem of the reporting source file
// (src/core/number.cpp reports as "number").
#define report_error(...) report_error_at(__FILE__, __LINE__, __VA_ARGS__)

// True when the first n characters of a and b agree ignoring case.
bool strncase_equal(const char* a, const char* b, std::size_t n);

// The leading decimal number of a text as strtol reads it (0 when there is
// none), held in 32 bits: a larger magnitude reads as INT_MAX or INT_MIN.
int leading_int(const std::string& text);

// True when no two rows of a table have the same name. Tables whose rows are
// looked up by name prove it in a static_assert: a second row of one name
// could never be reached.
template <class Row, std::size_t N, class NameOf>
constexpr bool all_names_differ(const Row (&rows)[N], NameOf name_of) {
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = i + 1; j < N; ++j)
            if (std::string_view(name_of(rows[i])) == name_of(rows[j]))
                return false;
    return true;
}

// True when every character is one of 0-9 (so also for the empty text).
bool is_decimal_digits(const std::string& text);
