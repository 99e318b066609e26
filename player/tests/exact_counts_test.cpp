// Births, deaths and logic steps of whole renders against what the scenes make happen, including
// particles born and killed within one frame, which a comparison of pools cannot see.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "player/render_device.h"
#include "player/scene_player.h"
#include "scene/json_values.h"
#include "scene/tests/scene_test_host.h"

namespace scenetest {
namespace {

// Births, deaths and logic steps over the render, the live particles at its end and at the peak.
using Totals = std::array<long long, 5>;

// 25 frames at 25 fps: each frame is 40 ms of the emitter's clock, which it measures as exactly
// 40.0f. At 100 births a second (every 10 ms, strictly more banked than that for each) the first
// frame gives 3 births and banks 10 ms, every later one 4: 99 births. At 60 logic steps a second
// the interval is the float just below 1000 / 60 ms, so the 1000 ms pay for 60 steps.
Totals Render(const std::string& scene_text) {
  TestHost host;
  std::string error;
  const auto scene = host.Load(scene_text, &error);
  EXPECT_NE(scene, nullptr) << error;
  const auto device = apeplayer::RenderDevice::Create("null", 64, 64, &error);
  if (scene == nullptr || device == nullptr) return {};
  host.DeviceChannel->SetDevice(device->Device());
  apeplayer::ScenePlayer renderer(*scene, *device, host.Context, host.Clock, 64, 64, 25.0, 1);
  renderer.Prime();
  Totals t{};
  for (int frame = 1; frame <= 25; ++frame) {
    const apeplayer::ParticleCounts c = renderer.RenderFrame(frame).Particles;
    t = {t[0] + c.Births, t[1] + c.Deaths, t[2] + c.LogicSteps, c.Live,
         std::max<long long>(t[4], c.Live)};
  }
  return t;
}

TEST(ExactCountsTest, WholeRendersCountEveryBirthAndDeath) {
  const char* const emitting =
      R"({"Emitter": {"shape": "disc", "radius": 0.1}, "Emitter_Active?": 1,
      "Logic Updates Per Second": 60, "Births Per Second": 100, "Lifespan_Min": 100, "Lifespan_Max": 100})";
  const std::string floor = R"("floor": {"type": "MultiCollisionManager",
      "colliders": [{"shape": "plane", "point": [0, 0, 0], "normal": [0, 1, 0]}]})";
  struct Case {
    const char* Name;
    Totals Expected;
    const char* Links;  // a merge patch of `emitting`; the floor is there for a row to link
  };
  // clang-format off
  const Case cases[] = {
      // A life of 0 s ends in the first logic step, in the frame of the birth.
      {"DyingInTheirFirstStep", Totals{99, 99, 60, 0, 0}, R"({"ParticleCount": 50, "Lifespan_Min": 0, "Lifespan_Max": 0})"},
      // Born just above a floor and thrown at it: the first collision stage kills every one.
      {"KilledByACollisionInTheirFirstStep", Totals{99, 99, 60, 0, 0},
       R"({"ParticleCount": 50, "Lifespan_Min": 5, "Lifespan_Max": 5, "Bounce Rate": 0, "MultiCollisionManager": "floor",
           "Emitter Motion": {"translation": [0, 0.05, 0]}, "InitialForce_Override": [0, -1, 0]})"},
      {"AFullPoolTakesOnlyItsFreeRecords", Totals{10, 0, 60, 10, 10}, R"({"ParticleCount": 10})"},
      // One record, replaced by every birth: each birth but the last ends the one before.
      {"AFullPoolThatReplaces", Totals{99, 98, 60, 1, 1}, R"({"ParticleCount": 1, "ReplaceOldParticles?": 1})"},
      {"NoMesh", Totals{0, 0, 60, 0, 0}, R"({"Emitter": null, "ParticleCount": 10})"},
      {"Inactive", Totals{0, 0, 60, 0, 0}, R"({"Emitter_Active?": 0, "ParticleCount": 10})"},
  };
  // clang-format on
  for (const Case& c : cases) {
    apescene::Json links = apescene::Json::parse(emitting);
    links.merge_patch(apescene::Json::parse(c.Links));
    EXPECT_EQ(Render(WithEmitterLinks(links.dump(), floor)), c.Expected) << c.Name;
  }
}

}  // namespace
}  // namespace scenetest
