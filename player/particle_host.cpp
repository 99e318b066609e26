/*
 * Builds and owns everything one particle scene needs. Create makes the device for the chosen
 * target and the channel over it, then an empty scene, and only then sets the process-wide
 * host_alive flag. Every load and MakeScene goes through NewScene, which drops the player before
 * the scene it points into and restarts the frame count. The ScenePlayer is built lazily by Player
 * on the first frame from the scene's settings at that moment. NextFrame and FrameAt both number
 * frames from 1.
 */
#include "player/particle_host.h"

#include <cstdio>

#include "host/device_channel.h"
#include "host/host_context.h"
#include "host/plugin_loader.h"
#include "platform/windows_types.h"
#include "player/render_device.h"
#include "scene/scene_loader.h"

namespace apeplayer {
namespace {

// The emitters' clock and rand are process-wide, so hosts take turns.
bool host_alive = false;

}  // namespace

// Declared in the order they are needed; they go in reverse, so the scene's channels go while
// their context is current, before the device they drew on and the loader that made them.
struct ParticleHost::Parts {
  // current makes context the current host context for as long as Parts lives; it may take
  // &context here because context is declared, and so constructed, before it.
  explicit Parts(const std::string& plugin_folder) : current(&context), loader(plugin_folder) {}

  Qen_HostContext context;
  Qen_HostContext::ScopedCurrent current;
  TestClock clock;
  PluginLoader loader;
  std::unique_ptr<RenderDevice> device;
  std::unique_ptr<Tev_DX8_DeviceChannel> device_channel;
  std::unique_ptr<apescene::Scene> scene;
  std::unique_ptr<ScenePlayer> player;
};

ParticleHost::ParticleHost() = default;

std::unique_ptr<ParticleHost> ParticleHost::Create(const HostOptions& options, std::string* error) {
  // The flag is set only at the end of a successful Create, so a failed attempt never blocks the
  // next one.
  if (host_alive) {
    *error =
        "another ParticleHost lives: the emitters' clock is process-wide, so one host runs at a "
        "time";
    return nullptr;
  }
  std::unique_ptr<ParticleHost> host(new ParticleHost());
  host->options_ = options;
  host->parts_ = std::make_unique<Parts>(
      options.PluginFolder.empty() ? PluginLoader::DefaultPluginFolder() : options.PluginFolder);
  Parts& parts = *host->parts_;
  if (options.Messages) {
    parts.context.DebugMessages.SetSink(options.Messages);
    parts.context.OverloadMessages.SetSink(options.Messages);
  }
  switch (options.Target) {
    case DrawTarget::Offscreen:
      parts.device = RenderDevice::Create("gl", options.Width, options.Height, error);
      break;
    case DrawTarget::CurrentContext:
      parts.device = RenderDevice::CreateInCurrentContext(options.Width, options.Height, error);
      // Particles are drawn over the caller's own picture, so frames do not clear it first.
      host->clear_ = false;
      break;
    case DrawTarget::None:
      parts.device = RenderDevice::Create("null", options.Width, options.Height, error);
      break;
  }
  // *error was filled by the device factory. The partly built host is destroyed here, and because
  // its device is null its destructor leaves host_alive alone.
  if (parts.device == nullptr) return nullptr;
  // The channel draws through the device's timing wrapper, not the inner device.
  parts.device_channel = std::make_unique<Tev_DX8_DeviceChannel>(parts.device->Device());
  // Gives the host an empty scene, so scene_ is not null once Create returns.
  host->NewScene();
  host_alive = true;
  return host;
}

ParticleHost::~ParticleHost() {
  // Only a host that got as far as a device can have set the flag. A failed Create therefore never
  // clears the flag of the host that lives.
  if (parts_ != nullptr && parts_->device != nullptr) host_alive = false;
}

void ParticleHost::NewScene() {
  // The player holds references to the scene, so it must go before the scene does; Player builds a
  // new one on the next frame.
  parts_->player.reset();
  parts_->scene.reset();
  parts_->scene = std::make_unique<apescene::Scene>();
  scene_ = parts_->scene.get();
  // The next NextFrame or FrameAt renders frame 1.
  frame_ = 0;
}

bool ParticleHost::Load(const apescene::SceneSource& source, std::string* error) {
  // Clearing first means a failed load leaves an empty scene, not the previous one.
  NewScene();
  std::unique_ptr<apescene::Scene> scene = apescene::LoadScene(source, parts_->loader, error);
  if (scene == nullptr) return false;
  parts_->scene = std::move(scene);
  scene_ = parts_->scene.get();
  return true;
}

bool ParticleHost::LoadSceneFile(const std::string& path, std::string* error) {
  apescene::SceneSource source;
  // A file that cannot be read also leaves an empty scene, as a failed Load does.
  if (!apescene::ReadSceneFile(path, &source, error)) {
    NewScene();
    return false;
  }
  return Load(source, error);
}

bool ParticleHost::LoadSceneText(const std::string& json, const std::string& name,
                                 const std::string& folder, std::string* error) {
  return Load(apescene::SceneSource{json, name, folder}, error);
}

apescene::SceneMaker ParticleHost::MakeScene() {
  NewScene();
  scene_->SourceName = "<scene made in code>";
  return apescene::SceneMaker(*scene_, parts_->loader);
}

ScenePlayer& ParticleHost::Player() {
  if (parts_->player == nullptr) {
    // Fps and Seed are read only here, so changing them after the first frame has no effect.
    const apescene::RenderSettings& settings = scene_->Settings;
    parts_->player =
        std::make_unique<ScenePlayer>(*scene_, *parts_->device, parts_->context, parts_->clock,
                                      options_.Width, options_.Height, settings.Fps, settings.Seed);
    parts_->player->SetClearEachFrame(clear_);
    // Runs once per player, before its first frame: makes missing mesh vertex buffers, primes the
    // stepper with the seed and drops the device's call log.
    parts_->player->Prime();
  }
  return *parts_->player;
}

FrameResult ParticleHost::NextFrame(bool read_back) {
  ScenePlayer& player = Player();
  // Pre-incrementing makes the first frame 1. RenderFrame shows frame / fps seconds, so at 30 fps
  // frame 1 is at 1/30 s and frame 30 at 1 s.
  return player.RenderFrame(++frame_, read_back);
}

FrameResult ParticleHost::FrameAt(double seconds, bool read_back) {
  ScenePlayer& player = Player();
  return player.RenderFrameAt(++frame_, seconds, read_back);
}

const std::vector<ParticleCounts>& ParticleHost::EmitterCounts() const {
  // A static empty vector lets a reference be returned before any player exists.
  static const std::vector<ParticleCounts> kNone;
  return parts_->player != nullptr ? parts_->player->CountsEach() : kNone;
}

void ParticleHost::SetClearEachFrame(bool clear) {
  clear_ = clear;
  // Also kept in clear_, so a player built later starts with the same choice.
  if (parts_->player != nullptr) parts_->player->SetClearEachFrame(clear);
}

std::string ParticleHost::DeviceDescription() const {
  return parts_->device->Description();
}

const std::string& ParticleHost::PluginFolder() const {
  return parts_->loader.Folder();
}

}  // namespace apeplayer
