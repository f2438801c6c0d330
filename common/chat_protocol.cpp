/*
 * Builds and takes apart the chat protocol's text messages. A message is a command word, a blank
 * and fields; one helper builds them, and TextField or TextSplit splits them at blanks. Nicknames
 * travel with every blank replaced by the space substitute, except in \message, where the
 * substitute ends the nickname and the nickname keeps its blanks. The receiving side reads fields
 * by position, and ChatSplitInformation gives empty text for fields the message lacks. Dotted IPv4
 * text converts both ways.
 */
#include "chat_protocol.h"

#include "text.h"

std::string ChatField(std::string_view message, int n) { return TextField(message, n, ' '); }

std::string ChatCommand(std::string_view message) { return ChatField(message, 1); }

std::string ChatWireNickname(std::string_view nickname) { return TextReplaceChar(nickname, ' ', ChatSpaceSubstitute); }

std::string ChatShownNickname(std::string_view wireNickname)
{
    return TextReplaceChar(wireNickname, ChatSpaceSubstitute, ' ');
}

static std::string CommandWith(std::string_view command, std::string_view field)
{
    std::string out(command);
    out += ' ';
    out += field;
    return out;
}

std::string ChatConnectText(std::string_view nickname) { return CommandWith(ChatConnect, ChatWireNickname(nickname)); }

std::string ChatInformationHead(std::string_view ip, std::string_view computerName)
{
    std::string out = CommandWith(ChatInformation, ip);
    for (std::string_view field : {computerName, ChatPortText, ChatStatusText}) {
        out += ' ';
        out += field;
    }
    out += ' ';
    return out;
}

std::string ChatConnectedText(std::string_view wireNickname) { return CommandWith(ChatConnected, wireNickname); }

std::string ChatDisconnectedText(std::string_view wireNickname) { return CommandWith(ChatDisconnected, wireNickname); }

std::string ChatMessageText(std::string_view nickname, std::string_view text)
{
    // The nickname keeps its blanks here; only the substitute after it marks where the text
    // begins.
    std::string out = CommandWith(ChatMessage, nickname);
    out += ChatSpaceSubstitute;
    out += text;
    return out;
}

// Everything after "\message " (the message's first 9 bytes, whatever they are).
static std::string_view MessageRest(std::string_view message)
{
    // "\message" and its blank make 9 bytes; a message of 9 bytes or fewer has an empty rest.
    const std::size_t head = ChatMessage.size() + 1;
    return message.size() > head ? message.substr(head) : std::string_view();
}

std::string ChatClaimedSender(std::string_view message)
{
    std::string_view rest = MessageRest(message);
    // With no substitute, find gives npos and the whole rest is the claimed sender.
    return ChatWireNickname(rest.substr(0, rest.find(ChatSpaceSubstitute)));
}

ChatMessageParts ChatSplitMessage(std::string_view message)
{
    std::string_view rest = MessageRest(message);
    ChatMessageParts parts;
    parts.nickname = TextField(rest, 1, ChatSpaceSubstitute);
    parts.text = TextField(rest, 2, ChatSpaceSubstitute);
    return parts;
}

ChatInformationParts ChatSplitInformation(std::string_view message)
{
    // One pass over the message: with b blanks there are b + 1 fields, and
    // the nicknames are fields 6 to b (the text after the last blank is not
    // read).
    const std::vector<std::string_view> fields = TextSplit(message, ' ');
    auto field = [&fields](std::size_t n) { return n <= fields.size() ? std::string(fields[n - 1]) : std::string(); };
    ChatInformationParts parts;
    parts.ip = field(2);
    parts.computerName = field(3);
    parts.portText = field(4);
    parts.statusText = field(5);
    for (std::size_t n = 6; n < fields.size(); ++n) parts.nicknames.push_back(ChatShownNickname(fields[n - 1]));
    return parts;
}

std::string ChatDottedAddress(const std::uint8_t bytes[4])
{
    std::string out;
    for (int i = 0; i < 4; ++i) {
        if (i) out += '.';
        // bytes[i] is promoted to int, so it prints as a number, not as a character.
        out += std::to_string(bytes[i]);
    }
    return out;
}

bool ChatParseDottedAddress(std::string_view text, std::uint8_t bytes[4])
{
    std::uint8_t parsed[4];
    for (int i = 1; i <= 4; ++i) {
        std::string part = TextField(text, i, '.');
        // Each part must be one to three digits, so leading zeros pass ("010" reads as 10) while
        // signs or blanks fail.
        if (part.empty() || part.size() > 3) return false;
        int value = 0;
        for (char c : part) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        if (value > 255) return false;
        parsed[i - 1] = static_cast<std::uint8_t>(value);
    }
    // Rejects texts with more than four parts, such as "1.2.3.4.5", whose first four fields alone
    // would read well.
    if (TextCountChar(text, '.') != 3) return false;
    // bytes is written only on success; a failed parse leaves it unchanged.
    for (int i = 0; i < 4; ++i) bytes[i] = parsed[i];
    return true;
}
