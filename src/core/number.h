// Pools of small non-negative numbers that hand out the lowest free one.
#pragma once

#include <set>

// The numbers in use, ordered, with the knowledge that every number below
// `lowest_free` is taken, so a request does not rescan from 0 each time.
struct number_pool {
    std::set<int> taken;
    int lowest_free = 0;
};

number_pool* number_pool_new();
void number_pool_free(number_pool* pool);
bool number_pool_add(number_pool& pool, int number);
int number_pool_request(number_pool& pool);
void number_pool_release(number_pool& pool, int number);
