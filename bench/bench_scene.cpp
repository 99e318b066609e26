/*
 * Builds the benchmark host: a Scene holds a memory device, a device channel on it, one advanced
 * emitter, and every channel created through Own, which keeps the raw pointers handed to the
 * emitter valid. The constructor links the pool size, drawing mode, step rate, zero births and the
 * active flag. Callers link further effects and call Start once, then either drive frames with
 * RunFrame or lay out records with FillCloud. Randomness comes from std::rand, reseeded to 1 by
 * each constructor, so the layouts repeat from run to run.
 */
#include "bench/bench_scene.h"

#include <cstdlib>

#include "channels/object_data/object_data_channel.h"
#include "emitter/link_table.h"
#include "host/link_channels.h"

namespace bench {

// The fraction moves in steps of 1e-6 and never reaches 1. For example, low 2, high 6 and a draw
// of 500000 give 2 + 4 * 0.5 = 4.
float RandomBetween(float low, float high) {
  return low + (high - low) * static_cast<float>(std::rand() % 1'000'000) * 1e-6f;
}

Scene::Scene(int count, bool pointSprites)
    : device_(MemoryDevice::Create()), deviceChannel_(device_) {
  // context_ and current_ are declared before emitter_, so the emitter is created while this
  // scene's host context is current.
  emitter_ = std::make_unique<Tev_AdvancedParticleEmitter>();
  Value(kLinkParticleCount, static_cast<float>(count));
  Value(kLinkHardwareParticles, pointSprites ? 1.0f : 0.0f);
  Value(kLinkLogicUpdatesPerSecond, 60.0f);
  Value(kLinkBirthsPerSecond, 0.0f);
  Value(kLinkEmitterActive, 1.0f);
  // The generator is process-wide, so building another Scene later restarts the same sequence for
  // everyone.
  std::srand(1u);
}

// The emitter goes first so that it never outlives the owned channels it points to. The device is
// released by hand because only a raw pointer from Create is kept.
Scene::~Scene() {
  emitter_.reset();
  owned_.clear();
  device_->Release();
}

void Scene::Value(int link, float value) {
  emitter_->SetChild(link, Own(std::make_unique<Qen_ValueChannel>(value)));
}

void Scene::Vector(int link, D3DXVECTOR3 value) {
  emitter_->SetChild(link, Own(std::make_unique<Qen_ValueVectorChannel>(value)));
}

Tev_EnvelopeStorage* Scene::Envelope(int link, float start, float end) {
  // The envelope is owned by the scene even when it is not linked, so callers can attach it
  // elsewhere.
  auto* envelope = Own(std::make_unique<Tev_EnvelopeStorage>());
  envelope->AddKey(0.0f, start);
  envelope->AddKey(0.5f, (start + end) * 0.5f);
  envelope->AddKey(1.0f, end);
  envelope->Initialize();
  // Any negative link skips the link. Envelopes used as children of other channels come this way.
  if (link >= 0) emitter_->SetChild(link, envelope);
  return envelope;
}

void Scene::LinkBasicEffect() {
  Vector(kLinkGlobalForce, {0.0f, -0.002f, 0.0f});
  Envelope(kLinkSizeEnvelope, 1.0f, 3.0f);
  Envelope(kLinkVertexAlphaEnvelope, 255.0f, 0.0f);
  Envelope(kLinkRedColorEnvelope, 255.0f, 64.0f);
  Envelope(kLinkGreenColorEnvelope, 128.0f, 32.0f);
  Envelope(kLinkBlueColorEnvelope, 0.0f, 200.0f);
}

void Scene::LinkEmitterSquare(float size, float height) {
  auto* mesh = Own(std::make_unique<Tev_DX8_ObjectDataChannel>());
  mesh->SetVertexCount(4);
  // The square's corner sits at the origin and it spans x and z from 0 to size. Indices (0,1,2)
  // and (2,3,0) cover it with two triangles.
  const D3DXVECTOR3 corners[4] = {
      {0.0f, height, 0.0f}, {size, height, 0.0f}, {size, height, size}, {0.0f, height, size}};
  for (int v = 0; v < 4; ++v) {
    mesh->SetVertexPosition(corners[v], v);
    mesh->SetVertexNormal({0.0f, 1.0f, 0.0f}, v);
  }
  mesh->SetIndexCount(6);
  const DWORD indices[6] = {0, 1, 2, 2, 3, 0};
  for (int i = 0; i < 6; ++i) mesh->SetIndex(indices[i], i);
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  mesh->SetWorldMatrix(identity);
  emitter_->SetChild(kLinkEmitter, mesh);
  emitter_->SetChild(kLinkEmitterMotion, Own(std::make_unique<Qen_MatrixChannel>(identity)));
}

// The clock is not advanced between the two calls, so the second call runs a frame of zero elapsed
// time.
void Scene::Start() {
  emitter_->CallChannel();
  context_.AdvanceFrame();
  emitter_->CallChannel();
}

void Scene::RunFrame(double ms) {
  clock_.AdvanceMs(ms);
  context_.AdvanceFrame();
  emitter_->CallChannel();
  // The reference device logs every call; keep its log from growing without bound.
  if (++frames_ % 256 == 0) device_->ClearCalls();
}

// The loop runs to ParticleCount, not the vector's size. Each record is first reset to its
// defaults so nothing from earlier steps carries over.
void Scene::FillCloud(D3DXVECTOR3 low, float size, D3DXVECTOR3 velocity) {
  for (int i = 0; i < emitter_->ParticleCount; ++i) {
    Particle& p = emitter_->Particles[static_cast<std::size_t>(i)];
    p = Particle{};
    p.Active = true;
    p.Bouncing = true;
    p.Lifespan = RandomBetween(2.0f, 6.0f);
    // The age stays below 95% of the lifespan, so no record starts at its end. For example,
    // lifespan 4 and a draw of 0.5 give age 2.
    p.Age = p.Lifespan * RandomBetween(0.0f, 0.95f);
    p.SizeMultiplier = RandomBetween(1.0f, 1.5f);
    p.Position = {low.x + RandomBetween(0.0f, size), low.y + RandomBetween(0.0f, size),
                  low.z + RandomBetween(0.0f, size)};
    p.RenderPosition = p.Position;
    p.Velocity = velocity;
  }
}

}  // namespace bench
