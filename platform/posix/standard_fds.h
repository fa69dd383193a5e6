// Standard input, output and error always open, on every POSIX program.
#pragma once

namespace platform {

// Opens /dev/null onto whichever of descriptors 0, 1 and 2 is closed, so that
// no file, socket or pipe the process opens later is given one of them: the
// X connection sitting on descriptor 2 would take in every line written to
// stderr, and a pipe sitting there would read them back. Every program that
// links the layer has this done before any library runs (see the .cpp);
// calling it again does nothing.
void EnsureStandardFds();

}  // namespace platform
