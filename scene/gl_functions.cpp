/*
 * Looks up GL functions by name and reports which groups the current context offers.
 * ContextCapabilities reads the version and extension strings, and runs a group's loader only when
 * they announce that group. The loaders write into the shared gl, so ask for the capabilities
 * before calling through it.
 */
#include "scene/gl_functions.h"

#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

GlFunctions gl;

namespace {

// Loads one group; true when every function of it was found.
#define VELLUMRIG_LOAD(type, name)                                 \
  gl.name = reinterpret_cast<type>(wglGetProcAddress("gl" #name)); \
  found = found && gl.name != nullptr;
bool LoadBufferFunctions() {
  bool found = true;
  // Each entry is looked up even after an earlier one failed, but one null pointer makes the whole
  // group unavailable.
  VELLUMRIG_BUFFER_FUNCTIONS(VELLUMRIG_LOAD)
  return found;
}
bool LoadSyncFunctions() {
  bool found = true;
  VELLUMRIG_SYNC_FUNCTIONS(VELLUMRIG_LOAD)
  return found;
}
bool LoadProgramFunctions() {
  bool found = true;
  VELLUMRIG_PROGRAM_FUNCTIONS(VELLUMRIG_LOAD)
  return found;
}
#undef VELLUMRIG_LOAD

bool HasExtension(const char* name) {
  const auto* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (list == nullptr) return false;
  const std::size_t length = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length) {
    // Only a whole word counts, since one extension's name may begin another's: GL_EXT_texture
    // also starts GL_EXT_texture3D.
    const bool starts = p == list || p[-1] == ' ';
    const bool ends = p[length] == ' ' || p[length] == '\0';
    if (starts && ends) return true;
  }
  return false;
}

}  // namespace

const Capabilities& ContextCapabilities() {
  static HGLRC checked = nullptr;
  static Capabilities has;
  HGLRC context = wglGetCurrentContext();
  if (context != checked) {
    checked = context;
    has = {};
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version != nullptr) {
      char* end = nullptr;
      const long major = std::strtol(version, &end, 10);
      // "3.2.1" gives major 3, stops at the dot, then gives minor 2.
      const long minor = *end == '.' ? std::strtol(end + 1, nullptr, 10) : 0;
      has.bufferObjects = (major > 1 || (major == 1 && minor >= 5)) && LoadBufferFunctions();
      has.syncs = (major > 3 || (major == 3 && minor >= 2) || HasExtension("GL_ARB_sync")) &&
                  LoadSyncFunctions();
      has.vertexPrograms = HasExtension("GL_ARB_vertex_program") && LoadProgramFunctions();
    }
  }
  return has;
}
