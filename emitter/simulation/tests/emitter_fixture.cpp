/*
 * Sets up and tears down the harness around one emitter: a memory-backed device and its device
 * channel, sinks that gather debug and overload text into vectors, and helpers that link value,
 * vector, envelope, mesh and matrix channels onto the emitter by link index. SetValue and
 * SetVector reuse a channel already linked at that index and only overwrite its value, so tests
 * can change an input between frames. RunFrame advances the fake clock and the frame context
 * before calling the emitter. RandSequence and DrawsTaken together count how many rand() draws the
 * emitter used.
 */
#include "emitter/simulation/tests/emitter_fixture.h"

#include <algorithm>
#include <cstdlib>

EmitterTest::EmitterTest() : device(MemoryDevice::Create()) {
  deviceChannel = std::make_unique<Tev_DX8_DeviceChannel>(device);
  context.DebugMessages.SetSink([this](const char* text) { debugMessages.emplace_back(text); });
  context.OverloadMessages.SetSink(
      [this](const char* text) { overloadMessages.emplace_back(text); });
  emitter = std::make_unique<Tev_AdvancedParticleEmitter>();
}

// Teardown runs in reverse of construction: the emitter goes before the channels linked to it, and
// the device channel goes before the device it was built from is released.
EmitterTest::~EmitterTest() {
  emitter.reset();
  channels_.clear();
  deviceChannel.reset();
  device->Release();
}

Qen_ValueChannel* EmitterTest::SetValue(int link, float value, Qen_Channel* owner) {
  if (!owner) owner = emitter.get();
  // Precondition: anything already linked at link must be a Qen_ValueChannel, because static_cast
  // does not check the type.
  auto* channel = static_cast<Qen_ValueChannel*>(owner->GetChild(link));
  if (!channel) channel = Link(*owner, link, Make<Qen_ValueChannel>(value));
  channel->SetValue(value);
  return channel;
}

Qen_ValueVectorChannel* EmitterTest::SetVector(int link, D3DXVECTOR3 vector) {
  auto* channel = static_cast<Qen_ValueVectorChannel*>(emitter->GetChild(link));
  if (!channel) channel = Link(*emitter, link, Make<Qen_ValueVectorChannel>(vector));
  channel->SetVector(vector);
  return channel;
}

// Unlike SetValue, this builds and links a new envelope on every call rather than reusing the one
// already at link; keys are added in the order given.
Tev_EnvelopeStorage* EmitterTest::SetEnvelope(int link, const Keys& keys, Qen_Channel* owner) {
  auto* envelope = Make<Tev_EnvelopeStorage>();
  for (const auto& [x, y] : keys) envelope->AddKey(x, y);
  return Link(owner ? *owner : *emitter, link, envelope);
}

Tev_DX8_ObjectDataChannel* EmitterTest::SetEmitterMesh(const std::vector<D3DXVECTOR3>& vertices,
                                                       const std::vector<DWORD>& indices,
                                                       const std::vector<D3DXVECTOR3>& normals) {
  auto* mesh = Make<Tev_DX8_ObjectDataChannel>();
  mesh->SetVertexCount(static_cast<int>(vertices.size()));
  for (int v = 0; v < static_cast<int>(vertices.size()); ++v) {
    mesh->SetVertexPosition(vertices[v], v);
    // A normals list shorter than the vertex list leaves the remaining vertices facing up (0, 1,
    // 0).
    mesh->SetVertexNormal(v < static_cast<int>(normals.size()) ? normals[v] : D3DXVECTOR3(0, 1, 0),
                          v);
  }
  mesh->SetIndexCount(static_cast<int>(indices.size()));
  for (int i = 0; i < static_cast<int>(indices.size()); ++i) mesh->SetIndex(indices[i], i);
  return Link(*emitter, kLinkEmitter, mesh);
}

// Minimum and maximum lifespan are both 100, so every birth gets the same lifespan. The identity
// motion matrix and a single vertex at the origin with no indices make births start at the origin.
void EmitterTest::LinkBasics(float count, float logicPerSecond, float birthsPerSecond) {
  SetValue(kLinkParticleCount, count);
  SetValue(kLinkLogicUpdatesPerSecond, logicPerSecond);
  SetValue(kLinkBirthsPerSecond, birthsPerSecond);
  SetValue(kLinkEmitterActive, 1.0f);
  SetValue(kLinkVertexEmissions, 1.0f);
  SetValue(kLinkLifespanMin, 100.0f);
  SetValue(kLinkLifespanMax, 100.0f);
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  Link(*emitter, kLinkEmitterMotion, Make<Qen_MatrixChannel>(identity));
  SetEmitterMesh({{0.0f, 0.0f, 0.0f}}, {});
}

// Without AdvanceFrame, a second CallChannel in the same frame is gated and does nothing, as the
// frame driver tests check.
void EmitterTest::RunFrame(double ms) {
  clock.AdvanceMs(ms);
  context.AdvanceFrame();
  emitter->CallChannel();
}

Smoke* EmitterTest::LinkSmoke() {
  SetValue(kLinkSmoke, 1.0f);
  return Link(*emitter, kLinkSmokeSettings, Make<Smoke>());
}

int EmitterTest::ActiveCount() const {
  return static_cast<int>(std::count_if(emitter->Particles.begin(), emitter->Particles.end(),
                                        [](const Particle& p) { return p.Active; }));
}

Particle& EmitterTest::PlaceParticle(int index, D3DXVECTOR3 position, D3DXVECTOR3 velocity,
                                     float lifespan) {
  Particle& p = P(index);
  // The record is reset as a whole, so nothing from an earlier case or step carries over into the
  // placed particle.
  p = Particle{};
  p.Active = p.Bouncing = true;
  p.Position = p.RenderPosition = position;
  p.Velocity = velocity;
  p.Lifespan = lifespan;
  p.SizeMultiplier = 1.0f;
  return p;
}

void ExpectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

std::vector<int> RandSequence(unsigned seed, int count) {
  // The generator is seeded, count values are recorded, and then it is seeded again, so the code
  // under test draws the same sequence from its start.
  std::srand(seed);
  std::vector<int> sequence;
  for (int i = 0; i < count; ++i) sequence.push_back(std::rand());
  std::srand(seed);
  return sequence;
}

int DrawsTaken(const std::vector<int>& sequence) {
  // This takes one more rand() draw and looks it up. If the emitter used n draws, this draw equals
  // sequence[n], so the result is n; for RandSequence(31, 204) and 200 draws it returns 200. The
  // result is -1 if the draws ran past the recorded count, and a value repeated earlier in the
  // sequence gives the earlier index.
  const auto at = std::find(sequence.begin(), sequence.end(), std::rand());
  return at == sequence.end() ? -1 : static_cast<int>(at - sequence.begin());
}
