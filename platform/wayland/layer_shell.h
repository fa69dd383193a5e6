// wlr-layer-shell's client code, made by wayland-scanner at build time (when
// the build found its XML: VELLUMRIG_LAYER_SHELL). The generated header names
// a parameter "namespace", which C allows and C++ does not.
#pragma once

#ifdef VELLUMRIG_LAYER_SHELL
// Everything it includes first, outside the rename.
#include <wayland-client.h>
#define namespace namespace_
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace
#endif
