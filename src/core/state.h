// The program-wide state: one instance, `wm`, for the life of the process.
#pragma once

#include <X11/Xlib.h>

#include <csignal>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/list.h"
#include "core/run.h"

struct frame;
struct number_pool;
struct text_font;
struct xft_library;

// The records the state holds by value; their behaviour lives with their subsystems.

// Room kept free at the four edges of a screen, in pixels.
struct edge_sizes {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const edge_sizes&, const edge_sizes&) = default;
};

// One X screen or Xinerama head, with the manager's own windows on it (screens/).
struct screen_info {
    GC text_gc = nullptr;
    Window root_window = None;
    Window bar_win = None;
    Window key_win = None;
    Window input_win = None;
    Window frame_indicator_win = None;
    Window help_win = None;
    int bar_shown = 0; // 0 hidden, 1 window list, 2 message
    int x_screen = 0;
    int head_number = 0;
    Colormap colormap = None;
    Cursor pointer_cursor = None;
    unsigned long foreground_pixel = 0;
    unsigned long background_pixel = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::string head_name; // the RandR monitor shown, when the server names it
    std::string display_env;
    list_link frame_list;
    number_pool* frame_numbers = nullptr;
    int current_frame_number = 0;
    // What the docks on this screen reserve at its edges (model/reserved).
    edge_sizes reserved;
    // Marks for the push step (push/): the window list on the bar shows
    // what is no longer so, or the bar is to show its text again.
    bool window_list_stale = false;
    bool bar_stale = false;
    // The bar was drawn since the last push, over everything then: it stays
    // above the windows the push raises.
    bool bar_drawn = false;
    // The pointer events the push selected on the root beside the manager's
    // own mask, for focus by the pointer (push/pointer_events.h).
    long root_pointer_events = 0;

    screen_info() = default;
    screen_info(const screen_info&) = delete;
    screen_info& operator=(const screen_info&) = delete;
};

// A rectangle in root coordinates.
struct area {
    int x, y, width, height;
    int right() const { return x + width; }
    int bottom() const { return y + height; }
    friend bool operator==(const area&, const area&) = default;
};

// One head of an X screen: a Xinerama rectangle, with the name of the RandR
// monitor it is (empty where the server names none).
struct head_info {
    std::string name;
    area box{};
    friend bool operator==(const head_info&, const head_info&) = default;
};

// The screen records. Heads come and go while the manager runs, and windows,
// frames and undo records point at their screen: each record keeps its
// address for as long as it lives, whatever is inserted or removed around it.
class screen_list {
  public:
    int size() const { return static_cast<int>(records_.size()); }
    bool empty() const { return records_.empty(); }
    screen_info& operator[](int i) { return *records_[static_cast<std::size_t>(i)]; }
    const screen_info& operator[](int i) const { return *records_[static_cast<std::size_t>(i)]; }
    // The index of the record, or -1.
    int index_of(const screen_info& s) const {
        for (std::size_t i = 0; i < records_.size(); ++i)
            if (records_[i].get() == &s)
                return static_cast<int>(i);
        return -1;
    }
    screen_info& add() { return *records_.emplace_back(std::make_unique<screen_info>()); }
    // Takes the record out of the list; it is freed when the result goes.
    std::unique_ptr<screen_info> take(int i) {
        auto it = records_.begin() + i;
        std::unique_ptr<screen_info> out = std::move(*it);
        records_.erase(it);
        return out;
    }
    // Puts the records in the order of `order` (indexes into the present order).
    void reorder(const std::vector<int>& order) {
        std::vector<std::unique_ptr<screen_info>> sorted;
        for (int i : order)
            sorted.push_back(std::move(records_[static_cast<std::size_t>(i)]));
        records_ = std::move(sorted);
    }
    void clear() { records_.clear(); }

    struct iterator {
        std::vector<std::unique_ptr<screen_info>>::iterator at;
        screen_info& operator*() const { return **at; }
        iterator& operator++() {
            ++at;
            return *this;
        }
        bool operator==(const iterator&) const = default;
    };
    iterator begin() { return {records_.begin()}; }
    iterator end() { return {records_.end()}; }

  private:
    std::vector<std::unique_ptr<screen_info>> records_;
};

// The X modifier bits behind the program's own modifiers (keys/).
struct modifier_masks {
    unsigned int meta = 0;
    unsigned int alt = 0;
    unsigned int super = 0;
    unsigned int hyper = 0;
    unsigned int num_lock = 0;
    unsigned int scroll_lock = 0;
};

// The text of the primary selection the manager holds (selection/).
struct selection_store {
    std::optional<std::string> text;
    std::size_t length = 0;
};

