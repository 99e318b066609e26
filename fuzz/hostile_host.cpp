#include "fuzz/hostile_host.h"

#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emitter/advanced_particle_emitter.h"
#include "emitter/link_table.h"
#include "fuzz/byte_reader.h"
#include "fuzz/channel_factory.h"
#include "fuzz/invariants.h"
#include "host/device_channel.h"
#include "host/host_context.h"
#include "host/type_guids.h"
#include "platform/devices/memory/memory_device.h"

namespace apefuzz {

namespace {

using Emitter = Tev_AdvancedParticleEmitter;

constexpr std::size_t kMaximumEmitters = 4;
// Bounds that keep one input within seconds even when every frame catches up 1000 logic steps
// with particles born late in it (about 2000 updates per record per frame):
// "ParticleCount" values above kPoolLimit are folded below it before each operation, an input
// runs at most kMaximumCalls CallChannel calls, and an emitter takes at most kMaximumAttractors
// attractors.
constexpr float kPoolLimit = 32.0f;
constexpr int kMaximumFramesPerRun = 8;
constexpr int kMaximumCalls = 64;
constexpr int kMaximumAttractors = 8;
constexpr std::int64_t kTicksPerMs = TestClock::kTicksPerSecond / 1000;
constexpr std::int64_t kTicksPerHour = TestClock::kTicksPerSecond * 3600;

void SmokeCollisionResponse(Emitter& e, ByteReader& in) {
  const float probe = in.Value(), approach = in.Value(), radius = in.Value();
  const float contact = in.Value();
  D3DXVECTOR3 position = in.Vector();
  const float speed = in.Value();
  D3DXVECTOR3 direction = in.Vector();
  D3DXVECTOR3 out_position, out_velocity, out_normal;
  e.SmokeCollisionResponse(probe, approach, radius, contact, &position, speed, &direction,
                           &out_position, &out_velocity, &out_normal);
}

// The emitter's public operations a host may call directly, each reading its arguments.
// clang-format off
constexpr void (*kPublicCalls[])(Emitter&, ByteReader&) = {
    [](Emitter& e, ByteReader& in) { e.GetIfParticleActive(in.Index()); },
    [](Emitter& e, ByteReader& in) { e.GetParticlePosition(in.Index()); },
    [](Emitter& e, ByteReader& in) { e.BirthParticle(in.Index()); },
    [](Emitter& e, ByteReader& in) { e.EnableActiveTimer(in.Value()); },
    [](Emitter& e, ByteReader& in) { const int low = in.Index(); e.RandInt(low, in.Index()); },
    [](Emitter& e, ByteReader&) { e.Initialize(); },
    [](Emitter& e, ByteReader&) { e.GetInactiveParticle(); },
    [](Emitter& e, ByteReader&) { e.GetOldestParticle(); },
    SmokeCollisionResponse,
    [](Emitter& e, ByteReader& in) { e.InterpolateParticles(in.Value()); },
    [](Emitter& e, ByteReader&) { e.UpdateLocalVertexBuffer(); },
    [](Emitter& e, ByteReader&) { e.InitializeBaseClassBuffers(); },
    [](Emitter& e, ByteReader&) { e.InitializeLocalVertexBuffer(); },
    [](Emitter& e, ByteReader&) { e.WriteLocalVertexBufferToBaseClass(); },
    [](Emitter& e, ByteReader&) { e.InitializePointSpriteVertexBuffer(); },
    [](Emitter& e, ByteReader&) { e.UpdatePointSpriteVertexBuffer(); },
    [](Emitter& e, ByteReader&) { e.StreamPointSprites(); },
    [](Emitter& e, ByteReader&) { e.RenderPointSprites(); },
    [](Emitter& e, ByteReader&) { e.RenderSprites(); },
    [](Emitter& e, ByteReader&) { e.StreamTextureMatrices(); },
    [](Emitter& e, ByteReader&) { e.GetIfObjectIsVisible(); },
    [](Emitter& e, ByteReader&) { e.DoCustomPreRenderStates(); },
    [](Emitter& e, ByteReader& in) { int s = in.Index(); e.SetTextureTransform(s, in.Index()); },
    [](Emitter& e, ByteReader&) { e.GetChannelType(); },
    [](Emitter& e, ByteReader&) { Qen_List list; e.DoDependencyInit(&list); }};
// clang-format on

// A host context with a recording device, a test clock, channels and up to four emitters. The
// context can go while channels live.
struct HostileHost {
  HostileHost() : device(MemoryDevice::Create()), other_device(MemoryDevice::Create()) {
    device_channel = std::make_unique<Tev_DX8_DeviceChannel>(device);
    emitters.push_back(std::make_unique<Emitter>());
    std::srand(1);
  }

