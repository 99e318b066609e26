/*
 * Checks, after each operation, what must hold of an emitter: pool and vertex-array sizes, the
 * drawn state after a frame call, escaped exceptions, a cap on the linked pool size, and the form
 * of host messages. CheckEmitter and CheckDrawnState run their checks in order and answer only the
 * first fault as text, "" when there is none. Guarded turns an exception out of any such check
 * into that same kind of text. For as long as it lives, MessageWatch owns the sinks of both
 * message channels of one context; it counts every message and keeps the first malformed one.
 */
#include "fuzz/invariants.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include "emitter/advanced_particle_emitter.h"
#include "emitter/drawing/buffer_sizes.h"
#include "emitter/link_table.h"
#include "emitter/simulation/blend_factor.h"
#include "host/host_context.h"
#include "host/link_channels.h"

namespace apefuzz {

namespace {

constexpr char kMessagePrefix[] = "APE: ";
// LocalVertices holds four records per drawn slot; PointSpriteVertices holds one.
constexpr std::size_t kCornersPerQuad = 4;

// The usable bytes of a block from new[] of a trivially destructible type (no array cookie), as
// the allocator reports them; AddressSanitizer reports exactly the bytes asked for.
std::size_t BlockBytes(const void* block) {
  // The reported size can exceed what was asked for, so CheckArray treats it only as a lower bound
  // and compares with >=.
  return malloc_usable_size(const_cast<void*>(block));
}

// "" when the array, if there is one, holds `records` records; else what it lacks.
template <typename Vertex>
std::string CheckArray(const char* name, const Vertex* array, std::size_t records) {
  // A null array passes here; CheckEmitter judges a missing array on its own. Example: 10 drawn
  // quad slots give records = 40 and need = 40 * sizeof(Vertex).
  const std::size_t need = records * sizeof(Vertex);
  if (array == nullptr || BlockBytes(array) >= need) return "";
  return std::string(name) + " holds " + std::to_string(BlockBytes(array)) +
         " bytes, the pool needs " + std::to_string(need);
}

// Finite and below 1e18 in every component: sums and squares of such values stay finite.
constexpr float kModerate = 1e18f;
bool Moderate(float value) {
  // NaN fails the comparison and infinity is not below 1e18, so neither counts as moderate.
  return std::fabs(value) < kModerate;
}
bool Moderate(const D3DXVECTOR3& v) {
  return Moderate(v.x) && Moderate(v.y) && Moderate(v.z);
}
bool Finite(const D3DXVECTOR3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

std::string AtSlot(const char* what, std::size_t slot) {
  return std::string(what) + " of slot " + std::to_string(slot) + " is not finite";
}

std::string CheckRenderPositions(const Tev_AdvancedParticleEmitter& e) {
  for (std::size_t i = 0; i < e.Particles.size(); ++i) {
    const Particle& p = e.Particles[i];
    // Only records with moderate inputs must have a finite drawn position; a record that is
    // already huge or NaN may overflow and is skipped.
    if (Moderate(p.Position) && Moderate(p.Velocity) && !Finite(p.RenderPosition))
      return AtSlot("the drawn position", i);
  }
  return "";
}

bool DrawnInputsModerate(const Tev_AdvancedParticleEmitter& e, const Particle& p) {
  // The spin angle is only required to be finite when spin is on; otherwise it is ignored.
  return Moderate(p.RenderPosition) && Moderate(p.LookAtPoint) && Moderate(p.Size) &&
         (!e.SpinEnabled || std::isfinite(p.RenderSpinAngle));
}

std::string CheckVertexPositions(const Tev_AdvancedParticleEmitter& e) {
  // The min keeps Particles[i] in range even when DrawnSlotCount exceeds the pool.
  const std::size_t slots = std::min(DrawnSlotCount(e.ParticleCount), e.Particles.size());
  for (std::size_t i = 0; i < slots; ++i) {
    if (!DrawnInputsModerate(e, e.Particles[i])) continue;
    // The hardware path checks one point sprite per slot. The quad path checks corners i*4 to
    // i*4+3; for example, slot 2 covers corners 8 to 11.
    if (e.HardwareParticles && e.PointSpriteVertices != nullptr &&
        !Finite(e.PointSpriteVertices[i].Position))
      return AtSlot("the point sprite", i);
    if (!e.HardwareParticles && e.LocalVertices != nullptr) {
      for (std::size_t corner = 0; corner < kCornersPerQuad; ++corner)
        if (!Finite(e.LocalVertices[i * kCornersPerQuad + corner].Position))
          return AtSlot("a quad corner", i);
    }
  }
  return "";
}

}  // namespace

std::string CheckDrawnState(const Tev_AdvancedParticleEmitter& e, bool simulated, bool rebuilt) {
  // Writing the test negated also rejects NaN, which fails both comparisons.
  const float t = sim::BlendFactor(e);
  if (!(t >= 0.0f && t <= 1.0f))
    return "the blend factor " + std::to_string(t) + " is not in [0, 1]";
  if (simulated) {
    std::string fault = CheckRenderPositions(e);
    if (!fault.empty()) return fault;
  }
  // Vertex positions are checked only when the caller reports that this call rebuilt them.
  return rebuilt ? CheckVertexPositions(e) : "";
}

std::string CheckEmitter(const Tev_AdvancedParticleEmitter& e) {
  // The negative test comes first, so the cast to size_t can never turn a negative count into a
  // huge one.
  if (e.ParticleCount < 0 || e.Particles.size() != static_cast<std::size_t>(e.ParticleCount))
    return "Particles.size() is " + std::to_string(e.Particles.size()) + ", ParticleCount is " +
           std::to_string(e.ParticleCount);

  const std::size_t slots = DrawnSlotCount(e.ParticleCount);
  // The point-sprite array is checked only when LocalVertices passed, so one fault is answered.
  std::string fault = CheckArray("LocalVertices", e.LocalVertices, slots * kCornersPerQuad);
  if (fault.empty()) fault = CheckArray("PointSpriteVertices", e.PointSpriteVertices, slots);
  if (!fault.empty()) return fault;
  // CheckArray lets a null array through, so these two lines demand the array of the active path
  // once the emitter is initialized.
  if (e.Initialized && e.HardwareParticles && e.PointSpriteVertices == nullptr)
    return "an initialized point-sprite emitter has no PointSpriteVertices";
  if (e.Initialized && !e.HardwareParticles && e.LocalVertices == nullptr)
    return "an initialized quad emitter has no LocalVertices";
  for (const Particle& p : e.Particles)
    if (p.PendingSteps > Tev_AdvancedParticleEmitter::kMaximumBirthsPerFrame + 1)
      return std::to_string(p.PendingSteps) + " pending updates, more than a frame's births";
  return "";
}

std::string Guarded(const char* where, const std::function<std::string()>& part) {
  try {
    // Both std::exception (with its what() text) and any other thrown type become fault text, so
    // one bad input does not end the run.
    return part();
  } catch (const std::exception& e) {
    return std::string("an exception escaped ") + where + ": " + e.what();
  } catch (...) {
    return std::string("an exception of unknown type escaped ") + where;
  }
}

void FoldParticleCount(Tev_AdvancedParticleEmitter& emitter, float limit) {
  // The cast gives null when the link is absent or is not a value channel; nothing is changed
  // then.
  auto* count = dynamic_cast<Qen_ValueChannel*>(emitter.GetChild(kLinkParticleCount));
  if (count == nullptr) return;
  const float value = count->GetValue();
  // NaN and values at or below the limit are left alone. With limit 256, a value of 1000 becomes
  // 232 and 512 becomes 0; +infinity becomes 256.
  if (value > limit) count->SetValue(std::isfinite(value) ? std::fmod(value, limit) : limit);
}

MessageWatch::MessageWatch(Qen_HostContext& context) : context_(context) {
  // Both lambdas capture this; the destructor replaces them so that no sink points at a destroyed
  // watch.
  context_.DebugMessages.SetSink([this](const char* text) { Take(text); });
  context_.OverloadMessages.SetSink([this](const char* text) { Take(text); });
}

MessageWatch::~MessageWatch() {
  // A silent sink rather than none: stderr would fill up during long runs.
  context_.DebugMessages.SetSink([](const char*) {});
  context_.OverloadMessages.SetSink([](const char*) {});
}

void MessageWatch::Take(const char* text) {
  // Every message is counted, even after the first fault has been stored.
  ++count_;
  if (!fault_.empty()) return;
  if (text == nullptr)
    fault_ = "a null debug message";
  else if (std::strncmp(text, kMessagePrefix, sizeof kMessagePrefix - 1) != 0)
    fault_ = std::string("a debug message without \"APE: \": \"") + text + "\"";
}

}  // namespace apefuzz
