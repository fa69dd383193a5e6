# Checks on pictures of the program's outputs, for the Wayland scripts.
size_of() { identify -format '%wx%h' "$1"; }
# The brightest channel value (0..1) in a strip of a picture.
strip_max() { convert "$1" -crop "$2" +repage -format '%[fx:maxima]' info:; }
# lattice_edge_to_edge FILE WIDTH HEIGHT: the picture is the output's size
# and each of its four edges (4-pixel strips) shows some of the lattice.
lattice_edge_to_edge() {
  local file=$1 w=$2 h=$3 strip
  [ "$(size_of "$file")" = "${w}x${h}" ] || return 1
  for strip in "${w}x4+0+0" "${w}x4+0+$((h - 4))" "4x${h}+0+0" "4x${h}+$((w - 4))+0"; do
    awk -v m="$(strip_max "$file" "$strip")" 'BEGIN { exit !(m > 0.1) }' || return 1
  done
}
same_pictures() { [ "$(compare -metric AE "$1" "$2" null: 2>&1 || true)" = 0 ]; }
