// Runs a loaded scene frame by frame on a device. Each frame is one step of the scene's stepper
// (test clock, host frame, animated values, every channel called: emitters simulate and draw
// inside CallChannel), with the picture cleared, the camera set and the visible meshes drawn
// before the channels, and read back after them. The device is unlit, and channels draw without
// depth writes (see RenderFrame).
#pragma once

#include <functional>
#include <vector>

#include "player/particle_census.h"
#include "player/render_device.h"
#include "scene/scene.h"
#include "scene/scene_stepper.h"

class Qen_HostContext;
class TestClock;
class Tev_AdvancedParticleEmitter;

namespace apeplayer {

struct FrameResult {
  int Frame = 0;                      // from 1
  double Seconds = 0.0;               // scene time shown
  ParticleCounts Particles;           // all emitters together
  double ChannelMs = 0.0;             // inside CallChannel of every channel
  std::vector<double> ChannelMsEach;  // the same per channel, in the scene's channel order
  double DrawMs = 0.0;                // of which in device draw calls
  double ReadbackMs = 0.0;            // EndScene and reading the pixels back
  bool HasPicture = false;
  apescene::Image Picture;
  // A channel could not draw this frame exactly as it would have after frames all shown (see
  // Qen_HostContext::ReportInexactFrame); only after SimulateFrame.
  bool Inexact = false;
};

class ScenePlayer {
 public:
  ScenePlayer(apescene::Scene& scene, RenderDevice& device, Qen_HostContext& context,
              TestClock& clock, int width, int height, double fps, unsigned seed);

  // Seeds rand, builds the meshes' buffers and lets every channel initialise (an emitter's first
  // call does nothing else). Call once, before the first frame.
  void Prime();
  // Frames are rendered in order from 1. Without `read_back` the picture is not read (a frame
  // passed on the way to a later one); everything else happens as with it.
  FrameResult RenderFrame(int frame, bool read_back = true);
  // The same, but nothing is drawn or read back (a frame passed on the way to a later one): the
  // channels are told that the frame is not shown, and the clear and the draw calls are left
  // out; the channels' states and the device's states go exactly as when drawing, so every later
  // frame comes out the same, or says it is Inexact. Its result counts no particles.
  FrameResult SimulateFrame(int frame);
  // The same for a frame at `seconds` of a clock of the host's own (SceneStepper::StepAt, which
  // keeps time from running backwards); `frame` only numbers the result.
  FrameResult RenderFrameAt(int frame, double seconds, bool read_back = true);
  // Whether a frame starts by clearing the picture to the scene's background (the default), or
  // draws over what the target holds.
  void SetClearEachFrame(bool clear) { clear_ = clear; }
  // The last frame's counts of each emitter, in the scene's channel order (FrameResult's
  // Particles adds them up).
  const std::vector<ParticleCounts>& CountsEach() const { return counts_each_; }

 private:
  FrameResult Render(int frame, double seconds, bool read_back,
                     const std::function<void(const apescene::SceneStepper::Hooks&)>& step);
  // Clears the picture, sets the viewport and the camera at `seconds`, and draws the meshes.
  void StartPicture(double seconds);
  void DrawMeshes();

  apescene::Scene& scene_;
  RenderDevice& device_;
  Qen_HostContext& context_;
  apescene::SceneStepper stepper_;
  int width_;
  int height_;
  double fps_;
  unsigned seed_;
  bool clear_ = true;
  std::vector<Tev_AdvancedParticleEmitter*> emitters_;
  std::vector<ParticleCensus> census_;
  std::vector<ParticleCounts> counts_each_;
};

}  // namespace apeplayer
