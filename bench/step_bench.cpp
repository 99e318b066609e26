// One logic step per particle: the basic effect (gravity and the five main envelopes) beside the
// plain reference loop doing the same arithmetic and the floor loop doing it as cheaply as this
// machine can, then three attractors, and rain onto a plane
// and onto a triangle mesh with every collision outcome enabled.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/bench_report.h"
#include "bench/bench_scene.h"
#include "bench/floor_step.h"
#include "bench/reference_step.h"
#include "channels/attractor/attractor.h"
#include "channels/collision/multi_collision_manager.h"
#include "channels/object_data/object_data_channel.h"
#include "emitter/link_table.h"

namespace {

// The cloud is not laid out again between iterations, so every timed step continues from the state
// the previous step left.
void BM_Step_GravityAndEnvelopes(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  bench::Scene scene(count);
  scene.LinkBasicEffect();
  // Start runs before FillCloud, so the links are read first and the first timed step meets the
  // laid-out cloud.
  scene.Start();
  scene.FillCloud({0.0f, 0.0f, 0.0f}, 100.0f, {0.0f, 0.0f, 0.0f});
  for (auto _ : state) scene.Emitter().RunLogicStep();
  bench::ReportPerParticle(state, count);
}
BENCHMARK(BM_Step_GravityAndEnvelopes)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// The same records and envelopes as above, stepped by the plain loop.
void BM_ReferenceStep(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  bench::Scene scene(count);
  scene.LinkBasicEffect();
  scene.Start();
  scene.FillCloud({0.0f, 0.0f, 0.0f}, 100.0f, {0.0f, 0.0f, 0.0f});
  Tev_AdvancedParticleEmitter& e = scene.Emitter();
  // The values are copied from the emitter after Start, so the plain loop uses what the emitter
  // read from its links. The braces must follow ReferenceEffect's field order.
  const bench::ReferenceEffect effect{e.GlobalForce,
                                      e.SimulationScaler,
                                      e.LookAt,
                                      bench::InlineEnvelope(*e.SizeEnvelope),
                                      bench::InlineEnvelope(*e.AlphaEnvelope),
                                      bench::InlineEnvelope(*e.RedEnvelope),
                                      bench::InlineEnvelope(*e.GreenEnvelope),
                                      bench::InlineEnvelope(*e.BlueEnvelope)};
  // Only this copy is stepped, and the emitter's own records are left as they were.
  std::vector<Particle> pool = e.Particles;
  for (auto _ : state) {
    bench::ReferenceStep(pool, effect);
    benchmark::ClobberMemory();
  }
  bench::ReportPerParticle(state, count);
}
BENCHMARK(BM_ReferenceStep)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// The same records and stages again, with the curves' slopes prepared once and sampled without
// branches: what this machine needs at least.
void BM_FloorStep(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  bench::Scene scene(count);
  scene.LinkBasicEffect();
  scene.Start();
  scene.FillCloud({0.0f, 0.0f, 0.0f}, 100.0f, {0.0f, 0.0f, 0.0f});
  Tev_AdvancedParticleEmitter& e = scene.Emitter();
  // The same copies again, in FloorEffect's field order, with each envelope turned into its
  // prepared form.
  const bench::FloorEffect effect{e.GlobalForce,
                                  e.SimulationScaler,
                                  e.LookAt,
                                  bench::FloorEnvelope(*e.SizeEnvelope),
                                  bench::FloorEnvelope(*e.AlphaEnvelope),
                                  bench::FloorEnvelope(*e.RedEnvelope),
                                  bench::FloorEnvelope(*e.GreenEnvelope),
                                  bench::FloorEnvelope(*e.BlueEnvelope)};
  std::vector<Particle> pool = e.Particles;
  for (auto _ : state) {
    bench::FloorStep(pool, effect);
    benchmark::ClobberMemory();
  }
  bench::ReportPerParticle(state, count);
}
BENCHMARK(BM_FloorStep)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// Each goal is registered during static initialization through the bool. Because of &&, a call
// that returns false skips the rest. A ratio is met at or below the target. For example, a step of
// 200 µs against a reference of 500 µs gives 0.40x, which meets 0.5.
const bool kStepRatio =
    bench::AddRatio("basic logic step / plain reference loop (10,000)",
                    "BM_Step_GravityAndEnvelopes/10000", "BM_ReferenceStep/10000", 0.5) &&
    bench::AddRatio("basic logic step / plain reference loop (100,000)",
                    "BM_Step_GravityAndEnvelopes/100000", "BM_ReferenceStep/100000", 0.5) &&
    bench::AddRatio("basic logic step / floor loop (10,000)", "BM_Step_GravityAndEnvelopes/10000",
                    "BM_FloorStep/10000", 0.75) &&
    bench::AddRatio("basic logic step / floor loop (100,000)", "BM_Step_GravityAndEnvelopes/100000",
                    "BM_FloorStep/100000", 0.75);

void BM_Step_ThreeAttractors(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  bench::Scene scene(count);
  for (int a = 0; a < 3; ++a) {
    auto* attractor = scene.Own(std::make_unique<Tev_AdvPE_Attractor>());
    // The attractors sit at x 25, 50 and 75, at height 10 and depth 50, all inside the 100-wide
    // cloud.
    attractor->Position = {25.0f * static_cast<float>(a + 1), 10.0f, 50.0f};
    attractor->Strength = 0.5f;
    // The attractors are linked before LinkBasicEffect and Start, so Start reads them along with
    // the other links.
    scene.Emitter().AddChild(kLinkAttractors, attractor);
  }
  scene.LinkBasicEffect();
  scene.Start();
  scene.FillCloud({0.0f, 0.0f, 0.0f}, 100.0f, {0.0f, 0.0f, 0.0f});
  for (auto _ : state) scene.Emitter().RunLogicStep();
  bench::ReportPerParticle(state, count);
}
BENCHMARK(BM_Step_ThreeAttractors)->Arg(10'000)->Unit(benchmark::kMicrosecond);

// The goal is met when the step with attractors costs at most twice the basic step.
const bool kAttractorRatio =
    bench::AddRatio("three attractors / basic logic step (10,000)", "BM_Step_ThreeAttractors/10000",
                    "BM_Step_GravityAndEnvelopes/10000", 2.0);

// Every record falling onto the ground within the measured step, from at most a step above it,
// so that every particle reports, attaches, slides, bounces or dies by the rates; the rain is
// laid out afresh, untimed, before each step.
void RunRain(benchmark::State& state, bench::Scene& scene, int count) {
  scene.Value(kLinkCollisionReportRate, 0.5f);
  scene.Value(kLinkAttachRate, 0.4f);
  scene.Value(kLinkBounceRate, 0.5f);
  scene.Value(kLinkAttachedSlideRate, 0.5f);
  scene.Value(kLinkAttachedSlidingHeight, 0.05f);
  scene.Value(kLinkAttachedLifespan, 5.0f);
  // The output links get zero-valued channels of their own.
  scene.Value(kLinkOutCollisionId, 0.0f);
  scene.Vector(kLinkOutCollisionPosition, {0.0f, 0.0f, 0.0f});
  scene.Vector(kLinkOutCollisionNormal, {0.0f, 0.0f, 0.0f});
  scene.LinkBasicEffect();
  scene.Start();
  for (auto _ : state) {
    // The refill draws random numbers for every record, so it is kept out of the timing.
    state.PauseTiming();
    // Heights fall in [0.01, 0.99) and x and z in [0, 0.98), which the loop below stretches to [0,
    // 98).
    scene.FillCloud({0.0f, 0.01f, 0.0f}, 0.98f, {0.1f, -1.0f, 0.0f});
    for (Particle& p : scene.Emitter().Particles) {
      p.Position.x *= 100.0f;
      p.Position.z *= 100.0f;
    }
    state.ResumeTiming();
    scene.Emitter().RunLogicStep();
  }
  bench::ReportPerParticle(state, count);
}

void BM_Step_RainOntoPlane(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  bench::Scene scene(count);
  // The manager is owned by the scene so that it outlives the emitter that points to it.
  auto* manager = scene.Own(std::make_unique<Tev_MultiCollisionManager>());
  manager->AddPlane({0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
  scene.Emitter().SetChild(kLinkMultiCollisionManager, manager);
  RunRain(state, scene, count);
}
BENCHMARK(BM_Step_RainOntoPlane)->Arg(10'000)->Unit(benchmark::kMicrosecond);

// A 50 x 100 grid of quads, two triangles each, over the 100 x 100 square at y = 0, facing up.
std::unique_ptr<Tev_DX8_ObjectDataChannel> GroundMesh() {
  constexpr int kColumns = 50;
  constexpr int kRows = 100;
  auto mesh = std::make_unique<Tev_DX8_ObjectDataChannel>();
  mesh->SetVertexCount((kColumns + 1) * (kRows + 1));
  for (int r = 0; r <= kRows; ++r)
    for (int c = 0; c <= kColumns; ++c) {
      // Vertices are numbered row by row with 51 per row. For example, r 1 and c 2 give 53, placed
      // at x 4 and z 1.
      const int v = r * (kColumns + 1) + c;
      mesh->SetVertexPosition({static_cast<float>(c) * 2.0f, 0.0f, static_cast<float>(r)}, v);
      mesh->SetVertexNormal({0.0f, 1.0f, 0.0f}, v);
    }
  mesh->SetIndexCount(kColumns * kRows * 6);
  int at = 0;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      const DWORD a = static_cast<DWORD>(r * (kColumns + 1) + c);
      const DWORD b = a + 1;
      const DWORD d = a + static_cast<DWORD>(kColumns + 1);
      const DWORD e = d + 1;
      // With a and b along a row and d and e the next row, each cell becomes the triangles (a,d,b)
      // and (b,d,e).
      for (DWORD v : {a, d, b, b, d, e}) mesh->SetIndex(v, at++);
    }
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  mesh->SetWorldMatrix(identity);
  return mesh;
}

void BM_Step_RainOntoMesh(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  bench::Scene scene(count);
  // Own takes the mesh, and the raw pointer stays valid for the manager.
  Tev_DX8_ObjectDataChannel* mesh = scene.Own(GroundMesh());
  auto* manager = scene.Own(std::make_unique<Tev_MultiCollisionManager>());
  manager->AddMesh(mesh);
  scene.Emitter().SetChild(kLinkMultiCollisionManager, manager);
  RunRain(state, scene, count);
}
BENCHMARK(BM_Step_RainOntoMesh)->Arg(10'000)->Unit(benchmark::kMicrosecond);

}  // namespace
