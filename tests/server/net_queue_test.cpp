/*
 * Tests NetSendQueue against FakeSocket, a system side that accepts only as many bytes as its room
 * allows. Each table case is a list of steps. After every step the test compares all bytes
 * delivered so far, the bytes still waiting, their count and the queue state. A second test sends
 * 3000 messages of random size and checks that every byte arrives in order and the queue stays
 * within its limit.
 */
#include "net_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using State = NetSendQueue::State;

// The system's side of a connection: it takes bytes while it has room.
struct FakeSocket {
    std::string delivered;
    std::size_t room = 0;
    bool broken = false;
    // Once broken it returns -1. Otherwise it takes min(room, size): a 5-byte write with room 3
    // returns 3 and leaves room 0. Room grows only through Room steps.
    long Write(std::string_view data)
    {
        if (broken) return -1;
        const std::size_t n = std::min(room, data.size());
        room -= n;
        delivered.append(data.substr(0, n));
        return static_cast<long>(n);
    }
};

// One step of a case and what holds after it.
struct Step {
    // Room only adds capacity and moves no bytes; bytes move only on Send or Flush, so a Room row
    // repeats the previous row's delivered and pending.
    enum Op { Send, Room, Flush, Break } op;
    std::string text;       // Send: the message
    std::size_t room;       // Room: bytes of room added (without a flush)
    std::string delivered;  // everything the system took so far
    std::string pending;    // what waits in the queue
    State state;
};

struct Case {
    const char* name;
    std::size_t limit;
    std::size_t room;  // at the start
    std::vector<Step> steps;
};

// With limit 10, waiting bytes up to exactly 10 stay Open. One more byte makes the state
// Overflowed, drops what waits, and nothing is delivered afterwards even with room. An empty queue
// passes a message longer than the limit straight through: with room 3, "abcdefgh" delivers "abc",
// and the 5-byte rest exceeds limit 4, so the queue overflows.
const Case Cases[] = {
    {"room for everything: nothing waits",
     10,
     100,
     {
         {Step::Send, "hello", 0, "hello", "", State::Open},
         {Step::Send, "world", 0, "helloworld", "", State::Open},
         {Step::Send, "", 0, "helloworld", "", State::Open},
     }},
    {"the rest waits and goes out in order",
     10,
     3,
     {
         {Step::Send, "hello", 0, "hel", "lo", State::Open},
         {Step::Send, "abc", 0, "hel", "loabc", State::Open},
         {Step::Room, "", 4, "hel", "loabc", State::Open},
         {Step::Flush, "", 0, "helloab", "c", State::Open},
         {Step::Flush, "", 0, "helloab", "c", State::Open},
         {Step::Room, "", 10, "helloab", "c", State::Open},
         {Step::Flush, "", 0, "helloabc", "", State::Open},
         {Step::Send, "next", 0, "helloabcnext", "", State::Open},
     }},
    {"a message never overtakes waiting bytes",
     10,
     0,
     {
         {Step::Send, "ab", 0, "", "ab", State::Open},
         {Step::Room, "", 5, "", "ab", State::Open},
         {Step::Send, "cd", 0, "", "abcd", State::Open},
         {Step::Flush, "", 0, "abcd", "", State::Open},
     }},
    {"up to the limit waits; one byte more overflows for good",
     10,
     0,
     {
         {Step::Send, "12345", 0, "", "12345", State::Open},
         {Step::Send, "67890", 0, "", "1234567890", State::Open},
         {Step::Send, "x", 0, "", "", State::Overflowed},
         {Step::Room, "", 100, "", "", State::Overflowed},
         {Step::Flush, "", 0, "", "", State::Overflowed},
         {Step::Send, "y", 0, "", "", State::Overflowed},
     }},
    {"a message beyond the limit goes out when the system takes it",
     4,
     10,
     {
         {Step::Send, "0123456789", 0, "0123456789", "", State::Open},
         {Step::Room, "", 3, "0123456789", "", State::Open},
         {Step::Send, "abcdefgh", 0, "0123456789abc", "", State::Overflowed},
     }},
    {"a broken connection takes nothing more",
     10,
     2,
     {
         {Step::Send, "abc", 0, "ab", "c", State::Open},
         {Step::Break, "", 0, "ab", "c", State::Open},
         {Step::Room, "", 10, "ab", "c", State::Open},
         {Step::Flush, "", 0, "ab", "", State::Broken},
         {Step::Send, "d", 0, "ab", "", State::Broken},
     }},
    {"broken at the first send",
     10,
     5,
     {
         {Step::Break, "", 0, "", "", State::Open},
         {Step::Send, "abc", 0, "", "", State::Broken},
     }},
};

TEST(NetSendQueue, Cases)
{
    for (const Case& c : Cases) {
        // Case name and row number (816) are traced so a failure names its step.
        SCOPED_TRACE(c.name);
        FakeSocket socket;
        socket.room = c.room;
        auto write = [&socket](std::string_view data) { return socket.Write(data); };
        NetSendQueue queue(c.limit);
        int row = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(row++);
            switch (step.op) {
                case Step::Send:
                    // With bytes already waiting, Send only appends. In the third case delivered
                    // stays empty despite room 5, and only the Flush drains "abcd".
                    queue.Send(step.text, write);
                    break;
                case Step::Room:
                    socket.room += step.room;
                    break;
                case Step::Flush:
                    queue.Flush(write);
                    break;
                case Step::Break:
                    // Breaking alone leaves the state Open. The next write returns -1, which turns
                    // the state Broken and drops the waiting "c".
                    socket.broken = true;
                    break;
            }
            EXPECT_EQ(socket.delivered, step.delivered);
            EXPECT_EQ(queue.Pending(), step.pending);
            EXPECT_EQ(queue.Waiting(), step.pending.size());
            EXPECT_EQ(queue.state(), step.state);
        }
    }
}

TEST(NetSendQueue, EveryByteInOrderWhateverTheSystemTakes)
{
    // Messages of varying size against a system whose room comes in odd
    // amounts: the bytes that arrive are exactly the messages, in order, and
    // the queue never holds more than the limit.
    FakeSocket socket;
    auto write = [&socket](std::string_view data) { return socket.Write(data); };
    const std::size_t limit = 64 * 1024;
    NetSendQueue queue(limit);
    std::string all;
    unsigned seed = 12345;
    // A fixed-seed linear congruential generator, so every run sees the same sizes. Each call
    // yields 0 to 65535, giving messages of up to 3999 filler bytes and room increases of up to
    // 4999.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xffff; };
    for (int i = 0; i < 3000; ++i) {
        std::string message = "\\message u" + std::to_string(i) + '\x7f';
        message.append(next() % 4000, static_cast<char>('a' + i % 26));
        queue.Send(message, write);
        all += message;
        // ASSERT stops at the first message that overflows or pushes the waiting bytes past 64 KB,
        // instead of reporting every later one.
        ASSERT_EQ(queue.state(), State::Open) << i;
        ASSERT_LE(queue.Waiting(), limit);
        socket.room += next() % 5000;
        if (i % 3 == 0) queue.Flush(write);
    }
    // Room equal to everything ever sent lets one Flush drain whatever still waits.
    socket.room = all.size();
    queue.Flush(write);
    EXPECT_TRUE(queue.Empty());
    EXPECT_EQ(socket.delivered.size(), all.size());
    // Compared with EXPECT_TRUE so a failure does not print two strings of several megabytes.
    EXPECT_TRUE(socket.delivered == all);
}

}  // namespace
