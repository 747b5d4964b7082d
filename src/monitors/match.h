// Which old head a new head continues: by the monitor's name, else by position.
#pragma once

#include <vector>

#include "core/state.h"

// For each head of `after`, the index of the head of `before` it continues,
// or -1 for a head that appears. A head of `before` that no index names has
// gone. Heads that both have names match only by name; where one of the two
// has none, by position: the same rectangle, then the same origin, then the
// largest overlap, and what is left over pairs up in order.
std::vector<int> match_heads(const std::vector<head_info>& before,
                             const std::vector<head_info>& after);
