// The scene check of one emitter: the mistakes that make an emitter render nothing, render
// black, invisible or huge particles, freeze, waste its pool, or ignore links it was given.
#include <algorithm>
#include <cmath>

#include "channels/envelope/envelope_storage.h"
#include "channels/object_data/object_data_channel.h"
#include "channels/smoke/smoke_settings.h"
#include "emitter/link_table.h"
#include "host/link_channels.h"
#include "host/type_guids.h"
#include "scene/scene_check_context.h"

namespace apescene {
namespace {

// A pool this many times what the births can fill, and this much larger, is waste.
constexpr double kPoolWasteFactor = 10.0;
// Both limits must be passed before a pool counts as waste. With 500 alive, a pool of 20000 is
// reported: it is above 5000 and has 19500 spare. With 100 alive, a pool of 4000 is not reported,
// since only 3900 records are spare.
constexpr double kPoolWasteRecords = 10000.0;

// The first key seeds the answer, so an envelope whose keys are all negative answers its largest
// negative value: keys at -2 and -1 give -1, not 0. An envelope with no keys answers 0.
float GreatestY(Tev_EnvelopeStorage& envelope) {
  float greatest = 0.0f;
  bool first = true;
  for (const Tev_EnvelopeStorage::Key& key : envelope.GetKeys()) {
    greatest = first ? key.Y : std::max(greatest, key.Y);
    first = false;
  }
  return greatest;
}

// Runs every check on one emitter channel. Each finding goes to the shared CheckContext, aimed
// either at a link of the emitter or at the emitter as a whole. The class keeps no state beyond
// the context and the emitter.
class EmitterCheck {
 public:
  EmitterCheck(CheckContext& context, Qen_Channel* emitter) : c_(context), e_(emitter) {}

  // SimulationLinks goes first. When it fails, the emitter is reported once and no further check
  // runs.
  void Run() {
    if (!SimulationLinks()) return;
    Births();
    Lifespans();
    Pool();
    Look();
    Collision();
    Smoke();
    Spin();
    LifetimeEnvelopeRanges();
    CheckMotion(c_, e_);
    CheckColliderFaces(c_, e_);
  }

 private:
  // These pass e_ along, so each check below names only the link index.
  bool Number(int index, NumberRange* range) const { return c_.Number(e_, index, range); }
  bool Linked(int index) const { return c_.Linked(e_, index); }
  bool CanBeYes(int index) const { return c_.CanBeYes(e_, index); }
  void At(int index, const std::string& message) { c_.AtLink(e_, index, message); }
  void AtEmitter(const std::string& message) { c_.AtChannel(e_, message); }

  // The three links without which the emitter does not simulate at all.
  bool SimulationLinks() {
    // The names of the absent links are joined with commas (two absent links give "A, B"), and all
    // of them go into one message on the emitter.
    std::string missing;
    for (int index : {kLinkEmitterActive, kLinkBirthsPerSecond, kLinkLogicUpdatesPerSecond})
      if (!Linked(index)) missing += (missing.empty() ? "" : ", ") + EmitterLinkName(index);
    if (missing.empty()) return true;
    AtEmitter(missing +
              " not linked: without \"Emitter_Active?\", \"Births Per Second\" and "
              "\"Logic Updates Per Second\" the emitter does not simulate (nothing is "
              "born, moves or ages)");
    return false;
  }