  ~HostileHost() {
    TearDown();
    device_channel.reset();
    device->Release();
    other_device->Release();
  }

  // Destroys every emitter and channel; then no device object may be left.
  std::string TearDown() {
    emitters.clear();
    pool.Clear();
    std::string left = fault.empty() ? messages->Fault() : fault;
    for (MemoryDevice* d : {device, other_device})
      if (left.empty() && d->LiveObjectCount() != 0)
        left = std::to_string(d->LiveObjectCount()) +
               " device objects outlive every channel that made them";
    return left;
  }

  std::string Check() const {
    for (const auto& emitter : emitters) {
      std::string fault = CheckEmitter(*emitter);
      if (fault.empty()) fault = CheckDrawnState(*emitter, false, false);
      if (!fault.empty()) return fault;
    }
    return fault.empty() ? messages->Fault() : fault;
  }

  Emitter* EmitterAt(std::uint8_t selector) const {
    return emitters.empty() ? nullptr : emitters[selector % emitters.size()].get();
  }

  // The emitter a byte picks and the link that follows it.
  std::pair<Emitter*, int> EmitterAndLink(ByteReader& in) const {
    Emitter* emitter = EmitterAt(in.Byte());
    return {emitter, in.Below(kEmitterLinkCount)};
  }

  // The pool's channels, then the emitters (an emitter is a mesh too, so it may be linked).
  Qen_Channel* AnyChannelAt(std::uint8_t selector) const {
    const std::size_t count = pool.Size() + emitters.size();
    if (count == 0) return nullptr;
    const std::size_t at = selector % count;
    return at < pool.Size() ? pool.At(at) : emitters[at - pool.Size()].get();
  }

  void SetLink(Emitter& emitter, int link, Qen_Channel* channel) {
    if (channel == nullptr) return;
    if (link != kLinkAttractors)
      emitter.SetChild(link, channel);
    else if (emitter.GetChildLinkPositionCount(link) < kMaximumAttractors)
      emitter.AddChild(link, channel);
  }

  void Call(Emitter& emitter) {
    if (calls >= kMaximumCalls) return;
    ++calls;
    // Whether this call passes the frame gate and simulates, judged before it runs.
    const bool working = emitter.Initialized && emitter.GetHostContext() != nullptr &&
                         emitter.GetHostContext()->GetFrameCounter() != emitter.LastFrameCounter;
    const bool simulates = working && emitter.GetChild(kLinkEmitterActive) &&
                           emitter.GetChild(kLinkLogicUpdatesPerSecond) &&
                           emitter.GetChild(kLinkBirthsPerSecond);
    emitter.CallChannel();
    if (fault.empty())
      fault = CheckDrawnState(emitter, simulates, working && emitter.VerticesDirty);
  }

  void ReplaceContext() {
    if (fault.empty()) fault = messages->Fault();
    messages.reset();
    current.reset();
    context = std::make_unique<Qen_HostContext>();
    current.emplace(context.get());
    messages = std::make_unique<MessageWatch>(*context);
  }

