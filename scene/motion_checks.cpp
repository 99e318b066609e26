// The scene check of how an emitter's particles move, judged against the scene's own scale:
// speeds and forces that carry them out of view within a few frames of a much longer life (a
// per-second value written per step), spin too fast to be seen, bursts that leave spread along
// their paths, and an emitter mesh moved by its transform while the births stay where they were.
#include <algorithm>
#include <cmath>

#include "channels/envelope/envelope_storage.h"
#include "channels/object_data/object_data_channel.h"
#include "emitter/link_table.h"
#include "host/type_guids.h"
#include "scene/particle_flight.h"

namespace apescene {
namespace {

// Particles that leave the view within this many frames, while they live at least kLifeShare
// times as long, are seen for a flash of their life.
constexpr double kFewFrames = 5.0;
constexpr double kLifeShare = 4.0;
// Spin beyond a quarter turn a frame looks random.
constexpr double kQuarterTurnRadians = 1.5707963267948966;
// Births that all fall within this time make one burst; spread along their paths by more than
// twice their size and this share of the view's smaller side, the burst is seen smeared.
constexpr double kBurstSeconds = 0.25;
constexpr double kVisibleShareOfView = 0.02;
constexpr double kMostBirthsAFrame = 1001.0;

bool NearlyEqual(const D3DXMATRIX& a, const D3DXMATRIX& b, int rows) {
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < 3; ++column)
      if (std::fabs(a.m[row][column] - b.m[row][column]) > 1e-4f) return false;
  return true;
}

std::string ShowVector(const D3DXVECTOR3& v) {
  return "[" + ShowNumber(v.x) + ", " + ShowNumber(v.y) + ", " + ShowNumber(v.z) + "]";
}

class MotionCheck {
 public:
  MotionCheck(CheckContext& context, Qen_Channel* emitter) : c_(context), e_(emitter) {}

  void Run() {
    Transform();
    if (!ForeseeFlight(c_, e_, &flight_)) return;
    fps_ = c_.TheScene().Settings.Fps;
    steps_a_frame_ = flight_.Rate / fps_;
    Speeds();
    SpinSpeed();
    Burst();
  }

 private:
  void At(int index, const std::string& message) { c_.AtLink(e_, index, message); }
  std::string Rate() const { return ShowNumber(flight_.Rate); }

  // The births are the mesh's own points moved by "Emitter Motion"; its transform only places
  // it for drawing and collision and gives the point particles fly away from.
  void Transform() {
    Qen_Channel* child = c_.Child(e_, kLinkEmitter);
    if (!IsType(child, kObjectDataGuid)) return;
    const D3DXMATRIX world = static_cast<Tev_DX8_ObjectDataChannel*>(child)->GetWorldMatrix();
    const D3DXMATRIX motion = c_.MatrixOr(e_, kLinkEmitterMotion);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    const std::string motion_state =
        c_.Linked(e_, kLinkEmitterMotion) ? "leaves them in place" : "is not linked";
    const D3DXVECTOR3 translation(world._41, world._42, world._43);
    if (D3DXVec3Length(&translation) > 1e-4f && NearlyEqual(motion, identity, 4)) {
      At(kLinkEmitter,
         "the mesh's \"transform\" does not move the births: particles are born at the mesh's "
         "own points, around [0, 0, 0], moved only by \"Emitter Motion\", which " +
             motion_state +
             "; the transform places the mesh where it is drawn and collided with, and its "
             "translation is the point particles fly away from; link \"Emitter Motion\": "
             "{\"translation\": " +
             ShowVector(translation) +
             "} (with the transform's rotation and scale, if any) to be born there");
    } else if (!NearlyEqual(world, identity, 3) && !NearlyEqual(world, motion, 3)) {
      At(kLinkEmitter,
         "the mesh's \"transform\" turns or scales it, but particles are born at the mesh's own "
         "points moved only by \"Emitter Motion\", which does not turn or scale them alike: give "
         "\"Emitter Motion\" the transform's rotation and scale to be born on the mesh as it "
         "is drawn");
    }
  }

  bool Quick(double frames) const {
    return frames < kFewFrames && flight_.LongestLifeSeconds * fps_ > kLifeShare * frames;
  }
  std::string Journey(double frames) const {
    return "the " + ShowNumber(std::round(flight_.ViewHalfExtent * 100.0) / 100.0) +
           " units from the emitter to the edge of the view (at its distance from the camera) in "
           "about " +
           ShowNumber(std::round(frames * 10.0) / 10.0) + " frames of their " +
           ShowNumber(flight_.LongestLifeSeconds) + " s life";
  }

  void Speeds() {
    double speed = 0.0;
    for (const D3DXVECTOR3& v : flight_.Velocities)
      speed = std::max<double>(speed, D3DXVec3Length(&v));
    speed = std::min<double>(speed, flight_.MaximumSpeed);
    const double r = flight_.Rate;
    if (speed > 0.0 && Quick(flight_.ViewHalfExtent / (speed * steps_a_frame_)))
      At(c_.Linked(e_, kLinkInitialForceOverride) ? kLinkInitialForceOverride
                                                  : kLinkInitialForceStrength,
         "per logic step: at " + Rate() + " steps a second this is a speed of " +
             ShowNumber(speed * r) + " units/s, so particles cross " +
             Journey(flight_.ViewHalfExtent / (speed * steps_a_frame_)) +
             "; if it was meant per second, write {\"per_second\": ...}");
    const double force = D3DXVec3Length(&flight_.Force);
    if (!(force > 0.0)) return;
    // From rest, the force alone carries a particle d units in sqrt(2 d / force) steps, and no
    // faster than the speed limit allows.
    double steps = std::sqrt(2.0 * flight_.ViewHalfExtent / force);
    if (flight_.MaximumSpeed > 0.0f)
      steps = std::max(steps, flight_.ViewHalfExtent / flight_.MaximumSpeed);
    if (Quick(steps / steps_a_frame_))
      At(kLinkGlobalForce,
         "per logic step per logic step: at " + Rate() + " steps a second this is " +
             ShowNumber(force * r * r) + " units/s^2, which carries particles " +
             Journey(steps / steps_a_frame_) + " (9.8 units/s^2 is 9.8 / " + Rate() + "^2 = " +
             ShowNumber(9.8 / (r * r)) + "; or write {\"per_second_squared\": [x, y, z]})");
  }

