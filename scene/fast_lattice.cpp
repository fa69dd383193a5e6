// The fast renderer's frame: the context checked, the buffers brought up to
// date, the visible cubes drawn in paced slices, and the GL state left as
// the reference leaves it; or, where the context cannot do that, the
// reference drawing.
#include "scene/fast_lattice.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <optional>

#include "platform/platform.h"
#include "scene/gl_functions.h"
#include "scene/lattice.h"
#include "scene/lattice_buffers.h"
#include "scene/slice_pacer.h"

std::size_t latticePolygonsPerDraw = kPolygonsPerDrawForViewport;

std::size_t PolygonsPerDrawForViewport(double pixels) {
  // Measured on llvmpipe with two cores: the best from 1152 to all polygons
  // in one draw went from 1152 at 400 x 420 to 4608 at 1280 x 720 and all
  // of the default view's at 1920 x 1080.
  constexpr double kPolygonsPerPixel = 1152.0 / (400 * 420);
  return static_cast<std::size_t>(std::max(1152.0, pixels * kPolygonsPerPixel));
}

namespace {

// GL's sync objects, for the pacer.
class GlFences : public SliceFences {
 public:
  Fence Place() override {
    const GLsync fence = gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // Starts the rasteriser on the slice while the next one is prepared.
    glFlush();
    return fence;
  }
  bool Wait(Fence fence, std::uint64_t timeoutNs) override {
    // A fence GL could not make counts as passed.
    return fence == nullptr ||
           gl.ClientWaitSync(static_cast<GLsync>(fence), GL_SYNC_FLUSH_COMMANDS_BIT, timeoutNs) !=
               GL_TIMEOUT_EXPIRED;
  }
  void Delete(Fence fence) override { gl.DeleteSync(static_cast<GLsync>(fence)); }
};

class SteadyClock : public SliceClock {
 public:
  TimePoint Now() override { return std::chrono::steady_clock::now(); }
};

GlFences glFences;
SteadyClock steadyClock;
SlicePacer pacer(glFences, steadyClock, [] { return QuitPending(); });

Lattice lattice;
FastLatticeFrame lastFrame;

// Draws the lattice as the reference does, cube by cube, but gives up
// between cubes when the program is being closed. Without fences, GL's queue
// is drained every so often so that giving up leaves little behind.
bool DrawReferenceUnlessClosing(std::int32_t gridCount, float size) {
  constexpr int kCubesBetweenChecks = 64;
  int sinceCheck = 0;
  bool closing = false;
  ForEachLatticePosition(gridCount, [&](float x, float y, float z) {
    if (closing) return;
    glPushMatrix();
    DrawCube(x, y, z, size);
    glPopMatrix();
    if (++sinceCheck == kCubesBetweenChecks) {
      sinceCheck = 0;
      glFinish();
      closing = QuitPending();
    }
  });
  return !closing;
}

void LeaveCurrentAsReference(const Lattice& l) {
  // The current normal and colour (and, with colour material on, the
  // material) as the reference's last cube leaves them: its third
  // polygon's normal and red.
  if (!l.normals.empty()) glNormal3fv(&l.normals[l.normals.size() - 3]);
  glColor3f(1, 0, 0);
}

// The buffer and program bindings found when a frame starts, put back when
// it ends: building and drawing bind the lattice's own.
class SavedBindings {
 public:
  SavedBindings() {
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer_);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer_);
    gl.GetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &program_);
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &clientTexture_);
  }
  ~SavedBindings() {
    gl.BindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer_));
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(elementBuffer_));
    gl.BindProgramARB(GL_VERTEX_PROGRAM_ARB, static_cast<GLuint>(program_));
    gl.ClientActiveTexture(static_cast<GLenum>(clientTexture_));
  }
  SavedBindings(const SavedBindings&) = delete;
  SavedBindings& operator=(const SavedBindings&) = delete;

 private:
  GLint arrayBuffer_ = 0, elementBuffer_ = 0, program_ = 0, clientTexture_ = 0;
};

// Draws the visible cubes in slices, each costing about what GL gets
// through in the pacer's target time and holding no more than `cap`
// polygons (at least one cube); with no cap, everything in one draw,
// unpaced. False when the frame was given up because the program is being
// closed.
bool DrawSlices(const Lattice& l, std::size_t cap) {
  const std::size_t cubes = l.drawn.size();
  if (cap == 0) {
    DrawCubes(l, 0, cubes);
    ++lastFrame.slices;
    return true;
  }
  const bool finished = pacer.DrawFrame(
      l.cost, l.frameCost, cap / kPolygonsPerCube,
      [&l](std::size_t first, std::size_t end) { DrawCubes(l, first, end); }, &lastFrame.cuts);
  lastFrame.slices = lastFrame.cuts.size();
  return finished;
}

// The frame from the lattice's buffers; nothing when the context cannot
// draw it so (a lighting state the CPU lighting does not model, no buffer
// objects, vertex programs or sync objects, or a vertex program refused),
// else whether the frame was finished.
std::optional<bool> DrawFromBuffers(std::int32_t gridCount, float size) {
  const bool lighting = glIsEnabled(GL_LIGHTING);
  const Capabilities& has = ContextCapabilities();
  if ((lighting && !(glIsEnabled(GL_LIGHT0) && glIsEnabled(GL_COLOR_MATERIAL))) ||
      !has.bufferObjects || !has.vertexPrograms || !has.syncs) {
    return std::nullopt;
  }
  const SavedBindings saved;
  Lattice& l = lattice;
  if (!EnsureGlObjects(l)) return std::nullopt;
  const View view = CurrentView(lighting);
  PrepareLattice(l, gridCount, size, view);
  lastFrame.fast = true;
  lastFrame.cubes = l.cubes;
  lastFrame.drawnCubes = l.frameValid ? l.drawn.size() : 0;
  lastFrame.hiddenFaces = l.frameValid ? l.frameOverdrawn / 2 : 0;
  lastFrame.behindTriangles = l.frameValid ? l.frameBehind : 0;
  bool finished = true;
  if (lastFrame.drawnCubes != 0) {
    const std::size_t cap =
        latticePolygonsPerDraw == kPolygonsPerDrawForViewport
            ? PolygonsPerDrawForViewport(double(view.viewport[2]) * double(view.viewport[3]))
            : latticePolygonsPerDraw;
    BeginDrawing(l);
    finished = DrawSlices(l, cap);
    EndDrawing();
  }
  LeaveCurrentAsReference(l);
  return finished;
}

}  // namespace

bool DrawLatticeFast(std::int32_t gridCount, float size) {
  lastFrame = {};
  const std::optional<bool> fromBuffers = DrawFromBuffers(gridCount, size);
  const bool finished = fromBuffers ? *fromBuffers : DrawReferenceUnlessClosing(gridCount, size);
  lastFrame.abandoned = !finished;
  return finished;
}

std::uint64_t FastLatticeBuildCount() { return lattice.build; }

const FastLatticeFrame& LastFastLatticeFrame() { return lastFrame; }
