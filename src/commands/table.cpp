// The command table: every command's name, handler and arguments, in registration order.
#include "commands/actions.h"

#include <iterator>

// Binds each command name to the function that runs it and to the arguments it takes, in one
// constant array that callers walk between two pointers. The handlers are declared first so that
// the array can store their addresses. They all share the command_handler signature, so one caller
// can run any of them with the interactive flag and the parsed arguments. A new command takes a
// declaration, a row and a definition with exactly this signature. The array is a compile-time
// constant, so it needs no set-up call before use.
cmd_result cmd_abort(bool, const command_args&);
// These declarations must stay at global scope, outside the unnamed namespace further down.
// Declared inside it, a name would mean a separate function private to this source, and the
// definition in another module would not satisfy it.
cmd_result cmd_groups(bool, const command_args&);
cmd_result cmd_rudeness(bool, const command_args&);
cmd_result cmd_addhook(bool, const command_args&);
cmd_result cmd_alias(bool, const command_args&);
// The row of definekey is the longest, with three argument specs: keymap, key and command. The
// command comes last because it is free text, which may itself contain spaces.
cmd_result cmd_definekey(bool, const command_args&);
cmd_result cmd_undefinekey(bool, const command_args&);
cmd_result cmd_delkmap(bool, const command_args&);
cmd_result cmd_escape(bool, const command_args&);
cmd_result cmd_help(bool, const command_args&);
// The row of link names the key first, as a plain word, and the keymap second. In definekey and
// undefinekey the keymap comes first and the key has the kind key_desc, so the argument positions
// cannot be carried over from one to the other.
cmd_result cmd_link(bool, const command_args&);
cmd_result cmd_meta(bool, const command_args&);
cmd_result cmd_newkmap(bool, const command_args&);
cmd_result cmd_readkey(bool, const command_args&);
cmd_result cmd_describekey(bool, const command_args&);
// Only echo and putsel take an argument of kind raw_text. is_free_text_kind groups that kind with
// rest_of_line and shell_command.
cmd_result cmd_echo(bool, const command_args&);
cmd_result cmd_lastmsg(bool, const command_args&);
cmd_result cmd_windows(bool, const command_args&);
cmd_result cmd_listhook(bool, const command_args&);
cmd_result cmd_nextscreen(bool, const command_args&);
cmd_result cmd_prevscreen(bool, const command_args&);
cmd_result cmd_quit(bool, const command_args&);
cmd_result cmd_remhook(bool, const command_args&);
cmd_result cmd_restart(bool, const command_args&);
cmd_result cmd_source(bool, const command_args&);
cmd_result cmd_sselect(bool, const command_args&);
cmd_result cmd_time(bool, const command_args&);
cmd_result cmd_unalias(bool, const command_args&);
cmd_result cmd_version(bool, const command_args&);
cmd_result cmd_sdump(bool, const command_args&);
cmd_result cmd_set(bool, const command_args&);
cmd_result cmd_colon(bool, const command_args&);
cmd_result cmd_prompt(bool, const command_args&);

// The order of the declarations has no effect; what callers see is the order of the rows.
// cmd_curframe leads this group, for example, yet its row is the eighth in the array, at index 7.
cmd_result cmd_curframe(bool, const command_args&);
cmd_result cmd_fdump(bool, const command_args&);
cmd_result cmd_focus(bool, const command_args&);
cmd_result cmd_focusprev(bool, const command_args&);
cmd_result cmd_focusdown(bool, const command_args&);
cmd_result cmd_focuslast(bool, const command_args&);
cmd_result cmd_focusleft(bool, const command_args&);
cmd_result cmd_focusright(bool, const command_args&);
cmd_result cmd_focusup(bool, const command_args&);
cmd_result cmd_frestore(bool, const command_args&);
// The row of fselect is the only one with an argument of kind frame_ref. For that kind command_arg
// carries no text, so a handler has to test the optional before reading it.
cmd_result cmd_fselect(bool, const command_args&);
cmd_result cmd_hsplit(bool, const command_args&);
cmd_result cmd_only(bool, const command_args&);
cmd_result cmd_remove(bool, const command_args&);
// In most rows the second and third numbers are equal. They differ in four: resize, gravity and
// select have the smaller one second, unmanage has it third. Keep the two apart when copying a
// row.
cmd_result cmd_resize(bool, const command_args&);
cmd_result cmd_shrink(bool, const command_args&);
cmd_result cmd_vsplit(bool, const command_args&);
cmd_result cmd_dedicate(bool, const command_args&);
cmd_result cmd_sfdump(bool, const command_args&);
cmd_result cmd_undo(bool, const command_args&);

