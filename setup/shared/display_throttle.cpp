/*
 * The default throttle clock: steady-clock milliseconds, which never go back.
 */
#include "display_throttle.h"

#include <chrono>

uint64_t DisplayClockNow()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}
