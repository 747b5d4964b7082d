// The layout commands: split, remove, resize, frame focus, dumps, restore and undo.
#include "frames/commands.h"
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <iterator>
#include <string>

#include "core/command.h"
#include "core/state.h"
#include "core/xhelpers.h"
#include "keys/keyboard.h"
#include "model/focus.h"
#include "model/frame.h"
#include "model/layout.h"
#include "model/manage.h"
#include "model/marks.h"
#include "model/news.h"
#include "model/split.h"
#include "model/undo.h"
#include "push/push.h"

namespace {

cmd_result split_command(const command_args& args, bool vertical, const char* name) {
    push_undo(current_screen());
    frame* f = focused_frame();
    if (!f)
        return make_result(false, "%s: invalid argument", name);
    const int size = vertical ? f->height : f->width;
    int keep = size / 2;
    if (!args.empty() && args[0].text) {
        std::optional<int> parsed = parse_split(*args[0].text, size);
        if (!parsed)
            return make_result(false, "bad split '%s'", args[0].text->c_str());
        keep = *parsed;
    }
    // A kept size of the whole frame or more would leave the new frame without area.
    if (keep < 1 || keep >= size)
        return make_result(false, "%s: invalid argument", name);
    divide_frame(*f, vertical, keep);
    note_layout_changed(current_screen());
    return make_result(true);
}

} // namespace

cmd_result cmd_hsplit(bool, const command_args& args) {
    return split_command(args, false, "hsplit");
}

cmd_result cmd_vsplit(bool, const command_args& args) {
    return split_command(args, true, "vsplit");
}

cmd_result cmd_only(bool, const command_args&) {
    push_undo(current_screen());
    remove_other_frames();
    fit_window_to_frame(nullptr);
    note_layout_changed(current_screen());
    return make_result(true);
}

cmd_result cmd_remove(bool, const command_args&) {
    screen_info& s = current_screen();
    push_undo(s);
    frame* current = focused_frame();
    if (screen_frame_count(s) < 2 || !current)
        return make_result(false, "remove: cannot remove only frame");
    frame* next = next_frame(current);
    take_out_frame(*current);
    note_layout_changed(s);
    if (next)
        make_frame_current(*next);
    show_current_frame_indicator();
    return make_result(true);
}

namespace {

// What one key asks of the interactive resize. Both abort and done end the loop, but abort first
// puts the old geometry back; none just waits for the next key.
enum class resize_action {
    none,
    abort,
    grow_height,
    shrink_height,
    grow_width,
    shrink_width,
    fit,
    done
};

struct resize_key {
    KeySym keysym;
    unsigned int modifiers; // the program's encoding
    resize_action action;
};

// Searched in order for the first entry matching both the key and its modifiers.
constexpr resize_key resize_keys[] = {
    {XK_g, mod_control, resize_action::abort},
    {XK_n, mod_control, resize_action::grow_height},
    {XK_p, mod_control, resize_action::shrink_height},
    {XK_f, mod_control, resize_action::grow_width},
    {XK_b, mod_control, resize_action::shrink_width},
    {XK_s, 0, resize_action::fit},
    {XK_Return, 0, resize_action::done},
    {XK_Escape, 0, resize_action::abort},
    {XK_Down, 0, resize_action::grow_height},
    {XK_Up, 0, resize_action::shrink_height},
    {XK_Right, 0, resize_action::grow_width},
    {XK_Left, 0, resize_action::shrink_width},
    {XK_j, 0, resize_action::grow_height},
    {XK_k, 0, resize_action::shrink_height},
    {XK_l, 0, resize_action::grow_width},
    {XK_h, 0, resize_action::shrink_width},
};

// Modifiers must match exactly: j alone grows the height, while Control with j matches no entry
// and gives none.
resize_action resize_action_for(KeySym keysym, unsigned int modifiers) {
    for (const resize_key& k : resize_keys)
        if (k.keysym == keysym && k.modifiers == modifiers)
            return k.action;
    return resize_action::none;
}

cmd_result resize_interactively() {
    screen_info& s = current_screen();
    if (screen_frame_count(s) < 2)
        return make_result(false);
    input_grab keyboard = input_grab::keyboard(s.key_win);
    if (!keyboard.held())
        return make_result(false, "resize: cannot grab the keyboard");
    list_link* saved = copy_frame_set(s);
    const int unit = wm.set.resizeunit;
    for (bool finished = false; !finished;) {
        show_in_frame_indicator("Resize frame");
        // Each key's change is seen before the next key.
        push_before_command();
        KeySym keysym = 0;
        unsigned int x_modifiers = 0;
        char text[513];
        wait_for_key(&keysym, &x_modifiers, text, sizeof text);
        frame* f = focused_frame();
        switch (resize_action_for(keysym, x_to_program_modifiers(x_modifiers))) {
        case resize_action::grow_height:
            if (f)
                resize_frame_height(*f, unit);
            break;
        case resize_action::shrink_height:
            if (f)
                resize_frame_height(*f, -unit);
            break;
        case resize_action::grow_width:
            if (f)
                resize_frame_width(*f, unit);
            break;
        case resize_action::shrink_width:
            if (f)
                resize_frame_width(*f, -unit);
            break;
        case resize_action::fit:
            if (f)
                fit_frame_to_window(*f);
            break;
        case resize_action::abort:
            // Back to the layout the resize started from; the records stay,
            // only their geometry goes back.
            for (frame& g : each<frame>(s.frame_list))
                for (frame& old : each<frame>(*saved))
                    if (old.number == g.number) {
                        g.x = old.x;
                        g.y = old.y;
                        g.width = old.width;
                        g.height = old.height;
                        break;
                    }
            for (frame& g : each<frame>(s.frame_list))
                fit_windows_in_frame(g);
            finished = true;
            break;
        case resize_action::done:
            finished = true;
            break;
        case resize_action::none:
            break;
        }
    }
    free_frame_set(saved);
    clear_indicator();
    note_layout_changed(s);
    return make_result(true);
}

} // namespace