// A command-language alias: a name that stands for a command line (language/).
struct alias_entry {
    std::string name;
    std::string command;
};

// A hook: a named list of command lines run when something happens (language/hooks).
struct hook_list {
    const char* name;
    std::vector<std::string> lines;
    bool running = false; // a hook never runs again from inside itself

    explicit hook_list(const char* hook_name) : name(hook_name) {}
};

struct window_group;
struct managed_window;

// The properties the manager wrote on one window, as it wrote them, packed
// one after another in a single allocation (core/publish.cpp): a client has
// four of them, and a record with a string each would cost several times
// their bytes.
struct published_properties {
    std::vector<unsigned char> packed;
};

// A managed window in the client lists of the desktop hints.
struct client_entry {
    Window root = None;
    Window xid = None;
};

// What the desktop hints must bring up to date at the next refresh
// (hints/ewmh.h); everything else there is cheap enough to compare each time.
enum hint_change : unsigned {
    hint_client_list = 1u << 0,     // a window was mapped, withdrawn or destroyed
    hint_stacking = 1u << 1,        // a managed window was raised
    hint_window_desktops = 1u << 2, // the order of groups: every window's index
};

// The frames of a head that went (monitors/): its fdump text, windows by X
// id, and the frame area they tiled.
struct kept_layout {
    std::string name;
    std::string text;
    area frames_area{};
};

enum { winname_title = 0, winname_name = 1, winname_class = 2 };
enum { winliststyle_row = 0, winliststyle_column = 1 };
// What the pointer does to the focus: nothing, a press of a button, or also
// the pointer's entry into a window or a frame.
enum { mousefocus_none = 0, mousefocus_click = 1, mousefocus_sloppy = 2 };

// The settings, with the values every run starts with.
struct settings {
    int wingravity = NorthWestGravity;
    int transgravity = CenterGravity;
    int maxsizegravity = CenterGravity;
    int bargravity = NorthEastGravity;
    int inputwidth = 200;
    int border = 1;
    int barborder = 1;
    int barpadding[2] = {4, 0};
    int padding_left = 0, padding_top = 0, padding_right = 0, padding_bottom = 0;
    int resizeunit = 10;
    int msgwait = 5;
    std::string font_name = "9x15bold";
    std::string fgcolor = "black";
    std::string bgcolor = "white";
    int waitcursor = 1; // nonzero: readkey and describekey show the wait cursor
    std::string winfmt = "%n%s%t";
    int winname = winname_title;
    int winliststyle = winliststyle_column;
    std::string framesels;
    int maxundos = 20;
    bool startup_message = true;
    bool warp = false;
    int mousefocus = mousefocus_click;
    // Border colours of the focused window and of the others; empty: unset,
    // the borders keep the colour their clients gave them.
    std::string focuscolor;
    std::string unfocuscolor;
};

struct rudeness_flags {
    bool raise_transient = true;
    bool raise_normal = true;
    bool show_new_transient = true;
    bool show_new_normal = true;
};

// One client of the event stream (stream/): a window of its own to whose
// PW_EVENTS property the manager appends event lines.
struct event_subscriber {
    Window window = None;
    Window root = None;     // where it registered, and where it is listed
    std::string queued;     // lines of the current event, not yet written
    std::size_t unread = 0; // bytes written that the subscriber has not taken yet
    // The writes that the subscriber may not have taken yet: the serial of
    // each append request and its length. A deletion of the property tells
    // by its serial which of them it took.
    std::vector<std::pair<unsigned long, std::size_t>> in_flight;
};

// What happened, for the event stream: the model records each happening
// with the facts of that moment, in order, while the stream has
// subscribers; the push step turns them into lines (stream/).
enum class happening : unsigned char {
    window_managed,    // xid, number, group; text: title
    window_withdrawn,  // xid
    window_destroyed,  // xid
    window_focused,    // xid
    window_title,      // xid; text: title
    window_group,      // xid, number: group
    window_urgent,     // xid, number: 1 or 0
    window_fullscreen, // xid, number: 1 or 0
    frame_current,     // number: head, group: frame; xid: the window it shows
    screen_current,    // number: head
    layout,            // number: head (the text is taken when the line is written)
    group_created,     // number; text: name
    group_deleted,     // number
    group_merged,      // number: from, group: into
    group_selected,    // number; text: name
    heads,             // (the lines are taken when written)
    message,           // text
};

struct news_item {
    happening what;
    Window xid = None;
    int number = 0;
    int group = 0;
    std::string text;
};

