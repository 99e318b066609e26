// A scene run's time, frame by frame, driven by the test clock: each step moves the clock to the
// frame's time, the host context to its next frame and the animated values to the frame's moment,
// then calls every channel in the scene's order (emitters simulate and draw there). Frame times
// are whole clock ticks counted from the run's start, so rounding never accumulates.
#pragma once

#include <cstdint>
#include <functional>

class Qen_Channel;
class Qen_HostContext;
class TestClock;

namespace apescene {

class Scene;

class SceneStepper {
 public:
  // What a step does around the channels: `BeforeChannels` runs once the values are animated
  // (e.g. drawing what the particles are drawn over); `Call` calls one channel, by default
  // CallChannel alone.
  struct Hooks {
    std::function<void()> BeforeChannels;
    std::function<void(Qen_Channel&)> Call;
  };

  // The run starts at the clock's present time.
  SceneStepper(Scene& scene, Qen_HostContext& context, TestClock& clock, double fps);

  // Seeds rand, animates to 0 s and calls every channel once (an emitter's first call only
  // initialises it). Once, before the first step.
  void Prime(unsigned seed);
  // Frame `frame` (from 1, in order) with the animated values at `seconds`: the frame's own time,
  // or another one (a looped animation).
  void Step(int frame, double seconds, const Hooks& hooks = {});
  // A frame at `seconds` from the run's start on a clock of the host's own (frames need not be
  // evenly spaced): the clock moves to TimeOf(seconds), whole ticks from the start, and the
  // animated values are taken there.
  void StepAt(double seconds, const Hooks& hooks = {});
  // The time StepAt takes for `seconds`: NaN or a time before the previous frame's counts as
  // that frame's (the emitters' clock never runs backwards), a time past kLongestRunSeconds as
  // that.
  double TimeOf(double seconds) const;
  static constexpr double kLongestRunSeconds = 1e9;

 private:
  void StepTo(std::int64_t ticks, double seconds, const Hooks& hooks);

  Scene& scene_;
  Qen_HostContext& context_;
  TestClock& clock_;
  double fps_;
  std::int64_t start_ticks_;
  std::int64_t ticks_;
};

}  // namespace apescene