cmd_result cmd_resize(bool interactive, const command_args& args) {
    if (interactive && args.empty())
        return resize_interactively();
    if (args.size() < 2)
        return make_result(false, "resize: two numeric arguments required");
    if (frame* f = focused_frame())
        resize_frame_width(*f, args[0].number);
    if (frame* f = focused_frame())
        resize_frame_height(*f, args[1].number);
    note_layout_changed(current_screen());
    return make_result(true);
}

cmd_result cmd_shrink(bool, const command_args&) {
    push_undo(current_screen());
    if (frame* f = focused_frame())
        fit_frame_to_window(*f);
    note_layout_changed(current_screen());
    return make_result(true);
}

// Takes the frame that read_frame_arg stored in the argument. No frame counts as success without
// text, the same answer read_frame_arg gives for a number that fits no frame.
cmd_result cmd_fselect(bool interactive, const command_args& args) {
    frame* f = args.empty() ? nullptr : args[0].frame_value;
    if (!f)
        return make_result(true);
    // Copied now because make_frame_current may run the switchframe hook, after which the frame
    // may no longer exist.
    const int number = f->number;
    make_frame_current(*f);
    if (interactive)
        return make_result(true);
    return make_result(true, "%d", number);
}

// next_frame answers null for a null frame, so the focused frame needs no check of its own here.
cmd_result cmd_focus(bool, const command_args&) {
    frame* next = next_frame(focused_frame());
    if (!next)
        return make_result(false, "No other frame");
    make_frame_current(*next);
    return make_result(true);
}

cmd_result cmd_focusprev(bool, const command_args&) {
    frame* prev = prev_frame(focused_frame());
    if (!prev)
        return make_result(false, "No other frame");
    make_frame_current(*prev);
    return make_result(true);
}

// The candidate may lie on another screen, in which case make_frame_current changes the current
// screen as well.
cmd_result cmd_focuslast(bool, const command_args&) {
    frame* last = last_frame();
    if (!last)
        return make_result(false, "focuslast: no other frame");
    make_frame_current(*last);
    return make_result(true);
}

namespace {

// Shared body of the four directional commands, which differ only in the neighbour function they
// pass. Having nothing in that direction is not an error: the indicator is shown to mark where the
// focus stayed.
cmd_result focus_towards(frame* (*neighbour)(frame&)) {
    frame* current = focused_frame();
    frame* target = current ? neighbour(*current) : nullptr;
    if (target)
        make_frame_current(*target);
    else
        show_current_frame_indicator();
    return make_result(true);
}

} // namespace

cmd_result cmd_focusup(bool, const command_args&) {
    return focus_towards(neighbour_above);
}
cmd_result cmd_focusdown(bool, const command_args&) {
    return focus_towards(neighbour_below);
}
cmd_result cmd_focusleft(bool, const command_args&) {
    return focus_towards(neighbour_left);
}
cmd_result cmd_focusright(bool, const command_args&) {
    return focus_towards(neighbour_right);
}

cmd_result cmd_curframe(bool, const command_args&) {
    show_current_frame_indicator();
    return make_result(true);
}

// The optional argument is an index into wm.screens: with two screens 0 and 1 are accepted, while
// 2 and -1 are refused.
cmd_result cmd_fdump(bool, const command_args& args) {
    screen_info* s = &current_screen();
    if (!args.empty()) {
        const int index = args[0].number;
        if (index < 0 || index >= wm.screens.size())
            return make_result(false, "fdump: invalid argument");
        s = &wm.screens[index];
    }
    // The layout goes through "%s" so that a percent sign in it could not be read as a format.
    return make_result(true, "%s", layout_to_text(*s).c_str());
}

cmd_result cmd_sfdump(bool, const command_args&) {
    return make_result(true, "%s", screens_layout_text().c_str());
}

cmd_result cmd_frestore(bool, const command_args& args) {
    screen_info& s = current_screen();
    push_undo(s);
    const std::string text = args.empty() || !args[0].text ? std::string() : *args[0].text;
    cmd_result result = restore_layout(text, s);
    if (result.success)
        note_layout_changed(s);
    return result;
}

cmd_result cmd_undo(bool, const command_args&) {
    frame_snapshot* newest = newest_undo();
    if (!newest)
        return make_result(false, "No more undo information available");
    // Taken off the stack before the restore: the restore runs hooks, which
    // may run undo themselves.
    const std::string text = newest->text;
    screen_info& s = *newest->screen;
    drop_undo(*newest);
    cmd_result result = restore_layout(text, s);
    if (result.success)
        note_layout_changed(s);
    return result;
}

// With an argument the number is stored as given. Without one the flag is toggled: 0 becomes 1,
// and a nonzero value becomes 0.
cmd_result cmd_dedicate(bool, const command_args& args) {
    frame* f = focused_frame();
    if (!f)
        return make_result(true);
    if (!args.empty())
        f->dedicated = args[0].number;
    else
        f->dedicated = f->dedicated ? 0 : 1;
    return make_result(true, "Consider this frame %s.", f->dedicated ? "chaste" : "promiscuous");
}
