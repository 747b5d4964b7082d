// Which old head a new head continues: by the monitor's name, else by position.
#include "monitors/match.h"

#include <algorithm>
#include <functional>

namespace {

// Pairs old heads with new ones in rounds that go from strict to loose. The rounds share `result`
// and `taken`, and a pair once made is never undone, so their order decides which match wins. The
// overlap measure is 0 for boxes that are apart or only touch.
long overlap(const area& a, const area& b) {
    const long w = std::min<long>(a.right(), b.right()) - std::max(a.x, b.x);
    const long h = std::min<long>(a.bottom(), b.bottom()) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

} // namespace

std::vector<int> match_heads(const std::vector<head_info>& before,
                             const std::vector<head_info>& after) {
    std::vector<int> result(after.size(), -1);
    std::vector<bool> taken(before.size(), false);
    auto pair_up = [&](std::size_t j, std::size_t i) {
        result[j] = static_cast<int>(i);
        taken[i] = true;
    };

    for (std::size_t j = 0; j < after.size(); ++j) {
        if (after[j].name.empty())
            continue;
        // Where a name occurs twice, the first old head still free is used.
        for (std::size_t i = 0; i < before.size(); ++i)
            if (!taken[i] && before[i].name == after[j].name) {
                pair_up(j, i);
                break;
            }
    }

    // Two names that differ are two monitors, wherever they are.
    auto open = [&](std::size_t j, std::size_t i) {
        return result[j] < 0 && !taken[i] && (before[i].name.empty() || after[j].name.empty());
    };
    auto pass = [&](const std::function<bool(const area&, const area&)>& same) {
        for (std::size_t j = 0; j < after.size(); ++j)
            for (std::size_t i = 0; i < before.size(); ++i)
                if (open(j, i) && same(before[i].box, after[j].box)) {
                    pair_up(j, i);
                    break;
                }
    };
    pass([](const area& a, const area& b) { return a == b; });
    // Unnamed old heads at 0,0 and 1920,0 against one unnamed new head at 1920,0 of another size:
    // this pass gives {1}, and old head 0 has gone.
    pass([](const area& a, const area& b) { return a.x == b.x && a.y == b.y; });

    // Each turn pairs the largest overlap left, so the loop ends. On a tie the lowest j, then the
    // lowest i, stays, because the test is a strict `>`.
    for (;;) {
        long best = 0;
        std::size_t best_j = 0;
        std::size_t best_i = 0;
        for (std::size_t j = 0; j < after.size(); ++j)
            for (std::size_t i = 0; i < before.size(); ++i)
                if (open(j, i) && overlap(before[i].box, after[j].box) > best) {
                    best = overlap(before[i].box, after[j].box);
                    best_j = j;
                    best_i = i;
                }
        if (best == 0)
            break;
        pair_up(best_j, best_i);
    }

    pass([](const area&, const area&) { return true; });
    return result;
}
