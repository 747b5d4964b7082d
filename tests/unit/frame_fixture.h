// Screens and frames made by hand, without a server, for the frame tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/number.h"
#include "core/state.h"
#include "model/frame.h"
#include "model/undo.h"
#include "model/window.h"

class frame_fixture : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_state();
        use_screens({{1000, 700}});
    }

    void TearDown() override {
        drop_all_undo();
        release_screens();
        for (auto& w : windows_)
            list_unlink_reset(w->link);
        windows_.clear();
    }

    struct size {
        int width, height;
    };

    // Replaces the screens by bare records of these sizes, numbered 0, 1, ...
    void use_screens(const std::vector<size>& sizes) {
        release_screens();
        wm.frame_numbers = number_pool_new();
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            screen_info& s = wm.screens.add();
            s.width = sizes[i].width;
            s.height = sizes[i].height;
            s.x_screen = static_cast<int>(i);
            s.head_number = static_cast<int>(i);
            s.frame_numbers = wm.frame_numbers;
        }
    }

    // A frame appended to the screen's list, empty.
    frame& add_frame(int x, int y, int width, int height, int screen = 0) {
        screen_info& s = wm.screens[screen];
        frame* f = create_frame(s);
        f->x = x;
        f->y = y;
        f->width = width;
        f->height = height;
        f->window_number = -1;
        list_insert_back(f->link, s.frame_list);
        return *f;
    }

    // A mapped window record with this number and X id (no server behind it).
    managed_window& add_window(int number, Window xid) {
        windows_.push_back(std::make_unique<managed_window>());
        managed_window& w = *windows_.back();
        w.number = number;
        w.xid = xid;
        w.screen = &wm.screens[0];
        list_insert_back(w.link, wm.mapped_windows);
        return w;
    }

    static std::vector<int> numbers_of(screen_info& s) {
        std::vector<int> out;
        for (frame& f : each<frame>(s.frame_list))
            out.push_back(f.number);
        return out;
    }

  private:
    void release_screens() {
        for (int i = 0; i < wm.screens.size(); ++i)
            free_frame_list(wm.screens[i].frame_list);
        wm.screens.clear();
        if (wm.frame_numbers)
            number_pool_free(wm.frame_numbers);
        wm.frame_numbers = nullptr;
    }

    std::vector<std::unique_ptr<managed_window>> windows_;
};

// The geometry of a frame as one comparable value.
struct rect {
    int x, y, width, height;
    friend bool operator==(const rect&, const rect&) = default;
    friend std::ostream& operator<<(std::ostream& os, const rect& r) {
        return os << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
    }
};
inline rect rect_of(const frame& f) {
    return {f.x, f.y, f.width, f.height};
}