  void Births() {
    NumberRange range;
    // Tests are written as !(x > 0) so that a NaN range counts as never above 0 and is reported,
    // which x <= 0 would miss.
    if (Number(kLinkEmitterActive, &range) && !(range.Greatest > 0.0f))
      At(kLinkEmitterActive, "never above 0: no particle is ever born");
    if (Number(kLinkBirthsPerSecond, &range)) {
      if (!(range.Greatest > 0.0f)) At(kLinkBirthsPerSecond, "never above 0: no particle is born");
      const double fps = c_.TheScene().Settings.Fps;
      // The frame cap is checked against the greatest rate. For example, 60000 births a second at
      // 30 frames is 2000 a frame, which is above 1001, so it is reported.
      if (range.Greatest / fps > 1001.0)
        At(kLinkBirthsPerSecond,
           ShowNumber(range.Greatest) + " births a second at " + ShowNumber(fps) +
               " frames a second is more than the 1001 births the emitter gives a frame: the "
               "rest are dropped");
    }
    if (Number(kLinkSimulationScaler, &range)) {
      // The else keeps a scaler that never rises above 0 from also being judged against 3.
      if (!(range.Greatest > 0.0f))
        At(kLinkSimulationScaler, "never above 0: the emitter is paused for the whole shot");
      else if (range.Greatest > 3.0f)
        At(kLinkSimulationScaler, ShowNumber(range.Greatest) +
                                      " is above 3, which runs at 1 (the scaler's range is "
                                      "above 0 to 3)");
    }
    // Least is used here, not Greatest, so a single moment at 0 or below (a range of 0 to 60) is
    // enough to be reported.
    if (Number(kLinkLogicUpdatesPerSecond, &range) && !(range.Least > 0.0f))
      At(kLinkLogicUpdatesPerSecond,
         ShowNumber(range.Least) +
             " runs no logic step: particles are born but never move, change or die (frozen)");
    // Only an ObjectData mesh is looked into; a link of any other type passes without a count
    // check.
    Qen_Channel* mesh = c_.Child(e_, kLinkEmitter);
    if (mesh == nullptr) {
      AtEmitter(
          "no \"Emitter\" link: no particle is ever born (link the 3D ObjectData mesh "
          "particles are born on)");
    } else if (IsType(mesh, kObjectDataGuid)) {
      auto* object = static_cast<Tev_DX8_ObjectDataChannel*>(mesh);
      // When vertex emissions can be on, one vertex is enough. Otherwise a triangle needs three
      // indices, so a mesh of 2 indices is reported.
      if (CanBeYes(kLinkVertexEmissions) ? object->GetVertexCount() == 0
                                         : object->GetIndexCount() < 3)
        At(kLinkEmitter, "the mesh has no " +
                             std::string(CanBeYes(kLinkVertexEmissions) ? "vertex" : "triangle") +
                             " to be born on: no particle is ever born");
    }
    if (!Linked(kLinkParticleCount))
      AtEmitter("no \"ParticleCount\": the pool is empty and no particle is ever born");
  }

  // Either lifespan link alone is enough. Of the three findings below, only the first that holds
  // is made.
  void Lifespans() {
    NumberRange low, high;
    const bool has_low = Number(kLinkLifespanMin, &low);
    const bool has_high = Number(kLinkLifespanMax, &high);
    if (!has_low && !has_high) {
      AtEmitter(
          "no \"Lifespan_Min\" or \"Lifespan_Max\": every life is 0 s and each particle "
          "dies in its first logic step");
      return;
    }
    // The longest life is the larger Greatest of the links present, so a lone Lifespan_Max of 4
    // gives 4. The finding is placed on Lifespan_Min whenever it is linked.
    const float longest = std::max(has_low ? low.Greatest : 0.0f, has_high ? high.Greatest : 0.0f);
    const int where = has_low ? kLinkLifespanMin : kLinkLifespanMax;
    // A Min of 5 to 5 with a Max of 2 to 3 passes this test but fails the next one, because 5 is
    // above 3.
    if (!(longest > 0.0f)) {
      At(where, "every life is 0 s or less: each particle dies in its first logic step");
    } else if (has_low && has_high && low.Least > high.Greatest) {
      At(kLinkLifespanMin, ShowNumber(low.Least) + " s is above \"Lifespan_Max\" (" +
                               ShowNumber(high.Greatest) +
                               " s): every particle lives Lifespan_Min and the maximum is "
                               "ignored");
    } else if (has_low && low.Least < 0.0f) {
      At(kLinkLifespanMin,
         "negative: particles given a life below 0 die in their first logic "
         "step");
    }
  }

