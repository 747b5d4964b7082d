// Groups: creation, lookup, membership and member numbers, moving, merging,
// removing and switching.
#include "model/group.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/command.h"
#include "core/number.h"
#include "core/run.h"
#include "core/state.h"
#include "model/news.h"
#include "model/window.h"

namespace {

// Keeps the window groups and their members. Each group has two lists: numbered members, in
// ascending order, and withdrawn members, which own no number. A window is enrolled as withdrawn,
// moves across when number_member gives it a number, comes back through unnumber_member and is
// dropped from the withdrawn list. Group numbers and member numbers come from separate pools, and
// setup_groups has to run first, as it creates the group list and its pool. Adding or deleting
// groups advances wm.group_generation.
auto members(list_link& head) {
    return each<struct group_member>(head);
}

// Member numbers are not released one by one, because destroy_all_groups frees each group's whole
// pool right afterwards.
void free_members(list_link& head) {
    for (struct group_member& m : members(head)) {
        list_unlink(m.link);
        delete &m;
    }
    list_init(head);
}

} // namespace

// The group is not linked and the number is taken as given; append_new_group draws the number and
// does the linking.
window_group* make_group(int number, const std::optional<std::string>& name) {
    window_group* g = new window_group;
    g->name = name;
    g->number = number;
    g->member_pool = number_pool_new();
    return g;
}

// Neither unlinks the group nor frees its members, so both must be done before the call.
void destroy_group(window_group* group) {
    number_pool_free(group->member_pool);
    if (wm.group_numbers)
        number_pool_release(*wm.group_numbers, group->number);
    delete group;
}

void setup_groups() {
    list_init(wm.all_groups);
    wm.group_numbers = number_pool_new();
    // The list and the pool must exist by now, since append_new_group draws a number and links the
    // group.
    wm.active_group = append_new_group(std::string("default"));
}

void destroy_all_groups() {
    for (window_group& g : each<window_group>(wm.all_groups)) {
        list_unlink(g.link);
        free_members(g.numbered_members);
        free_members(g.withdrawn_members);
        destroy_group(&g);
    }
    list_init(wm.all_groups);
    ++wm.group_generation;
    wm.active_group = nullptr;
    // Freed only after the loop, because destroy_group returns each group's number to this pool.
    number_pool_free(wm.group_numbers);
    wm.group_numbers = nullptr;
}

window_group* append_new_group(const std::optional<std::string>& name) {
    window_group* g = make_group(number_pool_request(*wm.group_numbers), name);
    list_insert_back(g->link, wm.all_groups);
    ++wm.group_generation;
    note_group_created(*g);
    return g;
}

window_group* following_group() {
    window_group* g = wm.active_group;
    if (!g)
        return nullptr;
    // The ring wraps, so a sole group is followed by itself.
    return &ring_next_entry(*g, wm.all_groups);
}

window_group* preceding_group() {
    window_group* g = wm.active_group;
    if (!g)
        return nullptr;
    return &ring_prev_entry(*g, wm.all_groups);
}

window_group* lookup_group_by_number(int number) {
    for (window_group& g : each<window_group>(wm.all_groups))
        if (g.number == number)
            return &g;
    return nullptr;
}

window_group* lookup_group_by_name_prefix(const char* text) {
    const std::size_t n = std::strlen(text);
    // Only the typed length is compared, without regard to case, so "de" finds "Default"; the
    // first match in list order wins.
    for (window_group& g : each<window_group>(wm.all_groups))
        if (g.name && g.name->size() >= n && strncase_equal(g.name->c_str(), text, n))
            return &g;
    return nullptr;
}

