// The C library's heap, as the programs use it.
#pragma once

namespace platform {

// Keeps freed heap memory for reuse instead of handing it back to the kernel
// at once. A software OpenGL driver allocates and frees megabytes of vertex
// and scene memory every frame; by default the C library returns freed
// memory at the top of the heap to the kernel at once, and every frame then
// pays for a thousand page faults getting it back, zeroed. The peak stays
// the same either way.
void KeepFreedHeap();

}  // namespace platform