  // Seconds a record stays taken at most: the free life, and the attached life after it; a
  // negative answer when stuck particles keep their records for ever.
  double LongestRecordSeconds() const {
    // The ranges start at zero, so an unlinked lifespan adds nothing. With a greatest life of 4 s
    // and an Attached Lifespan of 2 s, the answer is 6 s. The attached life counts only when a
    // manager is linked and the attach rate can rise above 0.
    NumberRange low{}, high{}, attach{}, attached_life{};
    Number(kLinkLifespanMin, &low);
    Number(kLinkLifespanMax, &high);
    double seconds = std::max(low.Greatest, high.Greatest);
    if (Linked(kLinkMultiCollisionManager) && Number(kLinkAttachRate, &attach) &&
        attach.Greatest > 0.0f) {
      if (!Number(kLinkAttachedLifespan, &attached_life) || !(attached_life.Greatest > 0.0f))
        return -1.0;
      seconds += attached_life.Greatest;
    }
    return seconds;
  }

  // Records come from the truncated count with a floor of one, so 0.5, 0 or NaN each give a single
  // record. Otherwise the first fractional end of the range is named: a range of 2.5 to 10 names
  // 2.5.
  void Pool() {
    NumberRange count, births;
    if (!Number(kLinkParticleCount, &count)) return;
    // The emitter truncates the count and makes at least one record.
    if (!(count.Least >= 1.0f))
      At(kLinkParticleCount, ShowNumber(count.Least) +
                                 " makes a pool of 1 record (the fewest the emitter makes): at "
                                 "most one particle lives at a time");
    else if (std::trunc(count.Least) != count.Least || std::trunc(count.Greatest) != count.Greatest)
      At(kLinkParticleCount,
         "a number of records: " +
             ShowNumber(std::trunc(count.Least) != count.Least ? count.Least : count.Greatest) +
             " is cut to its whole part");
    if (count.Greatest > 1'000'000.0f)
      At(kLinkParticleCount,
         ShowNumber(count.Greatest) + " is above the emitter's largest pool, 1000000");
    // Waste is judged only when births can happen and LongestRecordSeconds is positive. Its -1 for
    // records held for ever skips the check, and so does a life of 0 s.
    if (!Number(kLinkBirthsPerSecond, &births) || !(births.Greatest > 0.0f)) return;
    const double seconds = LongestRecordSeconds();
    if (!(seconds > 0.0)) return;
    // The estimate uses the highest birth rate and the longest hold. For example, 100 a second for
    // 6 s gives 600 alive, so a count of 20000 is reported: it is above 6000 and has 19400 spare.
    // Counts above 1000000 are judged as 1000000.
    const double alive = std::ceil(births.Greatest * seconds);
    const double pool = std::min<double>(count.Greatest, 1'000'000.0);
    if (pool > kPoolWasteFactor * alive && pool - alive > kPoolWasteRecords)
      At(kLinkParticleCount,
         ShowNumber(pool) + " records, but the births fill at most about " + ShowNumber(alive) +
             " (" + ShowNumber(births.Greatest) + " a second for " + ShowNumber(seconds) +
             " s each): every logic step visits every record of the pool, so its size, not the "
             "number alive, is what each step costs");
  }

