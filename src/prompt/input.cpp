// The line editor of every prompt: key table, edits, completion and the input window.
#include "prompt/input.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <iterator>

#include "bar/bar.h"
#include "core/globals.h"
#include "core/stacking.h"
#include "core/state.h"
#include "core/utf8.h"
#include "core/xhelpers.h"
#include "keys/keyboard.h"
#include "selection/selection.h"
#include "text/text.h"

// Turns key presses into edits of one UTF-8 line and shows the result in the screen's input
// window. read_input_line runs the session: it maps the window, takes the keyboard and passes each
// key to edit_line, whose edit_result decides whether to redraw, flash or stop. The actions work
// on a shared prompt_line, whose cursor is a byte offset moved by whole characters. Killed text
// and yanks pass through that line's selection access. The completion set's fresh flag links
// editing with completion: ordinary edits set it, and the next completion then asks its source
// again.
const selection_access primary_selection_access = {set_selection_chars, get_selection_text};

namespace {

// X sizes and coordinates are 16-bit on the wire; a longer line (a large yank)
// is drawn cut off instead of at wrapped-around places.
constexpr int largest_window_side = 32767;

// Both fields are compared for exact equality, so a key held with an additional modifier does not
// match its entry. The action gets the whole prompt line and reports what it did through its
// result.
struct editor_key {
    KeySym keysym;
    unsigned int modifiers;
    edit_result (*action)(prompt_line&);
};

// Looked up in this order; the first entry with both keysym and modifiers
// equal decides.
constexpr editor_key editor_keys[] = {
    {XK_g, mod_control, abort_input},
    {XK_Escape, 0, abort_input},
    {XK_f, mod_control, forward_character},
    {XK_Right, 0, forward_character},
    {XK_b, mod_control, backward_character},
    {XK_Left, 0, backward_character},
    {XK_f, mod_meta, forward_word},
    {XK_b, mod_meta, backward_word},
    {XK_a, mod_control, beginning_of_line},
    {XK_Home, 0, beginning_of_line},
    {XK_e, mod_control, end_of_line},
    {XK_End, 0, end_of_line},
    {XK_d, mod_control, delete_character},
    {XK_Delete, 0, delete_character},
    {XK_BackSpace, 0, backward_delete_character},
    {XK_BackSpace, mod_meta, backward_kill_word},
    {XK_d, mod_meta, kill_word},
    {XK_k, mod_control, kill_line},
    {XK_u, mod_control, backward_kill_line},
    {XK_y, mod_control, yank},
    {XK_p, mod_control, history_back},
    {XK_Up, 0, history_back},
    {XK_n, mod_control, history_forward},
    {XK_Down, 0, history_forward},
    {XK_Return, 0, submit_input},
    {XK_KP_Enter, 0, submit_input},
    {XK_Tab, 0, complete_forward},
    {XK_ISO_Left_Tab, 0, complete_backward},
};

// Words are runs of letters and digits. Beyond ASCII, whatever the locale,
// every character counts as a letter except the blanks, punctuation and
// symbols of the Latin-1 supplement and the general and CJK punctuation.
bool word_char(char32_t c) {
    // isalnum is defined only for unsigned char values and EOF, so it is asked about ASCII alone.
    if (c < 0x80)
        return std::isalnum(static_cast<int>(c)) != 0;
    // 0xD7 and 0xF7 are the multiplication and division signs, which sit among the accented
    // letters and so need naming one by one. The replacement character ends a word too.
    const bool punctuation = (c >= 0xA0 && c <= 0xBF) || c == 0xD7 || c == 0xF7 ||
                             (c >= 0x2000 && c <= 0x206F) || (c >= 0x3000 && c <= 0x303F) ||
                             c == replacement_character;
    return !punctuation;
}

char32_t char_at(const std::string& text, std::size_t i) {
    return utf8_decode(text, i);
}

// Skips what lies before the next word, then the word itself, so the result is the word's end and
// not the start of the one after. In "ls -la" from offset 2 it passes the blank and the dash, then
// "la", and gives 6. With no word left it gives the text's size.
std::size_t end_of_next_word(const std::string& text, std::size_t from) {
    std::size_t i = from;
    while (i < text.size() && !word_char(char_at(text, i)))
        i = utf8_next(text, i);
    while (i < text.size() && word_char(char_at(text, i)))
        i = utf8_next(text, i);
    return i;
}

// The mirror of end_of_next_word. It tests the character before i, because the cursor stands
// between characters. In "ls -la" offset 6 leads to 4, and offset 4 leads over the dash and the
// blank to 0.
std::size_t start_of_previous_word(const std::string& text, std::size_t from) {
    std::size_t i = from;
    while (i > 0 && !word_char(char_at(text, utf8_prev(text, i))))
        i = utf8_prev(text, i);
    while (i > 0 && word_char(char_at(text, utf8_prev(text, i))))
        i = utf8_prev(text, i);
    return i;
}

// Must be called before the range is erased, as it passes a pointer into the line's own text.
// Without a selection or a store function the killed text is simply dropped.
void store_killed(prompt_line& line, std::size_t from, std::size_t to) {
    if (line.selection && line.selection->store)
        line.selection->store(line.text.data() + from, to - from);
}

// Replaces everything before the cursor with the candidate and keeps what follows it. With "foc x"
// and the cursor at 3, the candidate "focus" gives "focus x" and the cursor at 5. Without a
// candidate the line stays untouched.
edit_result complete(prompt_line& line, completion_direction direction) {
    std::optional<std::string> candidate =
        complete_candidate(line.completions, line.text.substr(0, line.cursor), direction);
    if (!candidate)
        return edit_result::nothing;
    line.text.erase(0, line.cursor);
    line.cursor = 0;
    insert_text(line, *candidate);
    // The result of insert_text is not passed on: edit_line would take "inserted" for an ordinary
    // edit and start a new cycle on each Tab.
    return edit_result::completed;
}

// Only the partial text's length is compared, so the candidate may be longer: "fo" matches
// "Focus".
bool matches_partial(const std::string& candidate, const std::string& partial) {
    return strncase_equal(candidate.c_str(), partial.c_str(), partial.size());
}

int font_width(const char* chars, int count) {
    return count > 0 ? measure_text({chars, static_cast<std::size_t>(count)}) : 0;
}

// The lower bound is needed because X refuses windows of zero width or height. The argument is
// long so that sums are limited here rather than overflowing an int earlier.
int clamp_side(long v) {
    return static_cast<int>(std::clamp<long>(v, 1, largest_window_side));
}

// Limits the bytes given to the measuring function, which also keeps the conversion to int in
// range.
int text_count(std::size_t n) {
    return static_cast<int>(std::min<std::size_t>(n, largest_window_side));
}

} // namespace