  void SpinSpeed() {
    NumberRange low, high;
    if (c_.CanBeYes(e_, kLinkHardwareParticles) || !c_.Number(e_, kLinkSpinSpeedMin, &low) ||
        !c_.Number(e_, kLinkSpinSpeedMax, &high))
      return;
    const double spin = std::max({std::fabs(low.Least), std::fabs(low.Greatest),
                                  std::fabs(high.Least), std::fabs(high.Greatest)});
    if (spin * steps_a_frame_ > kQuarterTurnRadians)
      At(kLinkSpinSpeedMax,
         "radians per logic step: at " + Rate() + " steps a second this is up to " +
             ShowNumber(spin * flight_.Rate / (2.0 * 3.14159265358979)) +
             " turns a second, more than a quarter turn a frame at " + ShowNumber(fps_) +
             " frames a second, so the spin looks random; if it was meant per second, write "
             "{\"per_second\": ...}");
  }

  // Births a frame at the frame's time, as the emitter's birth clock gives them.
  double BirthsInFrame(int frame) const {
    const double t = frame / fps_;
    float active = 0.0f, rate = 0.0f, scaler = 1.0f;
    if (!c_.NumberAt(e_, kLinkEmitterActive, t, &active) || !(active > 0.0f)) return 0.0;
    c_.NumberAt(e_, kLinkBirthsPerSecond, t, &rate);
    if (c_.NumberAt(e_, kLinkSimulationScaler, t, &scaler) && scaler > 3.0f) scaler = 1.0f;
    const double births = static_cast<double>(rate) * scaler / fps_;
    return births > 0.0 ? births : 0.0;
  }

  // The most births of one frame that make a burst, and that frame: births that all fall within a
  // short time, or a whole pool filled at once.
  std::pair<double, int> LargestBurst() const {
    const double pool =
        std::clamp(std::trunc(c_.ValueOr(e_, kLinkParticleCount, 0.0f)), 1.0f, 1'000'000.0f);
    const bool replaces = c_.CanBeYes(e_, kLinkReplaceOldParticles);
    const int frames = c_.TheScene().Settings.FrameCount();
    std::pair<double, int> largest{0.0, 0}, run{0.0, 0};
    int run_start = 0;
    for (int frame = 1; frame <= frames + 1; ++frame) {
      const double births = frame <= frames ? BirthsInFrame(frame) : 0.0;
      if (!replaces && births >= pool) largest = std::max(largest, std::make_pair(pool, frame));
      if (births > 0.0) {
        if (run_start == 0) run_start = frame, run = {0.0, 0};
        run = std::max(run, std::make_pair(births, frame));
      } else if (run_start > 0) {
        if ((frame - run_start) / fps_ <= kBurstSeconds) largest = std::max(largest, run);
        run_start = 0;
      }
    }
    largest.first = std::min({largest.first, pool, kMostBirthsAFrame});
    return largest;
  }

  // A frame's k-th birth makes k logic steps at once, so N births of one frame start spread
  // along N steps of their paths.
  void Burst() {
    const auto [births, frame] = LargestBurst();
    const int n = static_cast<int>(births);
    if (n < 2) return;
    double spread = 0.0;
    for (std::size_t i = 0; i < flight_.Births.size(); ++i) {
      const std::vector<D3DXVECTOR3> path = FlightPath(flight_, i, n);
      const D3DXVECTOR3 apart = path[static_cast<std::size_t>(n)] - path[1];
      spread += D3DXVec3Length(&apart) / static_cast<double>(flight_.Births.size());
    }
    Tev_EnvelopeStorage* size = c_.Envelope(e_, kLinkSizeEnvelope);
    const double birth_size = size != nullptr ? size->GetEnvelopeValue(0.0f) : 1.0;
    if (spread <= 2.0 * birth_size || spread <= kVisibleShareOfView * 2.0 * flight_.ViewHalfExtent)
      return;
    At(kLinkBirthsPerSecond,
       "a burst: about " + std::to_string(n) + " particles are born in the frame at " +
           ShowNumber(frame / fps_) +
           " s, and a frame's k-th birth is moved k logic steps at once, so the burst starts "
           "spread about " +
           ShowNumber(std::round(spread * 100.0) / 100.0) +
           " units along its paths instead of together as one shell; a higher \"Logic Updates "
           "Per Second\" shrinks the spread (write speeds and forces per second to keep the "
           "motion), and so does spreading the births over more frames (docs/cookbook.md, "
           "bursts)");
  }

  CheckContext& c_;
  Qen_Channel* e_;
  Flight flight_;
  double fps_ = 30.0;
  double steps_a_frame_ = 2.0;
};

}  // namespace

void CheckMotion(CheckContext& context, Qen_Channel* emitter) {
  MotionCheck(context, emitter).Run();
}

}  // namespace apescene
