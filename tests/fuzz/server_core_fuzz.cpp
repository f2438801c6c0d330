// The chat server core fed with interleaved events of several peers
// (connect, data, close, a peer reading) through a fake transport that works
// like the real one: one receive takes at most NetReceiveSize bytes up to the
// first byte 0, every peer has an output queue, and a peer whose queue passes
// its limit is reported closed. Checks after every event that the two lists
// agree, that nothing goes to a connection that is not registered, and that a
// chat message reaches exactly the other users, unchanged and in join order.
#include "chat_protocol.h"
#include "net_queue.h"
#include "server_core.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int PeerCount = 8;
constexpr std::size_t FuzzQueueLimit = 16384;  // small, so that slow peers overflow

struct FuzzPeer {
    bool open = false;
    std::string incoming;  // sent by the peer, not yet received by the server
    std::size_t room = 0;  // bytes the peer's side takes before it is full
    NetSendQueue queue{FuzzQueueLimit};
};

struct FuzzNet {
    FuzzPeer peers[PeerCount];
    std::vector<std::pair<NetConnection, std::string>> sent;  // during the current event
    std::deque<NetConnection> dropped;                        // overflowed, closed event not yet reported
    std::string received;                                     // by the current event
};

void Check(bool ok)
{
    if (!ok) __builtin_trap();
}

FuzzPeer& PeerOf(FuzzNet& net, NetConnection c)
{
    Check(c >= 1 && c <= PeerCount);
    return net.peers[c - 1];
}

// The peer's side as the queue's writer: takes what fits into its room.
struct PeerWriter {
    FuzzPeer& peer;
    long operator()(std::string_view data) const
    {
        const std::size_t n = std::min(peer.room, data.size());
        peer.room -= n;
        return static_cast<long>(n);
    }
};

std::string FuzzReceive(void* context, NetConnection c)
{
    auto& net = *static_cast<FuzzNet*>(context);
    FuzzPeer& peer = PeerOf(net, c);
    Check(peer.open);
    const std::size_t n = std::min(peer.incoming.size(), NetReceiveSize);
    std::string text = peer.incoming.substr(0, n);
    peer.incoming.erase(0, n);
    text = text.substr(0, text.find('\0'));
    net.received = text;
    return text;
}

void FuzzSend(void* context, NetConnection c, std::string_view text)
{
    auto& net = *static_cast<FuzzNet*>(context);
    FuzzPeer& peer = PeerOf(net, c);
    Check(peer.open);  // nothing goes to a connection that was reported closed
    net.sent.emplace_back(c, std::string(text));
    const bool wasOpen = peer.queue.state() == NetSendQueue::State::Open;
    peer.queue.Send(text, PeerWriter{peer});
    if (wasOpen && peer.queue.state() == NetSendQueue::State::Overflowed) net.dropped.push_back(c);
}

std::string FuzzInformation(void*) { return ServerInformationHead("10.1.2.3", "FUZZ"); }

bool Registered(const ServerState& state, NetConnection c)
{
    return std::find(state.clients.begin(), state.clients.end(), c) != state.clients.end();
}

void CheckLists(const ServerState& state)
{
    Check(state.nicknames.size() == state.clients.size());
    for (std::size_t i = 0; i < state.clients.size(); ++i) {
        Check(PeerOf(*static_cast<FuzzNet*>(state.io.context), state.clients[i]).open);
        for (std::size_t j = i + 1; j < state.clients.size(); ++j) Check(state.clients[i] != state.clients[j]);
    }
}

