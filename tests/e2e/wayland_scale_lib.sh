# What a Wayland client asked of its compositor about buffers and scales,
# read from the log the client library writes with WAYLAND_DEBUG=client (so
# the program needs no switch of its own), and what its pictures show. For
# any compositor: source it after lib.sh.
#   buffer_sizes LOG           "WxH" of every buffer made (wl_shm or dmabuf)
#   buffer_scales LOG          every wl_surface.set_buffer_scale
#   viewport_destinations LOG  "WxH" of every wp_viewport.set_destination
#   preferred_scales LOG       every wp_fractional_scale_v1.preferred_scale
#                              heard (n/120)
#   has_buffer LOG WxH         a buffer of that size was made
#   only_debug_lines LOG       the log holds nothing but the library's lines
#   drawn_at_pixel_size PNG N  the picture has detail finer than N x N
#                              blocks: it was not drawn at 1/N of its size and
#                              blown up

buffer_sizes() {
  sed -n \
    -e 's/.*-> wl_shm_pool@[0-9]*\.create_buffer(new id wl_buffer@[0-9]*, [0-9-]*, \([0-9]*\), \([0-9]*\),.*/\1x\2/p' \
    -e 's/.*-> zwp_linux_buffer_params_v1@[0-9]*\.create_immed(new id wl_buffer@[0-9]*, \([0-9]*\), \([0-9]*\),.*/\1x\2/p' \
    -e 's/.*-> zwp_linux_buffer_params_v1@[0-9]*\.create(\([0-9]*\), \([0-9]*\),.*/\1x\2/p' \
    "$1"
}
buffer_scales() { sed -n 's/.*-> wl_surface@[0-9]*\.set_buffer_scale(\([0-9]*\)).*/\1/p' "$1"; }
viewport_destinations() {
  sed -n 's/.*-> wp_viewport@[0-9]*\.set_destination(\([0-9-]*\), \([0-9-]*\)).*/\1x\2/p' "$1"
}
preferred_scales() {
  sed -n 's/.*wp_fractional_scale_v1@[0-9]*\.preferred_scale(\([0-9]*\)).*/\1/p' "$1"
}
has_buffer() { buffer_sizes "$1" | grep -qx "$2"; }
only_debug_lines() { [ -z "$(stderr_of "$1")" ]; }
drawn_at_pixel_size() {
  local file=$1 n=$2 blocky="${1%.png}-blocky.png"
  convert "$file" -sample "$((100 / n))%" -sample "$((100 * n))%" "$blocky"
  [ "$(compare -metric AE "$file" "$blocky" null: 2>&1 || true)" != 0 ]
}
