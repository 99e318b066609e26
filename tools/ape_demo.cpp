// ape-demo: a minimal host around the emitter plug-in. It loads the plug-in through the host's
// loader, builds a fountain (a disc emitter, gravity, a floor to bounce on, size and colour
// envelopes), runs 120 frames at 60 Hz on the reference device and reports what happened.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "channels/collision/multi_collision_manager.h"
#include "channels/envelope/envelope_storage.h"
#include "channels/object_data/object_data_channel.h"
#include "emitter/advanced_particle_emitter.h"
#include "emitter/link_table.h"
#include "host/device_channel.h"
#include "host/host_context.h"
#include "host/link_channels.h"
#include "host/plugin_loader.h"
#include "host/type_guids.h"
#include "platform/devices/memory/memory_device.h"

namespace {

constexpr int kFrames = 120;
// 1000 / 60 gives about 16.67 ms of clock time per frame.
constexpr double kFrameMs = 1000.0 / 60.0;

// Makes a channel of `type` through the loader and exits with status 1 and the loader's error when
// it cannot, so callers never get null. Every call here passes Qen_Channel as T and casts the
// result afterwards.
template <typename T>
T* Create(PluginLoader& loader, const GUID& type) {
  std::string error;
  Qen_Channel* channel = loader.CreateChannel(type, &error);
  if (channel == nullptr) {
    std::fprintf(stderr, "ape-demo: %s\n", error.c_str());
    std::exit(1);
  }
  return static_cast<T*>(channel);
}

// Attaches `child` at an emitter link index. On refusal it exits with status 1, naming the link
// through its spec.
void Link(Qen_Channel& owner, int index, Qen_Channel* child) {
  if (!owner.SetChild(index, child)) {
    std::fprintf(stderr, "ape-demo: could not link \"%s\"\n", GetEmitterLinkSpec(index).LinkName);
    std::exit(1);
  }
}

}  // namespace

int main() {
  Qen_HostContext context;
  Qen_HostContext::ScopedCurrent current(&context);
  int messages = 0;
  context.DebugMessages.SetSink([&](const char* text) {
    ++messages;
    std::printf("  message: %s\n", text);
  });
  context.OverloadMessages.SetSink([&](const char* text) {
    ++messages;
    std::printf("  overload: %s\n", text);
  });
  TestClock clock;

  MemoryDevice* device = MemoryDevice::Create();
  Tev_DX8_DeviceChannel device_channel(device);
  device->Release();

  PluginLoader loader;
  std::string error;
  // The plug-in library is loaded before any channel is created, and a failure ends the run with
  // status 1.
  if (!loader.LoadType(kAdvancedParticleEmitterGuid, &error)) {
    std::fprintf(stderr, "ape-demo: %s\n", error.c_str());
    return 1;
  }
  std::printf("ape-demo: loaded %s.so from %s\n", kAdvancedParticleEmitterGuidText,
              loader.Folder().c_str());

  // Holds every channel made here, so the raw pointers below stay valid until owned is cleared at
  // the end.
  std::vector<std::unique_ptr<Qen_Channel>> owned;
  auto keep = [&](Qen_Channel* c) {
    owned.emplace_back(c);
    return c;
  };
  auto* emitter = static_cast<Tev_AdvancedParticleEmitter*>(
      keep(Create<Qen_Channel>(loader, kAdvancedParticleEmitterGuid)));
  auto* disc =
      static_cast<Tev_DX8_ObjectDataChannel*>(keep(Create<Qen_Channel>(loader, kObjectDataGuid)));
  disc->BuildDisc(0.2f, 16);
  auto* floor = static_cast<Tev_MultiCollisionManager*>(
      keep(Create<Qen_Channel>(loader, kMultiCollisionManagerGuid)));
  floor->AddPlane({0.0f, -1.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
  auto* size =
      static_cast<Tev_EnvelopeStorage*>(keep(Create<Qen_Channel>(loader, kEnvelopeStorageGuid)));
  // The size goes from 0.05 at key 0 down to 0.01 at key 1.
  size->SetKeys({{0.0f, 0.05f}, {1.0f, 0.01f}});
  auto* white =
      static_cast<Tev_EnvelopeStorage*>(keep(Create<Qen_Channel>(loader, kEnvelopeStorageGuid)));
  // This single constant 255 envelope is linked to red, green and blue, so particles stay white
  // while fade takes alpha from 255 to 0.
  white->SetKeys({{0.0f, 255.0f}, {1.0f, 255.0f}});
  auto* fade =
      static_cast<Tev_EnvelopeStorage*>(keep(Create<Qen_Channel>(loader, kEnvelopeStorageGuid)));
  fade->SetKeys({{0.0f, 255.0f}, {1.0f, 0.0f}});

  // These wrap constants as channels that can be linked like any other input, and hand them to
  // owned.
  auto value = [&](float v) { return keep(new Qen_ValueChannel(v)); };
  auto vector = [&](D3DXVECTOR3 v) { return keep(new Qen_ValueVectorChannel(v)); };
  Link(*emitter, kLinkEmitter, disc);
  Link(*emitter, kLinkEmitterActive, value(1.0f));
  Link(*emitter, kLinkParticleCount, value(2000.0f));
  Link(*emitter, kLinkLogicUpdatesPerSecond, value(60.0f));
  // 600 births a second, each living at most 2.5 s, keep at most about 1500 alive, within the
  // particle count of 2000.
  Link(*emitter, kLinkBirthsPerSecond, value(600.0f));
  Link(*emitter, kLinkLifespanMin, value(1.5f));
  Link(*emitter, kLinkLifespanMax, value(2.5f));
  Link(*emitter, kLinkInitialForceOverride, vector({0.0f, 0.12f, 0.02f}));
  Link(*emitter, kLinkGlobalForce, vector({0.0f, -0.004f, 0.0f}));
  Link(*emitter, kLinkLookAt, vector({0.0f, 0.0f, -10.0f}));
  Link(*emitter, kLinkSizeEnvelope, size);
  Link(*emitter, kLinkVertexAlphaEnvelope, fade);
  Link(*emitter, kLinkRedColorEnvelope, white);
  Link(*emitter, kLinkGreenColorEnvelope, white);
  Link(*emitter, kLinkBlueColorEnvelope, white);
  Link(*emitter, kLinkMultiCollisionManager, floor);
  Link(*emitter, kLinkBounceRate, value(1.0f));

  // The bound is inclusive, so the emitter runs 121 times (frames 0 to 120), and a line is printed
  // at frames 0, 20, …, 120.
  for (int frame = 0; frame <= kFrames; ++frame) {
    // Clearing the call log first makes the counts below cover only this frame's CallChannel.
    device->ClearCalls();
    emitter->CallChannel();
    int live = 0;
    // Active is summed as a number, so the total is the count of live particle slots.
    for (const Particle& p : emitter->Particles) live += p.Active;
    int draws = 0;
    for (const DeviceCall& call : device->Calls())
      draws += call.Name == "DrawIndexedPrimitive" || call.Name == "DrawPrimitive";
    if (frame % 20 == 0)
      std::printf("frame %3d: %4d live particles, %d draw call(s), %zu device calls\n", frame, live,
                  draws, device->Calls().size());
    // The host frame and the clock advance only after the frame is reported, so the next pass runs
    // one frame and about 16.67 ms later.
    context.AdvanceFrame();
    clock.AdvanceMs(kFrameMs);
  }
  std::printf("ape-demo: %d frames done, %d message(s)\n", kFrames, messages);
  // The channels are destroyed here, while the loader and the device channel still exist.
  owned.clear();
  return 0;
}