window_group* lookup_group(const char* text) {
    // An empty text reads as the number 0, as the C library reads it.
    if (is_decimal_digits(text)) {
        // strtol reports overflow through errno, so it is cleared first, and the INT_MAX test
        // stops values that fit a long but not an int. A number without a group falls through to
        // the names, so 42 can still find a group called "42nd".
        errno = 0;
        long n = std::strtol(text, nullptr, 10);
        if (errno == 0 && n <= INT_MAX)
            if (window_group* g = lookup_group_by_number(static_cast<int>(n)))
                return g;
    }
    return lookup_group_by_name_prefix(text);
}

struct group_member* lookup_member(list_link& list, const managed_window& win) {
    for (struct group_member& m : members(list))
        if (m.window == &win)
            return &m;
    return nullptr;
}

struct group_member* lookup_member_by_number(window_group& group, int number) {
    for (struct group_member& m : members(group.numbered_members))
        if (m.number == number)
            return &m;
    return nullptr;
}

struct group_member* find_numbered_member(const managed_window& win, window_group** group) {
    // Withdrawn entries are not searched: a window that is only withdrawn gives null and leaves
    // *group untouched.
    for (window_group& g : each<window_group>(wm.all_groups))
        if (struct group_member* m = lookup_member(g.numbered_members, win)) {
            if (group)
                *group = &g;
            return m;
        }
    return nullptr;
}

void insert_member_sorted(list_link& list, struct group_member& member) {
    // Walking from the back finds the same place as "before the first greater
    // one" in a list kept in order, and a new member's number is usually the
    // greatest, so mapping many windows stays linear overall.
    list_link* at = list.prev;
    // Inserting 3 into 1, 2, 5 passes 5 and links after 2. If every number is greater, or the list
    // is empty, the walk ends on the head and the member goes first.
    while (at != &list &&
           entry_of<struct group_member, &group_member::link>(at)->number > member.number)
        at = at->prev;
    list_insert_between(member.link, at, at->next);
}

void reorder_member(window_group& group, struct group_member& member) {
    // The member is looked for first, so one that is not in this group's numbered list is left
    // alone. Its new number must already be set, as the insertion sorts by it.
    for (struct group_member& m : members(group.numbered_members))
        if (&m == &member) {
            list_unlink(member.link);
            insert_member_sorted(group.numbered_members, member);
            return;
        }
}

void enrol_window(window_group& group, managed_window& win) {
    struct group_member* m = new struct group_member;
    m->window = &win;
    m->number = -1;
    list_insert_back(m->link, group.withdrawn_members);
}

void number_member(window_group& group, managed_window& win) {
    // A window with no withdrawn entry here, whether already numbered or not in the group, is left
    // as it is, which lets number_window_in_all_groups call this for every group.
    struct group_member* m = lookup_member(group.withdrawn_members, win);
    if (!m)
        return;
    list_unlink(m->link);
    m->number = number_pool_request(*group.member_pool);
    insert_member_sorted(group.numbered_members, *m);
    note_window_hint_change(win, &group);
}

void unnumber_member(window_group& group, managed_window& win) {
    struct group_member* m = lookup_member(group.numbered_members, win);
    if (!m)
        return;
    // The field keeps its old value after the release, so the list a member is in, not its number,
    // tells whether it owns one.
    number_pool_release(*group.member_pool, m->number);
    list_move_back(m->link, group.withdrawn_members);
}

void drop_member(window_group& group, managed_window& win) {
    // Only the withdrawn list is searched, so a numbered member must go through unnumber_member
    // first.
    for (struct group_member& m : members(group.withdrawn_members))
        if (m.window == &win) {
            list_unlink(m.link);
            delete &m;
        }
}

void number_window_in_all_groups(managed_window& win) {
    for (window_group& g : each<window_group>(wm.all_groups))
        number_member(g, win);
}

void unnumber_window_in_all_groups(managed_window& win) {
    for (window_group& g : each<window_group>(wm.all_groups))
        unnumber_member(g, win);
}

void drop_window_from_all_groups(managed_window& win) {
    for (window_group& g : each<window_group>(wm.all_groups))
        drop_member(g, win);
}

