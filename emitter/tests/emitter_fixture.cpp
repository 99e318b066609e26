/*
 * Implements the test host: a recording in-memory device with a device channel, sinks that collect
 * the context's debug and overload text, and an emitter whose link channels the host makes and
 * keeps until teardown. Value and vector setters reuse a channel already at the link, while
 * envelopes and meshes are made afresh on each call. RunFrame advances the test clock and the
 * context's frame before calling the emitter. The readers lock buffers and textures read-only and
 * copy their bytes out, and the rand helpers let a test count how many draws the code under test
 * took.
 */
#include "emitter/tests/emitter_fixture.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

EmitterHost::EmitterHost() : device(MemoryDevice::Create()) {
  deviceChannel = std::make_unique<Tev_DX8_DeviceChannel>(device);
  // The sinks capture `this`, so messages land in this host's own vectors.
  context.DebugMessages.SetSink([this](const char* text) { debugMessages.emplace_back(text); });
  context.OverloadMessages.SetSink(
      [this](const char* text) { overloadMessages.emplace_back(text); });
  emitter = std::make_unique<Tev_AdvancedParticleEmitter>();
}

// Teardown order matters: the emitter goes first while the channels it links and the device
// channel still exist, then the owned channels, then the device channel, and last the reference
// taken by MemoryDevice::Create is released.
EmitterHost::~EmitterHost() {
  emitter.reset();
  channels_.clear();
  deviceChannel.reset();
  device->Release();
}

Qen_ValueChannel* EmitterHost::SetValue(int link, float value, Qen_Channel* owner) {
  if (!owner) owner = emitter.get();
  // The cast assumes whatever sits at `link` is a value channel; when nothing does, a new one made
  // with `value` is linked, and the value is set again either way.
  auto* channel = static_cast<Qen_ValueChannel*>(owner->GetChild(link));
  if (!channel) channel = Link(*owner, link, Make<Qen_ValueChannel>(value));
  channel->SetValue(value);
  return channel;
}

Qen_ValueVectorChannel* EmitterHost::SetVector(int link, D3DXVECTOR3 vector) {
  auto* channel = static_cast<Qen_ValueVectorChannel*>(emitter->GetChild(link));
  if (!channel) channel = Link(*emitter, link, Make<Qen_ValueVectorChannel>(vector));
  channel->SetVector(vector);
  return channel;
}

// Unlike SetValue, a new envelope is made and linked on every call, never reusing one already at
// the link; keys are added in the order given.
Tev_EnvelopeStorage* EmitterHost::SetEnvelope(int link, const Keys& keys, Qen_Channel* owner) {
  auto* envelope = Make<Tev_EnvelopeStorage>();
  for (const auto& [x, y] : keys) envelope->AddKey(x, y);
  return Link(owner ? *owner : *emitter, link, envelope);
}

Tev_DX8_ObjectDataChannel* EmitterHost::SetEmitterMesh(const std::vector<D3DXVECTOR3>& vertices,
                                                       const std::vector<DWORD>& indices,
                                                       const std::vector<D3DXVECTOR3>& normals) {
  auto* mesh = Make<Tev_DX8_ObjectDataChannel>();
  mesh->SetVertexCount(static_cast<int>(vertices.size()));
  for (std::size_t v = 0; v < vertices.size(); ++v) {
    mesh->SetVertexPosition(vertices[v], static_cast<int>(v));
    // Vertices past the end of `normals` get kUp, so the default empty list gives every vertex (0,
    // 1, 0).
    mesh->SetVertexNormal(v < normals.size() ? normals[v] : kUp, static_cast<int>(v));
  }
  mesh->SetIndexCount(static_cast<int>(indices.size()));
  for (int i = 0; i < static_cast<int>(indices.size()); ++i) mesh->SetIndex(indices[i], i);
  return Link(*emitter, kLinkEmitter, mesh);
}

void EmitterHost::LinkBasics(float count, float logicPerSecond, float birthsPerSecond) {
  SetValues(kLinkParticleCount, count, kLinkLogicUpdatesPerSecond, logicPerSecond,
            kLinkBirthsPerSecond, birthsPerSecond, kLinkEmitterActive, 1.0f, kLinkVertexEmissions,
            1.0f, kLinkLifespanMin, 100.0f, kLinkLifespanMax, 100.0f);
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  Link(*emitter, kLinkEmitterMotion, Make<Qen_MatrixChannel>(identity));
  SetEmitterMesh({{0.0f, 0.0f, 0.0f}}, {});
}

Smoke* EmitterHost::LinkSmoke() {
  SetValue(kLinkSmoke, 1.0f);
  return Link(*emitter, kLinkSmokeSettings, Make<Smoke>());
}

