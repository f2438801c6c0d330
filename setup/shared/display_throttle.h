// A display that thousands of quick updates pass through (the uninstaller's
// status line, the wizard's progress bar), redrawn at most once per interval
// with the newest value. Every value is handed to Update; one comes through
// at once when the last showing is at least the interval old, otherwise it
// waits as the newest value until an update that is due or Flush shows it.
// Callers Flush when the step ends and before the program blocks (a message
// box, a started program), so the last value always stands.
#pragma once
#include <cstdint>

// Milliseconds of a clock that never goes back.
using DisplayClock = uint64_t (*)();
uint64_t DisplayClockNow();

// Short enough that the display keeps moving, long enough that a run over
// thousands of files redraws it only a few times a second.
constexpr uint32_t kDisplayInterval = 50;

template <class Value>
class DisplayThrottle {
public:
    using Show = void (*)(void* context, const Value& value);

    explicit DisplayThrottle(Show show, void* context = nullptr, uint32_t interval = kDisplayInterval,
                             DisplayClock clock = DisplayClockNow)
        : show_(show), context_(context), interval_(interval), clock_(clock)
    {
    }

    void Update(const Value& value)
    {
        if (shownOnce_ && value == shown_) {
            waiting_ = false;  // the newest value is already on display
            return;
        }
        newest_ = value;
        waiting_ = true;
        if (!shownOnce_ || clock_() - shownAt_ >= interval_) Flush();
    }

    // Shows the value that still waits, if any.
    void Flush()
    {
        if (!waiting_) return;
        waiting_ = false;
        shown_ = newest_;
        shownOnce_ = true;
        shownAt_ = clock_();
        show_(context_, shown_);
    }

private:
    Show show_;
    void* context_;
    uint32_t interval_;
    DisplayClock clock_;
    Value shown_{};
    Value newest_{};
    uint64_t shownAt_ = 0;
    bool shownOnce_ = false;
    bool waiting_ = false;
};
