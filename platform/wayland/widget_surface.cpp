/*
 * Shows cairo pictures on a subsurface through shared-memory buffers. Show takes a buffer the
 * compositor has released, paints it, commits the subsurface and then the parent; Hide does the
 * same with a null buffer. That order matters, because a sync subsurface's committed state waits
 * for the parent's next commit. The busy flag, set in Show and cleared by the release event, keeps
 * a picture from being painted over while the compositor may still read it.
 */
#include "platform/wayland/widget_surface.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "platform/wayland/display.h"
#include "platform/wayland/scale.h"
#include "platform/wayland/wayland_window.h"

namespace platform {

int WidgetScale(wl_surface* parent) {
  // The parent's scale, rounded up to the whole buffer scale a subsurface
  // can take: the compositor brings a fractional one down, sharp.
  double scale = 1;
  // The largest scale any window reports for this surface wins, and never less than 1.
  for (FormWindow* w : FormWindow::Windows()) {
    scale = std::max(scale, WaylandWindow::Of(w)->ScaleOf(parent));
  }
  // The small subtraction absorbs rounding noise: 2.0000001 stays 2, while 1.25 still becomes 2.
  return static_cast<int>(std::ceil(scale - 1e-6));
}

// --- Shared-memory buffers

struct WidgetSurface::Buffer {
  // The image draws into the mapping without owning it, so it goes first and the mapping last. The
  // null checks let IdleBuffer drop a half-built buffer when a step fails.
  ~Buffer() {
    if (image != nullptr) cairo_surface_destroy(image);
    if (buffer != nullptr) wl_buffer_destroy(buffer);
    if (data != nullptr) munmap(data, size);
  }
  wl_buffer* buffer = nullptr;
  void* data = nullptr;
  std::size_t size = 0;
  int width = 0, height = 0;  // buffer pixels
  cairo_surface_t* image = nullptr;
  bool busy = false;  // the compositor has it and has not released it
};

namespace {

void OnRelease(void* data, wl_buffer*) { static_cast<WidgetSurface::Buffer*>(data)->busy = false; }
const wl_buffer_listener kBuffer = {OnRelease};

}  // namespace

WidgetSurface::WidgetSurface(wl_surface* parent) : parent_(parent) {
  WaylandDisplay& d = Compositor();
  // Without these globals surface_ stays null, which makes Show return false and Hide do nothing.
  if (d.subcompositor() == nullptr || d.shm() == nullptr) return;
  surface_ = wl_compositor_create_surface(d.compositor());
  subsurface_ = wl_subcompositor_get_subsurface(d.subcompositor(), surface_, parent);
  wl_subsurface_set_sync(subsurface_);
}

WidgetSurface::~WidgetSurface() {
  buffers_.clear();
  if (subsurface_ != nullptr) wl_subsurface_destroy(subsurface_);
  if (surface_ != nullptr) wl_surface_destroy(surface_);
}

// Only an exact size match is reused. While every buffer of that size is busy another is added, so
// the list grows with what the compositor holds.
WidgetSurface::Buffer* WidgetSurface::IdleBuffer(int width, int height) {
  for (auto& b : buffers_) {
    if (!b->busy && b->width == width && b->height == height) return b.get();
  }
  // Buffers of another size are not wanted again.
  buffers_.erase(std::remove_if(buffers_.begin(), buffers_.end(),
                                [&](const std::unique_ptr<Buffer>& b) {
                                  // Busy buffers of the old size stay until a later pass finds
                                  // them released.
                                  return !b->busy && (b->width != width || b->height != height);
                                }),
                 buffers_.end());
  // cairo has no stride for an image wider than it draws (32767 pixels);
  // wl_shm counts a pool's bytes in 32 bits.
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
  std::size_t size = 0;
  if (stride <= 0 || !PictureBytes(stride, height, 1, size) ||
      size > static_cast<std::size_t>(INT32_MAX)) {
    return nullptr;
  }
  auto b = std::make_unique<Buffer>();
  b->width = width;
  b->height = height;
  b->size = size;
  const int fd = memfd_create("vellumrig-widget", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  // A new memfd is empty, and touching mapped pages past its end would raise SIGBUS, so it gets
  // its length first.
  if (ftruncate(fd, static_cast<off_t>(b->size)) != 0) {
    close(fd);
    return nullptr;
  }
  void* data = mmap(nullptr, b->size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  // Set only once the mapping has succeeded: MAP_FAILED is not null, and the destructor would try
  // to unmap it.
  b->data = data;
  wl_shm_pool* pool =
      wl_shm_create_pool(Compositor().shm(), fd, static_cast<std::int32_t>(b->size));
  // cairo's RGB24 is wl_shm's XRGB8888: 32-bit words, native byte order.
  b->buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
  // The buffer keeps the pool's memory alive for the compositor and the mapping keeps it here, so
  // neither the pool nor the descriptor is needed any longer.
  wl_shm_pool_destroy(pool);
  close(fd);
  // The listener holds the Buffer's address, which stays put when the vector grows because the
  // vector stores pointers.
  wl_buffer_add_listener(b->buffer, &kBuffer, b.get());
  b->image = cairo_image_surface_create_for_data(static_cast<unsigned char*>(data),
                                                 CAIRO_FORMAT_RGB24, width, height, stride);
  buffers_.push_back(std::move(b));
  return buffers_.back().get();
}

bool WidgetSurface::Show(const Rect& place, const std::function<void(cairo_t*)>& draw) {
  if (surface_ == nullptr || parent_ == nullptr || place.Empty()) return false;
  const int scale = WidgetScale(parent_);
  // In 64 bits: a wide bar at a large scale does not wrap.
  const long long width = static_cast<long long>(place.width) * scale;
  const long long height = static_cast<long long>(place.height) * scale;
  if (width > INT_MAX || height > INT_MAX) return false;
  Buffer* b = IdleBuffer(static_cast<int>(width), static_cast<int>(height));
  if (b == nullptr) return false;
  cairo_t* cr = cairo_create(b->image);
  cairo_scale(cr, scale, scale);
  draw(cr);
  cairo_destroy(cr);
  cairo_surface_flush(b->image);
  // Recorded only after a buffer was found, so a failed Show leaves the remembered place as it
  // was.
  const Rect uncovered = footprint_.Shown(place);
  wl_subsurface_set_position(subsurface_, place.x, place.y);
  // The buffer's sides must be multiples of this scale, and they are: 800 x 20 at scale 2 was
  // painted as 1600 x 40.
  wl_surface_set_buffer_scale(surface_, scale);
  wl_surface_attach(surface_, b->buffer, 0, 0);
  wl_surface_damage_buffer(surface_, 0, 0, b->width, b->height);
  wl_surface_commit(surface_);
  b->busy = true;
  DamageParent(uncovered);
  if (parent_ != nullptr) wl_surface_commit(parent_);
  return true;
}

void WidgetSurface::Hide() {
  if (surface_ == nullptr || !footprint_.shown()) return;
  const Rect uncovered = footprint_.Hidden();
  wl_surface_attach(surface_, nullptr, 0, 0);
  wl_surface_commit(surface_);
  DamageParent(uncovered);
  if (parent_ != nullptr) wl_surface_commit(parent_);
}

void WidgetSurface::DamageParent(const Rect& area) {
  if (parent_ == nullptr || area.Empty()) return;
  // Takes the parent's logical pixels, unlike the damage in buffer pixels that Show gives its own
  // surface.
  wl_surface_damage(parent_, area.x, area.y, area.width, area.height);
}

}  // namespace platform
