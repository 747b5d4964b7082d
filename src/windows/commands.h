// The commands on single windows, and the choices behind them that need no server.
#pragma once

#include <optional>
#include <string>

#include "core/command.h"

struct managed_window;
struct window_group;
struct group_member;
struct screen_info;

// Which windows the class-aware commands go to: the c-commands to another
// class than the current window's, the i-commands to the same class.
enum class class_match { other_class, same_class };

// Whether `candidate` counts for `match` against a window of class `current_class`.
// A window without a class never counts.
bool class_matches(const std::string& current_class, const managed_window& candidate,
                   class_match match);

// The hidden window cnext/inext (forward) or cprev/iprev would show, walking
// the hidden windows of `group` from `current`, whose class must be known;
// none when no window qualifies.
managed_window* class_cycle_window(window_group& group, managed_window& current, class_match match,
                                   bool forward);
// The hidden window cother/iother would show: the most recently focused one
// on `screen` (any screen with Xinerama) among those that match `current`.
managed_window* class_recent_window(window_group& group, screen_info& screen,
                                    const managed_window& current, class_match match);

// Gives `member` of `group` the number n (n >= 0). A member that holds n
// already takes the old number over; otherwise the old number goes back to
// the pool. Both keep their sorted places.
void renumber_member(window_group& group, struct group_member& member, int n);

// The member number a text of decimal digits spells, or none when it is too
// large to be any member's number.
std::optional<int> member_number_from_digits(const std::string& digits);

// The text of `info`: the window's size, its member number in `group` (when
// it is one), its display name, and whether it is transient.
std::string window_info_text(window_group& group, const managed_window& win);
// "nw", "n", ... "se" for gravities 1..9, "Unknown" for anything else.
const char* window_gravity_name(int gravity);

// Command handlers.
cmd_result cmd_clrunmanaged(bool interactive, const command_args& args);
cmd_result cmd_delete(bool interactive, const command_args& args);
cmd_result cmd_gravity(bool interactive, const command_args& args);
cmd_result cmd_info(bool interactive, const command_args& args);
cmd_result cmd_kill(bool interactive, const command_args& args);
cmd_result cmd_next(bool interactive, const command_args& args);
cmd_result cmd_number(bool interactive, const command_args& args);
cmd_result cmd_other(bool interactive, const command_args& args);
cmd_result cmd_prev(bool interactive, const command_args& args);
cmd_result cmd_select(bool interactive, const command_args& args);
cmd_result cmd_title(bool interactive, const command_args& args);
cmd_result cmd_unmanage(bool interactive, const command_args& args);
cmd_result cmd_cnext(bool interactive, const command_args& args);
cmd_result cmd_cother(bool interactive, const command_args& args);
cmd_result cmd_cprev(bool interactive, const command_args& args);
cmd_result cmd_inext(bool interactive, const command_args& args);
cmd_result cmd_iother(bool interactive, const command_args& args);
cmd_result cmd_iprev(bool interactive, const command_args& args);
cmd_result cmd_fullscreen(bool interactive, const command_args& args);
cmd_result cmd_urgent(bool interactive, const command_args& args);
cmd_result cmd_windows(bool interactive, const command_args& args);