prompt_line make_prompt_line(const std::string& prompt, const std::string& initial,
                             completion_source source, const selection_access* selection) {
    prompt_line line;
    line.prompt = prompt;
    line.text = initial;
    line.cursor = initial.size();
    // Room for 100 more bytes before insert_text has to grow the text.
    line.capacity = initial.size() + 100;
    line.text.reserve(line.capacity);
    // A null source becomes the one without candidates, so Tab then finds nothing instead of
    // calling a null pointer.
    line.completions.source = source ? source : no_candidates;
    line.selection = selection;
    return line;
}

// ---------------------------------------------------------------------------
// Editing actions

edit_result abort_input(prompt_line&) {
    return edit_result::aborted;
}

edit_result forward_character(prompt_line& line) {
    // At the end there is nothing to pass, and the result makes read_input_line flash the window.
    if (line.cursor >= line.text.size())
        return edit_result::nothing;
    line.cursor = utf8_next(line.text, line.cursor);
    return edit_result::moved;
}

edit_result backward_character(prompt_line& line) {
    if (line.cursor == 0)
        return edit_result::nothing;
    line.cursor = utf8_prev(line.text, line.cursor);
    return edit_result::moved;
}

// Reports a move even when the cursor is already at the end, so the window is redrawn rather than
// flashed and the completion cycle starts afresh.
edit_result forward_word(prompt_line& line) {
    line.cursor = end_of_next_word(line.text, line.cursor);
    return edit_result::moved;
}

