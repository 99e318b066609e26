/*
 * Moves a scene run forward one frame at a time on the shared test clock. Step and StepAt each
 * turn a frame into a whole-tick target counted from the start. StepTo advances the clock by the
 * gap to that target, moves the host context to its next frame, animates the scene and calls its
 * channels. ticks_ keeps the last frame's tick, so an earlier target is held at it. Prime is meant
 * to run once, before any step.
 */
#include "scene/scene_stepper.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "host/host_context.h"
#include "host/qen_channel.h"
#include "platform/windows_types.h"
#include "scene/scene.h"

namespace apescene {

SceneStepper::SceneStepper(Scene& scene, Qen_HostContext& context, TestClock& clock, double fps)
    : scene_(scene),
      context_(context),
      clock_(clock),
      fps_(fps),
      start_ticks_(clock.Now()),
      ticks_(start_ticks_) {}

void SceneStepper::Prime(unsigned seed) {
  std::srand(seed);
  scene_.Animate(0.0);
  for (const auto& channel : scene_.Channels) channel->CallChannel();
}

void SceneStepper::Step(int frame, double seconds, const Hooks& hooks) {
  // Each frame is rounded on its own from the start. At 30 fps, frame 3 lands at start + round(3 ×
  // kTicksPerSecond / 30), a tenth of a second in.
  StepTo(
      start_ticks_ + std::llround(frame * static_cast<double>(TestClock::kTicksPerSecond) / fps_),
      seconds, hooks);
}

double SceneStepper::TimeOf(double seconds) const {
  const double last =
      static_cast<double>(ticks_ - start_ticks_) / static_cast<double>(TestClock::kTicksPerSecond);
  return seconds > last ? std::min(seconds, kLongestRunSeconds) : last;
}

void SceneStepper::StepAt(double seconds, const Hooks& hooks) {
  const double at = TimeOf(seconds);
  const std::int64_t target =
      start_ticks_ + std::llround(at * static_cast<double>(TestClock::kTicksPerSecond));
  StepTo(target, at, hooks);
}

void SceneStepper::StepTo(std::int64_t target, double seconds, const Hooks& hooks) {
  target = std::max(target, ticks_);  // a frame never goes back in time
  // A target equal to the last frame advances the clock by zero, yet the frame still animates and
  // calls every channel.
  clock_.Advance(target - ticks_);
  ticks_ = target;
  context_.AdvanceFrame();
  scene_.Animate(seconds);
  if (hooks.BeforeChannels) hooks.BeforeChannels();
  for (const auto& channel : scene_.Channels) {
    if (hooks.Call) {
      hooks.Call(*channel);
    } else {
      channel->CallChannel();
    }
  }
}

}  // namespace apescene
