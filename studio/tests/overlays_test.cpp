// What the page draws over the viewport: world geometry of every collider, attractor and emitter
// as the built scene holds it at the moment shown, and the document paths that move them.
#include "studio/overlays.h"

#include <gmock/gmock.h>

#include "scene/tests/scene_test_host.h"

namespace apestudio {
namespace {

using apescene::Json;

constexpr char kScene[] = R"({
  "camera": {"eye": [0, 2, -8], "target": [0, 1, 0]},
  "channels": {
    "lift": {"type": "3D ObjectData", "shape": "quad", "size": [2, 2],
             "transform": {"keys": [[0, {"translation": [0, 0, 0]}], [1, {"translation": [0, 4, 0]}]]}},
    "ball": {"type": "3D ObjectData", "shape": "sphere", "radius": 1, "slices": 100, "stacks": 60},
    "walls": {"type": "MultiCollisionManager", "colliders": [
      {"shape": "plane", "point": [0, 1, 0], "normal": [0, 2, 0]},
      {"shape": "sphere", "centre": [1, 2, 3], "radius": 0.5},
      {"shape": "box", "half_extents": [1, 2, 3], "transform": {"translation": [5, 0, 0], "scale": 2}},
      {"shape": "mesh", "mesh": "lift"},
      {"shape": "mesh", "mesh": "ball"}]},
    "spot": {"type": "Value Vector", "value": [7, 8, 9]},
    "pull": {"type": "AdvPE_Attractor", "position": {"keys": [[0, [0, 0, 0]], [1, [2, 0, 0]]]},
             "radius": 3, "falloff": "linear", "vortex_axis": [0, 0, 1]},
    "held": {"type": "AdvPE_Attractor", "links": {"Position": "spot"}},
    "nozzle": {"type": "3D ObjectData", "shape": "quad", "size": [2, 2]},
    "fx": {"type": "AdvancedParticleEmitter",
           "links": {"Emitter": "nozzle", "Emitter Motion": {"translation": [0, 1, 0]}}}
  }
})";

// Halfway through the lift's and the attractor's animation.
TEST(Overlays, GiveWorldGeometryAtTheMomentShown) {
  scenetest::TestHost host;
  std::string error;
  const auto scene = host.Load(kScene, &error);
  ASSERT_NE(scene, nullptr) << error;
  scene->Animate(0.5);
  const Json document = Json::parse(kScene);
  const Json overlays = DescribeOverlays(*scene, document, 0.5, 640, 360);

  const Json& colliders = overlays["colliders"];
  ASSERT_EQ(colliders.size(), 5u);
  const Json at = {"channels", "walls", "colliders"};
  const auto path = [&](int index, std::initializer_list<Json> more) {
    Json p = at;
    p.push_back(index);
    for (const Json& step : more) p.push_back(step);
    return p;
  };
  // clang-format off
  const struct { const char* What; Json Got, Expected; } rows[] = {
      {"plane", colliders[0], {{"channel", "walls"}, {"index", 0}, {"shape", "plane"}, {"point", {0, 1, 0}}, {"normal", {0, 1, 0}}, {"movePath", path(0, {"point"})}}},
      {"sphere", colliders[1], {{"channel", "walls"}, {"index", 1}, {"shape", "sphere"}, {"centre", {1, 2, 3}}, {"radius", 0.5}, {"movePath", path(1, {"centre"})}}},
      {"box centre", colliders[2]["centre"], {5, 0, 0}},
      {"box mover", colliders[2]["movePath"], path(2, {"transform", "translation"})},
      {"an animated mesh is not dragged", colliders[3]["movePath"], nullptr},
      {"attractor", overlays["attractors"][0], {{"channel", "pull"}, {"path", {"channels", "pull"}}, {"position", {1, 0, 0}}, {"falloff", "linear"}, {"radius", 3}, {"minimumRadius", 0.1}, {"swirlAxis", {0, 0, 1}}, {"swirls", false}, {"movePath", nullptr}}},
      {"linked attractor", overlays["attractors"][1]["position"], {7, 8, 9}},
      {"linked attractor's mover", overlays["attractors"][1]["movePath"], {"channels", "spot", "value"}},
      {"emitter", overlays["emitters"][0]["position"], {0, 1, 0}},
      {"emitter's mover", overlays["emitters"][0]["movePath"], {"channels", "fx", "links", "Emitter Motion", "translation"}},
  };
  // clang-format on
  for (const auto& row : rows) EXPECT_EQ(row.Got, row.Expected) << row.What;

  // The box scaled by 2 about its centre, then moved: corners by the bits of their index (x, y, z).
  EXPECT_EQ(colliders[2]["corners"][0], Json::parse("[3, -4, -6]"));
  EXPECT_EQ(colliders[2]["corners"][6], Json::parse("[3, 4, 6]"));
  // Meshes: the lift halfway up, the births on the nozzle moved by "Emitter Motion".
  for (const auto& [what, triangles, y] : {std::tuple("lift", colliders[3]["triangles"], 2.0),
                                           {"births", overlays["emitters"][0]["birthMesh"], 1.0}}) {
    ASSERT_EQ(triangles.size(), 18u) << what;
    for (std::size_t i = 0; i < 18; i += 3) {
      EXPECT_EQ(triangles[i + 1], y) << what;
      EXPECT_EQ(std::fabs(triangles[i].get<double>()) + std::fabs(triangles[i + 2].get<double>()),
                2.0)
          << what;
    }
  }
  EXPECT_EQ(colliders[4]["triangles"].size(), kMaximumOverlayTriangles * 9);
  EXPECT_EQ(colliders[4]["truncated"], true);
  EXPECT_FALSE(colliders[3].contains("truncated"));

  // The camera's target lands in the middle of the picture, a point right of it to the right.
  const std::vector<double> m = overlays["view"]["viewProjection"];
  ASSERT_EQ(m.size(), 16u);
  const auto project = [&](double x, double y, double z) {
    std::array<double, 4> clip{};
    for (int row = 0; row < 4; ++row)
      clip[row] = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row];
    return std::make_pair(clip[0] / clip[3], clip[1] / clip[3]);
  };
  const auto [cx, cy] = project(0, 1, 0);
  EXPECT_NEAR(cx, 0.0, 1e-6);
  EXPECT_NEAR(cy, 0.0, 1e-6);
  EXPECT_GT(project(1, 1, 0).first, 0.1);
  EXPECT_GT(project(0, 2, 0).second, 0.1);
  EXPECT_EQ(overlays["view"]["width"], 640);
}

}  // namespace
}  // namespace apestudio
