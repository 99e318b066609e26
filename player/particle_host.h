// Particles in a program of your own: everything around one scene that a host program needs, in
// one object. It holds its own host context, the plug-in loader, a device to draw on (an
// offscreen OpenGL context of its own, the caller's current OpenGL context, or none), the clock
// the emitters read, and the scene, which is loaded from a scene file or built in code. Each
// frame moves the clock, animates the scene, calls every channel (emitters simulate and draw
// there) and reports the emitters' statistics, with the picture when asked. docs/embedding.md
// shows it in use.
//
//   std::string error;
//   auto host = apeplayer::ParticleHost::Create({}, &error);  // offscreen, 640 x 360
//   if (!host || !host->LoadSceneFile("scenes/campfire.json", &error)) ...
//   for (int i = 0; i < 60; ++i) apeplayer::FrameResult frame = host->NextFrame();
//
// Rules: use a host from one thread, the one that made it. One host lives at a time in a
// process: the clock the emitters read and the C library's rand are process-wide, and the host's
// context is the current host context (Qen_HostContext) while it lives. Channels
// belong to the scene (never delete them); pointers to them stay valid until the scene is
// replaced or the host goes. With DrawTarget::CurrentContext the caller's context must be
// current on that thread at every call, from Create to the host's destruction.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "player/scene_player.h"
#include "scene/image.h"
#include "scene/scene.h"
#include "scene/scene_maker.h"

namespace apescene {
struct SceneSource;
}

namespace apeplayer {

enum class DrawTarget {
  // Its own headless OpenGL context (EGL) and framebuffer; read the picture back with frames.
  Offscreen,
  // The OpenGL context current on the calling thread (4.5 or later, compatibility profile),
  // drawing into the framebuffer bound there, Width x Height pixels from its lower-left corner;
  // the GL state each call changes is put back before it returns.
  CurrentContext,
  // The reference device: no pixels, statistics only (no OpenGL needed).
  None,
};

struct HostOptions {
  DrawTarget Target = DrawTarget::Offscreen;
  int Width = 640;  // pixels; the picture's, or the part of the caller's framebuffer drawn to
  int Height = 360;
  // Where the channel plug-ins are; empty: APE_PLUGIN_DIR when set, else the installed folder
  // (<libdir>/ape-particles/plugins), else the build's.
  std::string PluginFolder;
  // Where the emitters' messages go, one line each ("APE: Too many particles created per
  // frame"...); stderr when empty.
  std::function<void(const char* line)> Messages;
};

class ParticleHost {
 public:
  // Null, with the reason in *error, when the device cannot be made (no OpenGL context, or none
  // current) or another host lives.
  static std::unique_ptr<ParticleHost> Create(const HostOptions& options, std::string* error);
  ~ParticleHost();
  ParticleHost(const ParticleHost&) = delete;
  ParticleHost& operator=(const ParticleHost&) = delete;

  // --- The scene: one at a time; loading or making one replaces the last. ---

  // A scene file (docs/scene-format.md). Its resolution is not used: the host's size is. False,
  // with "<file>:<line>: <path>: <what is wrong>" in *error, when it does not load; the host
  // then has an empty scene.
  bool LoadSceneFile(const std::string& path, std::string* error);
  // The same for scene text; `name` stands for the file in messages, files it names are found
  // relative to `folder`.
  bool LoadSceneText(const std::string& json, const std::string& name, const std::string& folder,
                     std::string* error);
  // A new empty scene, to build in code with what is returned (scene/scene_maker.h) before the
  // first frame; the maker is good until the scene is replaced.
  apescene::SceneMaker MakeScene();
  // The scene: its settings (fps, seed, background), camera and channels may be changed until
  // the first frame; the camera at any time.
  apescene::Scene& GetScene() { return *scene_; }
  // Likely mistakes found when the scene was loaded (SceneMaker::Check for a scene in code).
  const std::vector<apescene::SceneWarning>& Warnings() const { return scene_->Warnings; }

  // --- Frames. The first one seeds rand with the scene's seed and lets every channel
  // initialise. Without `read_back` no picture is read; the frame is drawn all the same. ---

  // The next frame at the scene's own rate: frame n shows n / fps seconds, exactly as
  // ape-render steps it.
  FrameResult NextFrame(bool read_back = true);
  // The next frame at `seconds` since the first, on a clock of the caller's choosing (a real-time
  // program passes the time it measured). Times never run backwards: NaN or an earlier time
  // counts as the last frame's.
  FrameResult FrameAt(double seconds, bool read_back = true);
  int Frame() const { return frame_; }  // frames so far
  // The last frame's statistics of each emitter, in the order they were made or written (the
  // frame's Particles adds them up); empty before the first frame.
  const std::vector<ParticleCounts>& EmitterCounts() const;

  // Whether a frame starts by clearing the picture to the scene's background: yes offscreen,
  // no in the caller's context (particles drawn over the caller's own picture).
  void SetClearEachFrame(bool clear);
  // What draws, e.g. "OpenGL (llvmpipe (LLVM 15.0.6, 256 bits), EGL surfaceless)".
  std::string DeviceDescription() const;
  // The folder the plug-ins are loaded from.
  const std::string& PluginFolder() const;
  const HostOptions& Options() const { return options_; }

 private:
  ParticleHost();
  void NewScene();
  bool Load(const apescene::SceneSource& source, std::string* error);
  ScenePlayer& Player();

  struct Parts;
  std::unique_ptr<Parts> parts_;
  HostOptions options_;
  apescene::Scene* scene_ = nullptr;  // owned by parts_
  bool clear_ = true;
  int frame_ = 0;
};

}  // namespace apeplayer
