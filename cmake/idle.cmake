# The idle launcher, vellumrig-idle: no GL, one source of idle events a
# session (platform/idle_source.h): the Wayland idle protocols, GNOME's idle
# monitor over D-Bus (sd-bus), the X server's MIT-SCREEN-SAVER extension.
# Included from the top-level CMakeLists.txt once the Wayland protocols'
# variables and the install directories are set.
pkg_check_modules(IDLE_DEPS REQUIRED IMPORTED_TARGET libsystemd xcb xcb-screensaver wayland-client)

set(idle_generated ${CMAKE_CURRENT_BINARY_DIR}/idle)
file(MAKE_DIRECTORY ${idle_generated})
set(idle_protocols ${WAYLAND_PROTOCOLS_DIR}/staging/ext-idle-notify/ext-idle-notify-v1.xml)
# org_kde_kwin_idle's protocol file comes from plasma-wayland-protocols;
# without it the launcher uses ext_idle_notifier_v1 only.
find_package(PlasmaWaylandProtocols QUIET)
set(kde_idle_xml "")
if(PLASMA_WAYLAND_PROTOCOLS_DIR AND EXISTS ${PLASMA_WAYLAND_PROTOCOLS_DIR}/idle.xml)
  set(kde_idle_xml ${PLASMA_WAYLAND_PROTOCOLS_DIR}/idle.xml)
  list(APPEND idle_protocols ${kde_idle_xml})
  message(STATUS "vellumrig-idle: org_kde_kwin_idle from ${kde_idle_xml}")
else()
  message(STATUS "vellumrig-idle: org_kde_kwin_idle left out (no idle.xml: install plasma-wayland-protocols); ext_idle_notifier_v1 only")
endif()
set(idle_protocol_sources)
foreach(xml ${idle_protocols})
  get_filename_component(protocol_name ${xml} NAME_WE)
  add_custom_command(
    OUTPUT ${idle_generated}/${protocol_name}-client-protocol.h
           ${idle_generated}/${protocol_name}-protocol.c
    COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${idle_generated}/${protocol_name}-client-protocol.h
    COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${idle_generated}/${protocol_name}-protocol.c
    DEPENDS ${xml} VERBATIM)
  list(APPEND idle_protocol_sources
    ${idle_generated}/${protocol_name}-client-protocol.h ${idle_generated}/${protocol_name}-protocol.c)
endforeach()

# The launcher's pure logic, also linked into the unit tests.
add_library(vellumrig_idle_logic STATIC app/idle_launcher.cpp)
target_include_directories(vellumrig_idle_logic PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

# Where the installation puts the saver, from the launcher's folder.
file(RELATIVE_PATH saver_from_bindir /prefix/${CMAKE_INSTALL_BINDIR}
  /prefix/${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)
add_executable(vellumrig-idle app/idle_main.cpp
  platform/posix/child_process.cpp
  platform/wayland/idle_wayland.cpp
  platform/dbus/idle_mutter.cpp
  platform/x11/idle_screensaver.cpp
  ${idle_protocol_sources})
target_include_directories(vellumrig-idle PRIVATE ${idle_generated})
target_compile_definitions(vellumrig-idle PRIVATE
  VELLUMRIG_SAVER_FROM_BINDIR="${saver_from_bindir}" $<$<BOOL:${kde_idle_xml}>:VELLUMRIG_KDE_IDLE>)
target_link_libraries(vellumrig-idle PRIVATE vellumrig_idle_logic PkgConfig::IDLE_DEPS)

configure_file(data/vellumrig-idle.6.in vellumrig-idle.6 @ONLY)
add_custom_command(
  OUTPUT vellumrig-idle.6.gz
  COMMAND ${GZIP_PROGRAM} -9nkf vellumrig-idle.6
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/vellumrig-idle.6)
add_custom_target(vellumrig_idle_docs ALL DEPENDS vellumrig-idle.6.gz)

install(TARGETS vellumrig-idle RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vellumrig-idle.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
# The autostart entry, off until the user turns it on, where the session
# reads autostart entries: /etc/xdg/autostart for the prefixes /usr (the
# package) and /usr/local, etc/xdg/autostart under any other prefix.
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\" OR CMAKE_INSTALL_PREFIX STREQUAL \"/usr/local\")
    set(autostart \"/etc/xdg/autostart\")
  else()
    set(autostart \"\${CMAKE_INSTALL_PREFIX}/etc/xdg/autostart\")
  endif()
  file(INSTALL \"${CMAKE_CURRENT_SOURCE_DIR}/data/vellumrig-idle.desktop\"
    DESTINATION \"\${autostart}\")")
# In the package the entry is a configuration file: a change the
# administrator makes to it is kept across upgrades.
list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/data/conffiles)