  std::unique_ptr<Qen_HostContext> context = std::make_unique<Qen_HostContext>();
  std::optional<Qen_HostContext::ScopedCurrent> current{std::in_place, context.get()};
  std::unique_ptr<MessageWatch> messages = std::make_unique<MessageWatch>(*context);
  // The first fault found between the checks after each operation: in what a frame call drew
  // from, or in the messages of a context that went.
  std::string fault;
  TestClock clock;
  MemoryDevice* device;
  MemoryDevice* other_device;
  std::unique_ptr<Tev_DX8_DeviceChannel> device_channel;
  ChannelPool pool;
  std::vector<std::unique_ptr<Emitter>> emitters;
  int calls = 0;
};

// Not at all, a byte or a word of milliseconds, a byte of hours, four bytes of 100 ns ticks
// (signed), or a Value of seconds (NaN and the infinities included).
// clang-format off
constexpr void (*kClockSteps[])(TestClock&, ByteReader&) = {
    [](TestClock&, ByteReader&) {},
    [](TestClock& c, ByteReader& in) { c.Advance(in.Byte() * kTicksPerMs); },
    [](TestClock& c, ByteReader& in) { c.Advance(in.Word() * kTicksPerMs); },
    [](TestClock& c, ByteReader& in) { c.Advance(in.Byte() * kTicksPerHour); },
    [](TestClock& c, ByteReader& in) { c.Advance(static_cast<std::int32_t>(in.Dword())); },
    [](TestClock& c, ByteReader& in) { c.AdvanceSeconds(in.Value()); }};
// clang-format on

// A failure of the held device's next call of a kind, or another device (or none) for the host.
void DeviceStep(HostileHost& h, ByteReader& in) {
  constexpr void (MemoryDevice::*kFailures[])() = {
      &MemoryDevice::FailNextCreateVertexBuffer, &MemoryDevice::FailNextCreateIndexBuffer,
      &MemoryDevice::FailNextCreateTexture, &MemoryDevice::FailNextBufferLock,
      &MemoryDevice::FailNextTextureLock};
  MemoryDevice* const devices[] = {nullptr, h.other_device, h.device};
  const std::size_t step = in.Below(std::size(kFailures) + std::size(devices));
  if (step < std::size(kFailures)) {
    MemoryDevice* held =
        h.device_channel->GetDevice() == h.other_device ? h.other_device : h.device;
    (held->*kFailures[step])();
  } else {
    h.device_channel->SetDevice(devices[step - std::size(kFailures)]);
  }
}

// Sets the value or vector linked at the first emitter's link, or links a new channel there.
void SetValue(HostileHost& h, ByteReader& in) {
  Emitter* emitter = h.EmitterAt(0);
  const int link = in.Below(kEmitterLinkCount);
  if (emitter == nullptr) return;
  const GUID type = GetEmitterLinkSpec(link).TypeGuid;
  Qen_Channel* linked = emitter->GetChild(link);
  if (linked != nullptr && (type == kValueGuid || type == kValueVectorGuid))
    MutateChannel(*linked, in, h.pool);
  else
    h.SetLink(*emitter, link, MakeChannelForLink(link, in, h.pool));
}

void RunFrames(HostileHost& h, ByteReader& in) {
  const int frames = in.Below(kMaximumFramesPerRun) + 1;
  const std::int64_t ticks = in.Byte() * kTicksPerMs;
  for (int f = 0; f < frames; ++f) {
    h.clock.Advance(ticks);
    h.context->AdvanceFrame();
    for (const auto& emitter : h.emitters) h.Call(*emitter);
  }
}

// The script language: each operation is one byte, taken modulo the count of rows, that picks a
// row; the row reads its arguments.
constexpr void (*kOperations[])(HostileHost&, ByteReader&) = {
    // emitter, link, then the new channel's description (by the link's type)
    [](HostileHost& h, ByteReader& in) {
      const auto [emitter, link] = h.EmitterAndLink(in);
      if (emitter != nullptr) h.SetLink(*emitter, link, MakeChannelForLink(link, in, h.pool));
    },
    SetValue,  // link, value or vector: sets the linked channel, linking one if none
    [](HostileHost& h, ByteReader& in) {  // emitter, link: unlinks it
      const auto [emitter, link] = h.EmitterAndLink(in);
      if (emitter != nullptr) emitter->ClearChild(link);
    },
    // emitter, link, channel: links any channel the host holds (refused or not)
    [](HostileHost& h, ByteReader& in) {
      const auto [emitter, link] = h.EmitterAndLink(in);
      Qen_Channel* channel = h.AnyChannelAt(in.Byte());
      if (emitter != nullptr) h.SetLink(*emitter, link, channel);
    },
    [](HostileHost& h, ByteReader& in) {  // channel, then a change that fits its type
      if (Qen_Channel* channel = h.pool.At(in.Byte())) MutateChannel(*channel, in, h.pool);
    },
    // channel: it goes away, unlinking itself everywhere
    [](HostileHost& h, ByteReader& in) { h.pool.Destroy(in.Byte()); },
    // how far, then its amount
    [](HostileHost& h, ByteReader& in) {
      kClockSteps[in.Below(std::size(kClockSteps))](h.clock, in);
    },
    [](HostileHost& h, ByteReader& in) {  // emitter, new host frame first?: calls it
      Emitter* emitter = h.EmitterAt(in.Byte());
      if (in.Flag()) h.context->AdvanceFrame();
      if (emitter != nullptr) h.Call(*emitter);
    },
    [](HostileHost& h, ByteReader& in) {  // emitter, a public operation, then its arguments
      Emitter* emitter = h.EmitterAt(in.Byte());
      if (emitter != nullptr) kPublicCalls[in.Below(std::size(kPublicCalls))](*emitter, in);
    },
    [](HostileHost& h, ByteReader& in) {  // emitter: a copy joins the emitters
      Emitter* source = h.EmitterAt(in.Byte());
      if (source != nullptr && h.emitters.size() < kMaximumEmitters)
        h.emitters.push_back(std::make_unique<Emitter>(*source));
    },
    [](HostileHost& h, ByteReader& in) {  // target emitter, source emitter: assigns it
      Emitter* target = h.EmitterAt(in.Byte());
      Emitter* source = h.EmitterAt(in.Byte());
      if (target != nullptr) *target = *source;
    },
    [](HostileHost& h, ByteReader& in) {  // emitter: destroys it
      if (!h.emitters.empty())
        h.emitters.erase(h.emitters.begin() +
                         static_cast<std::ptrdiff_t>(in.Byte() % h.emitters.size()));
    },
    [](HostileHost& h, ByteReader&) {  // creates an emitter
      if (h.emitters.size() < kMaximumEmitters) h.emitters.push_back(std::make_unique<Emitter>());
    },
    DeviceStep,  // a device failure to come, or another device (or none) for the host
    RunFrames,   // frames, milliseconds per frame (bytes): every emitter, each frame
    [](HostileHost&, ByteReader& in) { std::srand(in.Dword()); },
    // the host context goes while every channel lives; a new one takes over
    [](HostileHost& h, ByteReader&) { h.ReplaceContext(); }};

}  // namespace

std::string RunHostScript(const std::uint8_t* data, std::size_t size) {
  ByteReader in(data, size);
  HostileHost host;
  while (!in.Empty()) {
    for (const auto& emitter : host.emitters) FoldParticleCount(*emitter, kPoolLimit);
    std::string fault = Guarded("a host operation", [&] {
      kOperations[in.Below(std::size(kOperations))](host, in);
      return host.Check();
    });
    if (!fault.empty()) return fault;
    // The devices log every call; nothing here reads the log, and a long script would fill it.
    host.device->ClearCalls();
    host.other_device->ClearCalls();
  }
  return host.TearDown();
}

}  // namespace apefuzz
