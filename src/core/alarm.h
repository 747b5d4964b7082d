// The manager's one real timer (SIGALRM; app/ takes the bar and the frame
// indicators down when it rings). The bar's time-out and the frame
// indicator's share it, so arming one replaces the other.
#pragma once

#include <chrono>

// Rings once after `delay`; zero or less takes a pending alarm away.
void arm_alarm(std::chrono::milliseconds delay);
