// Preloaded into the program by hygiene.sh: records every environment
// variable looked up, with the object that asked, so that the program's own
// look-ups can be told from those of its libraries.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

extern char** environ;

namespace {

const char* Lookup(const char* name) {
  if (name == nullptr || environ == nullptr) return nullptr;
  const std::size_t length = std::strlen(name);
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=') {
      return *entry + length + 1;
    }
  }
  return nullptr;
}

void Record(const char* name, void* caller) {
  const char* path = Lookup("E2E_GETENV_LOG");
  if (path == nullptr || name == nullptr) return;
  Dl_info info{};
  const char* object = dladdr(caller, &info) != 0 && info.dli_fname ? info.dli_fname : "?";
  const std::string line = std::string(name) + "\t" + object + "\n";
  // Plain system calls: this runs before and during the C++ runtime's setup.
  const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const ssize_t ignored = write(fd, line.data(), line.size());
  (void)ignored;
  close(fd);
}

}  // namespace

extern "C" char* getenv(const char* name) {
  Record(name, __builtin_return_address(0));
  return const_cast<char*>(Lookup(name));
}

extern "C" char* secure_getenv(const char* name) {
  Record(name, __builtin_return_address(0));
  return const_cast<char*>(Lookup(name));
}
