// parlin2_server: the chat server of Korvane Parlin.
#include <windows.h>

#include "server_app.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return ServerMain(); }
