// Window bookkeeping after another manager had the display: the records against what it left.
#pragma once

struct screen_info;

// Brings the records of one screen in line with what the server has now:
// windows that went are forgotten, new ones adopted, hidden ones hidden again.
void reconcile_screen(screen_info& screen);
