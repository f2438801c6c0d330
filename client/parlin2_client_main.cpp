// parlin2_client: the chat client.
#include <windows.h>

#include "client_main.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return ClientMain(); }
