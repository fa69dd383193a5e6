// A stand-in for the preview of Windows' Screen Saver Settings dialog, for
// tests: a window with a 152 x 112 client area (the dialog's monitor
// picture) that starts a program as "PROGRAM /p HANDLE", with the window's
// handle in decimal, and is then driven by commands, one a line on standard
// input. Each command is done before the next is read; each answers with
// one line on standard output.
//
//   preview_host PROGRAM.exe [OPTION]     OPTION (default /p) comes before the handle
//
//   start             starts the program        -> "started PID"
//   child             waits until the host's window has a child window or the program
//                     has ended                 -> "child HANDLE pid PID WxH" | "no child"
//   owned             waits until a window owned by the host's window is shown or the
//                     program has ended -> "owned HANDLE pid PID title TITLE text TEXT"
//                     | "none" (TEXT: the texts of its static controls, lines joined by |)
//   size W H          makes the client area W x H -> "size W H"
//   rect              the client area on the screen -> "rect X Y W H"
//   grab FILE MARGIN  saves the screen's pixels of the client area and MARGIN pixels
//                     around it as a PPM        -> "grabbed FILE W H"
//   close             destroys the window and waits for the program to end
//                                               -> "closed exited STATUS after MS ms"
//   wait              waits for the program to end -> "exited STATUS"
//   quit              ends the host (the program, still running, with it)
//
// "grab" reads the screen through GDI: under Wine that is what Wine's GDI
// knows (the host's grey, the pixels around the window), not what another
// process draws with OpenGL into a child window, which Wine shows in an X
// window of its own; pictures of the saver are taken on the X side, where
// "rect" says the client area is.
//
// On start it prints "window HANDLE WxH". The client area is filled with a
// grey (128,128,128) that a picture drawn into it is told from. The program
// is in a job that ends it when the host ends. The host pumps its messages
// all the while, as the dialog does: a child window of another process
// depends on its parent's thread.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr COLORREF kGrey = RGB(128, 128, 128);

HWND g_window = nullptr;
HANDLE g_job = nullptr;
PROCESS_INFORMATION g_program{};

// Lines from standard input, read on a thread of their own.
std::mutex g_lines_mutex;
std::deque<std::string> g_lines;
HANDLE g_line_ready = nullptr;
bool g_input_ended = false;

DWORD WINAPI ReadLines(void*) {
  char buffer[1024];
  while (std::fgets(buffer, sizeof buffer, stdin) != nullptr) {
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::lock_guard<std::mutex> lock(g_lines_mutex);
    g_lines.push_back(line);
    SetEvent(g_line_ready);
  }
  std::lock_guard<std::mutex> lock(g_lines_mutex);
  g_input_ended = true;
  SetEvent(g_line_ready);
  return 0;
}

void Reply(const std::string& text) {
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_ERASEBKGND) {
    RECT client;
    GetClientRect(window, &client);
    const HBRUSH brush = CreateSolidBrush(kGrey);
    FillRect(reinterpret_cast<HDC>(wparam), &client, brush);
    DeleteObject(brush);
    return 1;
  }
  if (message == WM_DESTROY && window == g_window) g_window = nullptr;
  return DefWindowProcW(window, message, wparam, lparam);
}

void Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Pumps messages until `done` holds, waking for messages, for `handle` (when
// given) and at least every 10 ms (for states no handle signals, such as a
// window another process makes).
template <class Done>
void PumpUntil(HANDLE handle, Done done) {
  while (!done()) {
    MsgWaitForMultipleObjects(handle != nullptr ? 1 : 0, &handle, FALSE, 10, QS_ALLINPUT);
    Pump();
  }
}

bool ProgramEnded() {
  return g_program.hProcess == nullptr ||
         WaitForSingleObject(g_program.hProcess, 0) == WAIT_OBJECT_0;
}

DWORD ExitStatus() {
  DWORD code = 0;
  GetExitCodeProcess(g_program.hProcess, &code);
  return code;
}

std::string Start(const std::string& program, const std::string& option) {
  if (g_program.hProcess != nullptr) return "error already started";
  if (g_window == nullptr) return "error no window";
  std::string line = "\"" + program + "\" " + option + " " +
                     std::to_string(reinterpret_cast<std::uintptr_t>(g_window));
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  // Output where the host's goes; no input (the commands are the host's).
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  SetHandleInformation(startup.hStdOutput, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  SetHandleInformation(startup.hStdError, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  // Wine's CreateProcess fails now and then on a busy machine with
  // ERROR_INTERNAL_ERROR, having run nothing: that one is tried once more,
  // as wine.sh does for a launch that never started its program.
  for (int attempt = 1;; ++attempt) {
    if (CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                       nullptr, nullptr, &startup, &g_program)) {
      break;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_INTERNAL_ERROR || attempt == 2) {
      return "error starting " + program + ": " + std::to_string(error);
    }
    std::fprintf(stderr, "preview_host: starting %s failed (error %lu); starting it once more\n",
                 program.c_str(), error);
  }
  AssignProcessToJobObject(g_job, g_program.hProcess);
  ResumeThread(g_program.hThread);
  return "started " + std::to_string(g_program.dwProcessId);
}

std::string Child() {
  if (g_window == nullptr || g_program.hProcess == nullptr) return "no child";
  PumpUntil(g_program.hProcess,
            [] { return GetWindow(g_window, GW_CHILD) != nullptr || ProgramEnded(); });
  const HWND child = GetWindow(g_window, GW_CHILD);
  if (child == nullptr) return "no child";
  DWORD pid = 0;
  GetWindowThreadProcessId(child, &pid);
  RECT client{};
  GetClientRect(child, &client);
  return "child " + std::to_string(reinterpret_cast<std::uintptr_t>(child)) + " pid " +
         std::to_string(pid) + " " + std::to_string(client.right) + "x" +
         std::to_string(client.bottom);
}

HWND g_owned = nullptr;

BOOL CALLBACK FindOwned(HWND window, LPARAM) {
  if (GetWindow(window, GW_OWNER) == g_window && IsWindowVisible(window)) {
    g_owned = window;
    return FALSE;
  }
  return TRUE;
}

std::string Text(HWND window) {
  wchar_t text[512] = L"";
  GetWindowTextW(window, text, 512);
  char utf8[1024] = "";
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
  std::string out;
  for (const char* c = utf8; *c != '\0'; ++c) {
    if (*c == '\r') continue;
    out += *c == '\n' ? '|' : *c;
  }
  return out;
}

BOOL CALLBACK AddStaticText(HWND child, LPARAM data) {
  wchar_t name[32] = L"";
  GetClassNameW(child, name, 32);
  const std::string text = Text(child);
  if (lstrcmpiW(name, L"Static") == 0 && !text.empty()) {
    auto* out = reinterpret_cast<std::string*>(data);
    if (!out->empty()) *out += '|';
    *out += text;
  }
  return TRUE;
}

std::string Owned() {
  if (g_window == nullptr || g_program.hProcess == nullptr) return "none";
  g_owned = nullptr;
  PumpUntil(g_program.hProcess, [] {
    EnumWindows(FindOwned, 0);
    return g_owned != nullptr || ProgramEnded();
  });
  if (g_owned == nullptr) return "none";
  DWORD pid = 0;
  GetWindowThreadProcessId(g_owned, &pid);
  std::string texts;
  EnumChildWindows(g_owned, AddStaticText, reinterpret_cast<LPARAM>(&texts));
  return "owned " + std::to_string(reinterpret_cast<std::uintptr_t>(g_owned)) + " pid " +
         std::to_string(pid) + " title " + Text(g_owned) + " text " + texts;
}

std::string Size(int width, int height) {
  if (g_window == nullptr || width <= 0 || height <= 0) return "error no window";
  RECT frame{0, 0, width, height};
  AdjustWindowRect(&frame, kStyle, FALSE);
  SetWindowPos(g_window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Pump();
  RECT client{};
  GetClientRect(g_window, &client);
  return "size " + std::to_string(client.right) + " " + std::to_string(client.bottom);
}

bool ClientOnScreen(RECT& rect) {
  if (g_window == nullptr) return false;
  GetClientRect(g_window, &rect);
  POINT origin{0, 0};
  ClientToScreen(g_window, &origin);
  OffsetRect(&rect, origin.x, origin.y);
  return true;
}

std::string Rect() {
  RECT r;
  if (!ClientOnScreen(r)) return "error no window";
  return "rect " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
         std::to_string(r.right - r.left) + " " + std::to_string(r.bottom - r.top);
}

// The screen's pixels, as the desktop shows them (GDI reads the screen, not
// the window).
std::string Grab(const std::string& file, int margin) {
  RECT r;
  if (!ClientOnScreen(r) || margin < 0) return "error no window";
  const int width = r.right - r.left + 2 * margin, height = r.bottom - r.top + 2 * margin;
  const HDC screen = GetDC(nullptr);
  const HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  const HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, r.left - margin, r.top - margin, SRCCOPY);
  GdiFlush();
  std::string reply = "error cannot write " + file;
  if (FILE* out = std::fopen(file.c_str(), "wb")) {
    std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    const auto* pixel = static_cast<const std::uint32_t*>(bits);
    for (int i = 0; i < width * height; ++i) {
      const unsigned char rgb[3] = {static_cast<unsigned char>(pixel[i] >> 16),
                                    static_cast<unsigned char>(pixel[i] >> 8),
                                    static_cast<unsigned char>(pixel[i])};
      std::fwrite(rgb, 1, 3, out);
    }
    if (std::fclose(out) == 0) {
      reply = "grabbed " + file + " " + std::to_string(width) + " " + std::to_string(height);
    }
  }
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return reply;
}

std::string Wait() {
  if (g_program.hProcess == nullptr) return "error not started";
  PumpUntil(g_program.hProcess, ProgramEnded);
  return "exited " + std::to_string(ExitStatus());
}

std::string Close() {
  if (g_window == nullptr) return "error no window";
  const DWORD start = GetTickCount();
  DestroyWindow(g_window);
  if (g_program.hProcess == nullptr) return "closed";
  PumpUntil(g_program.hProcess, ProgramEnded);
  return "closed exited " + std::to_string(ExitStatus()) + " after " +
         std::to_string(GetTickCount() - start) + " ms";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: preview_host PROGRAM.exe [OPTION]\n");
    return 2;
  }
  const std::string program = argv[1];
  const std::string option = argc > 2 ? argv[2] : "/p";

  g_job = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(g_job, JobObjectExtendedLimitInformation, &limits, sizeof limits);

  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  windowClass.lpszClassName = L"VellumrigPreviewHost";
  RegisterClassW(&windowClass);
  RECT frame{0, 0, 152, 112};
  AdjustWindowRect(&frame, kStyle, FALSE);
  g_window = CreateWindowW(windowClass.lpszClassName, L"Preview host", kStyle | WS_VISIBLE, 64, 64,
                           frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                           windowClass.hInstance, nullptr);
  if (g_window == nullptr) {
    std::fprintf(stderr, "preview_host: no window (error %lu)\n", GetLastError());
    return 1;
  }
  UpdateWindow(g_window);
  Pump();
  RECT client{};
  GetClientRect(g_window, &client);
  Reply("window " + std::to_string(reinterpret_cast<std::uintptr_t>(g_window)) + " " +
        std::to_string(client.right) + "x" + std::to_string(client.bottom));

  g_line_ready = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  CloseHandle(CreateThread(nullptr, 0, ReadLines, nullptr, 0, nullptr));
  for (;;) {
    std::string line;
    bool ended = false;
    PumpUntil(g_line_ready, [&] {
      std::lock_guard<std::mutex> lock(g_lines_mutex);
      if (!g_lines.empty()) {
        line = g_lines.front();
        g_lines.pop_front();
        return true;
      }
      ended = g_input_ended;
      return ended;
    });
    if (ended) break;
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command.empty()) continue;
    if (command == "quit") break;
    if (command == "start") {
      Reply(Start(program, option));
    } else if (command == "child") {
      Reply(Child());
    } else if (command == "owned") {
      Reply(Owned());
    } else if (command == "size") {
      int width = 0, height = 0;
      words >> width >> height;
      Reply(Size(width, height));
    } else if (command == "rect") {
      Reply(Rect());
    } else if (command == "grab") {
      std::string file;
      int margin = -1;
      words >> file >> margin;
      Reply(Grab(file, margin));
    } else if (command == "wait") {
      Reply(Wait());
    } else if (command == "close") {
      Reply(Close());
    } else {
      Reply("error unknown command " + command);
    }
  }
  // Ends the program if it still runs.
  std::fflush(stdout);
  TerminateProcess(GetCurrentProcess(), 0);
  return 0;
}
