// Frame records: creation, copying, release, the access stamp, lookups and the text forms.
#include "model/frame.h"
#include "core/state.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/command.h"
#include "core/globals.h"
#include "core/number.h"
#include "core/state.h"
#include "model/window.h"

// Creates, copies and frees frame records, finds them, and turns them into text and back. Numbers
// come from a pool reached through the screen; cloning, parsing and freeing a list leave that pool
// alone, so a record's lifetime and its number are managed separately. Writing goes through
// append_frame_text, and reading goes from layout_from_text through frame_from_text, which brings
// values into range and turns an X id back into a window number. Lookups are linear walks over the
// screens' lists.
frame* create_frame(screen_info& screen) {
    frame* f = new frame;
    f->number = number_pool_request(*screen.frame_numbers);
    return f;
}

void destroy_frame(screen_info& screen, frame* f) {
    number_pool_release(*screen.frame_numbers, f->number);
    delete f;
}

// The copy has the same number as its source, so releasing both would return one number twice.
frame* clone_frame(const frame& f) {
    return new frame(f);
}

void free_frame_list(list_link& frames) {
    // The walk deletes the entry it stands on, so it relies on each having fetched the next link
    // beforehand.
    for (frame& f : each<frame>(frames)) {
        list_unlink(f.link);
        delete &f;
    }
    // Leaves an empty head that can be filled again, as restore_frame_set does straight
    // afterwards.
    list_init(frames);
}

void frame_touch(frame& f) {
    // The frame gets the value from before the increment, so successive touches give rising
    // stamps, which last_frame compares.
    f.last_access = wm.frame_access_counter++;
}

screen_info* find_frame_screen(const frame& f) {
    for (int i = 0; i < wm.screens.size(); ++i)
        for (frame& g : each<frame>(wm.screens[i].frame_list))
            if (&g == &f)
                return &wm.screens[i];
    return nullptr;
}

int screen_frame_count(const screen_info& screen) {
    return static_cast<int>(list_count(screen.frame_list));
}

frame* focused_frame() {
    if (wm.screens.size() < 1)
        return nullptr;
    screen_info& s = current_screen();
    return screen_frame_by_number(s, s.current_frame_number);
}

frame* find_frame_by_number(int number) {
    for (int i = 0; i < wm.screens.size(); ++i)
        if (frame* f = screen_frame_by_number(wm.screens[i], number))
            return f;
    return nullptr;
}

// The X id of the mapped window with this number, 0 for none.
static Window window_id_of(int window_number) {
    if (window_number < 0)
        return None;
    // Only mapped windows are searched. A frame whose window is not among them is written with
    // :window 0 and reads back as empty.
    for (managed_window& w : each<managed_window>(wm.mapped_windows))
        if (w.number == window_number)
            return w.xid;
    return None;
}

namespace {

void append_number(std::string& out, long value) {
    // A 64-bit long takes at most 20 characters with its sign, so to_chars cannot run out of room
    // and its error code is not needed.
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// Every split and remove saves the layout for undo, so the text is written
// in one pass straight into `out` rather than through printf twice per
// frame; the result is the same as "(frame :number %d :x %d ... :dedicated %d)".
void append_frame_text(std::string& out, const frame& f) {
    out += "(frame :number ";
    append_number(out, f.number);
    out += " :x ";
    append_number(out, f.x);
    out += " :y ";
    append_number(out, f.y);
    out += " :width ";
    append_number(out, f.width);
    out += " :height ";
    append_number(out, f.height);
    out += " :window ";
    append_number(out, static_cast<long>(window_id_of(f.window_number)));
    out += " :last-access ";
    append_number(out, f.last_access);
    out += " :dedicated ";
    append_number(out, f.dedicated);
    // Joined to the last value without a space, so the reader gets a final word such as 1) and
    // stops because the words run out, not at its test for a lone parenthesis.
    out += ')';
}

long word_long_value(const std::string& word) {
    return std::strtol(word.c_str(), nullptr, 10);
}

// Words separated by runs of spaces (only spaces; tabs belong to words).
std::vector<std::string> space_words(const std::string& text) {
    std::vector<std::string> words;
    std::string::size_type i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        // Trailing spaces end here, so they add no empty word: "a  b " gives just "a" and "b".
        if (i >= text.size())
            break;
        std::string::size_type end = text.find(' ', i);
        if (end == std::string::npos)
            end = text.size();
        words.push_back(text.substr(i, end - i));
        i = end;
    }
    return words;
}

// Positions and sizes beyond what an X window can take are cut to it, so
// that no edge sum of a restored frame can overflow.
constexpr int max_coordinate = 32767;
constexpr int max_last_access = 1 << 30;

// A value equal to low is replaced too. With a border of 2 the size limit is 4, so a width of 4
// becomes 5 and at least one pixel remains between the borders. With low and replacement both 0 it
// is a plain floor.
int clamp_low(int v, int low, int replacement) {
    return v <= low ? replacement : v;
}

} // namespace