void Deliver(ServerState& state, FuzzNet& net, NetEventKind kind, NetConnection c)
{
    const std::vector<NetConnection> before = state.clients;
    const bool wasRegistered = Registered(state, c);
    const std::size_t index = static_cast<std::size_t>(std::find(before.begin(), before.end(), c) - before.begin());
    net.sent.clear();
    net.received.clear();
    HandleServerEvent(state, NetEvent{kind, c});
    CheckLists(state);
    for (const auto& [to, text] : net.sent) Check(Registered(state, to));

    if (kind == NetEventKind::Closed) Check(!Registered(state, c));
    if (kind != NetEventKind::DataWaiting) return;
    const std::string command = ChatCommand(net.received);
    if (command == ChatMessage) {
        // Relayed unchanged to every other user in join order, or to nobody.
        std::vector<std::pair<NetConnection, std::string>> expected;
        if (wasRegistered && ChatClaimedSender(net.received) == state.nicknames[index])
            for (NetConnection each : before)
                if (each != c) expected.emplace_back(each, net.received);
        Check(net.sent == expected);
    } else if (command == ChatConnect && !wasRegistered) {
        // \information to the newcomer, then \connected to everybody before it.
        Check(state.clients.size() == before.size() + 1 && state.clients.back() == c);
        Check(net.sent.size() == state.clients.size() && net.sent.front().first == c);
        for (std::size_t i = 1; i < net.sent.size(); ++i) Check(net.sent[i].first == before[i - 1]);
    } else {
        Check(net.sent.empty() && state.clients == before);
    }
}

// The transport reports overflowed peers closed before anything else.
void ReportDropped(ServerState& state, FuzzNet& net)
{
    while (!net.dropped.empty()) {
        const NetConnection c = net.dropped.front();
        net.dropped.pop_front();
        PeerOf(net, c).open = false;
        Deliver(state, net, NetEventKind::Closed, c);
    }
}

}  // namespace

// Input: a sequence of operations. One byte: bits 0-1 the kind, bits 2-4 the
// peer, bits 5-7 an argument a.
//   0 connect: the peer connects, its side having room for a * 512 bytes
//   1 data: the next byte is a length (times 32 when a & 1), then that many
//     bytes that the peer sends; one data event follows unless a & 4
//   2 close: the peer closes
//   3 read: the peer reads (a + 1) * 256 bytes, its queue is worked off
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzNet net;
    ServerState state;
    ServerIo io;
    io.context = &net;
    io.receive = FuzzReceive;
    io.send = FuzzSend;
    io.information = FuzzInformation;
    ServerStart(state, io);

    std::size_t at = 0;
    while (at < size) {
        const std::uint8_t op = data[at++];
        const NetConnection c = static_cast<NetConnection>(((op >> 2) & 7) + 1);
        const unsigned a = op >> 5;
        FuzzPeer& peer = PeerOf(net, c);
        switch (op & 3) {
            case 0:
                if (peer.open) break;
                peer = FuzzPeer();
                peer.open = true;
                peer.room = a * 512;
                Deliver(state, net, NetEventKind::NewConnection, c);
                break;
            case 1: {
                std::size_t length = at < size ? data[at++] : 0;
                if (a & 1) length *= 32;
                length = std::min(length, size - at);
                if (peer.open) {
                    peer.incoming.append(reinterpret_cast<const char*>(data + at), length);
                    if (!(a & 4)) Deliver(state, net, NetEventKind::DataWaiting, c);
                }
                at += length;
                break;
            }
            case 2:
                if (!peer.open) break;
                peer.open = false;
                net.dropped.erase(std::remove(net.dropped.begin(), net.dropped.end(), c), net.dropped.end());
                Deliver(state, net, NetEventKind::Closed, c);
                break;
            case 3:
                if (!peer.open) break;
                peer.room += (a + 1) * 256;
                peer.queue.Flush(PeerWriter{peer});
                break;
        }
        ReportDropped(state, net);
    }

    net.sent.clear();
    const std::vector<NetConnection> users = state.clients;
    SendServerOffline(state);
    Check(net.sent.size() == users.size());
    for (std::size_t i = 0; i < users.size(); ++i)
        Check(net.sent[i].first == users[i] && net.sent[i].second == ChatServerOffline);
    ServerEnd(state);
    return 0;
}