struct event_stream {
    std::vector<event_subscriber> subscribers;
    Atom events = None;           // PW_EVENTS, on each subscriber's window
    Atom request = None;          // PW_EVENTS_REQUEST, the queue on a root
    Atom subscribers_atom = None; // PW_EVENTS_SUBSCRIBERS, the manager's list on a root
    // What the subscribers were last told, so that a repeat says nothing.
    Window reported_focus = None;
    int reported_screen = -1;
    int reported_frame = -1; // on reported_screen
    // Happenings not yet written as lines.
    std::vector<news_item> news;
};

// Xlib's own converters of the events that are folded as they are read
// (events/coalesce.cpp); each fold calls its converter first.
struct event_folding {
    using converter = Bool (*)(Display*, XEvent*, struct _xEvent*);
    converter configure_request = nullptr;
    converter property_notify = nullptr;
};

// A dock or desktop window: mapped where it asks, never managed (hints/struts).
struct kept_window {
    Window xid = None;
    Window root = None;
    bool dock = false;    // false: a desktop window, kept below everything
    area box{0, 0, 0, 0}; // its outer rectangle, root coordinates
    long strut[12] = {};  // left, right, top, bottom, then the start/end pairs
    bool has_strut = false;
};

// A window whose place in its root's stacking order the manager decides
// (core/stacking.h).
struct stacked_window {
    Window root = None;
    Window xid = None;
};

// Focus by the pointer, as X was told of it (push/pointer_events.h).
struct pointer_focus_state {
    // The mousefocus setting the buttons of every window were last grabbed
    // for; -1: the grabs are to be made again for all of them.
    int grabs_for = -1;
    // The one managed window whose buttons the push left ungrabbed (the
    // focused one), or None.
    Window ungrabbed = None;
    // A press froze the pointer (the grabs are synchronous): the push lets
    // it go on to the program once the focus is given.
    bool replay_press = false;
    // The serials of the push's root selections, whose refusal (another
    // client takes the presses there) is no sign of another manager.
    unsigned long root_select_first = 0;
    unsigned long root_select_last = 0;
    // Spans of the manager's requests that may move the pointer or what
    // lies under it (a warp, a window mapped, moved, raised or unmapped): a
    // crossing event with a serial inside one was caused by them, not by
    // the user. The push ends each span with a request of nothing, so that
    // the user's moves after it have a serial of their own. A span open
    // since `crossings_from` has not been ended yet.
    std::vector<std::pair<unsigned long, unsigned long>> own_requests;
    unsigned long crossings_from = 0;
    bool crossings_open = false;
};

struct wm_state {
    Display* display = nullptr;
    std::vector<std::string> saved_argv;

    Atom pw_command = None;
    Atom pw_command_request = None;
    Atom pw_command_result = None;
    Atom pw_selection = None;
    // The kept session, on the first screen's root (push/session.h).
    Atom pw_session = None;
    Atom wm_name = None;
    Atom wm_state_atom = None;
    Atom wm_change_state = None;
    Atom wm_protocols = None;
    Atom wm_delete_window = None;
    Atom wm_take_focus = None;
    Atom wm_colormap_windows = None;
    Atom compound_text = None;

    volatile sig_atomic_t alarm_pending = 0;
    volatile sig_atomic_t quit_requested = 0;
    volatile sig_atomic_t restart_requested = 0;
    volatile sig_atomic_t children_exited = 0;
    std::optional<std::string> pending_wm;
    // Programs started by exec, verbexec and tmpwm (programs/), newest
    // first. The SIGCHLD handler walks it: change it only with SIGCHLD blocked.
    list_link child_list;

    settings set{};
    text_font* font = nullptr; // the one font of all the manager's text (text/)
    // Xft and fontconfig, opened at the first fontconfig pattern (text/).
    const xft_library* xft = nullptr;
    // The character type the user's locale asked for, when the manager runs
    // with a UTF-8 one instead (app/); empty when they are the same.
    std::string user_ctype;
    XIM input_method = nullptr;       // for the text of keys typed at a prompt
    bool input_method_opened = false; // tried already (prompt/)
    rudeness_flags rudeness;

    // Screens, in head order (screens/); monitors/ adds and removes them as
    // heads come and go.
    screen_list screens;
    int current_screen_number = 0;
    bool xinerama_active = false;
    // Each X screen's root window size, read at start-up and after every
    // change of the heads (Xlib's own idea of it can speak of one head only).
    std::vector<area> root_areas;
    std::vector<head_info> xinerama_heads;
    // The screens are the heads of one X screen, and follow them (no -s, and
    // Xinerama heads or a single X screen).
    bool follow_heads = false;
    // RandR: its first event number (-1: the server has none), whether it
    // names monitors (1.5), and a notification not yet acted on.
    int randr_event_base = -1;
    bool randr_monitors = false;
    bool screen_change_pending = false;
    // Layouts of heads that went, by the head's name, to give back when it returns.
    std::vector<kept_layout> kept_layouts;
    number_pool* frame_numbers = nullptr;
    int frame_access_counter = 0;