edit_result backward_word(prompt_line& line) {
    line.cursor = start_of_previous_word(line.text, line.cursor);
    return edit_result::moved;
}

edit_result beginning_of_line(prompt_line& line) {
    line.cursor = 0;
    return edit_result::moved;
}

edit_result end_of_line(prompt_line& line) {
    line.cursor = line.text.size();
    return edit_result::moved;
}

edit_result delete_character(prompt_line& line) {
    if (line.cursor >= line.text.size())
        return edit_result::nothing;
    // Removes all bytes of the character under the cursor. Unlike the kill actions, single
    // deletions do not touch the selection.
    line.text.erase(line.cursor, utf8_next(line.text, line.cursor) - line.cursor);
    return edit_result::deleted;
}

edit_result backward_delete_character(prompt_line& line) {
    if (line.cursor == 0)
        return edit_result::nothing;
    // The start is found before erasing, since it is both where the erased bytes begin and the new
    // cursor position.
    const std::size_t start = utf8_prev(line.text, line.cursor);
    line.text.erase(start, line.cursor - start);
    line.cursor = start;
    return edit_result::deleted;
}

// Kills from the cursor to the end of the next word, including blanks and punctuation in between.
// At the end of the line nothing is stored, so an earlier kill is not overwritten by an empty one.
edit_result kill_word(prompt_line& line) {
    if (line.cursor < line.text.size()) {
        const std::size_t end = end_of_next_word(line.text, line.cursor);
        store_killed(line, line.cursor, end);
        line.text.erase(line.cursor, end - line.cursor);
    }
    return edit_result::deleted;
}

edit_result backward_kill_word(prompt_line& line) {
    if (line.cursor > 0) {
        const std::size_t start = start_of_previous_word(line.text, line.cursor);
        store_killed(line, start, line.cursor);
        line.text.erase(start, line.cursor - start);
        // The cursor must follow the erased bytes back, or it would point past the text that was
        // behind it.
        line.cursor = start;
    }
    return edit_result::deleted;
}

edit_result kill_line(prompt_line& line) {
    if (line.cursor < line.text.size()) {
        store_killed(line, line.cursor, line.text.size());
        line.text.resize(line.cursor);
    }
    return edit_result::deleted;
}

edit_result backward_kill_line(prompt_line& line) {
    if (line.cursor == 0)
        return edit_result::nothing;
    store_killed(line, 0, line.cursor);
    line.text.erase(0, line.cursor);
    line.cursor = 0;
    return edit_result::deleted;
}

// A missing fetch function and a selection without text both count as nothing done. Text that is
// fetched goes in at the cursor like typed text.
edit_result yank(prompt_line& line) {
    if (!line.selection || !line.selection->fetch)
        return edit_result::nothing;
    std::optional<std::string> text = line.selection->fetch();
    if (!text)
        return edit_result::nothing;
    // A zero byte would end the line early wherever it is used as a C string.
    return insert_text(line, text->substr(0, text->find('\0')));
}

// There is no history: both keys only say that nothing happened.
edit_result history_back(prompt_line&) {
    return edit_result::nothing;
}
edit_result history_forward(prompt_line&) {
    return edit_result::nothing;
}

edit_result submit_input(prompt_line&) {
    return edit_result::done;
}

edit_result complete_forward(prompt_line& line) {
    return complete(line, completion_direction::forward);
}

edit_result complete_backward(prompt_line& line) {
    return complete(line, completion_direction::backward);
}

edit_result insert_text(prompt_line& line, const std::string& text) {
    const std::size_t n = text.size();
    // Keeps one byte of the capacity spare; the first test stops capacity - 1 from wrapping around
    // at zero. A line begun with "abc" has capacity 103: inserting 99 bytes fits, while inserting
    // 100 raises it by 200 to 303.
    if (line.capacity < 1 || line.capacity - 1 < line.text.size() + n) {
        line.capacity += n + 100;
        line.text.reserve(line.capacity);
    }
    line.text.insert(line.cursor, text);
    // The cursor advances by bytes, not characters, to land just behind the inserted text.
    line.cursor += n;
    return edit_result::inserted;
}

