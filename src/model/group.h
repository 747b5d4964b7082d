// Groups: named, numbered sets of windows, each numbering its own members.
#pragma once

#include "core/command.h"

#include <optional>
#include <string>

#include "core/list.h"

struct managed_window;
struct number_pool;

// The C library declares a function group_member (unistd.h), which hides the
// plain type name; the type is therefore always written `struct group_member`.
struct group_member {
    managed_window* window = nullptr; // not owned
    int number = -1;                  // reserved in the group's pool only while numbered
    list_link link;                   // in numbered_members or withdrawn_members
};

struct window_group {
    std::optional<std::string> name;
    int number = 0;
    list_link numbered_members;  // ascending member number
    list_link withdrawn_members; // order of arrival
    number_pool* member_pool = nullptr;
    list_link link; // in wm.all_groups
};

// Creates the group pool and the group "default", current.
void setup_groups();
window_group* make_group(int number, const std::optional<std::string>& name);
// Frees the record and gives its number back; members are left alone.
void destroy_group(window_group* group);
// Frees every group and its members (at exit).
void destroy_all_groups();
window_group* append_new_group(const std::optional<std::string>& name);
window_group* following_group();
window_group* preceding_group();

window_group* lookup_group_by_number(int number);
window_group* lookup_group_by_name_prefix(const char* text);
// By number when the text is all digits and such a group exists, else by name prefix.
window_group* lookup_group(const char* text);

struct group_member* lookup_member(list_link& members, const managed_window& win);
struct group_member* lookup_member_by_number(window_group& group, int number);
// The numbered member of `win` in any group, or null.
struct group_member* find_numbered_member(const managed_window& win,
                                          window_group** group = nullptr);
void insert_member_sorted(list_link& members, struct group_member& member);
void reorder_member(window_group& group, struct group_member& member);

// A new never-numbered member at the end of the withdrawn members.
void enrol_window(window_group& group, managed_window& win);
void number_member(window_group& group, managed_window& win);
void unnumber_member(window_group& group, managed_window& win);
void drop_member(window_group& group, managed_window& win);
void number_window_in_all_groups(managed_window& win);
void unnumber_window_in_all_groups(managed_window& win);
void drop_window_from_all_groups(managed_window& win);

void move_window_to_group(window_group& target, managed_window& win);
void merge_group_into(window_group& source, window_group& target);
// Makes the group current and runs "switchgroup"; nothing for none or the current group.
void switch_to_group(window_group* group);

enum class remove_outcome { deleted, non_empty };
remove_outcome remove_group(window_group& group);

// The text of `groups`: "%d%c%s" per group, with where the current entry lies.
struct group_list_text {
    std::string text;
    int mark_start = -1;
    int mark_end = -1;
};
group_list_text format_group_list(bool row_style);
