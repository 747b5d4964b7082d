// Intrusive circular doubly linked lists: the one list used for every list of records.
#pragma once

#include <cstddef>
#include <iterator>

// A link embedded in a record, or the head of a list. A fresh link is an empty
// list of its own. Copying a record never copies its place in a list: the copy
// starts unlinked.
struct list_link {
    list_link* next = this;
    list_link* prev = this;

    list_link() = default;
    list_link(const list_link&) : next(this), prev(this) {}
    list_link& operator=(const list_link&) { return *this; }
};

inline void list_init(list_link& head) {
    head.next = head.prev = &head;
}

inline void list_insert_between(list_link& link, list_link* prev, list_link* next) {
    link.prev = prev;
    link.next = next;
    prev->next = &link;
    next->prev = &link;
}

inline void list_insert_front(list_link& link, list_link& head) {
    list_insert_between(link, &head, head.next);
}

inline void list_insert_back(list_link& link, list_link& head) {
    list_insert_between(link, head.prev, &head);
}

// The link's own pointers are left stale; use list_unlink_reset to reuse it.
inline void list_unlink(list_link& link) {
    link.prev->next = link.next;
    link.next->prev = link.prev;
}

inline void list_unlink_reset(list_link& link) {
    list_unlink(link);
    list_init(link);
}

inline void list_move_front(list_link& link, list_link& head) {
    list_unlink(link);
    list_insert_front(link, head);
}

inline void list_move_back(list_link& link, list_link& head) {
    list_unlink(link);
    list_insert_back(link, head);
}

inline bool list_is_empty(const list_link& head) {
    return head.next == &head;
}

// Puts all entries of `list`, in order, right after `head`. The head of `list`
// is left pointing at them and must not be used as a list afterwards.
inline void list_join(list_link& list, list_link& head) {
    if (list_is_empty(list))
        return;
    list_link* first = list.next;
    list_link* last = list.prev;
    list_link* at = head.next;
    head.next = first;
    first->prev = &head;
    last->next = at;
    at->prev = last;
}

inline void list_join_reset(list_link& list, list_link& head) {
    list_join(list, head);
    list_init(list);
}

inline std::size_t list_count(const list_link& head) {
    std::size_t n = 0;
    for (const list_link* l = head.next; l != &head; l = l->next)
        ++n;
    return n;
}

// The record that holds a link, given which member the link is.
template <typename T, list_link T::*Member> T* entry_of(list_link* link) {
    // Measure the member's offset on a real (never constructed) block rather
    // than through a null pointer.
    alignas(T) static const unsigned char probe[sizeof(T)] = {};
    const T* t = reinterpret_cast<const T*>(probe);
    const std::ptrdiff_t offset = reinterpret_cast<const unsigned char*>(&(t->*Member)) - probe;
    return reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(link) - offset);
}

// A typed walk over a list. The next link is taken before an entry is visited,
// so the current entry may be unlinked (and freed) during the walk.
template <typename T, list_link T::*Member> class list_view {
  public:
    class iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = T*;
        using reference = T&;

        iterator() = default;
        iterator(list_link* at, list_link* head) : at_(at), next_(at->next), head_(head) {}
        T& operator*() const { return *entry_of<T, Member>(at_); }
        T* operator->() const { return entry_of<T, Member>(at_); }
        iterator& operator++() {
            at_ = next_;
            next_ = at_ == head_ ? at_ : at_->next;
            return *this;
        }
        iterator operator++(int) {
            iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const iterator& o) const { return at_ == o.at_; }

      private:
        list_link* at_ = nullptr;
        list_link* next_ = nullptr;
        list_link* head_ = nullptr;
    };

    explicit list_view(list_link& head) : head_(&head) {}
    iterator begin() const { return iterator(head_->next, head_); }
    iterator end() const { return iterator(head_, head_); }
    bool empty() const { return list_is_empty(*head_); }
    T* first() const { return empty() ? nullptr : entry_of<T, Member>(head_->next); }
    T* last() const { return empty() ? nullptr : entry_of<T, Member>(head_->prev); }

  private:
    list_link* head_;
};

// Walks a list of records whose link member is named `link`:
//   for (frame& f : each<frame>(s.frame_list)) ...
template <typename T> list_view<T, &T::link> each(list_link& head) {
    return list_view<T, &T::link>(head);
}

// The entry after / before `entry` in the list headed by `head`, or null at the end.
template <typename T> T* list_next_entry(T& entry, list_link& head) {
    return entry.link.next == &head ? nullptr : entry_of<T, &T::link>(entry.link.next);
}
template <typename T> T* list_prev_entry(T& entry, list_link& head) {
    return entry.link.prev == &head ? nullptr : entry_of<T, &T::link>(entry.link.prev);
}

// The same, but the list is a ring: after the last comes the first again.
template <typename T> T& ring_next_entry(T& entry, list_link& head) {
    T* next = list_next_entry(entry, head);
    return next ? *next : *each<T>(head).first();
}
template <typename T> T& ring_prev_entry(T& entry, list_link& head) {
    T* prev = list_prev_entry(entry, head);
    return prev ? *prev : *each<T>(head).last();
}
