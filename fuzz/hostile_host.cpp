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
#include "fuzz/channel_pool.h"
#include "fuzz/invariants.h"
#include "host/device_channel.h"
#include "host/host_context.h"
#include "host/link_channels.h"
#include "host/type_guids.h"
#include "platform/devices/memory/memory_device.h"

namespace apefuzz {

namespace {

// The script language: each operation is one opcode byte (taken modulo kHostOpCount) followed
// by its arguments.
enum HostOp : std::uint8_t {
  kOpSetLink = 0,     // emitter, link, then the new channel's description (by the link's type)
  kOpSetValue,        // link, value or vector: sets the linked channel, linking one if none
  kOpUnlink,          // emitter, link
  kOpLinkExisting,    // emitter, link, channel: any channel the host holds (refused or not)
  kOpMutateChannel,   // channel, then a change that fits its type
  kOpDestroyChannel,  // channel: it goes away, unlinking itself everywhere
  kOpAdvanceClock,    // how far, then its amount (AdvanceClock)
  kOpCallChannel,     // emitter, new host frame first?
  kOpPublicCall,      // emitter, one of the emitter's public operations, then its arguments
  kOpCopyEmitter,     // emitter: a copy joins the emitters
  kOpAssignEmitter,   // target emitter, source emitter
  kOpDestroyEmitter,  // emitter
  kOpCreateEmitter,   //
  kOpDevice,          // a device failure to come, or another device (or none) for the host
  kOpRunFrames,       // frames (byte), milliseconds per frame (byte): every emitter, each frame
  kOpSeed,            // srand(the next four bytes)
  kOpReplaceContext,  // the host context goes while every channel lives; a new one takes over
  kHostOpCount,
};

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

// The emitter's public operations a host may call directly, in opcode order, each reading its
// arguments.
using Emitter = Tev_AdvancedParticleEmitter;
constexpr void (*kPublicCalls[])(Emitter&, ByteReader&) = {
    [](Emitter& e, ByteReader& in) { e.GetIfParticleActive(in.Index()); },
    [](Emitter& e, ByteReader& in) { e.GetParticlePosition(in.Index()); },
    [](Emitter& e, ByteReader& in) { e.BirthParticle(in.Index()); },
    [](Emitter& e, ByteReader& in) { e.EnableActiveTimer(in.Value()); },
    [](Emitter& e, ByteReader& in) {
      const int low = in.Index();
      e.RandInt(low, in.Index());
    },
    [](Emitter& e, ByteReader&) { e.Initialize(); },
    [](Emitter& e, ByteReader&) { e.GetInactiveParticle(); },
    [](Emitter& e, ByteReader&) { e.GetOldestParticle(); },
    [](Emitter& e, ByteReader& in) {
      const float probe = in.Value(), approach = in.Value(), radius = in.Value();
      const float contact = in.Value();
      D3DXVECTOR3 position = ReadVector(in);
      const float speed = in.Value();
      D3DXVECTOR3 direction = ReadVector(in);
      D3DXVECTOR3 out_position, out_velocity, out_normal;
      e.SmokeCollisionResponse(probe, approach, radius, contact, &position, speed, &direction,
                               &out_position, &out_velocity, &out_normal);
    },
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
    [](Emitter& e, ByteReader& in) {
      const int set = in.Index();
      e.SetTextureTransform(set, in.Index());
    },
    [](Emitter& e, ByteReader&) { e.GetChannelType(); },
    [](Emitter& e, ByteReader&) {
      Qen_List list;
      e.DoDependencyInit(&list);
    },
};

class HostileHost {
 public:
  HostileHost();
  ~HostileHost();
  HostileHost(const HostileHost&) = delete;
  HostileHost& operator=(const HostileHost&) = delete;

  std::string Run(ByteReader& in);
  // Destroys every emitter and channel; then no device object may be left.
  std::string TearDown();

 private:
  void Step(ByteReader& in);
  std::string Check() const;
  std::string MessageFault() const;

  Emitter* EmitterAt(std::uint8_t selector) const;
  Qen_Channel* AnyChannelAt(std::uint8_t selector) const;
  void SetLink(Emitter& emitter, int link, Qen_Channel* channel);
  void Call(Emitter& emitter);
  void SetValue(Emitter& emitter, int link, ByteReader& in);
  void AdvanceClock(ByteReader& in);
  void DeviceStep(ByteReader& in);

  void ReplaceContext();

