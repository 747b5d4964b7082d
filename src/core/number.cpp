// Number pools: the lowest free number for windows, frames, groups and members.
#include "core/number.h"

#include "core/globals.h"

// Hands out the lowest free number by searching from a lower bound that requests raise and
// releases drop, so a gap left by a release is filled first.
number_pool* number_pool_new() {
    return new number_pool;
}

void number_pool_free(number_pool* pool) {
    delete pool;
}

bool number_pool_add(number_pool& pool, int number) {
    return pool.taken.insert(number);
}

int number_pool_request(number_pool& pool) {
    int n = pool.lowest_free;
    // Numbers added directly leave the bound alone: with 0, 1 and 3 taken and the bound at 1, this
    // stops at 2.
    for (auto it = pool.taken.lower_bound(n); it != pool.taken.end() && *it == n; ++it)
        ++n;
    pool.taken.insert(n);
    pool.lowest_free = n + 1;
    return n;
}

void number_pool_release(number_pool& pool, int number) {
    if (number < 0)
        report_error("ns=%p Attempt to release %d!\n", static_cast<void*>(&pool), number);
    if (pool.taken.erase(number) && number < pool.lowest_free)
        pool.lowest_free = number;
}
