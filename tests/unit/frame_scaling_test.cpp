// Scaling a layout to a screen of another size: proportions kept, the frames
// still tiling the new area, none smaller than a pixel.
#include "frame_fixture.h"

#include <vector>

#include "model/scale.h"

namespace {

// Scales hand-built frame lists from one area to another and compares the rects that come out with
// a table. Each case is a list of plain records, scaled in place by scale_frames and then copied
// out and freed, so the screens of the fixture take no part.
struct scaling_case {
    const char* name;
    area from;
    area to;
    std::vector<rect> before;
    std::vector<rect> after;
};

// Edges are scaled and sizes follow from them. In the thirds case 341 and 683 times 800/1024 round
// to 266 and 534, giving widths 266, 268 and 266 that add up to 800; rounding the widths alone
// would give 266, 267, 266 and leave a gap. In the sliver case both inner edges round to 10, so
// they are pulled back to 8 and 9 to leave a pixel each.
const scaling_case scaling_cases[] = {
    {"one frame fills the new area",
     {0, 0, 1024, 768},
     {0, 0, 800, 600},
     {{0, 0, 1024, 768}},
     {{0, 0, 800, 600}}},
    {"halves stay halves",
     {0, 0, 1000, 700},
     {0, 0, 500, 350},
     {{0, 0, 500, 700}, {500, 0, 500, 350}, {500, 350, 500, 350}},
     {{0, 0, 250, 350}, {250, 0, 250, 175}, {250, 175, 250, 175}}},
    {"thirds rounded, shared edges shared",
     {0, 0, 1024, 768},
     {0, 0, 800, 600},
     {{0, 0, 341, 768}, {341, 0, 342, 768}, {683, 0, 341, 768}},
     {{0, 0, 266, 600}, {266, 0, 268, 600}, {534, 0, 266, 600}}},
    {"padding moves with the area",
     {10, 20, 1000, 700},
     {10, 20, 2000, 1400},
     {{10, 20, 600, 700}, {610, 20, 400, 700}},
     {{10, 20, 1200, 1400}, {1210, 20, 800, 1400}}},
    {"a sliver keeps a pixel",
     {0, 0, 1000, 100},
     {0, 0, 10, 100},
     {{0, 0, 998, 100}, {998, 0, 1, 100}, {999, 0, 1, 100}},
     {{0, 0, 8, 100}, {8, 0, 1, 100}, {9, 0, 1, 100}}},
    {"an area too small for every frame: a pixel each, beyond its edge",
     {0, 0, 300, 100},
     {0, 0, 2, 1},
     {{0, 0, 100, 100}, {100, 0, 100, 100}, {200, 0, 100, 100}},
     {{0, 0, 1, 1}, {1, 0, 1, 1}, {2, 0, 1, 1}}},
    {"growing from a tiny area",
     {0, 0, 2, 2},
     {0, 0, 1000, 1000},
     {{0, 0, 1, 2}, {1, 0, 1, 2}},
     {{0, 0, 500, 1000}, {500, 0, 500, 1000}}},
};

class frame_scaling : public frame_fixture, public ::testing::WithParamInterface<scaling_case> {};

TEST_P(frame_scaling, edges_move_in_proportion) {
    const scaling_case& c = GetParam();
    // The test owns these records until free_frame_list releases them, and they hold no pool
    // numbers.
    list_link frames;
    for (const rect& r : c.before) {
        frame* f = new frame;
        f->x = r.x;
        f->y = r.y;
        f->width = r.width;
        f->height = r.height;
        list_insert_back(f->link, frames);
    }
    scale_frames(frames, c.from, c.to);
    std::vector<rect> got;
    for (frame& f : each<frame>(frames))
        got.push_back(rect_of(f));
    free_frame_list(frames);
    EXPECT_EQ(got, c.after) << c.name;
}

INSTANTIATE_TEST_SUITE_P(tables, frame_scaling, ::testing::ValuesIn(scaling_cases));

} // namespace
