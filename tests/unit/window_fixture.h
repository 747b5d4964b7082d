// One screen with one frame and window records made by hand, in the current
// group, for the tests of window choices and commands without a server.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/state.h"
#include "model/frame.h"
#include "model/group.h"
#include "model/manage.h"
#include "model/window.h"

class window_fixture : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_state();
        setup_groups();
        wm.screens.clear();
        wm.screens.add();
        wm.current_screen_number = 0;
        screen().width = 1000;
        screen().height = 700;
        screen().current_frame_number = 0;
        frame_.number = 0;
        list_insert_back(frame_.link, screen().frame_list);
        clear_unmanaged_names();
    }

    void TearDown() override {
        clear_unmanaged_names();
        for (auto& w : windows_)
            list_unlink(w->link);
        list_unlink(frame_.link);
        wm.screens.clear();
        destroy_all_groups();
        windows_.clear();
    }

    screen_info& screen() { return wm.screens[0]; }

    // A hidden window in the current group, numbered in mapping order and
    // titled "w<number>".
    managed_window& add_window(int focus_stamp) {
        windows_.push_back(std::make_unique<managed_window>());
        managed_window& w = *windows_.back();
        w.screen = &screen();
        w.number = static_cast<int>(windows_.size()) - 1;
        w.state = IconicState;
        w.client_title = "w" + std::to_string(w.number);
        w.focus_stamp = focus_stamp;
        insert_window_sorted(w, wm.mapped_windows);
        enrol_window(*wm.active_group, w);
        number_window_in_all_groups(w);
        return w;
    }

    // Shows the window in the one, current, frame.
    void show(managed_window& w) {
        frame_.window_number = w.number;
        w.host_frame = frame_.number;
        w.state = NormalState;
    }

    frame frame_;
    std::vector<std::unique_ptr<managed_window>> windows_;
};
