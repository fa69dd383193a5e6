#include "platform/posix/standard_fds.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

void EnsureStandardFds() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is `fd`, since those below it are open.
    int opened = open("/dev/null", O_RDWR);
    // Without /dev/null (a bare chroot) a directory holds the place: reads
    // and writes on it fail, and it is nobody's connection.
    if (opened < 0) opened = open("/", O_RDONLY | O_DIRECTORY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

namespace {

// Run from the executable's .preinit_array: the dynamic loader calls these
// before the initialisers of any shared library (Xlib, the GL driver, the C++
// runtime, a sanitizer's runtime) and before the program's own static
// constructors, so nothing can open a file onto a closed standard descriptor
// or write into one before this has run. An ordinary constructor would run
// only after the libraries' ones. The entry is linked into every executable
// that uses the layer, since the backend's connection and the saver's window
// call EnsureStandardFds and so pull this file in.
void EnsureStandardFdsAtStart(int, char**, char**) { EnsureStandardFds(); }

using PreinitFunction = void (*)(int, char**, char**);
__attribute__((section(".preinit_array"), used)) const PreinitFunction kAtStart =
    EnsureStandardFdsAtStart;

}  // namespace
}  // namespace platform