    // Windows (model/window, model/manage).
    list_link mapped_windows;
    list_link unmapped_windows;
    number_pool* window_numbers = nullptr;
    int focus_counter = 1;
    std::vector<std::string> unmanaged_names;
    std::unordered_map<Window, managed_window*> windows_by_xid; // both lists, by xid
    // Managed windows, with their roots, in the order they were mapped and
    // bottom to top as the manager stacked them (model/manage, model/window). Arrays, not
    // rings: the lists are read whole at each map, and a thousand records
    // scattered in memory are slow to walk.
    std::vector<client_entry> client_order;
    std::vector<client_entry> stacking_order;
    // The most recently urgent window first (managed_window::urgent_link).
    list_link urgent_windows;

    // Desktop hints (hints/): the atoms by hints/ewmh.h's table, what must be
    // refreshed, and the time of the event being handled (CurrentTime when
    // it carries none).
    std::vector<Atom> hint_atoms;
    unsigned hint_changes = ~0u;
    // Windows that joined a group since the last refresh, with that group.
    std::vector<std::pair<managed_window*, window_group*>> hint_stale_windows;
    bool hints_published = false;
    // Bumped whenever a group is created or deleted: the desktop names are
    // rebuilt only then (names may be long, and hints refresh after every event).
    unsigned group_generation = 0;
    unsigned desktop_names_generation = ~0u;
    std::string desktop_names;     // _NET_DESKTOP_NAMES as last built
    int hint_border = -1;          // the border the frame extents were last written for
    Window hint_active_xid = None; // the active window as last found
    Time event_time = CurrentTime;
    event_folding folding;
    // Every property the manager owns on a root or a client, by window.
    std::unordered_map<Window, published_properties> published;

    // Groups (model/group).
    list_link all_groups;
    window_group* active_group = nullptr;
    number_pool* group_numbers = nullptr;

    // Frames (model/undo): the undo stack of frame_snapshot records, newest first.
    list_link undo_stack;
    int undo_count = 0;

    // Message bar (bar/): the last text shown, with its clamped marks, for `lastmsg`.
    std::optional<std::string> last_message;
    int last_mark_start = 0;
    int last_mark_end = 0;

    // The primary selection the manager holds (selection/).
    selection_store selection;
    // How long the owner of PRIMARY has to deliver it; tests shorten it
    // through PANEWARD_SELECTION_TIMEOUT_MS (app/).
    int selection_timeout_ms = 10000;
    // How long the bar stays up when this is above 0, instead of msgwait's
    // seconds (a msgwait of 0 still keeps it up); tests set it through
    // PANEWARD_MSGWAIT_MS (app/).
    int msgwait_override_ms = 0;
    // How long the frame indicator stays up; tests shorten it through
    // PANEWARD_FRAME_INDICATOR_MS (app/).
    int frame_indicator_timeout_ms = 1000;
    // TEXT, COMPOUND_TEXT, TARGETS and UTF8_STRING, interned with the first
    // request for the selection or the first fetch of it.
    Atom text_atom = None;
    Atom compound_text_atom = None;
    Atom targets_atom = None;
    Atom utf8_string_atom = None;

    // Keys (keys/).
    modifier_masks modifiers; // X bits of Meta, Alt, Super, Hyper and the locks
    list_link keymaps;        // top, root, then those made by newkmap
    KeySym prefix_keysym = 0; // the prefix key, program modifiers
    unsigned int prefix_modifiers = 0;
    // The key press being handled when a command runs from a key (for `meta`).
    XKeyEvent current_key_event{};
    // A command that is itself a link, run when the depth limit was reached,
    // would resolve and run again for ever: links run at most this deep.
    int link_depth = 0;
    // Whether the client library keeps a keyboard description of its own (it
    // does on every server with XKEYBOARD), asked once per display.
    Display* xkb_checked_for = nullptr;
    bool xkb_present = false;

    // The command language (language/): aliases in table order, how deep
    // alias expansions and `source` files nest now (and which files, by
    // device and inode), and the hooks.
    std::vector<alias_entry> aliases;
    int alias_depth = 0;
    int source_depth = 0;
    std::vector<std::pair<unsigned long long, unsigned long long>> files_being_sourced;
    std::vector<hook_list> hooks{std::begin(hook_names), std::end(hook_names)};
    // The prompt of exec and verbexec, built when first asked for (programs/).
    std::optional<std::string> shell_prompt;

