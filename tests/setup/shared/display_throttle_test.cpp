// The display throttle on a clock of the test's own: every value passes
// through it, the display is redrawn at most once per interval with the
// newest value, and a Flush leaves the last value standing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display_throttle.h"

namespace {

uint64_t g_now = 0;
uint64_t TestClock() { return g_now; }

struct Display {
    std::vector<std::string> shown;
    static void Show(void* context, const std::string& text) { static_cast<Display*>(context)->shown.push_back(text); }
};

// One step of a case: at time "at" the value is handed over ("" = a Flush).
struct Step {
    uint64_t at;
    const char* value;
};

std::vector<std::string> Play(const std::vector<Step>& steps)
{
    Display display;
    DisplayThrottle<std::string> throttle(Display::Show, &display, 50, TestClock);
    for (const Step& s : steps) {
        g_now = s.at;
        if (*s.value)
            throttle.Update(s.value);
        else
            throttle.Flush();
    }
    return display.shown;
}

TEST(DisplayThrottle, ShowsTheNewestValueAtMostOncePerInterval)
{
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::string> shown;
    } cases[] = {
        {"the first value comes through at once", {{1000, "a"}}, {"a"}},
        {"a burst: the first at once, the rest wait", {{0, "a"}, {1, "b"}, {2, "c"}}, {"a"}},
        {"the burst's newest comes with the first due update",
         {{0, "a"}, {10, "b"}, {20, "c"}, {50, "d"}, {60, "e"}},
         {"a", "d"}},
        {"the interval counts from the last showing",
         {{0, "a"}, {49, "b"}, {50, "c"}, {99, "d"}, {100, "e"}},
         {"a", "c", "e"}},
        {"a flush shows the value that waits", {{0, "a"}, {1, "b"}, {2, "c"}, {3, ""}}, {"a", "c"}},
        {"a flush with nothing waiting shows nothing", {{0, "a"}, {5, ""}, {6, ""}}, {"a"}},
        {"after a flush the interval starts again",
         {{0, "a"}, {30, "b"}, {31, ""}, {60, "c"}, {81, "d"}},
         {"a", "b", "d"}},
        {"a quiet time lets the next value through at once", {{0, "a"}, {10, "b"}, {500, "c"}}, {"a", "c"}},
        {"a waiting value gives way to the one on display", {{0, "a"}, {10, "b"}, {20, "a"}, {30, ""}}, {"a"}},
        {"the value on display is not drawn again", {{0, "a"}, {100, "a"}, {200, "a"}}, {"a"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Play(c.steps), c.shown) << c.what;
}

TEST(DisplayThrottle, ThousandsOfUpdatesRedrawAFewTimesAndEndOnTheLast)
{
    Display display;
    DisplayThrottle<std::string> throttle(Display::Show, &display, 50, TestClock);
    // 2,000 files removed in 1 s: one every half millisecond.
    for (int i = 0; i < 2000; ++i) {
        g_now = 5000 + static_cast<uint64_t>(i) / 2;
        throttle.Update("file " + std::to_string(i));
    }
    throttle.Flush();
    EXPECT_EQ(display.shown.size(), 21u);  // at 0, 50, ... 950 ms, and the flush
    EXPECT_EQ(display.shown.front(), "file 0");
    EXPECT_EQ(display.shown.back(), "file 1999");
}

TEST(DisplayThrottle, ProgressPositions)
{
    std::vector<int> shown;
    DisplayThrottle<int> bar([](void* c, const int& p) { static_cast<std::vector<int>*>(c)->push_back(p); }, &shown, 50,
                             TestClock);
    g_now = 0;
    for (int p = 0; p <= 100; ++p) bar.Update(p);  // all in one moment
    EXPECT_EQ(shown, (std::vector<int>{0}));
    bar.Flush();
    EXPECT_EQ(shown, (std::vector<int>{0, 100}));
}

TEST(DisplayThrottle, TheRealClockNeverGoesBack)
{
    uint64_t last = DisplayClockNow();
    for (int i = 0; i < 1000; ++i) {
        const uint64_t now = DisplayClockNow();
        EXPECT_GE(now, last);
        last = now;
    }
}

}  // namespace