void move_window_to_group(window_group& target, managed_window& win) {
    window_group* source = nullptr;
    struct group_member* m = find_numbered_member(win, &source);
    if (!m)
        return;
    // Released before the new request, so for a move within one group the old number is again
    // among the free ones.
    number_pool_release(*source->member_pool, m->number);
    list_unlink(m->link);
    m->number = number_pool_request(*target.member_pool);
    insert_member_sorted(target.numbered_members, *m);
    note_window_hint_change(win, &target);
    if (source != &target)
        note_window_group_changed(win);
}

void merge_group_into(window_group& source, window_group& target) {
    // Without this, entries would be moved to the back of the very list being walked.
    if (&source == &target)
        return;
    note_hint_change(hint_window_desktops);
    for (struct group_member& m : members(source.withdrawn_members))
        list_move_back(m.link, target.withdrawn_members);
    std::vector<const managed_window*> moved;
    for (struct group_member& m : members(source.numbered_members)) {
        number_pool_release(*source.member_pool, m.number);
        list_unlink(m.link);
        // Numbers are unique only within a group, so each member draws a new one. If the target
        // holds 0 and 2, source members 0 and 1 become 1 and 3.
        m.number = number_pool_request(*target.member_pool);
        insert_member_sorted(target.numbered_members, m);
        if (!wm.stream.subscribers.empty())
            moved.push_back(m.window);
    }
    // Told once every member is in place, so each line names its new group.
    for (const managed_window* w : moved)
        note_window_group_changed(*w);
    // The emptied source group stays in the list; deleting it is a separate call to remove_group.
    note_group_merged(source.number, target.number);
}

void switch_to_group(window_group* group) {
    if (!group || group == wm.active_group)
        return;
    // Set before the announcement and the hook, so both find the new group active.
    wm.active_group = group;
    wm.session_due = true;
    note_group_selected(*group);
    run_hook(hook::switchgroup);
}

remove_outcome remove_group(window_group& group) {
    // Both lists must be empty, because destroy_group does not free members.
    if (!list_is_empty(group.numbered_members) || !list_is_empty(group.withdrawn_members))
        return remove_outcome::non_empty;
    const bool was_active = wm.active_group == &group;
    // Chosen before the unlink, since the step needs the group still in the ring. A sole group
    // yields itself here, and the empty-list branch below replaces it.
    if (was_active)
        wm.active_group = following_group();
    // Copied because the record is gone by the time the deletion is announced.
    const int number = group.number;
    list_unlink(group.link);
    destroy_group(&group);
    ++wm.group_generation;
    // The groups after it move up one place.
    note_hint_change(hint_window_desktops);
    note_group_deleted(number);
    // Keeps at least one group in existence; the old number is already back in the pool when the
    // new group draws one.
    if (list_is_empty(wm.all_groups))
        wm.active_group = append_new_group(std::string("default"));
    if (was_active && wm.active_group)
        note_group_selected(*wm.active_group);
    return remove_outcome::deleted;
}

group_list_text format_group_list(bool row_style) {
    group_list_text out;
    for (window_group& g : each<window_group>(wm.all_groups)) {
        const bool current = &g == wm.active_group;
        const bool last = g.link.next == &wm.all_groups;
        std::string entry =
            format_alloc("%d%c%s", g.number, current ? '*' : '-', g.name ? g.name->c_str() : "");
        // The marks enclose the current entry, end exclusive. In row style they include its
        // spaces: " 0-a  1*b " with group 1 active gives 5 and 10. Otherwise they include the
        // newline after it, so "0*a" followed by another group gives 0 and 4.
        if (current)
            out.mark_start = static_cast<int>(out.text.size());
        if (row_style) {
            out.text += ' ';
            out.text += entry;
            out.text += ' ';
        } else {
            out.text += entry;
            if (!last)
                out.text += '\n';
        }
        if (current)
            out.mark_end = static_cast<int>(out.text.size());
    }
    return out;
}
