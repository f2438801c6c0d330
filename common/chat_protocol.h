// Chat protocol texts shared by the chat server and the chat client: the
// command words, the space substitute, message builders and the rules by
// which a receiver takes a message apart. Messages are 8-bit texts with no
// terminator; fields are split at single blanks (TextField).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int ChatPort = 6571;

// Stands for a blank inside a nickname on the wire; separates nickname and
// text in \message.
constexpr char ChatSpaceSubstitute = '\x7f';

constexpr std::string_view ChatConnect = "\\connect";
constexpr std::string_view ChatInformation = "\\information";
constexpr std::string_view ChatConnected = "\\connected";
constexpr std::string_view ChatMessage = "\\message";
constexpr std::string_view ChatDisconnected = "\\disconnected";
constexpr std::string_view ChatServerOffline = "\\serveroffline";

// The port and status texts that \information always carries.
constexpr std::string_view ChatPortText = "6571";
constexpr std::string_view ChatStatusText = "Verbunden";

// Field n (from 1) of a message; field 1 is the command.
std::string ChatField(std::string_view message, int n);
std::string ChatCommand(std::string_view message);

// A nickname as it travels in \connect, \information, \connected and
// \disconnected (every blank as the space substitute), and back.
std::string ChatWireNickname(std::string_view nickname);
std::string ChatShownNickname(std::string_view wireNickname);

// "\connect " + the nickname in wire form.
std::string ChatConnectText(std::string_view nickname);

// The head of \information: "\information IP NAME 6571 Verbunden ".
std::string ChatInformationHead(std::string_view ip, std::string_view computerName);

// "\connected " / "\disconnected " + a nickname already in wire form.
std::string ChatConnectedText(std::string_view wireNickname);
std::string ChatDisconnectedText(std::string_view wireNickname);

// "\message " + nickname (blanks kept) + space substitute + text.
std::string ChatMessageText(std::string_view nickname, std::string_view text);

// The sender a \message claims, in wire form: the bytes after "\message " up
// to the first space substitute (to the end when there is none), with every
// blank turned into the space substitute. Compared with the nickname that
// the sending connection registered.
std::string ChatClaimedSender(std::string_view message);

// A receiving client's view of \message: the rest after "\message ", the
// nickname up to its first space substitute (all of it when there is none)
// and the text between the first and the second space substitute.
struct ChatMessageParts {
    std::string nickname;
    std::string text;
};
ChatMessageParts ChatSplitMessage(std::string_view message);

// A receiving client's view of \information: fields 2 to 5, and with b the
// number of blanks in the message, the nicknames in fields 6 to b with the
// space substitute turned into blanks.
struct ChatInformationParts {
    std::string ip;
    std::string computerName;
    std::string portText;
    std::string statusText;
    std::vector<std::string> nicknames;
};
ChatInformationParts ChatSplitInformation(std::string_view message);

// The four bytes of an IPv4 address, in address order, as decimal numbers
// joined by dots.
std::string ChatDottedAddress(const std::uint8_t bytes[4]);

// True when text reads as a dotted IPv4 address (four decimal numbers of at
// most 255 joined by dots); the bytes in address order go to bytes.
bool ChatParseDottedAddress(std::string_view text, std::uint8_t bytes[4]);
