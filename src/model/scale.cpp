// Scaling a screen's layout to a new frame area, keeping its proportions.
#include "model/scale.h"

#include <algorithm>
#include <vector>

#include "model/frame.h"

namespace {

// std::lround (half away from zero) without the maths library, which the
// manager would otherwise map for this one function. x - trunc(x) is exact
// in double arithmetic, so the result is lround's for every x in range.
long round_half_away(double x) {
    const long whole = static_cast<long>(x);
    const double rest = x - static_cast<double>(whole);
    if (rest >= 0.5)
        return whole + 1;
    if (rest <= -0.5)
        return whole - 1;
    return whole;
}

// The new place of each of the sorted, distinct `edges` along one axis,
// where the old span [from, from + from_size) becomes [to, to + to_size).
std::vector<long> scaled_edges(const std::vector<int>& edges, int from, int from_size, int to,
                               int to_size) {
    std::vector<long> out;
    out.reserve(edges.size());
    const double ratio = from_size > 0 ? static_cast<double>(to_size) / from_size : 1.0;
    for (int e : edges)
        out.push_back(to + round_half_away((e - from) * ratio));
    // Neighbouring edges stay at least a pixel apart: forwards first, then
    // backwards from the old far end's place, where there is room for it.
    for (std::size_t i = 1; i < out.size(); ++i)
        out[i] = std::max(out[i], out[i - 1] + 1);
    if (out.size() > 1) {
        const long last = std::max<long>(to + to_size, out.front() + long(out.size()) - 1);
        const long cap = std::min(out.back(), last);
        out.back() = cap;
        for (std::size_t i = out.size() - 1; i-- > 0;)
            out[i] = std::min(out[i], out[i + 1] - 1);
    }
    return out;
}

struct axis {
    std::vector<int> edges;
    std::vector<long> placed;
    void add(int e) { edges.push_back(e); }
    void settle(int from, int from_size, int to, int to_size) {
        std::sort(edges.begin(), edges.end());
        edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
        placed = scaled_edges(edges, from, from_size, to, to_size);
    }
    int at(int e) const {
        auto it = std::lower_bound(edges.begin(), edges.end(), e);
        return static_cast<int>(placed[static_cast<std::size_t>(it - edges.begin())]);
    }
};

} // namespace

void scale_frames(list_link& frames, const area& from, const area& to) {
    axis h;
    axis v;
    for (frame& f : each<frame>(frames)) {
        h.add(left_edge(f));
        h.add(right_edge(f));
        v.add(top_edge(f));
        v.add(bottom_edge(f));
    }
    if (h.edges.empty())
        return;
    h.settle(from.x, from.width, to.x, to.width);
    v.settle(from.y, from.height, to.y, to.height);
    for (frame& f : each<frame>(frames)) {
        const int left = h.at(left_edge(f));
        const int right = h.at(right_edge(f));
        const int top = v.at(top_edge(f));
        const int bottom = v.at(bottom_edge(f));
        f.x = left;
        f.y = top;
        f.width = right - left;
        f.height = bottom - top;
    }
}