  // Particles are reported black only when none of the three colour links is linked; one linked
  // colour is enough to pass.
  void Look() {
    const int colours[] = {kLinkRedColorEnvelope, kLinkGreenColorEnvelope, kLinkBlueColorEnvelope};
    if (std::none_of(std::begin(colours), std::end(colours), [&](int i) { return Linked(i); }))
      AtEmitter(
          "no colour envelopes (\"Red Color Envelope\", \"Green Color Envelope\", \"Blue "
          "Color Envelope\"): every particle is black");
    for (int index : {kLinkVertexAlphaEnvelope, kLinkRedColorEnvelope, kLinkGreenColorEnvelope,
                      kLinkBlueColorEnvelope}) {
      Tev_EnvelopeStorage* envelope = c_.Envelope(e_, index);
      if (envelope == nullptr) continue;
      // A greatest key within 0..1 is taken as values written as fractions, so a peak of 0.8 is
      // reported as 0.8 of 255. Envelopes that never rise above 0 are not flagged here.
      const float greatest = GreatestY(*envelope);
      if (greatest > 0.0f && greatest <= 1.0f)
        At(index,
           "its values stay within 0..1, but colour and alpha envelopes run 0..255: at "
           "most " +
               ShowNumber(greatest) + " of 255 (multiply by 255)");
    }
    // Fading and its envelope are checked both ways. Fading on without the envelope hides every
    // particle, and the envelope without fading does nothing.
    const bool fading = CanBeYes(kLinkUseVertexAlphaFading);
    if (fading && !Linked(kLinkVertexAlphaEnvelope))
      At(kLinkUseVertexAlphaFading,
         "on, but no \"Vertex Alpha Envelope\" is linked: alpha is 0 and every particle is "
         "invisible");
    if (!fading && Linked(kLinkVertexAlphaEnvelope))
      At(kLinkVertexAlphaEnvelope,
         "does nothing without \"Use Vertex Alpha Fading?\" on: particles are drawn unblended");
    if (!fading && Linked(kLinkParticleTexture))
      At(kLinkParticleTexture,
         "without \"Use Vertex Alpha Fading?\" on, the texture's alpha (its shape) is ignored "
         "and particles are drawn as opaque squares");
    if (Linked(kLinkAttachedTexture) && !Linked(kLinkParticleTexture))
      At(kLinkAttachedTexture, "used only together with \"Particle Texture\": ignored here");
    // The message depends on whether any key is above 0. Partly negative sizes hide particles at
    // some ages, while sizes never above 0 hide them all.
    if (Tev_EnvelopeStorage* size = c_.Envelope(e_, kLinkSizeEnvelope)) {
      const auto& keys = size->GetKeys();
      const bool negative = std::any_of(
          keys.begin(), keys.end(), [](const Tev_EnvelopeStorage::Key& k) { return k.Y < 0.0f; });
      if (negative)
        At(kLinkSizeEnvelope, GreatestY(*size) > 0.0f
                                  ? "below 0 at some ages: a particle is drawn at size 0 "
                                    "(invisible) while its size is below 0"
                                  : "never above 0: every particle is drawn at size 0, so none "
                                    "is seen (sizes are edge lengths in world units)");
    }
    if (!Linked(kLinkSizeEnvelope))
      AtEmitter(
          "no \"Size Envelope\": every particle is 1 world unit wide (times its size "
          "multiplier)");
    // This finding is skipped whenever hardware particles can be on.
    if (!Linked(kLinkLookAt) && !CanBeYes(kLinkHardwareParticles))
      AtEmitter(
          "no \"LookAt\": every quad faces the point [0, 0, 0] and is seen edge-on from "
          "some places; link \"camera.eye\" to face the camera");
  }