cmd_result cmd_clrunmanaged(bool, const command_args&);
cmd_result cmd_delete(bool, const command_args&);
cmd_result cmd_gravity(bool, const command_args&);
cmd_result cmd_info(bool, const command_args&);
cmd_result cmd_kill(bool, const command_args&);
cmd_result cmd_next(bool, const command_args&);
// Both argument specs of number have the same kind and the same prompt, so only their position in
// the row tells the two values apart.
cmd_result cmd_number(bool, const command_args&);
cmd_result cmd_other(bool, const command_args&);
cmd_result cmd_prev(bool, const command_args&);
cmd_result cmd_select(bool, const command_args&);
cmd_result cmd_title(bool, const command_args&);
cmd_result cmd_unmanage(bool, const command_args&);
cmd_result cmd_cnext(bool, const command_args&);
cmd_result cmd_cother(bool, const command_args&);
cmd_result cmd_cprev(bool, const command_args&);
cmd_result cmd_inext(bool, const command_args&);
cmd_result cmd_iother(bool, const command_args&);
cmd_result cmd_iprev(bool, const command_args&);

cmd_result cmd_banish(bool, const command_args&);
cmd_result cmd_chdir(bool, const command_args&);
// The rows of exec and verbexec hold the address of shell_prompt, not a copy of its characters.
// The address is a constant, which the constexpr array requires, while the characters are read
// when the prompt is used. Text put into that buffer at start-up therefore shows up in both rows
// without touching the table.
cmd_result cmd_exec(bool, const command_args&);
cmd_result cmd_getenv(bool, const command_args&);
// Unlike a handler that only returns a text, this one draws its own page and does not return until
// a key has been pressed, unless the keyboard grab fails.
cmd_result cmd_license(bool, const command_args&);
cmd_result cmd_msgwait(bool, const command_args&);
cmd_result cmd_newwm(bool, const command_args&);
cmd_result cmd_ratwarp(bool, const command_args&);
cmd_result cmd_ratrelwarp(bool, const command_args&);
cmd_result cmd_ratclick(bool, const command_args&);
cmd_result cmd_rathold(bool, const command_args&);
cmd_result cmd_redisplay(bool, const command_args&);
cmd_result cmd_setenv(bool, const command_args&);
cmd_result cmd_startup_message(bool, const command_args&);
cmd_result cmd_tmpwm(bool, const command_args&);
cmd_result cmd_unsetenv(bool, const command_args&);
cmd_result cmd_verbexec(bool, const command_args&);
cmd_result cmd_warp(bool, const command_args&);
cmd_result cmd_gdelete(bool, const command_args&);
cmd_result cmd_gmerge(bool, const command_args&);
cmd_result cmd_gmove(bool, const command_args&);
cmd_result cmd_gnew(bool, const command_args&);
cmd_result cmd_gnewbg(bool, const command_args&);
cmd_result cmd_gnext(bool, const command_args&);
cmd_result cmd_gprev(bool, const command_args&);
cmd_result cmd_gselect(bool, const command_args&);
cmd_result cmd_putsel(bool, const command_args&);
cmd_result cmd_getsel(bool, const command_args&);
// The prompt of exec and verbexec: the shell prefix at start-up (core/programs.cpp).
extern char shell_prompt[];

