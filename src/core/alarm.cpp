/*
 * Sets the process's real interval timer from a millisecond delay.
 */
#include "core/alarm.h"

#include <sys/time.h>

void arm_alarm(std::chrono::milliseconds delay) {
    itimerval timer{};
    if (delay.count() > 0) {
        timer.it_value.tv_sec = static_cast<time_t>(delay.count() / 1000);
        timer.it_value.tv_usec = static_cast<suseconds_t>(delay.count() % 1000 * 1000);
    }
    // Zero it_interval prevents repeats; zero it_value disarms. 1500 ms gives 1 s and 500000 us.
    setitimer(ITIMER_REAL, &timer, nullptr);
}