  // Rates linked without a manager are reported one by one. A manager with no rate is reported
  // only when smoke does not use its surfaces either.
  void Collision() {
    const bool manager = Linked(kLinkMultiCollisionManager);
    const int rates[] = {kLinkBounceRate, kLinkAttachRate, kLinkCollisionReportRate};
    for (int index : rates)
      if (!manager && Linked(index))
        At(index, "does nothing without a \"MultiCollisionManager\" link");
    if (manager && !SmokeUsesSurfaces() &&
        std::none_of(std::begin(rates), std::end(rates), [&](int i) { return Linked(i); }))
      At(kLinkMultiCollisionManager,
         "particles pass through its surfaces: a hit does something only with \"Bounce Rate\" "
         "or \"Attach Rate\" linked (or is reported with \"Collision Report Rate\")");
    for (int index :
         {kLinkBounceRate, kLinkAttachRate, kLinkAttachedSlideRate, kLinkCollisionReportRate}) {
      NumberRange rate;
      if (!Number(index, &rate)) continue;
      // Above 1 is tested first, so a range from -1 to 2 is reported only for its 2.
      if (rate.Greatest > 1.0f)
        At(index, "a chance from 0 to 1: " + ShowNumber(rate.Greatest) + " acts as 1 (always)");
      else if (rate.Least < 0.0f)
        At(index, "a chance from 0 to 1: " + ShowNumber(rate.Least) + " acts as 0 (never)");
    }
    if (Linked(kLinkBouncingReportCollisions))
      At(kLinkBouncingReportCollisions,
         "has no effect: every particle that is not sliding may report a hit");

    // Attaching needs both a manager and an Attach Rate that can be yes. Without that, every
    // linked attached and sliding link is gathered into one message placed on the first of them,
    // and the rest of this check is skipped.
    const bool attaches = manager && CanBeYes(kLinkAttachRate);
    if (!attaches) {
      std::string unused;
      int first = -1;
      // The loop walks link indices from kLinkAttachedLifespan to kLinkSlidingSizeOffsetEnvelope
      // inclusive, skipping kLinkAttachedSlidingHeight, so it depends on the order of those
      // constants.
      for (int index = kLinkAttachedLifespan; index <= kLinkSlidingSizeOffsetEnvelope; ++index) {
        if (index == kLinkAttachedSlidingHeight || !Linked(index)) continue;
        unused += (unused.empty() ? "" : ", ") + EmitterLinkName(index);
        if (first < 0) first = index;
      }
      if (first >= 0)
        At(first,
           "no particle ever attaches (it needs \"MultiCollisionManager\" and \"Attach "
           "Rate\" above 0), so " +
               unused + " do nothing");
      return;
    }
    // slide starts at zero, so an unlinked slide rate makes slides false and sticks true. sticks
    // is false only when the slide rate is at least 1 throughout.
    NumberRange slide{}, attached_life;
    const bool slides = Number(kLinkAttachedSlideRate, &slide) && slide.Greatest > 0.0f;
    const bool sticks = !(slide.Least >= 1.0f);
    if (sticks &&
        (!Number(kLinkAttachedLifespan, &attached_life) || !(attached_life.Greatest > 0.0f)))
      At(kLinkAttachRate,
         "stuck particles never end (\"Attached Lifespan\" is not linked or not above 0) and "
         "keep their records: once the pool is full of them no particle is born");
    if (slides && !Linked(kLinkSlidingSizeOffsetEnvelope)) {
      Tev_EnvelopeStorage* size = c_.Envelope(e_, kLinkSizeEnvelope);
      // The flight size is the size envelope's greatest key, or 1 without an envelope. A greatest
      // size of 2 is reported as about 3 world units sliding against 2 in flight.
      const double flight = size != nullptr ? GreatestY(*size) : 1.0;
      At(kLinkAttachedSlideRate,
         "sliding particles are drawn at \"Sliding Size Offset Envelope\" + their size "
         "multiplier (at least 1) + their size when they began to slide; without that envelope "
         "that is about " +
             ShowNumber(1.0 + flight) + " world units against " + ShowNumber(flight) +
             " in flight: link \"Sliding Size Offset Envelope\": [[0, -1], [1, -1]] to keep "
             "the flight size");
    }
  }

  // Smoke collision and surface repulsion use the collision manager without any rate.
  bool SmokeUsesSurfaces() const {
    // Collision calls this so that a manager used only by smoke collision or surface repulsion is
    // not reported as doing nothing.
    Qen_Channel* settings = c_.Child(e_, kLinkSmokeSettings);
    using Smoke = Tev_AdvPE_SmokeSettings;
    return settings != nullptr && CanBeYes(kLinkSmoke) &&
           (c_.CanBeYes(settings, Smoke::kLinkCollisionEnabled) ||
            c_.Linked(settings, Smoke::kLinkSurfaceRepulsionEnvelope));
  }

