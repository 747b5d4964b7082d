// The group commands: creating, selecting, cycling, merging and deleting
// groups, and moving the current window to another group.
#include "groups/commands.h"
#include "bar/bar.h"
#include "core/command.h"
#include "core/state.h"
#include "model/group.h"
#include "model/layout.h"
#include "model/marks.h"
#include "model/winlist.h"

namespace {

// The window list on the bar, if shown, follows the group it lists.
void refresh_listed_group() {
    if (!wm.screens.empty())
        mark_window_list(current_screen());
}

void select_group(window_group* group) {
    window_group* before = wm.active_group;
    switch_to_group(group);
    if (wm.active_group != before)
        refresh_listed_group();
}

} // namespace

cmd_result cmd_gnew(bool, const command_args& args) {
    select_group(append_new_group(args[0].text));
    return make_result(true);
}

cmd_result cmd_gnewbg(bool, const command_args& args) {
    append_new_group(args[0].text);
    return make_result(true);
}

cmd_result cmd_gselect(bool, const command_args& args) {
    select_group(args[0].group);
    return make_result(true);
}

cmd_result cmd_gnext(bool, const command_args&) {
    select_group(following_group());
    return make_result(true);
}

cmd_result cmd_gprev(bool, const command_args&) {
    select_group(preceding_group());
    return make_result(true);
}

cmd_result cmd_gmove(bool, const command_args& args) {
    managed_window* win = focused_window();
    if (!win)
        return make_result(false, "gmove: no focused window");
    // The window stays where it is on the screen; only its membership and
    // member number change.
    move_window_to_group(*args[0].group, *win);
    refresh_listed_group();
    return make_result(true);
}

cmd_result cmd_gmerge(bool, const command_args& args) {
    if (!wm.active_group)
        return make_result(true);
    merge_group_into(*args[0].group, *wm.active_group);
    refresh_listed_group();
    return make_result(true);
}

cmd_result cmd_gdelete(bool, const command_args& args) {
    window_group* group = args.empty() ? wm.active_group : args[0].group;
    if (!group)
        return make_result(true);
    const bool was_current = group == wm.active_group;
    if (remove_group(*group) == remove_outcome::non_empty)
        return make_result(false, "gdelete: non-empty group");
    if (was_current)
        refresh_listed_group();
    return make_result(true);
}

cmd_result cmd_groups(bool interactive, const command_args&) {
    if (!interactive) {
        group_list_text list = format_group_list(false);
        return make_result(true, "%s", list.text.c_str());
    }
    group_list_text list = format_group_list(wm.set.winliststyle == winliststyle_row);
    show_marked_text(list.text.c_str(), list.mark_start < 0 ? 0 : list.mark_start,
                     list.mark_end < 0 ? 0 : list.mark_end);
    return make_result(true);
}