    // The signal handlers only count; a byte on this pipe wakes the main loop's wait (app/).
    int wake_pipe[2] = {-1, -1};

    // The event stream's subscribers (stream/).
    event_stream stream;

    // What the push step (push/) is to make X agree with: the windows whose
    // mapping, geometry or WM_STATE may differ from what X was told, in the
    // order they changed; the windows raised, in order; the input focus the
    // model wants (a client's window or a screen's key window), given again
    // whenever focus_requests moves on; the frame indicator.
    std::vector<Window> marked_windows;
    std::vector<Window> raised_windows;
    // Windows whose pointer query is still to be answered (push/pointer_place).
    std::vector<Window> pointer_queries;
    Window wanted_focus = None;
    unsigned focus_requests = 0;
    unsigned pushed_focus_requests = 0;
    Window pushed_focus_window = None; // the client the last push focused, or None
    // The serial of the first request of the last push that gave the focus;
    // how often in a row the model has wanted it back since the focus went
    // to the root or to nothing (0: the last request was not such a return).
    unsigned long focus_given_serial = 0;
    unsigned focus_returns = 0;
    // Keyboard grabs the manager holds (core/xhelpers.h input_grab): its
    // modal commands (prompt, readkey, help, fselect, interactive resize).
    int keyboard_grabs = 0;
    // The indicator: its text, and the screen it shows on by head number
    // (-1: hidden); shown again whenever indicator_requests moves on.
    std::string indicator_text;
    int indicator_head = -1;
    unsigned indicator_requests = 0;
    unsigned pushed_indicator_requests = 0;
    bool borders_stale = false; // a colour setting changed: every border again
    bool colormap_due = false;  // the focused window's colormap changed
    // The root-wide desktop hints are compared at the next push, not only
    // the marked ones.
    bool hints_due = false;
    pointer_focus_state pointer;
    // The session text is made again at the next push, whatever was marked
    // (at start-up, and once another manager may have changed it).
    bool session_due = true;

    // Window types (hints/window_types), reserved space (model/reserved),
    // fullscreen (model/fullscreen) and window states.
    std::vector<kept_window> kept_windows; // docks and desktop windows, in map order
    // The fullscreen windows, kept above the docks, in the order they went fullscreen.
    std::vector<Window> kept_above;
    // The windows the manager manages or owns and has placed, bottom to top
    // on each root (the roots' entries interleave), as it stacked them
    // (core/stacking.h).
    std::vector<stacked_window> own_stacking;
    // The window whose border shows the focus colour, or None, and the
    // pixels of the two border colours by X screen (heads that come later
    // share them).
    Window focus_border_window = None;
    std::vector<unsigned long> focus_border_pixels;
    std::vector<unsigned long> unfocus_border_pixels;
};

extern wm_state wm;

// Screen lookups. The current screen is the one whose head number is the
// current screen number (the first screen when none is).
screen_info& current_screen();
screen_info* screen_of_root(Window root);
bool is_root_window(Window window);
// One of the manager's own windows (bar, key, input, frame indicator, help):
// on this screen, or under Xinerama on any head.
bool is_manager_window(Window window, const screen_info& screen);
// The screen an event on `root` belongs to: the current one under Xinerama.
screen_info* screen_of_event_root(Window root);

// Records a happening for the event stream, if it has subscribers.
inline void record_news(happening what, Window xid = None, int number = 0, int group = 0,
                        std::string text = {}) {
    if (!wm.stream.subscribers.empty())
        wm.stream.news.push_back(news_item{what, xid, number, group, std::move(text)});
}

// The requests from here on may move the pointer or what lies under it: the
// crossings they cause are the manager's own, which `sloppy` focus ignores
// (push/pointer_events.h ends the span).
inline void note_pointer_may_cross() {
    if (wm.set.mousefocus == mousefocus_sloppy && wm.display && !wm.pointer.crossings_open) {
        wm.pointer.crossings_open = true;
        wm.pointer.crossings_from = NextRequest(wm.display);
    }
}

inline void note_hint_change(unsigned what) {
    wm.hint_changes |= what;
}
// The window's hints are due again; `group` is the group it has just joined,
// when that is what changed (null: its desktop stays).
inline void note_window_hint_change(managed_window& win, window_group* group = nullptr) {
    wm.hint_stale_windows.emplace_back(&win, group);
}

// The settings every run starts with.
void set_initial_settings();

// Replaces `wm` by a fresh state with the initial settings, as before start-up.
// It frees nothing the old state pointed to: release that first.
void reset_state();
