// What every emitter test starts from: an emitter on a fresh host context with a recording
// device, a test clock and link channels of its own, and the helpers that link, drive and read it.
// EmitterHost is the plain part (the smoke scenes run two at once); EmitterTest is the fixture.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "channels/attractor/attractor.h"
#include "channels/collision/multi_collision_manager.h"
#include "channels/envelope/envelope_storage.h"
#include "channels/object_data/object_data_channel.h"
#include "channels/smoke/smoke_settings.h"
#include "emitter/advanced_particle_emitter.h"
#include "emitter/link_table.h"
#include "host/device_channel.h"
#include "host/host_context.h"
#include "host/link_channels.h"
#include "platform/devices/memory/memory_device.h"

using Keys = std::vector<std::pair<float, float>>;
using Smoke = Tev_AdvPE_SmokeSettings;
using Calls = std::vector<std::string>;
inline constexpr D3DXVECTOR3 kZero{0.0f, 0.0f, 0.0f};
inline constexpr D3DXVECTOR3 kUp{0.0f, 1.0f, 0.0f};

class EmitterHost {
 public:
  EmitterHost();
  ~EmitterHost();

  // A channel the host owns for the test's length.
  template <typename T, typename... Args>
  T* Make(Args&&... args) {
    channels_.push_back(std::make_unique<T>(std::forward<Args>(args)...));
    return static_cast<T*>(channels_.back().get());
  }
  template <typename T>
  T* Link(Qen_Channel& owner, int link, T* child) {
    EXPECT_TRUE(owner.SetChild(link, child)) << "link " << link;
    return child;
  }
  // Sets the channel linked at the emitter's (or `owner`'s) link, linking one first if none is.
  Qen_ValueChannel* SetValue(int link, float value, Qen_Channel* owner = nullptr);
  // Several at once, link, value, link, value..., on the emitter or on the smoke settings.
  template <typename... More>
  void SetValues(More... more) {
    SetValuesOf(nullptr, more...);
  }
  template <typename... More>
  void SetSmokeValues(More... more) {
    SetValuesOf(Settings(), more...);
  }
  template <typename... More>
  void SetValuesOf(Qen_Channel* owner, int link, float value, More... more) {
    SetValue(link, value, owner);
    if constexpr (sizeof...(more) > 0) SetValuesOf(owner, more...);
  }
  Qen_ValueVectorChannel* SetVector(int link, D3DXVECTOR3 vector);
  // A new envelope through (x, y) keys, linked at the emitter's (or `owner`'s) link.
  Tev_EnvelopeStorage* SetEnvelope(int link, const Keys& keys, Qen_Channel* owner = nullptr);
  void Unlink(int link) { emitter->ClearChild(link); }
  // A mesh linked as the "Emitter"; normals default to (0, 1, 0).
  Tev_DX8_ObjectDataChannel* SetEmitterMesh(const std::vector<D3DXVECTOR3>& vertices,
                                            const std::vector<DWORD>& indices,
                                            const std::vector<D3DXVECTOR3>& normals = {});
  // A running emitter: `count` records, logic steps and births per second, active, with one
  // emitter vertex at the origin, vertex emission and a lifespan of 100 s.
  void LinkBasics(float count, float logicPerSecond, float birthsPerSecond);
  // A smoke settings channel linked at "SmokeSettings" with "Smoke?" on, and its own links.
  Smoke* LinkSmoke();
  void SetSmokeEnvelope(int link, const Keys& keys) { SetEnvelope(link, keys, Settings()); }
  Qen_Channel* Settings() { return emitter->GetChild(kLinkSmokeSettings); }
  // A width x height A8R8G8B8 texture on `on`, filled with pixel(x, y), linked at "Particle
  // Texture" or "Attached Texture".
  Qen_TextureChannel& LinkTexture(int link, MemoryDevice& on, UINT width, UINT height,
                                  std::uint32_t (*pixel)(UINT x, UINT y));

  // The first call, which only initializes.
  void Start() { emitter->CallChannel(); }
  // One host frame of `ms` milliseconds of real time.
  void RunFrame(double ms);
  void RunFrames(int frames, double ms) {
    for (int i = 0; i < frames; ++i) RunFrame(ms);
  }
  // One frame that runs exactly one logic step at 50 steps per second (20 ms).
  void StepOnce() { RunFrame(1000.0 * StepSeconds()); }
  float StepSeconds() const { return (21.0f - emitter->LogicAccumulator) / 1000.0f; }

  Particle& P(int index) { return emitter->Particles.at(static_cast<std::size_t>(index)); }
  int ActiveCount() const;
  // A live record placed by hand, for tests that start from a known state.
  Particle& PlaceParticle(int index, D3DXVECTOR3 position, D3DXVECTOR3 velocity,
                          float lifespan = 100.0f);
  // Replaces the pool, as Initialize leaves it sized, for calling the drawing directly.
  void SetPool(std::vector<Particle> particles);

  // The device log since the last call, as "Name(a, b)" lines; starts it afresh.
  Calls TakeCalls();

  Qen_HostContext context;
  Qen_HostContext::ScopedCurrent current{&context};
  TestClock clock;
  MemoryDevice* device;
  std::unique_ptr<Tev_DX8_DeviceChannel> deviceChannel;
  std::vector<std::string> debugMessages;
  std::vector<std::string> overloadMessages;

 private:
  std::vector<std::unique_ptr<Qen_Channel>> channels_;

 public:
  // Declared last: destroyed first, while everything it links still lives.
  std::unique_ptr<Tev_AdvancedParticleEmitter> emitter;
};

class EmitterTest : public ::testing::Test, public EmitterHost {};

// A live particle drawn at `position`, facing `lookAt`.
Particle LiveParticle(D3DXVECTOR3 position, D3DXVECTOR3 lookAt, float size, std::uint32_t color);

// Each component within `tolerance`.
void ExpectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float tolerance = 1e-5f);
bool SameBits(float a, float b);
bool SameBits(const D3DXVECTOR3& a, const D3DXVECTOR3& b);

// The first `count` values rand() gives after srand(seed); srand(seed) is called again afterwards
// so that the code under test sees the same sequence.
std::vector<int> RandSequence(unsigned seed, int count);
// How many rand() values were drawn since the sequence restarted: the position of the next value
// in `sequence` (consumes one value). -1 when it is not among them.
int DrawsTaken(const std::vector<int>& sequence);

// The bytes of a vertex buffer, or the pixels of level 0 of a texture row by row through its
// own pitch.
std::vector<BYTE> BufferBytes(IDirect3DVertexBuffer9* buffer);
std::vector<std::uint32_t> TexturePixels(IDirect3DTexture9* texture);