edit_result edit_line(prompt_line& line, KeySym keysym, unsigned int modifiers,
                      const std::string& text) {
    edit_result result = edit_result::nothing;
    const editor_key* entry =
        std::find_if(std::begin(editor_keys), std::end(editor_keys), [&](const editor_key& k) {
            return k.keysym == keysym && k.modifiers == modifiers;
        });
    // The table comes before the text, so Return submits instead of inserting its control
    // character. A key with modifiers but no entry inserts nothing and leaves the result at
    // "nothing".
    if (entry != std::end(editor_keys))
        result = entry->action(line);
    else if (modifiers == 0)
        result = insert_text(line, text);
    // A change that is not a completion starts a new cycle from the text then
    // before the cursor; a completion keeps the cycle going.
    if (result == edit_result::inserted || result == edit_result::deleted ||
        result == edit_result::moved)
        line.completions.fresh = true;
    return result;
}

// ---------------------------------------------------------------------------
// Completion

std::optional<std::string> complete_candidate(completion_set& c, const std::string& prefix,
                                              completion_direction direction) {
    // The prefix matters only while the set is fresh. Later calls in the same cycle get the
    // candidate inserted last as their prefix, so they match against the stored partial text
    // instead.
    const bool forward = direction == completion_direction::forward;
    if (c.fresh) {
        c.candidates = c.source ? c.source(prefix) : std::vector<std::string>{};
        c.fresh = false;
        c.partial = prefix;
        if (c.candidates.empty()) {
            // As fresh is already cleared, further completions give none without asking the source
            // again, until an edit sets it.
            c.current = -1;
            return std::nullopt;
        }
        const int n = static_cast<int>(c.candidates.size());
        // Forward begins with the first candidate and backward with the last. If that one does not
        // match the partial text, the search below goes on from it.
        c.current = forward ? 0 : n - 1;
        if (matches_partial(c.candidates[c.current], *c.partial))
            return c.candidates[c.current];
    }
    if (c.current < 0 || c.candidates.empty() || !c.partial)
        return std::nullopt;
    const int n = static_cast<int>(c.candidates.size());
    // Visits every other candidate once, wrapping around, but not the current one. A sole matching
    // candidate is therefore offered once, and the next Tab finds nothing.
    for (int step = 1; step < n; ++step) {
        // Adding n keeps the dividend from going negative: with three candidates, going back one
        // from index 0 gives (0 - 1 + 3) % 3 = 2.
        const int i = forward ? (c.current + step) % n : (c.current - step + n) % n;
        if (matches_partial(c.candidates[i], *c.partial)) {
            c.current = i;
            return c.candidates[i];
        }
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// The input window

input_layout layout_input_window(const prompt_line& line, const bar_metrics& m, int max_char_width,
                                 int ascent, int descent, int inputwidth) {
    // Without a measuring function, or with no characters, the width is 0, so the layout can be
    // computed without a font.
    auto width_of = [&](const char* chars, std::size_t n) {
        return m.measure && n > 0 ? m.measure(chars, text_count(n)) : 0;
    };
    const long prompt_w = width_of(line.prompt.data(), line.prompt.size());
    const long text_w = width_of(line.text.data(), line.text.size());
    input_layout l;
    // One maximum character width is added to leave room for the cursor behind the text. With a
    // prompt of 10, a text of 50, padding 4 and a widest character of 12, this is 80; an
    // inputwidth of 200 then raises the window to 10 + 200 = 210.
    const long natural = static_cast<long>(max_char_width) + 2L * m.pad_x + prompt_w + text_w;
    l.width = clamp_side(std::max(natural, prompt_w + inputwidth));
    l.height = clamp_side(2L * m.pad_y + m.line_height);
    l.prompt_x = m.pad_x;
    l.text_x = clamp_side(m.pad_x + prompt_w);
    l.baseline = ascent + m.pad_y;
    // Keeps a cursor beyond the text from making the measurements below read past its end.
    const std::size_t cursor = std::min(line.cursor, line.text.size());
    // The cursor starts where the text before it ends. Its width further down is that of the whole
    // character under it, however many bytes that takes.
    l.cursor.x = static_cast<int>(std::min<long>(
        m.pad_x + prompt_w + width_of(line.text.data(), cursor), largest_window_side));
    l.cursor.y = m.pad_y;
    // At the end there is no character under the cursor: a space's width.
    l.cursor.width = cursor < line.text.size() ? width_of(line.text.data() + cursor,
                                                          utf8_next(line.text, cursor) - cursor)
                                               : width_of(" ", 1);
    // Together with the top at pad_y, this spans the font's ascent above the baseline and its
    // descent below.
    l.cursor.height = ascent + descent;
    return l;
}

namespace {

bar_metrics input_metrics() {
    bar_metrics m;
    m.measure = font_width;
    m.line_height = line_height();
    m.pad_x = wm.set.barpadding[0];
    m.pad_y = wm.set.barpadding[1];
    return m;
}

// The input method, opened by the first prompt: it reads the locale's whole
// table of compose sequences, which a manager that never prompts can spare.
// It is Xlib's own, which composes dead keys and compose sequences: a server
// named by XMODIFIERS would answer through events that the prompt, reading
// key presses only while it holds the keyboard, never hands it.
XIM input_method() {
    // One attempt is made for the life of the process. The flag is set before trying, so after a
    // failure later prompts get null at once and work without an input method.
    if (wm.input_method || wm.input_method_opened)
        return wm.input_method;
    wm.input_method_opened = true;
    // The modifiers have to be set before XOpenIM, which chooses the input method by them.
    if (!XSupportsLocale() || !XSetLocaleModifiers("@im=none"))
        return nullptr;
    wm.input_method = XOpenIM(wm.display, nullptr, nullptr, nullptr);
    return wm.input_method;
}

// A context that inverts what it fills: foreground exclusive-or background.
GC make_invert_gc(screen_info& s) {
    // Exclusive-or with this value swaps the two colours, and doing it twice restores them. With
    // foreground 6 and background 3 the value is 5: 3 becomes 6, and 6 becomes 3. The caller frees
    // the context.
    XGCValues values;
    values.function = GXxor;
    values.foreground = s.foreground_pixel ^ s.background_pixel;
    return XCreateGC(wm.display, s.input_win, GCFunction | GCForeground, &values);
}

} // namespace

void draw_input_window(screen_info& s, const prompt_line& line) {
    Display* d = wm.display;
    const int ascent = font_ascent();
    const int descent = font_descent();
    const int max_width = font_max_advance();
    const input_layout l =
        layout_input_window(line, input_metrics(), max_width, ascent, descent, wm.set.inputwidth);

    note_pointer_may_cross();
    XMoveResizeWindow(d, s.input_win, bar_left_position(s, l.width), bar_top_position(s, l.height),
                      static_cast<unsigned>(l.width), static_cast<unsigned>(l.height));
    XClearWindow(d, s.input_win);
    XSync(d, False);
    if (!line.prompt.empty())
        draw_text(s, s.input_win, l.prompt_x, l.baseline, line.prompt);
    if (!line.text.empty())
        draw_text(s, s.input_win, l.text_x, l.baseline, line.text);

    if (l.cursor.width > 0 && l.cursor.height > 0) {
        GC gc = make_invert_gc(s);
        XFillRectangle(d, s.input_win, gc, l.cursor.x, l.cursor.y,
                       static_cast<unsigned>(l.cursor.width),
                       static_cast<unsigned>(l.cursor.height));
        XFreeGC(d, gc);
    }
    XFlush(d);
}

void flash_input_window(screen_info& s) {
    Display* d = wm.display;
    Window root;
    int x, y;
    unsigned int width = 0, height = 0, border, depth;
    // Asks the server for the window's present size, so the flash covers it whatever the last
    // layout was. Zero means the request failed, and there is nothing to flash.
    if (!XGetGeometry(d, s.input_win, &root, &x, &y, &width, &height, &border, &depth))
        return;
    GC gc = make_invert_gc(s);
    XFillRectangle(d, s.input_win, gc, 0, 0, width, height);
    // Without this flush both fills could wait in Xlib's buffer and reach the server together
    // after the pause, and no flash would be seen.
    XFlush(d);
    usleep(15 * 1000);
    // The same fill again undoes the first, so the line need not be redrawn.
    XFillRectangle(d, s.input_win, gc, 0, 0, width, height);
    XFlush(d);
    XFreeGC(d, gc);
}

std::optional<std::string> read_input_line(const std::string& prompt, const std::string& initial,
                                           completion_source source) {
    Display* d = wm.display;
    if (!d || wm.screens.empty())
        return std::nullopt;
    screen_info& s = current_screen();
    prompt_line line = make_prompt_line(prompt, initial, source);

    close_bar(s);
    note_pointer_may_cross();
    raise_among_own(s.root_window, s.input_win);
    XMapWindow(d, s.input_win);
    XClearWindow(d, s.input_win);
    XSync(d, False);
    draw_input_window(s, line);

    // Without the keyboard no key would ever reach the prompt and the manager
    // would wait for one for good: a prompt that cannot have it gives up.
    input_grab keyboard = input_grab::keyboard(s.input_win);

    // The input method turns keys into text, dead keys and compose
    // sequences included; without one, keys give Latin-1 and Unicode keysyms.
    XIC ic = nullptr;
    if (XIM im = input_method())
        ic = XCreateIC(im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                       s.input_win, XNFocusWindow, s.input_win, nullptr);
    if (ic)
        XSetICFocus(ic);

    std::optional<std::string> answer;
    for (bool reading = keyboard.held(); reading;) {
        KeySym keysym = NoSymbol;
        unsigned int x_modifiers = 0;
        std::string text;
        wait_for_text_key(ic, &keysym, &x_modifiers, text);
        switch (edit_line(line, keysym, x_to_program_modifiers(x_modifiers), text)) {
        case edit_result::inserted:
        case edit_result::deleted:
        case edit_result::moved:
        case edit_result::completed:
            draw_input_window(s, line);
            break;
        case edit_result::nothing:
            flash_input_window(s);
            break;
        case edit_result::aborted:
            reading = false;
            break;
        case edit_result::done:
            answer = line.text;
            reading = false;
            break;
        }
    }

    if (ic)
        XDestroyIC(ic);
    keyboard.release();
    note_pointer_may_cross();
    XUnmapWindow(d, s.input_win);
    XSync(d, False);
    return answer;
}

// ---------------------------------------------------------------------------
// Prompting for a missing argument, and the argument of `prompt`

std::vector<std::string> no_candidates(const std::string&) {
    return {};
}

std::optional<cmd_result> prompt_for_argument(const arg_spec& spec, completion_source source,
                                              std::string& text) {
    // No value returned means that text holds the answer and the command can go on; a result means
    // that the command ends with it.
    std::optional<std::string> answer =
        read_input_line(spec.prompt ? spec.prompt : "", std::string(), source);
    // Giving up ends the command quietly; the handler is not called.
    if (!answer)
        return make_result(true);
    text = std::move(*answer);
    return std::nullopt;
}

// Later colons stay in the initial text: "Name:a:b" gives the prompt "Name:" and the text "a:b".
// Without a colon the whole argument is the prompt.
prompt_parts split_prompt_argument(const std::optional<std::string>& argument) {
    if (!argument)
        return {":", ""};
    const std::size_t colon = argument->find(':');
    if (colon == std::string::npos)
        return {*argument, ""};
    return {argument->substr(0, colon + 1), argument->substr(colon + 1)};
}

cmd_result cmd_prompt(bool, const command_args& args) {
    const prompt_parts parts =
        split_prompt_argument(!args.empty() ? args[0].text : std::optional<std::string>());
    std::optional<std::string> line = read_input_line(parts.prompt, parts.initial, no_candidates);
    if (!line)
        return make_result(true);
    // The typed line is passed as an argument to "%s" and not as the format, so a percent sign in
    // it is returned as typed.
    return make_result(true, "%s", line->c_str());
}