  // The context can go while channels live (kOpReplaceContext); a message fault of an earlier
  // context is kept.
  std::unique_ptr<Qen_HostContext> context_ = std::make_unique<Qen_HostContext>();
  std::optional<Qen_HostContext::ScopedCurrent> current_{std::in_place, context_.get()};
  std::unique_ptr<MessageWatch> messages_ = std::make_unique<MessageWatch>(*context_);
  std::string earlier_message_fault_;
  // The first fault a frame call left in what it drew from.
  std::string frame_fault_;
  TestClock clock_;
  MemoryDevice* device_;
  MemoryDevice* other_device_;
  std::unique_ptr<Tev_DX8_DeviceChannel> device_channel_;
  ChannelPool pool_;
  std::vector<std::unique_ptr<Emitter>> emitters_;
  int calls_ = 0;
};

HostileHost::HostileHost()
    : device_(MemoryDevice::Create()), other_device_(MemoryDevice::Create()) {
  device_channel_ = std::make_unique<Tev_DX8_DeviceChannel>(device_);
  emitters_.push_back(std::make_unique<Emitter>());
  std::srand(1);
}

HostileHost::~HostileHost() {
  TearDown();
  device_channel_.reset();
  device_->Release();
  other_device_->Release();
}

std::string HostileHost::Run(ByteReader& in) {
  while (!in.Empty()) {
    for (const auto& emitter : emitters_) FoldParticleCount(*emitter, kPoolLimit);
    std::string fault = Guarded("a host operation", [&] {
      Step(in);
      return Check();
    });
    if (!fault.empty()) return fault;
    // The devices log every call; nothing here reads the log, and a long script would fill it.
    device_->ClearCalls();
    other_device_->ClearCalls();
  }
  return TearDown();
}

std::string HostileHost::TearDown() {
  emitters_.clear();
  pool_.Clear();
  std::string fault = MessageFault();
  for (MemoryDevice* device : {device_, other_device_}) {
    if (fault.empty() && device->LiveObjectCount() != 0)
      fault = std::to_string(device->LiveObjectCount()) +
              " device objects outlive every channel that made them";
  }
  return fault;
}

std::string HostileHost::Check() const {
  for (const auto& emitter : emitters_) {
    std::string fault = CheckEmitter(*emitter);
    if (fault.empty()) fault = CheckDrawnState(*emitter, false, false);
    if (!fault.empty()) return fault;
  }
  if (!frame_fault_.empty()) return frame_fault_;
  return MessageFault();
}

std::string HostileHost::MessageFault() const {
  return earlier_message_fault_.empty() ? messages_->Fault() : earlier_message_fault_;
}

void HostileHost::ReplaceContext() {
  if (earlier_message_fault_.empty()) earlier_message_fault_ = messages_->Fault();
  messages_.reset();
  current_.reset();
  context_ = std::make_unique<Qen_HostContext>();
  current_.emplace(context_.get());
  messages_ = std::make_unique<MessageWatch>(*context_);
}

Emitter* HostileHost::EmitterAt(std::uint8_t selector) const {
  if (emitters_.empty()) return nullptr;
  return emitters_[selector % emitters_.size()].get();
}

// The pool's channels, then the emitters (an emitter is a mesh too, so it may be linked).
Qen_Channel* HostileHost::AnyChannelAt(std::uint8_t selector) const {
  const std::size_t count = pool_.Size() + emitters_.size();
  if (count == 0) return nullptr;
  const std::size_t at = selector % count;
  if (at < pool_.Size()) return pool_.At(at);
  return emitters_[at - pool_.Size()].get();
}

void HostileHost::SetLink(Emitter& emitter, int link, Qen_Channel* channel) {
  if (channel == nullptr) return;
  if (link == kLinkAttractors) {
    if (emitter.GetChildLinkPositionCount(link) < kMaximumAttractors)
      emitter.AddChild(link, channel);
  } else {
    emitter.SetChild(link, channel);
  }
}

void HostileHost::Call(Emitter& emitter) {
  if (calls_ >= kMaximumCalls) return;
  ++calls_;
  // Whether this call passes the frame gate and simulates, judged before it runs.
  const bool working = emitter.Initialized && emitter.GetHostContext() != nullptr &&
                       emitter.GetHostContext()->GetFrameCounter() != emitter.LastFrameCounter;
  const bool simulates = working && emitter.GetChild(kLinkEmitterActive) &&
                         emitter.GetChild(kLinkLogicUpdatesPerSecond) &&
                         emitter.GetChild(kLinkBirthsPerSecond);
  emitter.CallChannel();
  if (frame_fault_.empty())
    frame_fault_ = CheckDrawnState(emitter, simulates, working && emitter.VerticesDirty);
}

void HostileHost::SetValue(Emitter& emitter, int link, ByteReader& in) {
  const GUID type = GetEmitterLinkSpec(link).TypeGuid;
  Qen_Channel* linked = emitter.GetChild(link);
  if (linked != nullptr && type == kValueGuid) {
    static_cast<Qen_ValueChannel*>(linked)->SetValue(in.Value());
  } else if (linked != nullptr && type == kValueVectorGuid) {
    static_cast<Qen_ValueVectorChannel*>(linked)->SetVector(ReadVector(in));
  } else {
    SetLink(emitter, link, MakeChannelForLink(link, in, pool_));
  }
}

// Not at all, a byte or a word of milliseconds, a byte of hours, four bytes of 100 ns ticks
// (signed), or a Value of seconds (NaN and the infinities included).
void HostileHost::AdvanceClock(ByteReader& in) {
  switch (in.Below(6)) {
    case 1:
      return clock_.Advance(in.Byte() * kTicksPerMs);
    case 2:
      return clock_.Advance(in.Word() * kTicksPerMs);
    case 3:
      return clock_.Advance(in.Byte() * kTicksPerHour);
    case 4:
      return clock_.Advance(static_cast<std::int32_t>(in.Dword()));
    case 5:
      return clock_.AdvanceSeconds(in.Value());
  }
}

// A failure of the held device's next call of a kind, or another device (or none) for the host.
void HostileHost::DeviceStep(ByteReader& in) {
  constexpr void (MemoryDevice::*kFailures[])() = {
      &MemoryDevice::FailNextCreateVertexBuffer, &MemoryDevice::FailNextCreateIndexBuffer,
      &MemoryDevice::FailNextCreateTexture, &MemoryDevice::FailNextBufferLock,
      &MemoryDevice::FailNextTextureLock};
  MemoryDevice* const devices[] = {nullptr, other_device_, device_};
  const std::size_t step = in.Below(std::size(kFailures) + std::size(devices));
  if (step < std::size(kFailures)) {
    MemoryDevice* held = device_channel_->GetDevice() == other_device_ ? other_device_ : device_;
    (held->*kFailures[step])();
  } else {
    device_channel_->SetDevice(devices[step - std::size(kFailures)]);
  }
}

void HostileHost::Step(ByteReader& in) {
  const auto op = static_cast<HostOp>(in.Below(kHostOpCount));
  switch (op) {
    case kOpSetLink: {
      Emitter* emitter = EmitterAt(in.Byte());
      const int link = in.Below(kEmitterLinkCount);
      if (emitter != nullptr) SetLink(*emitter, link, MakeChannelForLink(link, in, pool_));
      break;
    }
    case kOpSetValue: {
      Emitter* emitter = EmitterAt(0);
      const int link = in.Below(kEmitterLinkCount);
      if (emitter != nullptr) SetValue(*emitter, link, in);
      break;
    }
    case kOpUnlink: {
      Emitter* emitter = EmitterAt(in.Byte());
      const int link = in.Below(kEmitterLinkCount);
      if (emitter != nullptr) emitter->ClearChild(link);
      break;
    }
    case kOpLinkExisting: {
      Emitter* emitter = EmitterAt(in.Byte());
      const int link = in.Below(kEmitterLinkCount);
      Qen_Channel* channel = AnyChannelAt(in.Byte());
      if (emitter != nullptr) SetLink(*emitter, link, channel);
      break;
    }
    case kOpMutateChannel:
      if (Qen_Channel* channel = pool_.At(in.Byte())) MutateChannel(*channel, in, pool_);
      break;
    case kOpDestroyChannel:
      pool_.Destroy(in.Byte());
      break;
    case kOpAdvanceClock:
      AdvanceClock(in);
      break;
    case kOpCallChannel: {
      Emitter* emitter = EmitterAt(in.Byte());
      if (in.Flag()) context_->AdvanceFrame();
      if (emitter != nullptr) Call(*emitter);
      break;
    }
    case kOpPublicCall: {
      Emitter* emitter = EmitterAt(in.Byte());
      if (emitter != nullptr) kPublicCalls[in.Below(std::size(kPublicCalls))](*emitter, in);
      break;
    }
    case kOpCopyEmitter: {
      Emitter* source = EmitterAt(in.Byte());
      if (source != nullptr && emitters_.size() < kMaximumEmitters)
        emitters_.push_back(std::make_unique<Emitter>(*source));
      break;
    }
    case kOpAssignEmitter: {
      Emitter* target = EmitterAt(in.Byte());
      Emitter* source = EmitterAt(in.Byte());
      if (target != nullptr) *target = *source;
      break;
    }
    case kOpDestroyEmitter:
      if (!emitters_.empty())
        emitters_.erase(emitters_.begin() +
                        static_cast<std::ptrdiff_t>(in.Byte() % emitters_.size()));
      break;
    case kOpCreateEmitter:
      if (emitters_.size() < kMaximumEmitters) emitters_.push_back(std::make_unique<Emitter>());
      break;
    case kOpDevice:
      DeviceStep(in);
      break;
    case kOpRunFrames: {
      const int frames = in.Below(kMaximumFramesPerRun) + 1;
      const std::int64_t ticks = in.Byte() * kTicksPerMs;
      for (int f = 0; f < frames; ++f) {
        clock_.Advance(ticks);
        context_->AdvanceFrame();
        for (const auto& emitter : emitters_) Call(*emitter);
      }
      break;
    }
    case kOpReplaceContext:
      ReplaceContext();
      break;
    default:
      std::srand(in.Dword());
      break;
  }
}

}  // namespace

std::string RunHostScript(const std::uint8_t* data, std::size_t size) {
  ByteReader in(data, size);
  HostileHost host;
  return host.Run(in);
}

}  // namespace apefuzz