Qen_TextureChannel& EmitterHost::LinkTexture(int link, MemoryDevice& on, UINT width, UINT height,
                                             std::uint32_t (*pixel)(UINT x, UINT y)) {
  IDirect3DTexture9* texture = nullptr;
  EXPECT_TRUE(SUCCEEDED(
      on.CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr)));
  D3DLOCKED_RECT locked{};
  texture->LockRect(0, &locked, nullptr, 0);
  for (UINT y = 0; y < height; ++y) {
    for (UINT x = 0; x < width; ++x) {
      const std::uint32_t value = pixel(x, y);
      // Each pixel goes to row y times the locked pitch plus x times 4, so a pitch wider than
      // width times 4 is honoured; with a pitch of 64, pixel (3, 2) lands at byte 140.
      std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, &value, 4);
    }
  }
  texture->UnlockRect(0);
  auto* channel = Make<Qen_TextureChannel>(texture);
  texture->Release();  // the channel holds its own reference
  return *Link(*emitter, link, channel);
}

// The clock and frame advance before CallChannel, so the emitter's call sees the new time and
// frame state.
void EmitterHost::RunFrame(double ms) {
  clock.AdvanceMs(ms);
  context.AdvanceFrame();
  emitter->CallChannel();
}

int EmitterHost::ActiveCount() const {
  return static_cast<int>(std::count_if(emitter->Particles.begin(), emitter->Particles.end(),
                                        [](const Particle& p) { return p.Active; }));
}

Particle& EmitterHost::PlaceParticle(int index, D3DXVECTOR3 position, D3DXVECTOR3 velocity,
                                     float lifespan) {
  // The slot is reset to a default Particle before the fields are set, so nothing of an earlier
  // record survives; P uses at(), which throws for an index outside the pool.
  Particle& p = P(index) = Particle{};
  p.Active = p.Bouncing = true;
  p.Position = p.RenderPosition = position;
  p.Velocity = velocity, p.Lifespan = lifespan, p.SizeMultiplier = 1.0f;
  return p;
}

void EmitterHost::SetPool(std::vector<Particle> particles) {
  // ParticleCount is read from the vector before it is moved from.
  emitter->ParticleCount = static_cast<std::int32_t>(particles.size());
  emitter->Particles = std::move(particles);
}

Calls EmitterHost::TakeCalls() {
  // The log is copied before it is cleared, so each call returns only what happened since the
  // previous one.
  Calls calls = device->CallStrings();
  device->ClearCalls();
  return calls;
}

Particle LiveParticle(D3DXVECTOR3 position, D3DXVECTOR3 lookAt, float size, std::uint32_t color) {
  Particle particle;
  particle.Active = true;
  particle.RenderPosition = particle.Position = position;
  particle.LookAtPoint = lookAt, particle.Size = size, particle.Color = color;
  return particle;
}

void ExpectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

bool SameBits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

bool SameBits(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}

// Seeding twice lets the test know the values ahead: after RandSequence(7, 3) the next rand()
// returns sequence[0].
std::vector<int> RandSequence(unsigned seed, int count) {
  std::srand(seed);
  std::vector<int> sequence;
  for (int i = 0; i < count; ++i) sequence.push_back(std::rand());
  std::srand(seed);
  return sequence;
}

int DrawsTaken(const std::vector<int>& sequence) {
  // Draws one value and finds its first position: if the code under test drew k values, the next
  // rand() is sequence[k] and k is returned.
  const auto at = std::find(sequence.begin(), sequence.end(), std::rand());
  return at == sequence.end() ? -1 : static_cast<int>(at - sequence.begin());
}

std::vector<BYTE> BufferBytes(IDirect3DVertexBuffer9* buffer) {
  D3DVERTEXBUFFER_DESC desc{};
  void* data = nullptr;
  // Short-circuiting keeps GetDesc and Lock off a null buffer; any failure records a test failure
  // and gives an empty vector.
  if (!buffer || FAILED(buffer->GetDesc(&desc)) ||
      FAILED(buffer->Lock(0, 0, &data, D3DLOCK_READONLY))) {
    ADD_FAILURE() << "vertex buffer cannot be read";
    return {};
  }
  // Lock(0, 0) locks the whole buffer, so desc.Size bytes from offset 0 are the full contents.
  std::vector<BYTE> bytes(static_cast<BYTE*>(data), static_cast<BYTE*>(data) + desc.Size);
  buffer->Unlock();
  return bytes;
}

std::vector<std::uint32_t> TexturePixels(IDirect3DTexture9* texture) {
  D3DSURFACE_DESC desc{};
  D3DLOCKED_RECT locked{};
  if (!texture || FAILED(texture->GetLevelDesc(0, &desc)) ||
      FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) {
    ADD_FAILURE() << "texture cannot be read";
    return {};
  }
  // Each row copies Width times 4 bytes from its pitch-aligned start, dropping any row padding.
  std::vector<std::uint32_t> pixels(std::size_t{desc.Width} * desc.Height);
  for (UINT y = 0; y < desc.Height; ++y)
    std::memcpy(&pixels[std::size_t{y} * desc.Width],
                static_cast<BYTE*>(locked.pBits) + std::size_t{y} * locked.Pitch, desc.Width * 4);
  texture->UnlockRect(0);
  return pixels;
}
