// Pools of small non-negative numbers that hand out the lowest free one.
#pragma once

#include <algorithm>
#include <vector>

// A set of numbers as an ascending array: a window holds a number in the
// window pool and one in its group's, and a tree node for each (48 bytes
// with the allocator's header) would be ten times the 4 bytes here. The
// numbers are dense and mostly taken at the end, where inserting is cheap.
class number_set {
  public:
    using const_iterator = std::vector<int>::const_iterator;
    bool contains(int n) const { return std::binary_search(numbers_.begin(), numbers_.end(), n); }
    const_iterator lower_bound(int n) const {
        return std::lower_bound(numbers_.begin(), numbers_.end(), n);
    }
    const_iterator end() const { return numbers_.end(); }
    // False when `n` was there already.
    bool insert(int n) {
        auto at = lower_bound(n);
        if (at != numbers_.end() && *at == n)
            return false;
        numbers_.insert(at, n);
        return true;
    }
    // False when `n` was not there.
    bool erase(int n) {
        auto at = lower_bound(n);
        if (at == numbers_.end() || *at != n)
            return false;
        numbers_.erase(at);
        return true;
    }

  private:
    std::vector<int> numbers_;
};

// The numbers in use, with the knowledge that every number below
// `lowest_free` is taken, so a request does not rescan from 0 each time.
struct number_pool {
    number_set taken;
    int lowest_free = 0;
};

number_pool* number_pool_new();
void number_pool_free(number_pool* pool);
bool number_pool_add(number_pool& pool, int number);
int number_pool_request(number_pool& pool);
void number_pool_release(number_pool& pool, int number);
