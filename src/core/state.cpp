// The one program-wide state record and the settings a run starts with.
#include "core/state.h"

#include <memory>

wm_state wm;

void set_initial_settings() {
    settings& s = wm.set;
    s.wingravity = NorthWestGravity;
    s.transgravity = CenterGravity;
    s.maxsizegravity = CenterGravity;
    s.bargravity = NorthEastGravity;
    s.inputwidth = 200;
    s.border = 1;
    s.barborder = 1;
    s.barpadding[0] = 4;
    s.barpadding[1] = 0;
    s.padding_left = s.padding_top = s.padding_right = s.padding_bottom = 0;
    s.resizeunit = 10;
    s.msgwait = 5;
    s.font_name = "9x15bold";
    s.fgcolor = "black";
    s.bgcolor = "white";
    s.waitcursor = true;
    s.winfmt = "%n%s%t";
    s.winname = winname_title;
    s.winliststyle = winliststyle_column;
    s.framesels.clear();
    s.maxundos = 20;
    s.startup_message = true;
    s.warp = false;
    wm.frame_indicator_timeout = 1;
}

void reset_state() {
    std::destroy_at(&wm);
    std::construct_at(&wm);
    set_initial_settings();
}
