#include "platform/posix/heap.h"

#include <malloc.h>

namespace platform {
namespace {

// Freed heap memory the process keeps rather than returning it to the
// kernel, bytes.
constexpr int kKeptFreeBytes = 64 << 20;

}  // namespace

void KeepFreedHeap() { mallopt(M_TRIM_THRESHOLD, kKeptFreeBytes); }

}  // namespace platform
