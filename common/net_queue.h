// The output queue of one connection: what the system has not taken yet
// waits here, in order, until the connection can take more. Portable: the
// system's send is passed in as a writer, so the logic is tested without
// sockets.
//
// A writer is called as write(bytes) with a non-empty std::string_view and
// returns how many bytes of it the system took (1..size), 0 when it takes
// nothing now (its buffer is full), or a negative number when the connection
// is broken.
#pragma once
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

class NetSendQueue {
public:
    enum class State {
        Open,        // sends are taken or queued
        Overflowed,  // a send would have passed the limit: nothing more goes out
        Broken,      // the system reported the connection broken: nothing more goes out
    };

    explicit NetSendQueue(std::size_t limit) : limit_(limit) {}

    // One message: handed to the system at once when nothing waits before it,
    // whatever the system does not take is queued behind what waits. A
    // message that would make the queue longer than the limit is not queued:
    // the queue is emptied and overflows. After an overflow or a break every
    // send is ignored.
    template <class Write>
    void Send(std::string_view text, Write&& write)
    {
        if (state_ != State::Open || text.empty()) return;
        if (Empty()) {
            text.remove_prefix(Hand(text, write));
            if (state_ != State::Open || text.empty()) return;
        }
        if (text.size() > limit_ - Waiting()) {
            Stop(State::Overflowed);
            return;
        }
        if (sent_ > 0 && sent_ * 2 >= buffer_.size()) {  // drop the sent front now and then
            buffer_.erase(0, sent_);
            sent_ = 0;
        }
        buffer_.append(text);
    }

    // Hands what waits to the system, as much as it takes.
    template <class Write>
    void Flush(Write&& write)
    {
        if (state_ != State::Open || Empty()) return;
        std::size_t taken = Hand(Pending(), write);
        if (state_ != State::Open) return;
        sent_ += taken;
        if (sent_ == buffer_.size()) {
            buffer_.clear();
            sent_ = 0;
        }
    }

    // The bytes that wait, oldest first.
    std::string_view Pending() const { return std::string_view(buffer_).substr(sent_); }
    std::size_t Waiting() const { return buffer_.size() - sent_; }
    bool Empty() const { return Waiting() == 0; }
    State state() const { return state_; }

private:
    // Calls the writer until it has taken all of data, takes nothing now or
    // reports a break; the bytes taken.
    template <class Write>
    std::size_t Hand(std::string_view data, Write& write)
    {
        std::size_t taken = 0;
        while (taken < data.size()) {
            const long n = write(data.substr(taken));
            if (n < 0) {
                Stop(State::Broken);
                return 0;
            }
            if (n == 0) break;
            taken += std::min(static_cast<std::size_t>(n), data.size() - taken);
        }
        return taken;
    }

    void Stop(State state)
    {
        state_ = state;
        std::string().swap(buffer_);  // the memory goes back at once
        sent_ = 0;
    }

    std::size_t limit_;
    std::string buffer_;  // sent_ bytes already taken, then the waiting ones
    std::size_t sent_ = 0;
    State state_ = State::Open;
};
