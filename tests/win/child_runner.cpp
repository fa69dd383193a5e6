// Runs a Windows program as its child and ends with the child's exit code,
// for tests/win/wine.sh.
//
// Under Wine the status a process leaves on the Unix side is not always its
// own: once its Windows side has ended, Wine gives the Unix process about
// half a second to be gone and then kills it with SIGKILL. The exit handlers
// of the Unix libraries run in that time (the GL driver's among them, which
// joins its threads); on a loaded machine they can take longer, and a test
// program that passed would be reported killed by a signal. The runner takes
// the code from Wine instead (GetExitCodeProcess) and ends through
// TerminateProcess, which under Wine leaves the Unix process at once, with
// nothing left to run. The child is in a job that is closed with the runner,
// so whatever ends the runner (a test's time limit, a clean-up) ends the
// program too.
//
// Where VELLUMRIG_RUNNER_MARK names a file (a Windows path), the runner
// makes it just before it starts the program, and removes it again when the
// program could not be started (Wine's CreateProcess fails now and then on a
// busy machine); the program does not see the variable. A run that ends
// without the file never started the program, which is how wine.sh tells
// Wine failing to start from the program failing.
//
//   child_runner PROGRAM.exe [ARGS...]   (PROGRAM as a Windows path)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After <windows.h>, whose types it uses.
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

// The argument as the child's C runtime splits it back out of its command
// line: quoted where it holds a blank or a quote, a backslash doubled only
// before a quote.
std::wstring Quoted(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, L'\\');
  out += L'"';
  return out;
}

int Fail(const char* what) {
  std::fprintf(stderr, "child_runner: %s failed (error %lu)\n", what, GetLastError());
  return 127;
}

// The standard handle, made inheritable so that the child writes where the
// runner's own output goes.
HANDLE Inherited(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
  return handle;
}

// The file VELLUMRIG_RUNNER_MARK named, once made; empty when none.
std::wstring g_mark;

// Makes the file VELLUMRIG_RUNNER_MARK names, if it names one, and takes
// the variable out of the environment the program inherits.
bool MarkStarting() {
  constexpr const wchar_t* kName = L"VELLUMRIG_RUNNER_MARK";
  std::wstring path(32768, L'\0');  // the longest value Windows allows
  const DWORD length = GetEnvironmentVariableW(kName, path.data(), static_cast<DWORD>(path.size()));
  if (length == 0) return true;
  if (length >= path.size()) return false;
  path.resize(length);
  SetEnvironmentVariableW(kName, nullptr);
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  g_mark = path;
  return true;
}

// The program did not run after all.
int FailToStart(const char* what) {
  const int code = Fail(what);
  if (!g_mark.empty()) DeleteFileW(g_mark.c_str());
  return code;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc < 2) {
    std::fprintf(stderr, "usage: child_runner PROGRAM.exe [ARGS...]\n");
    return 2;
  }
  std::wstring line = Quoted(argv[1]);
  for (int i = 2; i < argc; ++i) line += L' ' + Quoted(argv[i]);

  const HANDLE job = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (job == nullptr ||
      !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    return Fail("making the job");
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = Inherited(STD_INPUT_HANDLE);
  startup.hStdOutput = Inherited(STD_OUTPUT_HANDLE);
  startup.hStdError = Inherited(STD_ERROR_HANDLE);
  if (!MarkStarting()) return Fail("marking the start");
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(argv[1], line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                      nullptr, &startup, &child)) {
    return FailToStart("starting the program");
  }
  if (!AssignProcessToJobObject(job, child.hProcess)) {
    // Still suspended: it has run nothing.
    TerminateProcess(child.hProcess, 1);
    return FailToStart("putting the program in the job");
  }
  ResumeThread(child.hThread);
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD code = 1;
  if (!GetExitCodeProcess(child.hProcess, &code)) return Fail("reading the exit code");
  // An exception's code says how the program died where its own output,
  // buffered, may say nothing.
  if (code >= 0xC0000000) {
    std::fprintf(stderr, "child_runner: the program ended by exception 0x%08lx\n",
                 static_cast<unsigned long>(code));
  }
  std::fflush(nullptr);
  TerminateProcess(GetCurrentProcess(), code);
  return static_cast<int>(code);
}