frame* frame_from_text(const std::string& text) {
    std::vector<std::string> words = space_words(text);
    // The parenthesis must be attached to the word, so "( frame" is refused, while leading spaces
    // are dropped by the split.
    if (words.empty() || words[0] != "(frame")
        return nullptr;

    frame* f = new frame;
    f->number = f->x = f->y = f->width = f->height = 0;
    f->last_access = f->dedicated = 0;
    long xid = 0;
    struct slot {
        const char* name;
        int* field;
    };
    const slot slots[] = {
        {":number", &f->number},       {":x", &f->x},           {":y", &f->y},
        {":width", &f->width},         {":height", &f->height}, {":last-access", &f->last_access},
        {":dedicated", &f->dedicated},
    };

    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w == ")") {
            if (i + 1 < words.size())
                report_error("Frame has trailing garbage\n");
            break;
        }
        int* field = nullptr;
        for (const slot& s : slots)
            if (w == s.name)
                field = s.field;
        // The window has no row in the table because its value is an X id read as a long, which is
        // resolved only after the loop.
        bool is_window = w == ":window";
        if (!field && !is_window) {
            // Only the name is skipped, so its value comes round next as a slot name: ":foo 7"
            // gives two reports.
            report_error("Unknown slot %s\n", w.c_str());
            continue;
        }
        // A slot name that ends the text has no value; it is ignored.
        if (i + 1 >= words.size())
            break;
        ++i;
        if (is_window)
            xid = word_long_value(words[i]);
        else
            *field = leading_int(words[i]);
    }

    const int border = wm.set.border;
    const int min_size_limit = 2 * border;
    f->number = clamp_low(f->number, 0, 0);
    f->x = clamp_low(f->x, 0, 0);
    f->y = clamp_low(f->y, 0, 0);
    f->width = clamp_low(f->width, min_size_limit, min_size_limit + 1);
    f->height = clamp_low(f->height, min_size_limit, min_size_limit + 1);
    if (f->last_access < 0)
        f->last_access = 0;
    // Far above any count a run reaches, and far enough below the top that
    // the access counter can still pass it.
    f->last_access = std::min(f->last_access, max_last_access);
    if (f->dedicated != 0 && f->dedicated != 1)
        f->dedicated = 1;
    // With both values at the cut, x + width is at most 65534, well inside an int.
    f->x = std::min(f->x, max_coordinate);
    f->y = std::min(f->y, max_coordinate);
    f->width = std::min(f->width, max_coordinate);
    f->height = std::min(f->height, max_coordinate);

    // A frame stays empty unless its id matches a window mapped now, so text naming a window that
    // has gone still gives a usable frame.
    f->window_number = -1;
    if (xid != 0)
        for (managed_window& w : each<managed_window>(wm.mapped_windows))
            if (static_cast<long>(w.xid) == xid) {
                f->window_number = w.number;
                break;
            }
    return f;
}

std::string frame_list_text(list_link& frames) {
    std::string text;
    for (frame& f : each<frame>(frames)) {
        append_frame_text(text, f);
        // The last frame gets a comma too; layout_from_text skips separators, so it yields no
        // empty piece there.
        text += ',';
    }
    return text;
}

std::string layout_to_text(screen_info& screen) {
    return frame_list_text(screen.frame_list);
}

std::optional<cmd_result> layout_from_text(const std::string& text, list_link& frames) {
    // Pieces between commas; a run of commas is one separator.
    bool any = false;
    for (std::string::size_type at = text.find_first_not_of(','); at != std::string::npos;
         at = text.find_first_not_of(',', at)) {
        const std::string::size_type end = text.find(',', at);
        const std::string piece = text.substr(at, end == std::string::npos ? end : end - at);
        // Without a further comma end is npos, and the next search from there finds nothing, which
        // ends the loop.
        at = end;
        any = true;
        frame* f = frame_from_text(piece);
        if (!f) {
            // Frames read before the bad piece are freed, so a failure never leaves a half-filled
            // list. Their numbers were not taken from the pool, so none go back.
            free_frame_list(frames);
            return make_result(false, "frestore: invalid frame format");
        }
        list_insert_back(f->link, frames);
    }
    // Empty text, or commas alone, is refused rather than read as a layout without frames.
    if (!any)
        return make_result(false, "frestore: invalid frame format");
    return std::nullopt;
}

std::string screens_layout_text() {
    std::string text;
    for (int i = 0; i < wm.screens.size(); ++i) {
        screen_info& s = wm.screens[i];
        // Under Xinerama the heads share one X screen, so only the head number tells them apart.
        const int number = wm.xinerama_active ? s.head_number : s.x_screen;
        for (frame& f : each<frame>(s.frame_list)) {
            append_frame_text(text, f);
            text += ' ';
            append_number(text, number);
            text += ',';
        }
    }
    return text;
}

frame* screen_frame_by_number(screen_info& screen, int number) {
    for (frame& f : each<frame>(screen.frame_list))
        if (f.number == number)
            return &f;
    return nullptr;
}

list_link* copy_frame_set(screen_info& screen) {
    list_link* set = new list_link;
    for (frame& f : each<frame>(screen.frame_list))
        list_insert_back(clone_frame(f)->link, *set);
    return set;
}

void restore_frame_set(screen_info& screen, list_link* set) {
    // The pool is not touched here: numbers held only by the dropped frames stay taken unless
    // release_frame_numbers ran before.
    free_frame_list(screen.frame_list);
    list_join(*set, screen.frame_list);
    // The join has moved the frames out, so only the head is left to delete, and the caller must
    // not use set again.
    delete set;
}

void release_frame_numbers(screen_info& screen) {
    // The records stay linked and keep their numbers, so a second call would return the same
    // numbers again.
    for (frame& f : each<frame>(screen.frame_list))
        number_pool_release(*screen.frame_numbers, f.number);
}

// The clones took no numbers from the pool, so dropping them gives none back.
void free_frame_set(list_link* set) {
    free_frame_list(*set);
    delete set;
}
