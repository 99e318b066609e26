/*
 * Runs one scene file for many frames and checks that every emitter keeps its invariants and that
 * the live heap stops growing. SoakScene sets up the context, clock, memory device, message watch
 * and device channel, then loads the file. RunFrames steps the scene, checking every emitter and
 * the message watch on each frame and sampling the heap. The heap after warm-up is compared with
 * the heap at the end. As in the scene fuzzer, device objects still alive after the scope count as
 * a fault.
 */
#include "fuzz/soak/soak_run.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "emitter/advanced_particle_emitter.h"
#include "fuzz/invariants.h"
#include "fuzz/soak/memory_use.h"
#include "host/device_channel.h"
#include "host/host_context.h"
#include "host/plugin_loader.h"
#include "platform/devices/memory/memory_device.h"
#include "scene/scene_loader.h"
#include "scene/scene_stepper.h"

namespace apefuzz {

namespace {

// The heap is sampled this often (frames), and counted as settled after this share of the run.
constexpr int kSampleEvery = 100;
constexpr int kWarmUpDivisor = 10;
constexpr int kMinimumWarmUpFrames = 300;

std::vector<Tev_AdvancedParticleEmitter*> EmittersOf(const apescene::Scene& scene) {
  std::vector<Tev_AdvancedParticleEmitter*> emitters;
  for (const auto& channel : scene.Channels)
    if (auto* emitter = dynamic_cast<Tev_AdvancedParticleEmitter*>(channel.get()))
      emitters.push_back(emitter);
  return emitters;
}

std::string RunFrames(apescene::Scene& scene, Qen_HostContext& context, TestClock& clock,
                      MemoryDevice& device, const MessageWatch& messages, int frames,
                      SoakResult& result) {
  const std::vector<Tev_AdvancedParticleEmitter*> emitters = EmittersOf(scene);
  result.Emitters = static_cast<int>(emitters.size());
  // With 10000 frames, warm-up is 1000; with 2000 frames it is 300. With 100 frames it is 100, so
  // warm-up and end are the same frame and no growth can show.
  const int warm_up = std::min(frames, std::max(kMinimumWarmUpFrames, frames / kWarmUpDivisor));
  const double fps = scene.Settings.Fps;
  apescene::SceneStepper stepper(scene, context, clock, fps);
  // The stepper is primed with the scene's seed before the first frame.
  stepper.Prime(scene.Settings.Seed);

  for (int frame = 1; frame <= frames; ++frame) {
    // Animations loop over the scene's length, as a host replays an effect.
    const double seconds = frame / fps;
    const double length = scene.Settings.FrameCount() / fps;
    // With fps 30 and a 60-frame scene (a 2 s length), frame 75 is at 2.5 s and steps at 2.5 - 2 *
    // 1 = 0.5 s.
    stepper.Step(frame, seconds - length * static_cast<int>(seconds / length));
    // The reference device logs every call; a long run keeps none of them.
    device.ClearCalls();

    for (Tev_AdvancedParticleEmitter* emitter : emitters) {
      std::string fault = CheckEmitter(*emitter);
      if (!fault.empty()) return "frame " + std::to_string(frame) + ": " + fault;
    }
    if (!messages.Fault().empty())
      return "frame " + std::to_string(frame) + ": " + messages.Fault();
    result.Frames = frame;
    // Samples come every 100 frames, plus the warm-up and last frames, so both compared readings
    // always exist.
    if (frame % kSampleEvery == 0 || frame == warm_up || frame == frames) {
      const std::size_t heap = LiveHeapBytes();
      result.HeapPeak = std::max(result.HeapPeak, heap);
      if (frame == warm_up) result.HeapAfterWarmUp = heap;
      if (frame == frames) result.HeapAtEnd = heap;
    }
  }
  // Growth up to kAllowedHeapGrowth bytes is accepted.
  if (result.HeapAtEnd > result.HeapAfterWarmUp + kAllowedHeapGrowth)
    return "the live heap grew from " + std::to_string(result.HeapAfterWarmUp) + " to " +
           std::to_string(result.HeapAtEnd) + " bytes";
  return "";
}

}  // namespace

SoakResult SoakScene(const std::string& path, int frames) {
  // The loader is static, so plug-ins stay loaded across calls to SoakScene.
  static PluginLoader loader;
  SoakResult result;
  Qen_HostContext context;
  Qen_HostContext::ScopedCurrent current(&context);
  TestClock clock;
  MemoryDevice* device = MemoryDevice::Create();
  {
    MessageWatch messages(context);
    Tev_DX8_DeviceChannel device_channel(device);
    std::string error;
    std::unique_ptr<apescene::Scene> scene = apescene::LoadSceneFile(path, loader, &error);
    // The loader's error text becomes the fault directly, and no frames run.
    if (scene == nullptr)
      result.Fault = error;
    else
      result.Fault = RunFrames(*scene, context, clock, *device, messages, frames, result);
    // The message count is read before the watch goes out of scope.
    result.Messages = messages.Count();
  }
  if (result.Fault.empty() && device->LiveObjectCount() != 0)
    result.Fault = std::to_string(device->LiveObjectCount()) + " device objects outlive the scene";
  device->Release();
  return result;
}

}  // namespace apefuzz
