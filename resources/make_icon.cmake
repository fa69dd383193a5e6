# Makes the Windows icon from the SVG: one image per size Windows asks for,
# 16 to 256 pixels, with icotool (icoutils); the 256-pixel image is stored
# as PNG, as Windows keeps its large icons.
#   cmake -DSVG=<file.svg> -DICO=<file.ico> -DRSVG=<rsvg-convert> -DICOTOOL=<icotool> -P make_icon.cmake
set(sizes 16 24 32 48 64 128)
get_filename_component(work "${ICO}" DIRECTORY)
set(work "${work}/icon_images")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
set(images "")
foreach(size IN LISTS sizes ITEMS 256)
  set(png "${work}/${size}.png")
  execute_process(
    COMMAND "${RSVG}" --width ${size} --height ${size} --keep-aspect-ratio -o "${png}" "${SVG}"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "rsvg-convert could not render ${SVG} at ${size} pixels")
  endif()
  if(size EQUAL 256)
    list(APPEND images "--raw=${png}")
  else()
    list(APPEND images "${png}")
  endif()
endforeach()
execute_process(COMMAND "${ICOTOOL}" --create --output "${ICO}" ${images} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "icotool could not make ${ICO}")
endif()