namespace {

using k = arg_kind;

// The first number of a row equals the count of argument specs in its braces, and neither of the
// next two exceeds it: link has two specs and the numbers 2, 1, 1. When an argument is added or
// removed, the specs and the numbers must change together. A kind accepted by is_free_text_kind
// appears only as the last spec of a row, as in setenv, where a word is followed by rest_of_line.
// Each name occurs once and its handler is cmd_ plus that name. The array's length follows from
// its rows, so no separate count needs updating.
constexpr command_entry command_table[] = {
    {"abort", cmd_abort, 0, 0, 0, {}},
    {"addhook", cmd_addhook, 2, 2, 2, {{k::hook_ref, "Hook: "}, {k::rest_of_line, "Command: "}}},
    {"alias", cmd_alias, 2, 2, 2, {{k::word, "Alias: "}, {k::rest_of_line, "Command: "}}},
    {"banish", cmd_banish, 0, 0, 0, {}},
    {"chdir", cmd_chdir, 1, 0, 0, {{k::rest_of_line, "Dir: "}}},
    {"clrunmanaged", cmd_clrunmanaged, 0, 0, 0, {}},
    {"colon", cmd_colon, 1, 0, 0, {{k::rest_of_line, ""}}},
    {"curframe", cmd_curframe, 0, 0, 0, {}},
    {"definekey", cmd_definekey, 3, 3, 3,
     {{k::keymap_ref, "Keymap: "}, {k::key_desc, "Key: "}, {k::rest_of_line, "Command: "}}},
    {"undefinekey", cmd_undefinekey, 2, 2, 2, {{k::keymap_ref, "Keymap: "}, {k::key_desc, "Key: "}}},
    {"delete", cmd_delete, 0, 0, 0, {}},
    {"delkmap", cmd_delkmap, 1, 1, 1, {{k::keymap_ref, "Keymap: "}}},
    {"echo", cmd_echo, 1, 1, 1, {{k::raw_text, "Echo: "}}},
    {"escape", cmd_escape, 1, 1, 1, {{k::key_desc, "Key: "}}},
    {"exec", cmd_exec, 1, 1, 1, {{k::shell_command, shell_prompt}}},
    {"fdump", cmd_fdump, 1, 0, 0, {{k::number, ""}}},
    {"focus", cmd_focus, 0, 0, 0, {}},
    {"focusprev", cmd_focusprev, 0, 0, 0, {}},
    {"focusdown", cmd_focusdown, 0, 0, 0, {}},
    {"focuslast", cmd_focuslast, 0, 0, 0, {}},
    {"focusleft", cmd_focusleft, 0, 0, 0, {}},
    {"focusright", cmd_focusright, 0, 0, 0, {}},
    {"focusup", cmd_focusup, 0, 0, 0, {}},
    {"frestore", cmd_frestore, 1, 1, 1, {{k::rest_of_line, "Frames: "}}},
    {"fselect", cmd_fselect, 1, 1, 1, {{k::frame_ref, ""}}},
    {"gdelete", cmd_gdelete, 1, 0, 0, {{k::group_ref, "Group:"}}},
    {"getenv", cmd_getenv, 1, 1, 1, {{k::word, "Variable: "}}},
    {"gmerge", cmd_gmerge, 1, 1, 1, {{k::group_ref, "Group: "}}},
    {"gmove", cmd_gmove, 1, 1, 1, {{k::group_ref, "Group: "}}},
    {"gnew", cmd_gnew, 1, 1, 1, {{k::word, "Name: "}}},
    {"gnewbg", cmd_gnewbg, 1, 1, 1, {{k::word, "Name: "}}},
    {"gnext", cmd_gnext, 0, 0, 0, {}},
    {"gprev", cmd_gprev, 0, 0, 0, {}},
    {"gravity", cmd_gravity, 1, 0, 1, {{k::gravity_name, "Gravity: "}}},
    {"groups", cmd_groups, 0, 0, 0, {}},
    {"gselect", cmd_gselect, 1, 1, 1, {{k::group_ref, "Group: "}}},
    {"help", cmd_help, 1, 0, 0, {{k::keymap_ref, "Keymap: "}}},
    {"hsplit", cmd_hsplit, 1, 0, 0, {{k::word, "Split: "}}},
    {"info", cmd_info, 0, 0, 0, {}},
    {"kill", cmd_kill, 0, 0, 0, {}},
    {"lastmsg", cmd_lastmsg, 0, 0, 0, {}},
    {"license", cmd_license, 0, 0, 0, {}},
    {"link", cmd_link, 2, 1, 1, {{k::word, "Key: "}, {k::keymap_ref, "Keymap: "}}},
    {"listhook", cmd_listhook, 1, 1, 1, {{k::hook_ref, "Hook: "}}},
    {"meta", cmd_meta, 1, 0, 0, {{k::key_desc, "key: "}}},
    {"msgwait", cmd_msgwait, 1, 0, 0, {{k::number, ""}}},
    {"newkmap", cmd_newkmap, 1, 1, 1, {{k::word, "Keymap: "}}},
    {"newwm", cmd_newwm, 1, 1, 1, {{k::rest_of_line, "Switch to wm: "}}},
    {"next", cmd_next, 0, 0, 0, {}},
    {"nextscreen", cmd_nextscreen, 0, 0, 0, {}},
    {"number", cmd_number, 2, 1, 1, {{k::number, "Number: "}, {k::number, "Number: "}}},
    {"only", cmd_only, 0, 0, 0, {}},
    {"other", cmd_other, 0, 0, 0, {}},
    {"prev", cmd_prev, 0, 0, 0, {}},
    {"prevscreen", cmd_prevscreen, 0, 0, 0, {}},
    {"quit", cmd_quit, 0, 0, 0, {}},
    {"ratwarp", cmd_ratwarp, 2, 2, 2, {{k::number, "X: "}, {k::number, "Y: "}}},
    {"ratrelwarp", cmd_ratrelwarp, 2, 2, 2, {{k::number, "X: "}, {k::number, "Y: "}}},
    {"ratclick", cmd_ratclick, 1, 0, 0, {{k::number, "Button: "}}},
    {"rathold", cmd_rathold, 2, 1, 1, {{k::word, "State: "}, {k::number, "Button: "}}},
    {"readkey", cmd_readkey, 1, 1, 1, {{k::keymap_ref, "Keymap: "}}},
    {"redisplay", cmd_redisplay, 0, 0, 0, {}},
    {"remhook", cmd_remhook, 2, 2, 2, {{k::hook_ref, "Hook: "}, {k::rest_of_line, "Command: "}}},
    {"remove", cmd_remove, 0, 0, 0, {}},
    {"resize", cmd_resize, 2, 0, 2, {{k::number, ""}, {k::number, ""}}},
    {"restart", cmd_restart, 0, 0, 0, {}},
    {"rudeness", cmd_rudeness, 1, 0, 0, {{k::number, "Rudeness: "}}},
    {"select", cmd_select, 1, 0, 1, {{k::rest_of_line, "Select window: "}}},
    {"set", cmd_set, 2, 0, 0, {{k::setting_ref, ""}, {k::rest_of_line, ""}}},
    {"setenv", cmd_setenv, 2, 2, 2, {{k::word, "Variable: "}, {k::rest_of_line, "Value: "}}},
    {"shrink", cmd_shrink, 0, 0, 0, {}},
    {"source", cmd_source, 1, 1, 1, {{k::rest_of_line, "File: "}}},
    {"sselect", cmd_sselect, 1, 1, 1, {{k::number, "Screen: "}}},
    {"startup_message", cmd_startup_message, 1, 1, 1, {{k::word, "Startup message: "}}},
    {"time", cmd_time, 0, 0, 0, {}},
    {"title", cmd_title, 1, 1, 1, {{k::rest_of_line, "Set window's title to: "}}},
    {"tmpwm", cmd_tmpwm, 1, 1, 1, {{k::rest_of_line, "Tmp wm: "}}},
    {"unalias", cmd_unalias, 1, 1, 1, {{k::word, "Alias: "}}},
    {"unmanage", cmd_unmanage, 1, 1, 0, {{k::rest_of_line, "Unmanage: "}}},
    {"unsetenv", cmd_unsetenv, 1, 1, 1, {{k::word, "Variable: "}}},
    {"verbexec", cmd_verbexec, 1, 1, 1, {{k::shell_command, shell_prompt}}},
    {"version", cmd_version, 0, 0, 0, {}},
    {"vsplit", cmd_vsplit, 1, 0, 0, {{k::word, "Split: "}}},
    {"warp", cmd_warp, 1, 1, 1, {{k::word, "Warp State: "}}},
    {"windows", cmd_windows, 1, 0, 0, {{k::rest_of_line, ""}}},
    {"cnext", cmd_cnext, 0, 0, 0, {}},
    {"cother", cmd_cother, 0, 0, 0, {}},
    {"cprev", cmd_cprev, 0, 0, 0, {}},
    {"dedicate", cmd_dedicate, 1, 0, 0, {{k::number, ""}}},
    {"describekey", cmd_describekey, 1, 1, 1, {{k::keymap_ref, "Keymap: "}}},
    {"inext", cmd_inext, 0, 0, 0, {}},
    {"iother", cmd_iother, 0, 0, 0, {}},
    {"iprev", cmd_iprev, 0, 0, 0, {}},
    {"prompt", cmd_prompt, 1, 0, 0, {{k::rest_of_line, ""}}},
    {"sdump", cmd_sdump, 0, 0, 0, {}},
    {"sfdump", cmd_sfdump, 0, 0, 0, {}},
    {"undo", cmd_undo, 0, 0, 0, {}},
    {"putsel", cmd_putsel, 1, 1, 1, {{k::raw_text, "Text: "}}},
    {"getsel", cmd_getsel, 0, 0, 0, {}},
};

} // namespace

// The array is private to this source, so these two functions are the way in from other modules.
// The pointer stays valid for the whole run because the array has static storage, and the rows are
// const, so callers can read but not alter them.
const command_entry* command_table_begin() { return std::begin(command_table); }
// Points one past the last row and must not be dereferenced. A loop runs from begin while the
// pointer differs from this one, and the difference of the two is the number of commands. Rows
// added at the bottom are included without a change here.
const command_entry* command_table_end() { return std::end(command_table); }