  // Smoke on without settings, and settings without smoke, are each reported, and either one ends
  // the check. Only linked settings with smoke possibly on reach the force and collision checks.
  void Smoke() {
    Qen_Channel* settings = c_.Child(e_, kLinkSmokeSettings);
    const bool on = CanBeYes(kLinkSmoke);
    if (on && settings == nullptr) At(kLinkSmoke, "does nothing without \"SmokeSettings\"");
    if (settings == nullptr) return;
    if (!on) {
      At(kLinkSmokeSettings, "unused while \"Smoke?\" is not on");
      return;
    }
    using Smoke = Tev_AdvPE_SmokeSettings;
    const bool forces = c_.Linked(settings, Smoke::kLinkRepulsionEnvelope) ||
                        c_.Linked(settings, Smoke::kLinkAttractionEnvelope) ||
                        c_.Linked(settings, Smoke::kLinkSurfaceRepulsionEnvelope);
    // Any of the three force envelopes without a strength envelope makes one finding, placed on
    // the settings channel.
    if (forces && !c_.Linked(settings, Smoke::kLinkForceStrengthEnvelope))
      c_.AtChannel(settings,
                   "no \"Force Strength Envelope\": the repulsion, attraction and surface forces "
                   "are all multiplied by 0");
    // Each smoke feature that needs the manager is reported on its own settings link.
    if (!Linked(kLinkMultiCollisionManager)) {
      if (c_.CanBeYes(settings, Smoke::kLinkCollisionEnabled))
        c_.AtLink(settings, Smoke::kLinkCollisionEnabled,
                  "smoke collision needs the emitter's \"MultiCollisionManager\" link");
      if (c_.Linked(settings, Smoke::kLinkSurfaceRepulsionEnvelope))
        c_.AtLink(settings, Smoke::kLinkSurfaceRepulsionEnvelope,
                  "surface repulsion needs the emitter's \"MultiCollisionManager\" link");
    }
  }

  void Spin() {
    const bool low = Linked(kLinkSpinSpeedMin), high = Linked(kLinkSpinSpeedMax);
    // When hardware particles can be on, the first linked spin link is reported and the whole
    // check ends, so at most one spin finding is made in that case.
    if (CanBeYes(kLinkHardwareParticles)) {
      for (int index : {kLinkSpinSpeedMin, kLinkSpinSpeedMax, kLinkSpinStart})
        if (Linked(index)) {
          At(index,
             "point sprites never spin (\"Hardware Particles?\" is on): spin turns only "
             "camera-facing quads");
          return;
        }
    }
    // When exactly one of the two is linked, the finding is placed on that one.
    if (low != high)
      At(low ? kLinkSpinSpeedMin : kLinkSpinSpeedMax,
         "spin needs both \"SpinSpeed_Min\" and \"SpinSpeed_Max\": this one alone is ignored");
    NumberRange a, b;
    // Least of the minimum is compared with Greatest of the maximum. A Min of 5 to 5 with a Max of
    // 1 to 3 is reported, but a Min of 1 to 4 with a Max of 2 to 6 is not.
    if (Number(kLinkSpinSpeedMin, &a) && Number(kLinkSpinSpeedMax, &b) && a.Least > b.Greatest)
      At(kLinkSpinSpeedMin,
         "above \"SpinSpeed_Max\": every particle spins at SpinSpeed_Min and the emitter sends "
         "a message at every birth");
  }

  // Lifetime envelopes are read at the fraction of a life: keys beyond 1 are never reached.
  void LifetimeEnvelopeRanges() {
    for (int index : {kLinkSizeEnvelope, kLinkVertexAlphaEnvelope, kLinkRedColorEnvelope,
                      kLinkGreenColorEnvelope, kLinkBlueColorEnvelope,
                      kLinkAttachedSizeOffsetEnvelope, kLinkAttachedAlphaOffsetEnvelope,
                      kLinkAttachedRedOffsetEnvelope, kLinkAttachedGreenOffsetEnvelope,
                      kLinkAttachedBlueOffsetEnvelope, kLinkSlidingSizeOffsetEnvelope}) {
      Tev_EnvelopeStorage* envelope = c_.Envelope(e_, index);
      // Envelopes without keys are skipped before GetMaxIndex is asked for.
      if (envelope == nullptr || envelope->GetKeyCount() == 0) continue;
      const float last = envelope->GetMaxIndex();
      if (last > 1.0f)
        At(index, "x is the fraction of a life, 0 to 1 (not seconds), but the keys reach x = " +
                      ShowNumber(last) + ": what lies beyond x = 1 is never read");
    }
  }

  CheckContext& c_;
  Qen_Channel* e_;
};

}  // namespace

// A new EmitterCheck is made for each call, so nothing carries over from one emitter to the next.
void CheckEmitter(CheckContext& context, Qen_Channel* emitter) {
  EmitterCheck(context, emitter).Run();
}

}  // namespace apescene
