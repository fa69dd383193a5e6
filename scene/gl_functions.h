// The GL entry points the fast lattice renderer needs beyond OpenGL 1.1,
// which the GL library need not export (on Windows it exports 1.1 only):
// looked up by name for each context, grouped by the capability that needs
// them. Buffer objects (OpenGL 1.5), vertex programs (ARB_vertex_program)
// and sync objects (OpenGL 3.2) are declared by GL's own extension header.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#define VELLUMRIG_BUFFER_FUNCTIONS(F)                     \
  F(PFNGLDRAWRANGEELEMENTSPROC, DrawRangeElements)        \
  F(PFNGLCLIENTACTIVETEXTUREARBPROC, ClientActiveTexture) \
  F(PFNGLGENBUFFERSPROC, GenBuffers)                      \
  F(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                \
  F(PFNGLISBUFFERPROC, IsBuffer)                          \
  F(PFNGLBINDBUFFERPROC, BindBuffer)                      \
  F(PFNGLBUFFERDATAPROC, BufferData)                      \
  F(PFNGLBUFFERSUBDATAPROC, BufferSubData)                \
  F(PFNGLMAPBUFFERPROC, MapBuffer)                        \
  F(PFNGLUNMAPBUFFERPROC, UnmapBuffer)
#define VELLUMRIG_SYNC_FUNCTIONS(F)  \
  F(PFNGLFENCESYNCPROC, FenceSync)   \
  F(PFNGLDELETESYNCPROC, DeleteSync) \
  F(PFNGLCLIENTWAITSYNCPROC, ClientWaitSync)
#define VELLUMRIG_PROGRAM_FUNCTIONS(F)             \
  F(PFNGLGENPROGRAMSARBPROC, GenProgramsARB)       \
  F(PFNGLDELETEPROGRAMSARBPROC, DeleteProgramsARB) \
  F(PFNGLBINDPROGRAMARBPROC, BindProgramARB)       \
  F(PFNGLPROGRAMSTRINGARBPROC, ProgramStringARB)   \
  F(PFNGLGETPROGRAMIVARBPROC, GetProgramivARB)     \
  F(PFNGLISPROGRAMARBPROC, IsProgramARB)

// The entry points as the current context gave them; a group is usable only
// where ContextCapabilities says so.
struct GlFunctions {
#define VELLUMRIG_DECLARE(type, name) type name = nullptr;
  VELLUMRIG_BUFFER_FUNCTIONS(VELLUMRIG_DECLARE)
  VELLUMRIG_SYNC_FUNCTIONS(VELLUMRIG_DECLARE)
  VELLUMRIG_PROGRAM_FUNCTIONS(VELLUMRIG_DECLARE)
#undef VELLUMRIG_DECLARE
};
extern GlFunctions gl;

// What the current context offers, each with all of its group's functions
// found.
struct Capabilities {
  bool bufferObjects = false, vertexPrograms = false, syncs = false;
};

// Checks the current context once, the first time it is asked about it
// (again after another context was current), and loads the functions of
// every group it offers into gl.
const Capabilities& ContextCapabilities();
