/*
 * Runs one fuzz input as scene text. The text is loaded through a plug-in loader shared by the
 * process. A scene that loads runs three frames under the emitter checks; a refused one has its
 * refusal message checked instead. The host context is made current, and a memory device backs a
 * device channel. The inner scope destroys the scene, the device channel and the message watch
 * before the device's live-object count is read. The outcome records whether the scene loaded, the
 * refusal text and the first fault.
 */
#include "fuzz/scene_input.h"

#include <cstdlib>
#include <memory>

#include "emitter/advanced_particle_emitter.h"
#include "fuzz/invariants.h"
#include "host/device_channel.h"
#include "host/host_context.h"
#include "host/plugin_loader.h"
#include "platform/devices/memory/memory_device.h"
#include "scene/scene_loader.h"
#include "scene/scene_stepper.h"

namespace apefuzz {

namespace {

constexpr int kFramesRun = 3;
// Pools above this are folded below it before the frames run, so that one input stays fast.
constexpr float kPoolLimit = 256.0f;

// Loaded once: plug-in libraries stay loaded for the process, as a host keeps them.
PluginLoader& Loader() {
  static PluginLoader loader;
  return loader;
}

std::string CheckRefusal(const std::string& error) {
  // A refusal must start with the display name followed by ":".
  const std::string prefix = std::string(kSceneDisplayName) + ":";
  if (error.compare(0, prefix.size(), prefix) != 0)
    return "a refusal that does not name the file: \"" + error + "\"";
  if (error.find('\n') != std::string::npos)
    return "a refusal of more than one line: \"" + error + "\"";
  // At least two characters must follow the colon: "<name>: x" passes, "<name>: " does not.
  if (error.size() <= prefix.size() + 1) return "a refusal that says nothing: \"" + error + "\"";
  return "";
}

std::string RunFrames(apescene::Scene& scene, Qen_HostContext& context, TestClock& clock) {
  apescene::SceneStepper stepper(scene, context, clock, scene.Settings.Fps);
  std::string fault;
  apescene::SceneStepper::Hooks hooks;
  // The pool is folded before each call, so any resize the call makes stays at 256 records or
  // fewer. The emitter is checked after the call, and only the first fault is kept.
  hooks.Call = [&fault](Qen_Channel& channel) {
    auto* emitter = dynamic_cast<Tev_AdvancedParticleEmitter*>(&channel);
    if (emitter != nullptr) FoldParticleCount(*emitter, kPoolLimit);
    channel.CallChannel();
    if (emitter != nullptr && fault.empty()) fault = CheckEmitter(*emitter);
  };
  // No priming call: every call, the first included, folds the pool first.
  std::srand(scene.Settings.Seed);
  for (int frame = 1; frame <= kFramesRun && fault.empty(); ++frame)
    stepper.Step(frame, (frame - 1) / scene.Settings.Fps, hooks);
  return fault;
}

}  // namespace

SceneOutcome RunSceneInput(const std::uint8_t* data, std::size_t size,
                           const std::string& base_directory) {
  apescene::SceneSource source;
  source.Text.assign(reinterpret_cast<const char*>(data), size);
  source.DisplayName = kSceneDisplayName;
  source.BaseDirectory = base_directory;

  Qen_HostContext context;
  Qen_HostContext::ScopedCurrent current(&context);
  TestClock clock;
  MemoryDevice* device = MemoryDevice::Create();
  SceneOutcome outcome;
  std::string& fault = outcome.Fault;
  {
    MessageWatch messages(context);
    Tev_DX8_DeviceChannel device_channel(device);
    std::unique_ptr<apescene::Scene> scene;
    std::string error;
    // The lambda answers "" because a failed load is reported through a null scene and `error`,
    // not as a fault.
    fault = Guarded("the loader", [&] {
      scene = apescene::LoadScene(source, Loader(), &error);
      return std::string();
    });
    outcome.Loaded = scene != nullptr;
    if (!outcome.Loaded) outcome.Refusal = error;
    // After the loader throws, neither frames nor the refusal check run.
    if (fault.empty())
      fault = outcome.Loaded ? Guarded("a frame", [&] { return RunFrames(*scene, context, clock); })
                             : CheckRefusal(error);
    // The scene is destroyed while the watch and device channel still live, so teardown messages
    // are still checked.
    scene.reset();
    if (fault.empty()) fault = messages.Fault();
  }
  // This runs after the scope has ended, so every channel is gone before the device objects are
  // counted.
  if (fault.empty() && device->LiveObjectCount() != 0)
    fault = std::to_string(device->LiveObjectCount()) + " device objects outlive the scene";
  // The device is released on every path, fault or not.
  device->Release();
  return outcome;
}

}  // namespace apefuzz
