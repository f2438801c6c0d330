// The chat server program: start-up, main loop and shutdown, its window and
// the status animation thread (server_win32.cpp).
#pragma once
#include <string>
#include <string_view>

// Runs the whole server; the result is the program's exit code (always 0).
int ServerMain();

// Message box "Fehler!" with the error icon and an OK button; returns when
// the user has closed it.
void ShowServerError(std::string_view text);

// The head of \information: this machine's IPv4 address and computer name.
std::string BuildInformation();
