// The chat server's Windows side: the program's main body, the server window
// with its two texts, the status animation thread, the error box and the
// system calls behind \information.
#include <winsock2.h>
#include <windows.h>

#include "server_app.h"

#include "chat_protocol.h"
#include "net.h"
#include "scoped_win32.h"
#include "server_core.h"

#include <cstdint>

namespace {

constexpr int StatusControlId = 100;  // text control 0
constexpr int CreditControlId = 101;  // text control 1
constexpr int WindowWidth = 150;      // inner size
constexpr int WindowHeight = 50;
constexpr DWORD AnimationStackBytes = 4096;
// A pass that found nothing waits for the network or the window this long at
// most before it looks again.
constexpr long IdleWaitMs = 1000;
// Posted by the status animation thread: wParam is the animation step.
constexpr UINT StatusMessage = WM_APP + 1;
const char WindowClassName[] = "ParlinChatServer";

// Everything the program keeps while it runs. It lives until the process
// ends, so the animation thread may read the stop flag until the very end.
struct ServerProgram {
    ServerState state;
    HWND window = nullptr;
    HWND status = nullptr;
    bool closeRequested = false;
};

std::string IoReceive(void*, NetConnection c) { return NetReceive(c); }
void IoSend(void*, NetConnection c, std::string_view text) { NetSend(c, text); }
std::string IoInformation(void*) { return BuildInformation(); }

LRESULT CALLBACK ServerWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* program = reinterpret_cast<ServerProgram*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    switch (msg) {
        case WM_NCCREATE: {
            auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
            break;
        }
        case WM_CLOSE:  // close box, Close in the system menu, Alt+F4: the main loop ends
            if (program) program->closeRequested = true;
            return 0;
        case StatusMessage:
            if (program && program->status) {
                std::string text(ServerStatusText(static_cast<int>(wParam)));
                SetWindowTextA(program->status, text.c_str());
            }
            return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND AddText(HWND parent, int id, std::string_view text, int x, int y, int w, int h)
{
    std::string copy(text);
    HWND control =
        CreateWindowExA(0, "STATIC", copy.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT, x, y, w, h, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
    if (control) SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    return control;
}

// The server window, centred, with its two texts; false when it or a text
// cannot be created.
bool OpenServerWindow(ServerProgram& program)
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ServerWindowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(1));
    wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    wc.lpszClassName = WindowClassName;
    RegisterClassA(&wc);

    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT r = {0, 0, WindowWidth, WindowHeight};
    AdjustWindowRectEx(&r, style, FALSE, 0);
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
    std::string title(ServerWindowTitle);
    program.window =
        CreateWindowExA(0, WindowClassName, title.c_str(), style, x, y, w, h, nullptr, nullptr, instance, &program);
    if (!program.window) return false;
    program.status = AddText(program.window, StatusControlId, ServerStatusStart, 40, 15, 130, 11);
    HWND credit = AddText(program.window, CreditControlId, ServerCreditLine, 30, 30, 130, 20);
    ShowWindow(program.window, SW_SHOWNORMAL);
    UpdateWindow(program.window);
    if (!program.status || !credit) {
        program.status = nullptr;
        return false;
    }
    return true;
}

DWORD WINAPI AnimateServerStatus(void* param)
{
    auto* program = static_cast<ServerProgram*>(param);
    for (;;) {
        for (int step = 0; step < ServerStatusSteps; ++step) {
            Sleep(ServerStatusStepMs);
            // The window's own thread sets the text; after the main loop has
            // ended nobody does, and a window that is gone takes no message.
            PostMessageA(program->window, StatusMessage, static_cast<WPARAM>(step), 0);
        }
        if (program->state.stopFlag.load() == 1) return 0;
    }
}

void StartStatusAnimation(ServerProgram& program)
{
    // Never waited for: the handle goes at once, the thread ends with the program.
    ScopedHandle thread(CreateThread(nullptr, AnimationStackBytes, AnimateServerStatus, &program, 0, nullptr));
}

// One pass takes at most one network event and at most one window event.
void RunMainLoop(ServerProgram& program)
{
    for (;;) {
        const NetEvent event = NetPollServer();
        HandleServerEvent(program.state, event);
        MSG msg;
        const bool windowEvent = PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) != 0;
        if (windowEvent) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (program.closeRequested) return;
        if (event.kind == NetEventKind::None && !windowEvent) NetWaitForActivity(IdleWaitMs);
    }
}

}  // namespace

void ShowServerError(std::string_view text)
{
    std::string copy(text);
    MessageBoxA(nullptr, copy.c_str(), "Fehler!", MB_OK | MB_ICONERROR);
}

std::string BuildInformation()
{
    std::string ip;
    char host[256] = {};
    if (gethostname(host, sizeof(host) - 1) == 0) {
        const hostent* entry = gethostbyname(host);
        if (entry && entry->h_addrtype == AF_INET && entry->h_length == 4 && entry->h_addr_list[0])
            ip = ChatDottedAddress(reinterpret_cast<const std::uint8_t*>(entry->h_addr_list[0]));
    }
    char name[256] = {};
    DWORD size = 255;
    if (!GetComputerNameA(name, &size)) name[0] = 0;
    return ServerInformationHead(ip, name);
}

int ServerMain()
{
    static ServerProgram program;
    ServerIo io;
    io.receive = IoReceive;
    io.send = IoSend;
    io.information = IoInformation;
    ServerStart(program.state, io);

    if (!NetStart() || !NetListen(ChatPort)) {
        ShowServerError(ServerNetworkErrorText(ChatPort));
        NetEnd();
        return 0;
    }
    if (OpenServerWindow(program)) StartStatusAnimation(program);

    RunMainLoop(program);

    SendServerOffline(program.state);
    NetCloseServer();
    program.state.stopFlag.store(1);
    NetEnd();
    ServerEnd(program.state);
    return 0;
}
