// The key path: a key press that reaches the manager becomes a command.
#include "keys/key_path.h"

#include <chrono>
#include <string>

#include "bar/bar.h"
#include "core/alarm.h"
#include "core/command.h"
#include "core/globals.h"
#include "core/run.h"
#include "core/state.h"
#include "keys/keyboard.h"
#include "keys/keymaps.h"
#include "model/focus.h"
#include "model/marks.h"
#include "model/window.h"

namespace {

// The screen a key press belongs to. The event's root is that of the screen
// the pointer is on, which need not be the screen of the window the key was
// grabbed on (same_screen is then false): with the pointer on a screen the
// manager does not manage (-s), the prefix key would be dead. The window that
// got the key names its screen.
screen_info* screen_of_key_event(const XKeyEvent& event) {
    if (wm.xinerama_active || event.same_screen)
        return screen_of_event_root(event.root);
    if (managed_window* w = lookup_window_by_xid(event.window))
        if (w->screen)
            return w->screen;
    for (int i = 0; i < wm.screens.size(); ++i)
        if (wm.screens[i].key_win == event.window)
            return &wm.screens[i];
    return screen_of_event_root(event.root);
}

} // namespace

void key_press(XKeyEvent& event) {
    screen_info* screen = screen_of_key_event(event);
    if (!screen)
        return;
    note_current_key_event(event);
    KeySym keysym = NoSymbol;
    unsigned int x_modifiers = 0;
    cook_key_event(event, &keysym, &x_modifiers, nullptr, 0, true);
    handle_key(keysym, x_modifiers, *screen);
}

void handle_key(KeySym keysym, unsigned int x_modifiers, screen_info& screen) {
    keymap* top = keymap_by_name("top");
    if (!top) {
        report_error("Unable to find top keymap\n");
        return;
    }
    if (wm.set.msgwait > 0)
        close_bar(screen);
    clear_indicator();
    // No time-out from before the key may fire after it.
    arm_alarm(std::chrono::milliseconds(0));
    wm.alarm_pending = 0;
    run_hook(hook::key);

    bound_key* binding = find_binding(keysym, x_to_program_modifiers(x_modifiers), *top);
    if (!binding) {
        report_error("Impossible: No matching key\n");
        return;
    }
    // A copy: the command may rebind keys of top itself.
    const std::string command = binding->command;
    if (std::optional<cmd_result> result = run_command_line(true, command.c_str()))
        if (result->text)
            show_message(result->text->c_str());
}
